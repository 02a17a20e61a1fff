"""Readings of a running process from /proc, summed over its threads."""

import os


def _tasks(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except OSError:
        return []


def cpu_ns(pid):
    """Time on a CPU (user + system) in ns: the first field of schedstat,
    exact where /proc/<pid>/stat counts whole clock ticks."""
    total = 0
    for tid in _tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def _status(path):
    fields = {}
    try:
        with open(path) as f:
            for line in f:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
    except OSError:
        pass
    return fields


def context_switches(pid):
    """Voluntary + involuntary context switches of every thread: each is a
    wake-up of the process (or a preemption)."""
    total = 0
    for tid in _tasks(pid):
        fields = _status(f"/proc/{pid}/task/{tid}/status")
        total += int(fields.get("voluntary_ctxt_switches", 0))
        total += int(fields.get("nonvoluntary_ctxt_switches", 0))
    return total


def peak_rss_kib(pid):
    """VmHWM, the largest resident set so far, in KiB."""
    value = _status(f"/proc/{pid}/status").get("VmHWM", "0 kB")
    return int(value.split()[0])


def snapshot(pid):
    return {"cpu_ns": cpu_ns(pid), "switches": context_switches(pid)}
