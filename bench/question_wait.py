#!/usr/bin/env python3
"""Wake-ups and system calls while the first question waits for a key.

    bench/question_wait.py PROGRAM [PROGRAM...] [--seconds S]

Each program is started on a pseudo-terminal of its own, in an empty
directory; once its first prompt is shown nothing is typed for S seconds
(default 3) while /proc counts its context switches, then S more while
strace -c counts its system calls (strace's stops are switches too). Then it is ended by SIGTERM. One line per program."""

import argparse
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import procfs  # noqa: E402
from per_record import _strace_calls, _strace_total  # noqa: E402
from subjects import FIRST_PROMPT  # noqa: E402


def read_until(fd, wanted, limit_s):
    seen = b""
    deadline = time.monotonic() + limit_s
    while wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                seen += os.read(fd, 4096)
            except OSError:
                return False
    return True


def measure(program, seconds):
    with tempfile.TemporaryDirectory() as workdir:
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(workdir)
            os.execv(program, [program])
        try:
            if not read_until(fd, FIRST_PROMPT, 10):
                return None
            time.sleep(0.3)  # the prompt shown, the program settles into its wait
            out = os.path.join(workdir, "strace.txt")
            switches = procfs.context_switches(pid)
            time.sleep(seconds)
            switches = procfs.context_switches(pid) - switches
            tracer = subprocess.Popen(["strace", "-c", "-f", "-p", str(pid), "-o", out],
                                      stderr=subprocess.DEVNULL)
            time.sleep(seconds)
            tracer.send_signal(signal.SIGINT)
            tracer.wait(timeout=10)
            return switches / seconds, _strace_total(out) or 0, _strace_calls(out)
        finally:
            os.kill(pid, signal.SIGTERM)
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                if os.waitpid(pid, os.WNOHANG)[0] == pid:
                    break
                time.sleep(0.05)
            else:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            os.close(fd)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("programs", nargs="+")
    ap.add_argument("--seconds", type=float, default=3.0)
    args = ap.parse_args()
    for program in args.programs:
        result = measure(os.path.abspath(program), args.seconds)
        if result is None:
            print(f"{program}: no first prompt")
            continue
        wakeups_s, total, calls = result
        top = ", ".join(f"{n} {c}" for n, c in sorted(calls.items(), key=lambda kv: -kv[1])[:4])
        print(f"{program}: {wakeups_s:.1f} wake-ups/s, {total} system calls in {args.seconds:g} s ({top})")


if __name__ == "__main__":
    main()
