#!/usr/bin/python3
"""Runs "<program> --set-admin-password" on a pseudo-terminal and answers its two prompts.

Usage: ttypassword.py <program> <first entry> <second entry>
Prints everything the terminal showed and exits with the program's exit code.
"""
import os
import pty
import select
import sys
import time

program, first, second = sys.argv[1:4]
pid, fd = pty.fork()
if pid == 0:
    os.execv(program, [program, "--set-admin-password"])

shown = b""


def read_until(token, deadline):
    global shown
    while token not in shown:
        if time.monotonic() > deadline:
            raise SystemExit("no prompt %r in %r" % (token, shown))
        ready, _, _ = select.select([fd], [], [], 1.0)
        if ready:
            try:
                chunk = os.read(fd, 1024)
            except OSError:
                raise SystemExit("terminal closed before %r in %r" % (token, shown))
            if not chunk:
                raise SystemExit("terminal closed before %r" % token)
            shown += chunk


deadline = time.monotonic() + 120
read_until(b"password: ", deadline)
os.write(fd, first.encode() + b"\n")
read_until(b"Repeat it: ", deadline)
os.write(fd, second.encode() + b"\n")
while True:
    if time.monotonic() > deadline:
        raise SystemExit("no end of the program in %r" % shown)
    ready, _, _ = select.select([fd], [], [], 1.0)
    if not ready:
        continue
    try:
        chunk = os.read(fd, 1024)
    except OSError:
        break
    if not chunk:
        break
    shown += chunk
_, status = os.waitpid(pid, 0)
sys.stdout.write(shown.decode(errors="replace"))
sys.exit(os.waitstatus_to_exitcode(status))
