#!/usr/bin/env python3
"""Writes URL texts into the folder given."""
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
urls = ["http://host:8080/a/b?x=1", "http://host", "host/a", "index.html", "https://h/./a/../b/#f",
        "http://h/\x95\x5c/x?q", "//h/p", "http://h:99999/", "http://[::1]:80/"]
for i, text in enumerate(urls):
    with open(os.path.join(out, "url%d" % i), "wb") as f:
        f.write(text.encode("latin-1"))
