#!/usr/bin/env python3
"""Connections to the image server that never send a byte, renewed as the server ends them.

idleclients.py PORT COUNT: keeps COUNT connections to 127.0.0.1:PORT open, sending nothing, and
opens a new one as soon as the server ends one. Prints "ready" once all COUNT are connected, then
runs until its standard input closes, and prints "opened N": the connections made in all.
"""
import selectors
import socket
import sys

port, count = int(sys.argv[1]), int(sys.argv[2])
selector = selectors.DefaultSelector()
opened = 0


def open_one():
    global opened
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setblocking(False)
    s.connect_ex(('127.0.0.1', port))
    selector.register(s, selectors.EVENT_READ, 'client')
    opened += 1


for _ in range(count):
    open_one()
selector.register(sys.stdin, selectors.EVENT_READ, 'stdin')
print('ready', flush=True)

running = True
while running:
    for key, _ in selector.select():
        if key.data == 'stdin':
            if not sys.stdin.readline():
                running = False
            continue
        s = key.fileobj
        try:
            ended = not s.recv(4096)
        except BlockingIOError:
            continue
        except OSError:
            ended = True
        if ended:
            selector.unregister(s)
            s.close()
            open_one()
print('opened %d' % opened, flush=True)
