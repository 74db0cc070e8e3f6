#!/usr/bin/python3
"""A block camera speaking VISCA on one end of a pty pair, written from the cameras' command lists.

Usage: fakevisca.py PORT SETTINGS LOG

Every packet that arrives (bytes up to 0xFF) is appended to LOG as one line of upper-case hex
("81 01 04 07 26 FF"). SETTINGS is JSON, re-read for each packet (missing file: all defaults):
  "mode": "normal"    ACK and completion for commands, data for inquiries
          "error"     an error reply (y0 60 02 FF) to every packet
          "silent"    no answer at all
          "clearonly" answers only IF_Clear, silent to everything else
          "garbage"   noise, a stray 0xFF and another address's packet before the reply
          "split"     the reply one byte at a time, 5 ms apart
          "long"      40 bytes from the right header without 0xFF, then the reply
          "longonly"  the 40 bytes and no reply
          "chatter"   3 s of bytes that never make a reply (no header, no 0xFF), and no reply
  "model": 1801       the model number of the version inquiry (09 00 02)
  "refuse": ["0104 63"]  packets whose hex (without the address byte and 0xFF) starts with one of
                      these get an error reply after their ACK, in any answering mode
  "values": {"47": "01 02 03 04"}  inquiry payloads by command code (hex), overriding the defaults;
                      a command 01 04 <code> <payload> also stores its payload for later inquiries
  "delay": 0          milliseconds before each reply
The camera answers from address 1 (replies start with 0x90).
"""
import json
import os
import sys
import time

from serialpeer import serve

ADDRESS_REPLY = 0x90

# Inquiry payloads (after y0 50) before anything was set.
DEFAULTS = {
    "47": "00 00 00 00",        # zoom position
    "48": "01 00 00 00",        # focus position
    "39": "00",                 # exposure mode
    "35": "00",                 # white balance
    "33": "03",                 # backlight
    "3E": "03",                 # exposure compensation power
    "4E": "00 00 00 07",        # exposure compensation level
    "66": "03",                 # flip
    "61": "03",                 # mirror
    "63": "00",                 # picture effect
    "4A": "00 00 00 06",        # shutter
    "4B": "00 00 01 01",        # iris
    "4C": "00 00 00 01",        # gain
    "4D": "00 00 00 0F",        # bright
    "43": "00 00 0C 00",        # red gain
    "44": "00 00 0C 00",        # blue gain
    "42": "00 00 00 05",        # aperture
    "49": "00 00 00 04",        # colour gain
    "4F": "00 00 00 07",        # colour hue
    "5B": "00",                 # gamma
    "1E": "00 00 00 00 00 00",  # gamma offset: 00 00 00 s 00 m
}


def hexline(data):
    return " ".join("%02X" % b for b in data)


def load(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


class Camera:
    def __init__(self, fd):
        self.fd = fd
        self.stored = {}

    def write(self, data, settings):
        if settings.get("mode") == "split":
            for b in data:
                os.write(self.fd, bytes([b]))
                time.sleep(0.005)
        else:
            os.write(self.fd, data)

    def reply(self, body, settings):
        return bytes([ADDRESS_REPLY]) + bytes(body) + b"\xff"

    def answers(self, packet, settings):
        """The replies to one packet, in order."""
        body = packet[1:-1]
        mode = settings.get("mode", "normal")
        if mode == "silent":
            return []
        is_clear = body == bytes([0x01, 0x00, 0x01])
        if mode == "clearonly" and not is_clear:
            return []
        if mode == "error":
            return [self.reply([0x60, 0x02], settings)]
        key = body.hex().upper()
        refused = any(key.startswith(r.replace(" ", "").upper()) for r in settings.get("refuse", []))
        if is_clear:
            return [self.reply([0x50], settings)]
        if len(body) >= 1 and body[0] == 0x09:
            if refused:
                return [self.reply([0x60, 0x02], settings)]
            return [self.reply([0x50] + self.inquiry(body, settings), settings)]
        if len(body) >= 1 and body[0] == 0x01:
            if refused:
                return [self.reply([0x41], settings), self.reply([0x61, 0x41], settings)]
            self.store(body)
            return [self.reply([0x41], settings), self.reply([0x51], settings)]
        return [self.reply([0x60, 0x02], settings)]

    def store(self, body):
        if len(body) >= 3 and body[1] == 0x04:
            code = "%02X" % body[2]
            if code == "24" and len(body) == 6:
                self.stored["24%02X" % body[3]] = bytes(body[4:6])
            elif code in ("47", "48") and len(body) == 7:
                self.stored[code] = bytes(body[3:7])
            elif len(body) > 3:
                self.stored[code] = bytes(body[3:])

    def inquiry(self, body, settings):
        if body[1:3] == bytes([0x00, 0x02]):
            model = int(settings.get("model", 1801))
            return [0x00, 0x20, (model >> 8) & 0xFF, model & 0xFF, 0x01, 0x00, 0x02]
        if len(body) >= 3 and body[1] == 0x04:
            code = "%02X" % body[2]
            if code == "24" and len(body) == 4:
                return list(self.stored.get("24%02X" % body[3], bytes([0, 0])))
            values = settings.get("values", {})
            if code in values:
                return list(bytes.fromhex(values[code]))
            if code in self.stored:
                return list(self.stored[code])
            if code in DEFAULTS:
                return list(bytes.fromhex(DEFAULTS[code]))
        return []


def main():
    port, settings_path, log_path = sys.argv[1:4]
    camera = None

    def answer(fd, packet):
        nonlocal camera
        if camera is None:
            camera = Camera(fd)
        packet += b"\xff"
        settings = load(settings_path)
        if settings.get("delay"):
            time.sleep(settings["delay"] / 1000.0)
        mode = settings.get("mode", "normal")
        replies = camera.answers(packet, settings)
        if mode in ("long", "longonly") and replies:
            os.write(fd, bytes([ADDRESS_REPLY]) + bytes([0x01] * 39))
            if mode == "longonly":
                return True
        if mode == "chatter":
            end = time.monotonic() + 3.0
            while time.monotonic() < end:
                os.write(fd, bytes([0x01] * 64))
            return True
        if mode == "garbage" and replies:
            # noise, a stray end byte, then a reply from another address
            os.write(fd, bytes([0x00, 0x13, 0x37, 0xFF, 0xA0, 0x50, 0x01, 0xFF]))
        for r in replies:
            camera.write(r, settings)
        return True

    serve(port, log_path, b"\xff", lambda packet: hexline(packet + b"\xff"), answer)


if __name__ == "__main__":
    main()
