#!/usr/bin/env python3
"""What a closed terminal costs: the program acquiring on a silent line (the
port open, nothing sent), its terminal closed as when an SSH window is
closed (tmux kill-pane), then the time until the process is gone, the CPU it
used and its wake-ups from the close on (the program should be gone within
a second or two, having used next to nothing).

    bench/closed_terminal.py [--program P] [--simulator S] [--compare OLD]
                             [--limit SECONDS] [--mqtt]

With --mqtt each program is also measured with --mqtt to a broker of the
bench's own on 127.0.0.1 (Debian's mosquitto), beside the row without: an
idle publisher (nothing in flight, nothing new) should add next to nothing
to the end (target: gone within 0.3 s).

A program still running after --limit (default 20) seconds is killed and
its figures are those of the whole time. Standard library only."""

import argparse
import contextlib
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "e2e"))
import procfs  # noqa: E402
from acquisition import alive  # noqa: E402


def measure(program, simulator, limit_s, extra=()):
    work = tempfile.mkdtemp(prefix="crea-closed-")
    sim = subprocess.Popen([simulator, "--count", "0", "--rate", "1", "--delay-ms", "3600000",
                            "--hold-ms", "-1"], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    socket = f"crea-closed-{os.getpid()}"
    tmux = ["tmux", "-L", socket]
    try:
        device = sim.stdout.readline().decode().strip()
        pid_file = os.path.join(work, "pid")
        inner = (f"echo $$ > {shlex.quote(pid_file)}; exec "
                 f"{shlex.join([program, '--port', device, '--renew', *extra])}")
        subprocess.run([*tmux, "new-session", "-d", "-s", "main", "-x", "100", "-y", "30",
                        "sh -c " + shlex.quote(f"cd {shlex.quote(work)} && {inner}")],
                       check=True, timeout=20)
        deadline = time.monotonic() + 10
        while not (os.path.exists(pid_file) and open(pid_file).read().strip()):
            if time.monotonic() > deadline:
                raise SystemExit("the program did not start")
            time.sleep(0.01)
        pid = int(open(pid_file).read())
        time.sleep(1.0)  # acquiring: the port open and silent
        before = procfs.snapshot(pid)
        closed = time.monotonic()
        subprocess.run([*tmux, "kill-pane", "-t", "main"], capture_output=True, timeout=20)
        last = before
        while alive(pid) and time.monotonic() - closed < limit_s:
            last = procfs.snapshot(pid) if alive(pid) else last
            time.sleep(0.005)
        gone = not alive(pid)
        ended_s = time.monotonic() - closed
        if not gone:
            last = procfs.snapshot(pid)
            os.kill(pid, signal.SIGKILL)
        return {
            "gone": gone,
            "seconds": ended_s,
            "cpu_ms": (last["cpu_ns"] - before["cpu_ns"]) / 1e6,
            "wakeups": last["switches"] - before["switches"],
        }
    finally:
        subprocess.run([*tmux, "kill-server"], capture_output=True, timeout=20)
        sim.terminate()
        sim.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.join(os.path.dirname(here), "build-bench")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", default=os.path.join(build, "Crea_log_PM10"))
    parser.add_argument("--simulator", default=os.path.join(build, "tools", "instrument_sim"))
    parser.add_argument("--compare", help="another build of the program, shown as 'before'")
    parser.add_argument("--limit", type=float, default=20.0)
    parser.add_argument("--mqtt", action="store_true",
                        help="each program also with --mqtt to a broker of the bench's own")
    args = parser.parse_args()
    subjects = [("ours", args.program)] + ([("before", args.compare)] if args.compare else [])
    print("| subject | ended after the close | CPU ms from the close | wake-ups from the close |")
    print("|---|---|---|---|")
    scratch = tempfile.mkdtemp(prefix="crea-closed-broker-")
    with contextlib.ExitStack() as stack:
        broker = None
        if args.mqtt:
            from mqtt_broker import Broker  # only --mqtt needs the test's broker
            broker = stack.enter_context(Broker(os.path.join(scratch, "broker")))
        for name, program in subjects:
            rows = [(name, ())]
            if broker:
                rows.append((f"{name} --mqtt",
                             ("--mqtt", f"mqtt://127.0.0.1:{broker.port}/crea", "--station", "bench")))
            for label, extra in rows:
                r = measure(program, args.simulator, args.limit, extra)
                ended = (f"{r['seconds']:.2f} s" if r["gone"]
                         else f"still running after {args.limit:.0f} s")
                print(f"| {label} | {ended} | {r['cpu_ms']:.1f} | {r['wakeups']} |")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
