#!/usr/bin/env python3
"""An HTTP peer for the network tests, on 127.0.0.1 at a free port (printed on the first line).

Paths choose the behaviour; query parameters tune it:
  /length?size=N&piece=K     Content-Length body of N bytes ("0123456789" repeated), sent K at a time
  /chunked?size=N&chunk=C    chunked body of N bytes in chunks of C
  /status?code=N&body=T      status N with body T
  /nobody?code=N             status N (204, 304, 1xx before 200) without a body
  /redirect?to=URL&code=N    a redirect to URL
  /cookies                   two Set-Cookie headers
  /echo                      200 with the whole request (head and body) as body
  /cut?size=N&sent=M         announces N bytes, sends M, closes
  /endless                   a head that never ends
  /silent                    accepts, reads and never answers
  /zero                      a body holding a 0 byte
  /unison/...                a save exchange endpoint: files live in the folder given as argv[1]
Every request line is also appended to the log file argv[2] when given.
"""
import os
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

FOLDER = sys.argv[1] if len(sys.argv) > 1 else "."
LOG = sys.argv[2] if len(sys.argv) > 2 else None
PATTERN = b"0123456789"


def body_of(size):
    return (PATTERN * (size // 10 + 1))[:size]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def send_pieces(self, data, piece):
        for i in range(0, len(data), piece):
            self.raw(data[i:i + piece])
            if piece < 64:
                time.sleep(0.0005)

    def do_GET(self):
        self.serve(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.serve(self.rfile.read(length))

    def serve(self, body):
        if LOG:
            with open(LOG, "a") as log:
                log.write(self.command + " " + self.path + " " + self.headers.get("Host", "") + "\n")
        url = urllib.parse.urlsplit(self.path)
        q = {k: v[-1] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        route = url.path
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if route == "/length":
            data = body_of(int(q.get("size", "100")))
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data))
            self.send_pieces(data, int(q.get("piece", "65536")))
        elif route == "/chunked":
            data = body_of(int(q.get("size", "100")))
            chunk = int(q.get("chunk", "7"))
            self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
            for i in range(0, len(data), chunk):
                part = data[i:i + chunk]
                self.raw(b"%x;ext=1\r\n%s\r\n" % (len(part), part))
            self.raw(b"0\r\nX-Trailer: t\r\n\r\n")
        elif route == "/status":
            data = q.get("body", "").encode()
            code = int(q.get("code", "200"))
            self.raw(b"HTTP/1.1 %d X\r\nContent-Length: %d\r\n\r\n%s" % (code, len(data), data))
        elif route == "/nobody":
            code = int(q.get("code", "204"))
            if code < 200:
                self.raw(b"HTTP/1.1 %d Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" % code)
            else:
                self.raw(b"HTTP/1.1 %d X\r\nContent-Length: 10\r\n\r\n" % code)
        elif route == "/redirect":
            code = int(q.get("code", "302"))
            self.raw(b"HTTP/1.1 %d Moved\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n" % (code, q["to"].encode()))
        elif route == "/cookies":
            self.raw(b"HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nContent-Length: 0\r\n\r\n")
        elif route == "/echo":
            head = (self.requestline + "\r\n" + str(self.headers)).encode()
            data = head + body
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(data), data))
        elif route == "/cut":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: %s\r\n\r\n%s" % (
                q.get("size", "100").encode(), body_of(int(q.get("sent", "10")))))
            self.close_now()
        elif route == "/endless":
            self.raw(b"HTTP/1.1 200 OK\r\n")
            try:
                for _ in range(100000):
                    self.raw(b"X-Filler: " + b"y" * 1000 + b"\r\n")
            except OSError:
                pass
            self.close_now()
        elif route == "/silent":
            time.sleep(float(q.get("seconds", "5")))
            self.close_now()
        elif route == "/zero":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab\0cd")
        elif route == "/page":
            # A page of another local origin whose script posts Lua to the debug server.
            page = ("<html><body><script>fetch('http://127.0.0.1:%s/lua/f', {method: 'POST', "
                    "body: \"function f(c) c:tag({'var', name='hit', data='browser'}) end\"})"
                    ".catch(function () {}).then(function () { return fetch('/done'); });</script></body></html>"
                    % q["port"]).encode()
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n%s" % (len(page), page))
        elif route.startswith("/unison"):
            self.unison(q, body)
        else:
            self.raw(b"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found")

    def close_now(self):
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def reply(self, code, data):
        self.raw(b"HTTP/1.1 %d X\r\nContent-Length: %d\r\n\r\n%s" % (code, len(data), data))

    def unison(self, q, body):
        # The server copy's time and contents: <FOLDER>/server.time and <FOLDER>/server.dat;
        # "/unison/page404" answers downloads with a 404 page; uploads land in <FOLDER>/upload.bin.
        mode = q.get("mode")
        if mode is None and body:
            with open(os.path.join(FOLDER, "upload.bin"), "wb") as f:
                f.write(body)
            self.reply(200, open(os.path.join(FOLDER, "upload.reply"), "rb").read()
                       if os.path.exists(os.path.join(FOLDER, "upload.reply")) else b"OK")
        elif mode == "info":
            with open(os.path.join(FOLDER, "info.query"), "w") as f:
                f.write(urllib.parse.urlsplit(self.path).query)
            self.reply(200, open(os.path.join(FOLDER, "info.reply"), "rb").read())
        elif mode == "down":
            if self.path.startswith("/unison/page404"):
                self.reply(404, b"<html>not here</html>")
            elif self.path.startswith("/unison/cut"):
                self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nBOWS\xe8\x03\0\0")
                self.close_now()
            else:
                self.reply(200, open(os.path.join(FOLDER, "server.dat"), "rb").read())
        else:
            self.reply(400, b"bad")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    # Ends by itself when its parent forgets to stop it.
    threading.Timer(600, lambda: os._exit(0)).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
