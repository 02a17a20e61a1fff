"""The workloads of one benchmark run. Each phase starts every subject side
by side, each on its own simulated instrument, and returns per-subject
figures."""

import os
import statistics

import procfs
from session import Runner, Session


def percentile(values, p):
    ordered = sorted(values)
    if not ordered:
        return None
    k = min(len(ordered) - 1, max(0, round(p / 100 * (len(ordered) - 1))))
    return ordered[k]


def run_phase(name, subjects, config, sim_args, count, rows, cols, idle_s=0, timeout=60, spin_period_s=None):
    runner = Runner(spin_period_s)
    results = {}
    try:
        sessions = []
        for index, subject in enumerate(subjects):
            workdir = os.path.join(config.workdir, name, subject.name)
            s = Session(subject, workdir, config.sim, [*sim_args, "--count", str(count)], rows, cols, index)
            s.expected = count
            runner.add(s)
            s.start(subject.env(s))
            s.brought_up = subject.bring_up(runner, s)
            sessions.append(s)
        runner.run_until(lambda: all(s.at_last for s in sessions), timeout)
        runner.wait(0.5)
        for s in sessions:
            results[s.subject.name] = figures(s, count, rows)
            results[s.subject.name]["resolution_ms"] = runner.resolution_ms()
            results[s.subject.name]["sim_realtime"] = s.sim_realtime
        if idle_s:
            runner.period_ns = None
            runner.wait(0.5)
            before = {s.subject.name: s.snapshot() for s in sessions}
            runner.wait(idle_s)
            for s in sessions:
                after = s.snapshot()
                b = before[s.subject.name]
                r = results[s.subject.name]
                r["idle_wakeups_s"] = (after["switches"] - b["switches"]) / idle_s
                r["idle_cpu_pct"] = (after["cpu_ns"] - b["cpu_ns"]) / (idle_s * 1e9) * 100
        for s in sessions:
            results[s.subject.name]["peak_kib"] = procfs.peak_rss_kib(s.proc.pid)
        if idle_s:
            # The line has been silent for the whole idle part: the key that
            # ends the acquisition, and the time until the process is gone.
            for s in sessions:
                key = getattr(s.subject, "quit_key", None)
                if key:
                    results[s.subject.name]["key_reaction_ms"] = s.reaction_to(key)
    finally:
        runner.close()
    return results


def figures(s, count, rows):
    sent = s.sent.lines
    recs = s.records
    values = [v for _, v, _ in recs]
    r = {"sent": len(sent), "logged": len(recs), "brought_up": s.brought_up,
         "intact": values == list(range(1, count + 1)) and len(sent) == count}
    if s.ready_ns is not None:
        r["startup_ms"] = (s.ready_ns - s.started_ns) / 1e6
    if s.opened_ns is not None:
        r["open_ms"] = (s.opened_ns - s.started_ns) / 1e6
    pairs = min(len(sent), len(recs))
    lat = [(recs[k][0] - sent[k][0]) / 1e6 for k in range(pairs)]
    if lat:
        r["lat_median_ms"] = statistics.median(lat)
        r["lat_p99_ms"] = percentile(lat, 99)
    if s.at_first and s.at_last and len(recs) > 1:
        r["cpu_ms_per_1000"] = (s.at_last["cpu_ns"] - s.at_first["cpu_ns"]) / 1e6 / (len(recs) - 1) * 1000
        r["switches_per_record"] = (s.at_last["switches"] - s.at_first["switches"]) / (len(recs) - 1)
    if len(recs) > 1 and recs[-1][0] > recs[0][0]:
        r["records_per_s"] = (len(recs) - 1) / ((recs[-1][0] - recs[0][0]) / 1e9)
    if sent:
        last_sent = sent[-1][0]
        r["backlog_at_last_send"] = len(sent) - sum(1 for t, _, _ in recs if t <= last_sent)
        if len(sent) > 1 and sent[-1][0] > sent[0][0]:
            r["sent_per_s"] = (len(sent) - 1) / ((sent[-1][0] - sent[0][0]) / 1e9)
    skip = rows + 5  # the screen is full and every new line scrolls it
    if len(recs) > skip + 10:
        r["term_bytes_per_record"] = (recs[-1][2] - recs[skip][2]) / (len(recs) - 1 - skip)
        window = [line.rstrip(b"\r") for _, line in s.output.lines[skip + 1:]]
        if window:
            r["record_len"] = sum(map(len, window)) / len(window)
    return r
