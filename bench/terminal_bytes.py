#!/usr/bin/env python3
"""Bytes the POSIX back end sends to the terminal per line output once the
screen scrolls.

Runs screen_driver on a pty of 24 x 80 (its controlling terminal), once with
a screen filled by records and once with COUNT more records, and divides the
difference of the bytes the terminal received by COUNT.

    bench/terminal_bytes.py [path/to/screen_driver] [COUNT]
"""

import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

RECORD = "2020-02-12 14:26:06 , 42.00"


def bytes_sent(driver, records, rows=24, cols=80, timeout=60):
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
            os.execv(driver, [driver, "clear", "cursor:0,0", f"records:{records}"])
        finally:
            os._exit(127)
    total = 0
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 1.0)
        if not ready:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the pty's other end closed: the driver ended
            break
        if not chunk:
            break
        total += len(chunk)
    os.close(master)
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"screen_driver failed: {status}")
    return total


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    driver = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build-test", "console", "screen_driver")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    full = bytes_sent(driver, 30)  # more than the 24 rows: already scrolling
    more = bytes_sent(driver, 30 + count)
    per_line = (more - full) / count
    print(f"record text: {len(RECORD)} bytes; line output on a scrolling 24x80 terminal: "
          f"{per_line:.2f} bytes sent per line ({count} lines)")


if __name__ == "__main__":
    main()
