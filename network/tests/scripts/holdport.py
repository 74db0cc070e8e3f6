#!/usr/bin/env python3
"""Listens on 0.0.0.0:PORT (0 picks one), prints the port, and holds it until stdin closes."""
import socket
import sys

s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
# Connections of an earlier test in TIME_WAIT must not count as taken; a listener still does.
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('0.0.0.0', int(sys.argv[1])))
s.listen(1)
print(s.getsockname()[1], flush=True)
sys.stdin.read()
