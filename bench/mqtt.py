#!/usr/bin/env python3
"""Benchmarks of the network publisher, against a broker of its own on
127.0.0.1 (Debian's mosquitto):

  1. CPU per record with --mqtt beside the same program without it: two
     programs side by side in the same run, each on a simulator sending the
     same stream; the CPU of each (all threads) from its first record to its
     last, per record. Target: at most 1.15 times.
  2. A day's backlog: a log of 86,400 records and no cursor, the program
     started with --keep --mqtt and a silent instrument: the time until a
     consumer has every record, and the program's peak memory; the same with
     a tenth of the backlog shows that memory does not grow with it. Target:
     under 10 s.

    bench/mqtt.py [--records N] [--rate R] [--backlog N] [--program P --simulator S]

The program runs with --no-screen (records to /dev/null, no terminal). The
program is built in build-bench (Release, no sanitizers) unless given."""

import argparse
import datetime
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
from mqtt_broker import Broker  # noqa: E402


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                        "-DCREA_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j4", "--target", "Crea_log_PM10", "instrument_sim"],
                   check=True, stdout=subprocess.DEVNULL)
    return (os.path.join(build_dir, "Crea_log_PM10"), os.path.join(build_dir, "tools", "instrument_sim"))


def wait(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.01)
    raise SystemExit(f"timed out waiting for {what}")


def count_records(path, line_end=b"\r\n"):
    """The lines ended by line_end in the file (0 while it is not there):
    the program's records end with CR LF, the pipeline's and a headless
    run's standard output with LF."""
    try:
        with open(path, "rb") as f:
            return f.read().count(line_end)
    except OSError:
        return 0


class Station:
    """The program in a directory of its own, on a simulator of its own."""

    def __init__(self, program, simulator, work, sim_args, mqtt=None):
        os.makedirs(work, exist_ok=True)
        self.work, self.log = work, os.path.join(work, "air-voltage.log")
        self.sim = subprocess.Popen([simulator, "--wait-open", "--hold-ms", "-1", *sim_args],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        port = self.sim.stdout.readline().decode().strip()
        argv = [program, "--no-screen", "--port", "1", "--keep"]
        if mqtt:
            argv += ["--mqtt", mqtt, "--station", os.path.basename(work)]
        self.proc = subprocess.Popen(argv, cwd=work, env=dict(os.environ, COM1=port),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)

    def stop(self):
        for p in (self.proc, self.sim):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def cpu_per_record(program, simulator, scratch, broker, records, rate):
    args = ["--count", str(records), "--rate", str(rate), "--values", "seq:1"]
    url = f"mqtt://127.0.0.1:{broker.port}/bench"
    plain = Station(program, simulator, os.path.join(scratch, "plain"), args)
    net = Station(program, simulator, os.path.join(scratch, "mqtt"), args, mqtt=url)
    stations = (plain, net)
    try:
        first = {}
        for s in stations:
            wait(lambda: count_records(s.log) >= 1, 30, "the first record")
            first[s] = (count_records(s.log), procfs.cpu_ns(s.proc.pid))
        timeout = records / rate * 1.5 + 30
        result = {}
        for s in stations:
            wait(lambda: count_records(s.log) >= records, timeout, "every record")
        time.sleep(1.0)  # the publisher's last acknowledgements
        for s in stations:
            n0, c0 = first[s]
            result[s] = (procfs.cpu_ns(s.proc.pid) - c0) / max(1, records - n0)
        return result[plain], result[net]
    finally:
        for s in stations:
            s.stop()


def day_log(path, count):
    start = datetime.datetime(2026, 1, 15, 0, 0, 0)
    with open(path, "wb") as f:
        for i in range(count):
            t = start + datetime.timedelta(seconds=i)
            f.write(f"{t:%Y-%m-%d %H:%M:%S} , {i % 997}.00\r\n".encode())


def backlog(program, simulator, scratch, broker, count):
    work = os.path.join(scratch, f"backlog-{count}")
    os.makedirs(work)
    day_log(os.path.join(work, "air-voltage.log"), count)
    consumer = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-q", "1",
                                 "-t", f"bench/{os.path.basename(work)}/reading", "-C", str(count)],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    time.sleep(0.3)
    started = time.monotonic()
    station = Station(program, simulator, work, ["--stdin"],
                      mqtt=f"mqtt://127.0.0.1:{broker.port}/bench")
    try:
        consumer.wait(timeout=300)
        elapsed = time.monotonic() - started
        return elapsed, procfs.peak_rss_kib(station.proc.pid)
    finally:
        station.stop()
        if consumer.poll() is None:
            consumer.kill()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--records", type=int, default=1000)
    ap.add_argument("--rate", type=float, default=20)
    ap.add_argument("--backlog", type=int, default=86400)
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--program")
    ap.add_argument("--simulator")
    args = ap.parse_args()
    if shutil.which("mosquitto") is None or shutil.which("mosquitto_sub") is None:
        raise SystemExit("needs mosquitto and mosquitto_sub")
    program, simulator = ((args.program, args.simulator) if args.program and args.simulator
                          else build(args.build_dir))
    program, simulator = os.path.abspath(program), os.path.abspath(simulator)
    scratch = tempfile.mkdtemp(prefix="crea-bench-mqtt-")
    try:
        with Broker(os.path.join(scratch, "broker")) as broker:
            plain, net = cpu_per_record(program, simulator, scratch, broker, args.records, args.rate)
            ratio = net / plain
            print(f"CPU per record, {args.records} records at {args.rate:g}/s: without --mqtt "
                  f"{plain / 1000:.1f} us, with --mqtt {net / 1000:.1f} us: {ratio:.2f}x "
                  f"(target <= 1.15x: {'met' if ratio <= 1.15 else 'missed'})")
            for count in (args.backlog // 10, args.backlog):
                elapsed, peak = backlog(program, simulator, scratch, broker, count)
                target = f" (target < 10 s: {'met' if elapsed < 10 else 'missed'})" if count == args.backlog else ""
                print(f"backlog of {count} records: all at the consumer in {elapsed:.2f} s{target}, "
                      f"peak memory {peak / 1024:.1f} MiB")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
