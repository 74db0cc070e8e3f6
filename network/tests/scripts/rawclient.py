#!/usr/bin/env python3
"""Raw TCP client for the image server tests.

rawclient.py PORT HEXPIECES WAIT: connects to 127.0.0.1:PORT, sends each comma-separated hex
piece with 0.2 s between pieces, then reads until the server closes or WAIT seconds pass without
data. Prints "closed" or "open", then the received bytes in hex.
"""
import socket
import sys
import time

port = int(sys.argv[1])
pieces = [bytes.fromhex(p) for p in sys.argv[2].split(',') if p]
wait = float(sys.argv[3])
s = socket.create_connection(('127.0.0.1', port))
try:
    for i, piece in enumerate(pieces):
        if i:
            time.sleep(0.2)
        s.sendall(piece)
except OSError:
    pass  # the server may close before it has read everything
s.settimeout(wait)
data = b''
closed = False
try:
    while True:
        chunk = s.recv(65536)
        if not chunk:
            closed = True
            break
        data += chunk
except socket.timeout:
    pass
except ConnectionResetError:
    closed = True
print('closed' if closed else 'open')
print(data.hex())
