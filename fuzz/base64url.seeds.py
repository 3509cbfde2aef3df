#!/usr/bin/env python3
"""Writes seed texts for the base64/URL fuzz target into the folder given as the argument."""
import os
import sys


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = {
        'plain': b'a+b%41',
        'escapes': b'%e3%81%82%zz%-1% 9%+f%0x',
        'trailing_percent': b'100%',
        'one_after_percent': b'%4',
        'nul': b'ab\x00%41',
        'long_key': bytes([40]) + b'k' * 70 + b'message',
        'high_bytes': bytes(range(256)),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
