#!/usr/bin/env python3
"""Writes debug-server requests (a piece-size byte, then the bytes) into the folder given."""
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
requests = {
    "get": b"GET /var/x HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n",
    "post": b"POST /lua/f HTTP/1.1\r\nHost: localhost\r\nContent-Length: 11\r\n\r\nfunction f(",
    "two": b"GET / HTTP/1.1\r\nHost: localhost\r\n\r\nGET /trace HTTP/1.0\r\nX: a\r\n b\r\n\r\n",
    "bad": b"PUT / HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
}
for name, text in requests.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([7]) + text)
