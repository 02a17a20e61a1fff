"""What each subject does per record, counted rather than timed: system
calls (strace -c attached from the first record to the last), context
switches, and the library calls that no system call shows (clock readings,
local time, allocations, per-character locale calls; bench/call_counter.c
loaded with LD_PRELOAD). strace slows the process it watches, so this
phase's CPU is not reported; its counts are exact."""

import os
import signal
import subprocess
import tempfile

import procfs
from session import Runner, Session

# The order of the counters in bench/call_counter.c.
CALLS = ("clock_gettime", "localtime_r", "malloc", "free", "tolower", "toupper")
HERE = os.path.dirname(os.path.abspath(__file__))


def build_counter(out_dir):
    path = os.path.join(out_dir, "call_counter.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", path, os.path.join(HERE, "call_counter.c"), "-ldl"],
                   check=True)
    return path


def _read_counts(path):
    with open(path, "rb") as f:
        data = f.read(8 * len(CALLS))
    return [int.from_bytes(data[8 * i:8 * i + 8], "little") for i in range(len(CALLS))]


def _lines(path):
    try:
        with open(path, "rb") as f:
            return f.read().count(b"\n")
    except OSError:
        return 0


def _strace_total(path):
    """The 'total' line of strace -c: its calls column."""
    try:
        with open(path) as f:
            for line in f:
                fields = line.split()
                if fields and fields[-1] == "total":
                    return int(fields[3])
    except (OSError, ValueError, IndexError):
        pass
    return None


def _strace_calls(path):
    """Calls per system call name from strace -c's table."""
    calls = {}
    try:
        with open(path) as f:
            for line in f:
                fields = line.split()
                if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                    try:
                        calls[fields[-1]] = int(fields[3])
                    except ValueError:
                        pass
    except OSError:
        pass
    return calls


class CountedSession(Session):
    """A session whose subject is watched by strace and the call counter
    between its first record and its last."""

    def __init__(self, *args, counter, **kwargs):
        super().__init__(*args, **kwargs)
        self.counts_path = os.path.join(self.workdir, "call-counts")
        with open(self.counts_path, "wb") as f:
            f.write(bytes(4096))
        self.counter = counter
        self.strace = None
        self.strace_out = os.path.join(self.workdir, "strace.txt")
        self.first = self.last = None

    def start(self, env_extra):
        super().start(dict(env_extra, LD_PRELOAD=self.counter, CREA_CALL_COUNTS=self.counts_path))

    def snapshot(self):
        snap = super().snapshot()
        log = os.path.join(self.workdir, self.subject.out_name)
        if self.first is None:
            self.strace = subprocess.Popen(["strace", "-c", "-f", "-p", str(self.proc.pid), "-o", self.strace_out],
                                           stderr=subprocess.PIPE)
            self.strace.stderr.readline()  # "Process N attached": counting from here
            self.first = dict(snap, records=_lines(log), calls=_read_counts(self.counts_path))
        else:
            self.last = dict(snap, records=_lines(log), calls=_read_counts(self.counts_path))
            self.strace.send_signal(signal.SIGINT)
            try:
                self.strace.wait(10)
            except subprocess.TimeoutExpired:
                self.strace.kill()
                self.strace.wait()
        return snap

    def stop(self):
        if self.strace and self.strace.poll() is None:
            self.strace.kill()
            self.strace.wait()
        super().stop()

    def figures(self):
        if not (self.first and self.last):
            return {}
        n = self.last["records"] - self.first["records"]
        if n <= 0:
            return {}
        r = {"records": n}
        total = _strace_total(self.strace_out)
        if total is not None:
            r["syscalls_per_record"] = total / n
            r["syscalls"] = {k: v / n for k, v in sorted(_strace_calls(self.strace_out).items())}
        for name, a, b in zip(CALLS, self.first["calls"], self.last["calls"]):
            r[name + "_per_record"] = (b - a) / n
        return r


def run(subjects, config, rate, count, rows=30, cols=100):
    """Every subject side by side at rate lines a second, count lines."""
    runner = Runner(1 / rate)
    results = {}
    with tempfile.TemporaryDirectory(dir=config.workdir) as scratch:
        counter = build_counter(scratch)
        try:
            sessions = []
            for index, subject in enumerate(subjects):
                workdir = os.path.join(config.workdir, "counted", subject.name)
                s = CountedSession(subject, workdir, config.sim,
                                   ["--rate", str(rate), "--count", str(count)], rows, cols, index,
                                   counter=counter)
                s.expected = count
                runner.add(s)
                s.start(subject.env(s))
                s.brought_up = subject.bring_up(runner, s)
                sessions.append(s)
            runner.run_until(lambda: all(s.at_last for s in sessions), count / rate + 30)
            for s in sessions:
                results[s.subject.name] = s.figures()
                results[s.subject.name]["peak_kib"] = procfs.peak_rss_kib(s.proc.pid)
        finally:
            runner.close()
    return results
