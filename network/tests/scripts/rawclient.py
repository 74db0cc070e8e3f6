#!/usr/bin/env python3
"""Raw TCP client for the image server tests.

rawclient.py PORT HEXPIECES WAIT: connects to 127.0.0.1:PORT, sends each comma-separated hex
piece with 0.2 s between pieces, then reads until the server closes or WAIT seconds pass without
data. Prints "closed" or "open", then the received bytes in hex.

rawclient.py -: the same for each line "PORT HEXPIECES WAIT [CLIENTS]" of standard input
(HEXPIECES may be a lone comma for none), so one interpreter start serves a whole test. CLIENTS
connections run at once, each answer printed in turn.
"""
import socket
import sys
import threading
import time


def exchange(port, hexpieces, wait):
    pieces = [bytes.fromhex(p) for p in hexpieces.split(',') if p]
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
    s.close()
    return closed, data


def report(closed, data):
    print('closed' if closed else 'open')
    print(data.hex(), flush=True)


if sys.argv[1] == '-':
    for line in sys.stdin:
        fields = line.split()
        port, hexpieces, wait = int(fields[0]), fields[1], float(fields[2])
        results = [None] * (int(fields[3]) if len(fields) > 3 else 1)

        def client(i):
            results[i] = exchange(port, hexpieces, wait)
        threads = [threading.Thread(target=client, args=(i,)) for i in range(len(results))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for closed, data in results:
            report(closed, data)
else:
    report(*exchange(int(sys.argv[1]), sys.argv[2], float(sys.argv[3])))
