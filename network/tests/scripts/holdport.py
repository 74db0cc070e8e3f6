#!/usr/bin/env python3
"""Listens on 0.0.0.0:PORT (0 picks one), prints the port, and holds it until stdin closes."""
import socket
import sys

s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
s.bind(('0.0.0.0', int(sys.argv[1])))
s.listen(1)
print(s.getsockname()[1], flush=True)
sys.stdin.read()
