#!/usr/bin/env python3
"""The Windows program idle under Wine: wake-ups and CPU per second on a
silent line with the port open, in a tmux pane as its console.

    bench/wine_idle.py [--program EXE] [--simulator SIM] [--seconds S]

EXE defaults to build-win/Crea_log_PM10.exe, SIM to
build-test/tools/instrument_sim. A Wine prefix of its own is made in a
scratch directory (about 30 s the first time) and removed at the end.
Counted: the context switches of every thread of the program's process
(each one a wake-up or a preemption) and of the prefix's wineserver, whose
calls every wait goes through. Standard library only."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import procfs

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def pids_with_prefix(prefix, name):
    """Our processes whose command line holds `name` and whose environment
    names the prefix."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read()
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read()
        except OSError:
            continue
        if name.encode() in cmdline and f"WINEPREFIX={prefix}".encode() in environ.split(b"\0"):
            found.append(int(entry))
    return found


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    sys.exit(f"wine_idle: no {what} after {timeout} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(SOURCE, "build-win", "Crea_log_PM10.exe"))
    parser.add_argument("--simulator", default=os.path.join(SOURCE, "build-test", "tools", "instrument_sim"))
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    program, simulator = os.path.abspath(args.program), os.path.abspath(args.simulator)

    scratch = tempfile.mkdtemp(prefix="crea-wine-idle-")
    prefix = os.path.join(scratch, "wineprefix")
    env = {**os.environ, "WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
    session = f"crea-wine-idle-{os.getpid()}"
    sim = None
    try:
        subprocess.run([os.path.join(SOURCE, "scripts", "wine-prefix"), "--start"], env=env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=300)
        link = os.path.join(scratch, "com2")
        # A silent instrument: lines come only from its standard input, which stays empty.
        sim = subprocess.Popen([simulator, "--stdin", "--link", link], stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL)
        wait_for(lambda: os.path.lexists(link), 10, "simulator port")
        com2 = os.path.join(prefix, "dosdevices", "com2")
        if os.path.lexists(com2):
            os.unlink(com2)
        os.symlink(link, com2)
        work = os.path.join(scratch, "run")
        os.mkdir(work)
        command = f"cd {work} && exec env WINEPREFIX={prefix} WINEDEBUG=-all wine {program} --port 2 --keep"
        subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "100", "-y", "30", command],
                       check=True, timeout=30)
        pid = wait_for(lambda: pids_with_prefix(prefix, "Crea_log_PM10.exe"), 60, "program process")[0]
        server = pids_with_prefix(prefix, "wineserver")
        wait_for(lambda: os.path.exists(os.path.join(work, "air-voltage.log")), 60, "log")
        time.sleep(3)  # settled: the port open, the first waits behind it

        before = procfs.snapshot(pid)
        server_before = sum(procfs.context_switches(p) for p in server)
        start = time.monotonic()
        time.sleep(args.seconds)
        after = procfs.snapshot(pid)
        server_after = sum(procfs.context_switches(p) for p in server)
        took = time.monotonic() - start

        print(f"program: {program}, idle {took:.1f} s, port open, line silent")
        print(f"  wake-ups/s, program's threads: {(after['switches'] - before['switches']) / took:.2f}")
        print(f"  wake-ups/s, wineserver:        {(server_after - server_before) / took:.2f}")
        print(f"  CPU %, program:                {100 * (after['cpu_ns'] - before['cpu_ns']) / 1e9 / took:.4f}")
    finally:
        subprocess.run(["tmux", "kill-session", "-t", session], check=False, capture_output=True)
        if sim:
            sim.stdin.close()
            sim.terminate()
            sim.wait(timeout=10)
        subprocess.run(["wineserver", "-k"], env=env, check=False, capture_output=True, timeout=60)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
