#!/usr/bin/env python3
"""Clients of the image server that ask and then never read.

slowclients.py PORT COUNT WAIT: opens COUNT connections to 127.0.0.1:PORT with a small receive
buffer, sends a GET on each and prints "ready". Then, without reading a byte, watches each until
the server ends it or WAIT seconds pass, and prints one line per client:
"closed SECONDS BYTES" or "open SECONDS BYTES", where SECONDS is the time from "ready" to the end
and BYTES the most the client's receive queue held (0: it was never answered).
"""
import fcntl
import select
import socket
import struct
import sys
import termios
import time

port, count, wait = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
clients = []
for _ in range(count):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(('127.0.0.1', port))
    clients.append(s)
for s in clients:
    try:
        s.sendall(b'GET / HTTP/1.0\r\n\r\n')
    except OSError:
        pass  # already refused
start = time.monotonic()
print('ready', flush=True)

poller = select.poll()
by_fd = {}
for s in clients:
    poller.register(s, select.POLLRDHUP | select.POLLERR | select.POLLHUP)
    by_fd[s.fileno()] = s
ended = {}
most = {s.fileno(): 0 for s in clients}


def queued(s):
    try:
        return struct.unpack('i', fcntl.ioctl(s.fileno(), termios.FIONREAD, b'\0\0\0\0'))[0]
    except OSError:
        return 0


while len(ended) < count and time.monotonic() - start < wait:
    for s in clients:
        most[s.fileno()] = max(most[s.fileno()], queued(s))
    for fd, _ in poller.poll(20):
        if fd not in ended:
            ended[fd] = time.monotonic() - start
            poller.unregister(fd)
for s in clients:
    fd = s.fileno()
    if fd in ended:
        print('closed %.3f %d' % (ended[fd], most[fd]))
    else:
        print('open %.3f %d' % (time.monotonic() - start, most[fd]))
    s.close()
sys.stdout.flush()
