"""The publisher's cost at a station's real rates: the program without and
with --mqtt beside a shell pipeline that also stamps, logs and publishes
every line (cat | ts | tee -a | mosquitto_pub -l -q 1), all three side by
side on simulators of their own sending the same stream, against one broker
of the bench's own on 127.0.0.1. Per record, from the first record to the
last: CPU (all threads, or all four processes of the pipeline) and context
switches."""

import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

import procfs  # noqa: E402
from mqtt import Station, count_records  # noqa: E402

TOOLS = ("mosquitto", "mosquitto_sub", "mosquitto_pub", "ts", "stty")


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


class Pipeline:
    """cat PORT | ts | tee -a LOG | mosquitto_pub -l -q 1, each a process."""

    def __init__(self, simulator, work, sim_args, broker_port):
        os.makedirs(work, exist_ok=True)
        self.log = os.path.join(work, "pipeline.log")
        self.sim = subprocess.Popen([simulator, "--wait-open", "--hold-ms", "-1", *sim_args],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        port = self.sim.stdout.readline().decode().strip()
        subprocess.run(["stty", "-F", port, "raw", "-echo", "9600"], check=True)
        self.procs = []
        cat = subprocess.Popen(["cat", port], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        ts = subprocess.Popen(["ts", "%Y-%m-%d %H:%M:%S ,"], stdin=cat.stdout, stdout=subprocess.PIPE)
        tee = subprocess.Popen(["tee", "-a", self.log], stdin=ts.stdout, stdout=subprocess.PIPE)
        pub = subprocess.Popen(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(broker_port), "-q", "1",
                                "-t", "bench/pipeline/reading", "-l"], stdin=tee.stdout,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for p in (cat, ts, tee):
            p.stdout.close()  # each pipe end stays with its reader only
        self.procs = [cat, ts, tee, pub]

    def records(self):
        return count_records(self.log, b"\n")

    def cpu_ns(self):
        return sum(procfs.cpu_ns(p.pid) for p in self.procs)

    def switches(self):
        return sum(procfs.context_switches(p.pid) for p in self.procs)

    def stop(self):
        for p in [*self.procs, self.sim]:
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in [*self.procs, self.sim]:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


class Watched:
    """One subject's records, CPU and switches, however it is made up."""

    def __init__(self, name, records, cpu_ns, switches):
        self.name, self.records, self.cpu_ns, self.switches = name, records, cpu_ns, switches


def _station(s):
    return Watched(None, lambda: count_records(s.log), lambda: procfs.cpu_ns(s.proc.pid),
                   lambda: procfs.context_switches(s.proc.pid))


def one_rate(program, simulator, scratch, broker, rate, count):
    args = ["--count", str(count), "--rate", str(rate), "--values", "seq:1"]
    url = f"mqtt://127.0.0.1:{broker.port}/bench"
    started = []
    try:
        plain = Station(program, simulator, os.path.join(scratch, f"plain-{rate}"), args)
        started.append(plain)
        net = Station(program, simulator, os.path.join(scratch, f"mqtt-{rate}"), args, mqtt=url)
        started.append(net)
        pipe = Pipeline(simulator, os.path.join(scratch, f"pipeline-{rate}"), args, broker.port)
        started.append(pipe)
        watched = {"plain": _station(plain), "mqtt": _station(net),
                   "pipeline": Watched(None, pipe.records, pipe.cpu_ns, pipe.switches)}
        first = {}
        deadline = time.monotonic() + 30
        while len(first) < len(watched) and time.monotonic() < deadline:
            for name, w in watched.items():
                if name not in first and w.records() >= 1:
                    first[name] = (w.records(), w.cpu_ns(), w.switches())
            time.sleep(0.002)
        last = {}
        deadline = time.monotonic() + count / rate * 1.5 + 30
        while len(last) < len(first) and time.monotonic() < deadline:
            for name, w in watched.items():
                if name in first and name not in last and w.records() >= count:
                    # The last acknowledgement comes after the last record.
                    last[name] = (w.records(), w.cpu_ns(), w.switches())
            time.sleep(0.002)
        result = {}
        for name, (n1, c1, s1) in last.items():
            n0, c0, s0 = first[name]
            n = max(1, n1 - n0)
            result[name] = {"cpu_us_per_record": (c1 - c0) / n / 1000, "switches_per_record": (s1 - s0) / n}
        return result
    finally:
        for s in started:
            s.stop()


def run(program, simulator, scratch, rates_and_counts):
    from mqtt import Broker
    results = {}
    with Broker(os.path.join(scratch, "broker")) as broker:
        for rate, count in rates_and_counts:
            results[rate] = one_rate(program, simulator, scratch, broker, rate, count)
    return results


def table(results):
    """Rows of the publisher's table: one per rate and figure."""
    rows = []
    for rate, r in results.items():
        plain = r.get("plain", {}).get("cpu_us_per_record")
        net = r.get("mqtt", {}).get("cpu_us_per_record")
        pipe = r.get("pipeline", {}).get("cpu_us_per_record")
        limit = 1.3 if rate <= 1 else 1.15
        ratio = net / plain if net and plain else None
        verdict = "-" if ratio is None else f"{ratio:.2f}x {'met' if ratio <= limit else 'MISSED'}"
        if rate <= 1 and net and pipe:
            verdict += f"; below the pipeline: {'met' if net < pipe else 'MISSED'}"
        rows.append([f"CPU us per record at {rate:g}/s", *(_num(r, k, "cpu_us_per_record", 1)
                                                         for k in ("plain", "mqtt", "pipeline")),
                     f"--mqtt <= {limit} x plain: {verdict}"])
        switches = r.get("mqtt", {}).get("switches_per_record")
        target = ""
        if rate <= 1:
            target = "--mqtt <= 4: " + ("-" if switches is None else ("met" if switches <= 4 else "MISSED"))
        rows.append([f"  context switches per record at {rate:g}/s",
                     *(_num(r, k, "switches_per_record", 2) for k in ("plain", "mqtt", "pipeline")), target])
    return rows


def _num(r, who, key, digits):
    value = r.get(who, {}).get(key)
    return "-" if value is None else f"{value:.{digits}f}"
