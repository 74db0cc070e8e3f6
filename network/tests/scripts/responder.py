#!/usr/bin/env python3
"""Loopback HTTP responder for the update check tests.

responder.py STATUS HEXBODY [REPEAT]: answers every GET with STATUS and the body (hex, sent
REPEAT times over when given), a redirection status with a Location header. responder.py silent: accepts connections and never answers.
Prints the port it listens on, then serves until stdin closes.
"""
import http.server
import socket
import sys
import threading

if sys.argv[1] == 'silent':
    listener = socket.socket()
    listener.bind(('127.0.0.1', 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    held = []

    def accept():
        while True:
            held.append(listener.accept()[0])

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()
    sys.exit(0)

status = int(sys.argv[1])
body = bytes.fromhex(sys.argv[2]) * (int(sys.argv[3]) if len(sys.argv) > 3 else 1)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'

    def do_GET(self):
        self.send_response(status)
        if 300 <= status < 400:
            self.send_header('Location', 'http://127.0.0.1:9/elsewhere.xml')
        self.send_header('Content-Type', 'text/xml; charset=utf-8')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
