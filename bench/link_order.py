#!/usr/bin/env python3
"""Writes Crea_log_PM10/link_order.txt: the functions of the program that a
station runs, for the Linux link to lay side by side (see
Crea_log_PM10/CMakeLists.txt). They are the functions callgrind sees
executed in two runs through a pty: the interactive program (both
questions, records at 20/s, 1 s of silence, Esc) and the headless one
(--no-screen --keep, records, then SIGTERM); only names the program itself
defines are kept. The program's end (Esc, SIGTERM) unwinds the flow with an
exception: what runs only from the first throw on is listed after the rest,
so that the code of the end does not stretch the code a running logger
keeps resident over one more of the kernel's 64 KiB fault-around blocks.

    bench/link_order.py [--program P --simulator S] [--records N]

Run it again when the record's path or the start-up changes much; a stale
list costs resident memory, never behaviour."""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import phases  # noqa: E402
import subjects  # noqa: E402
from mqtt import build, count_records, wait  # noqa: E402

_NAME = re.compile(r"^c?fn=\(\d+\) (.+)$")
# A profile part is written when the first exception is thrown: the end's.
_CALLGRIND = ["valgrind", "--tool=callgrind", "--demangle=no", "--dump-before=__cxa_throw"]


class Traced(subjects.Ours):
    def __init__(self, path, out):
        super().__init__(path)
        self.out = out

    def argv(self, session):
        return [*_CALLGRIND, f"--callgrind-out-file={self.out}", self.path]


def names_in(callgrind_part):
    names = set()
    with open(callgrind_part, errors="replace") as f:
        for line in f:
            m = _NAME.match(line.rstrip("\n"))
            if m:
                names.add(m.group(1).split("'")[0])  # callgrind's "'2" marks a recursion level
    return names


def executed(callgrind_out):
    """(before, all): the functions run before the first throw, and in the whole run."""
    everything = names_in(callgrind_out)
    first_part = callgrind_out + ".1"  # there when a throw came
    if not os.path.exists(first_part):
        return everything, everything
    before = names_in(first_part)
    return before, before | everything


def interactive(program, simulator, work, records):
    out = os.path.join(work, "interactive.callgrind")
    config = types.SimpleNamespace(workdir=work, sim=simulator)
    phases.run_phase("order", [Traced(program, out)], config, ["--rate", "20"], records, 30, 100, idle_s=1,
                     timeout=records / 20 + 60)
    return executed(out)


def headless(program, simulator, work, records):
    out = os.path.join(work, "headless.callgrind")
    station = os.path.join(work, "headless")
    os.makedirs(station)
    sim = subprocess.Popen([simulator, "--wait-open", "--hold-ms", "-1", "--rate", "20", "--count", str(records)],
                           stdout=subprocess.PIPE)
    port = sim.stdout.readline().decode().strip()
    proc = subprocess.Popen([*_CALLGRIND, f"--callgrind-out-file={out}", program, "--no-screen", "--port", "1",
                             "--keep"], cwd=station,
                            env=dict(os.environ, COM1=port), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        log = os.path.join(station, "air-voltage.log")
        wait(lambda: count_records(log) >= records, records / 20 + 60, "the headless records")
        time.sleep(0.5)
    finally:
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=30)
        sim.terminate()
        sim.wait(timeout=10)
    return executed(out)


def defined_functions(program):
    listing = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True, check=True).stdout
    return {p[2] for p in (line.split() for line in listing.splitlines()) if len(p) == 3 and p[1] in "tTwW"}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program")
    ap.add_argument("--simulator")
    ap.add_argument("--records", type=int, default=60)
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--out", default=os.path.join(ROOT, "Crea_log_PM10", "link_order.txt"))
    args = ap.parse_args()
    program, simulator = ((args.program, args.simulator) if args.program and args.simulator
                          else build(args.build_dir))
    program, simulator = os.path.abspath(program), os.path.abspath(simulator)
    with tempfile.TemporaryDirectory(prefix="crea-link-order-") as work:
        runs = [interactive(program, simulator, work, args.records),
                headless(program, simulator, work, args.records)]
    defined = defined_functions(program)
    running = set().union(*(before for before, _ in runs)) & defined
    # Callgrind names neither the entry point and the C runtime's start-up
    # hook (frame_dummy) nor a function's part that the compiler moved out
    # of line (".cold"), counting it to the function; all of them run in
    # every start (the flow's cold part among them).
    running |= {"_start", "frame_dummy"} & defined
    running |= {name + ".cold" for name in running} & defined
    ending = set().union(*(everything for _, everything in runs)) & defined - running
    kept = sorted(running) + sorted(ending)
    with open(args.out, "w") as f:
        f.write("".join(n + "\n" for n in kept))
    print(f"{len(kept)} functions written to {args.out} ({len(ending)} of the end, last)")


if __name__ == "__main__":
    main()
