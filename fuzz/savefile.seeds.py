#!/usr/bin/env python3
"""Writes seed save files for the savefile fuzz target into the folder given as the argument."""
import os
import struct
import sys


def word(value):
    return struct.pack('<I', value & 0xFFFFFFFF)


def string(text):
    data = text.encode()
    return word(len(data)) + data


def archive(fields):
    table_size = 4 + 8 * len(fields)
    table, body = [], b''
    for tag, value in fields:
        table.append((tag, table_size + len(body)))
        body += value
    return word(len(table)) + b''.join(word(t) + word(o) for t, o in sorted(table)) + body


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    marks = word(1) + string('main.iet') + word(3) + word(0) + word(1) + word(7)
    variables = word(2) + string('g.a') + string('1') + string('g.b') + string('text')
    seeds = {
        'saveg': b'BOWG' + word(1000) + archive([(1, marks), (2, variables)]),
        'system': b'BOWX' + word(1099) + archive([(1, word(1) + string('s.x') + string('9'))]),
        'empty': b'BOWX' + word(1000),
        'old': b'BOWG' + word(999),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
