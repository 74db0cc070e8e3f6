"""The loop of a scripted serial device on one end of a pty pair (see scriptedserialpeer.h)."""
import os
import termios
import tty


def serve(port, log_path, end, log_line, answer):
    """Opens PORT raw, makes LOG_PATH to say it listens, then for every message that ends with the
    byte END: appends log_line(message) to the log and calls answer(fd, message) (the message
    without END). Returns when the port closes or answer returns False (it closed the port)."""
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd, termios.TCSANOW)
    with open(log_path, "a"):
        pass
    pending = b""
    while True:
        try:
            chunk = os.read(fd, 256)
        except OSError:
            return
        if not chunk:
            return
        pending += chunk
        while end in pending:
            message, pending = pending.split(end, 1)
            with open(log_path, "a") as log:
                log.write(log_line(message) + "\n")
            if answer(fd, message) is False:
                return
