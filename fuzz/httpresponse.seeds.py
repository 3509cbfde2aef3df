#!/usr/bin/env python3
"""Writes HTTP responses (a split-size prefix byte, then the text) into the folder given."""
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
responses = {
    "length": b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
    "chunked": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n0\r\nT: v\r\n\r\n",
    "two": b"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\naHTTP/1.1 204 No\r\n\r\n",
    "interim": b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\nSet-Cookie: a\r\nSet-Cookie: b\r\n\r\nok",
    "folded": b"HTTP/1.0 302 Found\r\nLocation: /x\r\nX: a\r\n b\r\nContent-Length: 0, 0\r\n\r\n",
    "bad": b"HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
}
for name, text in responses.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([3, 1, 5, 9]) + text)
