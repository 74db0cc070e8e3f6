#!/usr/bin/env python3
"""A scripted serial camera on one end of a pty pair.

Usage: fakecamera.py PORT ANSWERS LOG

Every NUL-terminated frame that arrives is appended to LOG (one line each) and answered by the
steps that ANSWERS (JSON, re-read for each frame) lists under the frame's keyword, or under "*":
  {"text": "RZOOM_POS 1234"}  the text and a NUL
  {"hex": "ffff"}             raw bytes
  {"delay": 300}              wait, in milliseconds
  {"close": true}             close the port and exit
  {"kill": PID}               kill that process (socat: the port vanishes under the program)
A keyword with no steps gets no answer (a silent camera).
"""
import json
import os
import signal
import sys
import time

from serialpeer import serve


def main():
    port, answers_path, log_path = sys.argv[1:4]

    def answer(fd, frame):
        text = frame.decode("latin-1")
        try:
            with open(answers_path) as f:
                table = json.load(f)
        except (OSError, ValueError):
            table = {}
        keyword = text.split(" ")[0]
        for step in table.get(keyword, table.get("*", [])):
            if "delay" in step:
                time.sleep(step["delay"] / 1000.0)
            if "text" in step:
                os.write(fd, step["text"].encode("latin-1") + b"\0")
            if "hex" in step:
                os.write(fd, bytes.fromhex(step["hex"]))
            if "kill" in step:
                os.kill(int(step["kill"]), signal.SIGKILL)
            if step.get("close"):
                os.close(fd)
                return False
        return True

    serve(port, log_path, b"\0", lambda frame: frame.decode("latin-1"), answer)


if __name__ == "__main__":
    main()
