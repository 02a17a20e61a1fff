#!/usr/bin/env python3
"""The publisher's cost per record at a station's real rates, in one run:
the program without --mqtt, the program with --mqtt (a broker of its own on
127.0.0.1) and a shell pipeline that also stamps, logs and publishes

    cat PORT | ts '%Y-%m-%d %H:%M:%S ,' | tee -a LOG | mosquitto_pub -l -q 1

side by side, each on its own simulated instrument sending the same stream.
For each rate: CPU (user + system, all threads or all processes of the
pipeline) and context switches per record from the first record to the
last. Every subject, its instrument and the broker run on CPUs of their own
(--cpus, default 8-14), so that the ratios are taken at the same moment on a
shared machine; --rounds repeats the whole and prints every round and the
spread.

    bench/mqtt_rate.py [--rates 1,20,47] [--seconds S] [--rounds N] [--program P --simulator S]
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import procfs  # noqa: E402
from mqtt import build, count_records, wait  # noqa: E402
from mqtt_broker import Broker  # noqa: E402


def group_reading(pids):
    cpu = sum(procfs.cpu_ns(p) for p in pids)
    switches = sum(procfs.context_switches(p) for p in pids)
    return cpu, switches


def main_thread_ns(pid):
    """The acquisition's share: the process's first thread alone (the
    publisher and any other thread are the rest)."""
    try:
        with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 0


def descendants(pid):
    """The processes of a pipeline: the shell's children, read from /proc."""
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        try:
            with open(f"/proc/{p}/task/{p}/children") as f:
                todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return found


class Subject:
    def __init__(self, name, simulator, work, sim_args, cpu, sim_cpu):
        os.makedirs(work, exist_ok=True)
        self.name, self.work, self.cpu = name, work, cpu
        self.log = os.path.join(work, "air-voltage.log")
        self.sim = subprocess.Popen(["taskset", "-c", sim_cpu, simulator, "--wait-open",
                                     "--hold-ms", "-1", *sim_args],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.port = self.sim.stdout.readline().decode().strip()
        self.proc = None

    def pids(self):
        return [self.proc.pid]

    def records(self):
        return count_records(self.log)

    def signal_end(self):
        self.proc.send_signal(signal.SIGTERM)

    def stop(self):
        for p in (self.proc, self.sim):
            if p is None or p.poll() is not None:
                continue
            try:
                self.signal_end() if p is self.proc else p.send_signal(signal.SIGTERM)
                p.wait(timeout=10)
            except ProcessLookupError:
                pass
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


class Program(Subject):
    def __init__(self, name, program, simulator, work, sim_args, cpu, sim_cpu, mqtt=None):
        super().__init__(name, simulator, work, sim_args, cpu, sim_cpu)
        argv = ["taskset", "-c", cpu, program, "--no-screen", "--port", "1", "--keep"]
        if mqtt:
            argv += ["--mqtt", mqtt, "--station", os.path.basename(work)]
        self.proc = subprocess.Popen(argv, cwd=work, env=dict(os.environ, COM1=self.port),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)


class Pipeline(Subject):
    def __init__(self, simulator, work, sim_args, cpu, sim_cpu, broker_port):
        super().__init__("pipeline", simulator, work, sim_args, cpu, sim_cpu)
        script = (f"exec 3<{self.port}; stty raw -echo <&3; "
                  f"cat <&3 | ts '%Y-%m-%d %H:%M:%S ,' | tee -a {self.log} | "
                  f"mosquitto_pub -h 127.0.0.1 -p {broker_port} -l -q 1 -t bench/pipe/reading")
        self.proc = subprocess.Popen(["taskset", "-c", cpu, "sh", "-c", script], cwd=work,
                                     start_new_session=True, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def pids(self):
        return descendants(self.proc.pid)

    def signal_end(self):
        os.killpg(self.proc.pid, signal.SIGTERM)  # the whole pipeline

    def records(self):
        return count_records(self.log, b"\n")


def one_rate(program, simulator, scratch, broker, rate, seconds, cpus, before=None):
    records = max(20, int(rate * seconds))
    args = ["--count", str(records), "--rate", str(rate), "--values", "seq:1"]
    url = f"mqtt://127.0.0.1:{broker.port}/bench"
    sim_cpu = cpus[3]
    subjects = [Program("plain", program, simulator, os.path.join(scratch, "plain"), args, cpus[0],
                        sim_cpu),
                Program("mqtt", program, simulator, os.path.join(scratch, "mqtt"), args, cpus[1],
                        sim_cpu, url),
                Pipeline(simulator, os.path.join(scratch, "pipe"), args, cpus[2], sim_cpu, broker.port)]
    if before:
        subjects.append(Program("before", before, simulator, os.path.join(scratch, "before"), args,
                                cpus[5], sim_cpu, url))
    try:
        first, first_main = {}, {}
        for s in subjects:
            wait(lambda: s.records() >= 1, 30, f"the first record of {s.name}")
            first[s.name] = (s.records(), *group_reading(s.pids()))
            first_main[s.name] = main_thread_ns(s.proc.pid)
        timeout = records / rate * 1.5 + 30
        for s in subjects:
            wait(lambda: s.records() >= records, timeout, f"every record of {s.name}")
        time.sleep(1.0)  # the last acknowledgements
        result = {}
        for s in subjects:
            n0, c0, w0 = first[s.name]
            c1, w1 = group_reading(s.pids())
            n = max(1, records - n0)
            acquisition = (main_thread_ns(s.proc.pid) - first_main[s.name]) / n / 1000
            result[s.name] = ((c1 - c0) / n / 1000, (w1 - w0) / n, acquisition)
        return result
    finally:
        for s in subjects:
            s.stop()
        for name in ("plain", "mqtt", "pipe", "before"):
            shutil.rmtree(os.path.join(scratch, name), ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rates", default="1,20,47")
    ap.add_argument("--seconds", type=float, default=30, help="length of each rate's stream")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--cpus", default="8,9,10,11,12",
                    help="plain, mqtt, pipeline, instruments, broker[, before --mqtt]")
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--program")
    ap.add_argument("--simulator")
    ap.add_argument("--compare", metavar="OLDPROG",
                    help="another build run with --mqtt beside the others (needs a sixth CPU)")
    args = ap.parse_args()
    for tool in ("mosquitto", "mosquitto_pub", "ts", "taskset"):
        if shutil.which(tool) is None:
            raise SystemExit(f"needs {tool}")
    cpus = args.cpus.split(",")
    if args.compare and len(cpus) < 6:
        raise SystemExit("--compare needs a sixth CPU in --cpus")
    before = os.path.abspath(args.compare) if args.compare else None
    program, simulator = ((args.program, args.simulator) if args.program and args.simulator
                          else build(args.build_dir))
    program, simulator = os.path.abspath(program), os.path.abspath(simulator)
    rates = [float(r) for r in args.rates.split(",")]
    scratch = tempfile.mkdtemp(prefix="crea-bench-mqtt-rate-")
    rows = {r: [] for r in rates}
    try:
        with Broker(os.path.join(scratch, "broker")) as broker:
            os.sched_setaffinity(broker.proc.pid, {int(cpus[4])})
            for round_no in range(1, args.rounds + 1):
                for rate in rates:
                    res = one_rate(program, simulator, scratch, broker, rate, args.seconds, cpus,
                                   before)
                    rows[rate].append(res)
                    p, m, q = res["plain"], res["mqtt"], res["pipeline"]
                    line = (f"round {round_no} {rate:g}/s: CPU us/record plain {p[0]:.0f}, --mqtt "
                            f"{m[0]:.0f} ({m[0] / p[0]:.2f}x; acquisition thread {m[2]:.0f}, others "
                            f"{m[0] - m[2]:.0f})")
                    if before:
                        b = res["before"]
                        line += (f", before --mqtt {b[0]:.0f} ({b[0] / p[0]:.2f}x; acquisition {b[2]:.0f}, "
                                 f"others {b[0] - b[2]:.0f})")
                    line += (f", pipeline {q[0]:.0f}; switches/record plain {p[1]:.1f}, --mqtt {m[1]:.1f}"
                             + (f", before {res['before'][1]:.1f}" if before else "")
                             + f", pipeline {q[1]:.1f}")
                    print(line, flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("\nrate | --mqtt / plain CPU | --mqtt CPU us | plain CPU us | pipeline CPU us | "
          "switches/record --mqtt (plain)")
    for rate in rates:
        rs = rows[rate]
        ratio = [r["mqtt"][0] / r["plain"][0] for r in rs]
        span = lambda xs: f"{min(xs):.0f}-{max(xs):.0f}"  # noqa: E731
        print(f"{rate:g}/s | {min(ratio):.2f}-{max(ratio):.2f}x | {span([r['mqtt'][0] for r in rs])} | "
              f"{span([r['plain'][0] for r in rs])} | {span([r['pipeline'][0] for r in rs])} | "
              f"{min(r['mqtt'][1] for r in rs):.1f}-{max(r['mqtt'][1] for r in rs):.1f} "
              f"({min(r['plain'][1] for r in rs):.1f}-{max(r['plain'][1] for r in rs):.1f})")
        if before:
            ratio_b = [r["before"][0] / r["plain"][0] for r in rs]
            print(f"{rate:g}/s before | {min(ratio_b):.2f}-{max(ratio_b):.2f}x | "
                  f"{span([r['before'][0] for r in rs])} | | | "
                  f"{min(r['before'][1] for r in rs):.1f}-{max(r['before'][1] for r in rs):.1f}")


if __name__ == "__main__":
    main()
