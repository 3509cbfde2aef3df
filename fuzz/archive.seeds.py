#!/usr/bin/env python3
"""Writes seed archives for the archive fuzz target into the folder given as the argument."""
import os
import struct
import sys


def word(value):
    return struct.pack('<I', value & 0xFFFFFFFF)


def string(text):
    data = text.encode() if isinstance(text, str) else text
    return word(len(data)) + data


def archive(fields):
    """fields: list of (tag, encoded value); tag 0 values get no table entry."""
    tagged = [tag for tag, _ in fields if tag]
    table_size = 4 + 8 * len(tagged)
    table, body = [], b''
    for tag, value in fields:
        if tag:
            table.append((tag, table_size + len(body)))
        body += value
    return word(len(table)) + b''.join(word(t) + word(o) for t, o in sorted(table)) + body


def record(fields):
    data = archive(fields) if fields else b''
    return word(len(data)) + data


def container(elements):
    return word(len(elements)) + b''.join(elements)


def leaf(number, text, attributes):
    pairs = [string(k) + string(v) for k, v in sorted(attributes.items())]
    return record([(2, word(number)), (3, string(text)), (4, container(pairs))])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    a_leaf = leaf(7, 'lyc', {'id': 'bg', 'file': 'images/bg'})
    tween = record([(5, word(12)), (1, b'\x01')])
    scope = record([(2, container([string('x') + string('1')])),
                    (3, container([record([(2, container([]))])]))])
    everything = archive([
        (1, b'a'), (2, b'\x01'), (3, word(1000)), (4, string('text')), (5, a_leaf), (6, scope),
        (7, tween), (8, container([word(1) + word(2)])), (9, container([string('k') + string('v')])),
        (10, container([string('h') + string('')])), (11, container([b'x', b'y'])),
        (12, container([string('s'), string('')])), (13, container([string('d')])),
        (14, container([string('a'), string('b')])),
        (15, container([word(3) + container([word(1), word(2)])])),
        (16, container([string('f') + container([word(9)])])),
        (17, container([a_leaf, a_leaf])), (18, container([a_leaf])),
        (19, container([container([a_leaf]), container([])])), (20, container([container([a_leaf])])),
        (21, container([tween, record([])])), (22, container([string('m') + container([tween])])),
        (23, container([string('i') + a_leaf])), (24, container([string('g') + a_leaf])),
        (25, container([word(0xFFFFFFFF) + a_leaf])), (26, container([string('l') + a_leaf])),
        (27, container([string('v') + container([a_leaf])])),
        (28, container([string('q') + container([a_leaf])])), (29, record([])),
    ])
    seeds = {
        'string_and_int': archive([(3, string('ab')), (5, word(7))]),
        'nested_object': archive([(1, record([(2, word(9))]))]),
        'everything': everything,
        'pack_index': archive([(0, word(2)), (0, string('a.png') + record([(0, string('')), (0, word(64)), (0, word(10))])),
                               (0, string('b.iet') + record([(0, string('')), (0, word(74)), (0, word(3))]))]),
        'huge_lengths': archive([(4, word(0xFFFFFFF0)), (17, word(0x7FFFFFFF))]),
        'empty': b'',
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
