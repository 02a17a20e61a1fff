"""The table of one benchmark run: one row per figure, one column per
subject, and the target with its verdict where there is one."""

import datetime
import os
import platform

ECHO_SUFFIX_LEN = len("        ..... <ESC> Per uscire")
RECORD_LEN = len("2020-02-12 14:26:06 , 42.00")


def machine():
    model = "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return (f"{os.cpu_count()} CPUs ({model}), Linux {platform.release()}, "
            f"{datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}")


def _get(results, name, key):
    return results.get(name, {}).get(key)


def _num(value, digits=2, unit=""):
    return "-" if value is None else f"{value:.{digits}f}{unit}"


def _sum(results, name, *keys):
    values = [_get(results, name, k) for k in keys]
    return None if any(v is None for v in values) else sum(values)


def _ratio(a, b):
    return None if a is None or not b else a / b


def _verdict(ok):
    return "" if ok is None else (" met" if ok else " MISSED")


def build(subject_list, steady, flood, held, rate, sizes, counts=None):
    names = [s.name for s in subject_list]
    rows = []

    def row(label, cell, target=""):
        rows.append([label] + [cell(n) for n in names] + [target])

    pause = {s.name: s.pause_ms for s in subject_list}
    own = lambda key: (lambda n: None if _get(steady, n, key) is None else _get(steady, n, key) - pause[n])  # noqa: E731

    def latency_cell(key):
        def cell(n):
            whole = _get(steady, n, key)
            if whole is None:
                return "-"
            res = _get(steady, n, "resolution_ms")
            if res and whole < res:
                return f"< {res:.3f}"
            return f"{whole:.3f} (own {whole - pause[n]:.3f})" if pause[n] else f"{whole:.3f}"
        return cell

    own_median = own("lat_median_ms")("ours")
    row(f"1 latency LF -> log line, median ms ({sizes['records']} at 10/s)", latency_cell("lat_median_ms"),
        f"own <= 0.2 ms:{_verdict(None if own_median is None else own_median <= 0.2)}")
    row("1 latency LF -> log line, p99 ms", latency_cell("lat_p99_ms"))

    def cpu_rows(label, results, below_tio):
        ours, tio = _get(results, "ours", "cpu_ms_per_1000"), _get(results, "tio", "cpu_ms_per_1000")
        floor = _get(results, "floor", "cpu_ms_per_1000")
        to_tio, to_floor = _ratio(ours, tio), _ratio(ours, floor)
        target = f"x tio {_num(to_tio)}"
        if below_tio:
            target += f" (< 1:{_verdict(None if to_tio is None else to_tio < 1.0)})"
        if floor is not None:
            target = f"<= 1.1 x floor: {_num(to_floor)}x{_verdict(to_floor <= 1.1)}; " + target
        row(label, lambda n: _num(_get(results, n, "cpu_ms_per_1000"), 1), target)

    cpu_rows("2 CPU ms per 1000 records at 10/s", steady, False)
    cpu_rows(f"2 CPU ms per 1000 records at {rate}/s (60 s run: {sizes['sustain']:g} s)", held, True)
    row(f"2 CPU ms per 1000 records, {sizes['burst']} lines at full speed",
        lambda n: _num(_get(flood, n, "cpu_ms_per_1000"), 1))
    row("  wake-ups (context switches) per record at 10/s", lambda n: _num(_get(steady, n, "switches_per_record")))
    row(f"  wake-ups (context switches) per record at {rate}/s",
        lambda n: _num(_get(held, n, "switches_per_record")))
    if counts:
        ours_calls = _get(counts, "ours", "syscalls_per_record")
        floor_calls = _get(counts, "floor", "syscalls_per_record")
        row(f"8 system calls per record at 10/s (strace -c, {sizes['counted']} records)",
            lambda n: _num(_get(counts, n, "syscalls_per_record")),
            "<= floor + 1:" + _verdict(None if ours_calls is None or floor_calls is None
                                       else ours_calls <= floor_calls + 1.05))
        row("8 clock readings per record (clock_gettime + localtime_r)",
            lambda n: _num(_sum(counts, n, "clock_gettime_per_record", "localtime_r_per_record")))
        row("8 allocations per record (malloc, calloc, realloc)",
            lambda n: _num(_get(counts, n, "malloc_per_record")))
        row("8 per-character locale calls per record (tolower, toupper)",
            lambda n: _num(_sum(counts, n, "tolower_per_record", "toupper_per_record")))
    wake = _get(steady, "ours", "idle_wakeups_s")
    idle_cpu = _get(steady, "ours", "idle_cpu_pct")
    row(f"3 idle {sizes['idle']:g} s, port open: wake-ups per s", lambda n: _num(_get(steady, n, "idle_wakeups_s")),
        f"<= 1.05:{_verdict(None if wake is None else wake <= 1.05)}")
    row("3 idle CPU %", lambda n: _num(_get(steady, n, "idle_cpu_pct"), 4),
        f"< 0.01 %:{_verdict(None if idle_cpu is None else idle_cpu < 0.01)}")
    reaction = _get(steady, "ours", "key_reaction_ms")
    row("3 key reaction on a silent line: Esc -> process ended, ms",
        lambda n: _num(_get(steady, n, "key_reaction_ms"), 1),
        f"<= 100 ms:{_verdict(None if reaction is None else reaction <= 100)}")

    def peak(n):
        values = [v for v in (_get(p, n, "peak_kib") for p in (steady, flood, held)) if v]
        return max(values) if values else None
    ours_peak = peak("ours")
    row("4 peak memory (VmHWM) KiB", lambda n: _num(peak(n), 0),
        f"<= 1.2 MiB (1229 KiB):{_verdict(None if ours_peak is None else ours_peak <= 1.2 * 1024)}")

    for label, results in (("100x30", steady), ("200x60", held)):
        b = _get(results, "ours", "term_bytes_per_record")
        line = (_get(results, "ours", "record_len") or RECORD_LEN) + ECHO_SUFFIX_LEN
        row(f"5 terminal bytes per record, {label}, scrolling",
            lambda n, r=results: _num(_get(r, n, "term_bytes_per_record"), 1),
            f"<= shown line {line:.1f} + 20:{_verdict(None if b is None else b <= line + 20)}")

    row("6 highest rate, records/s (burst: lines queued, drained)",
        lambda n: _num(_get(flood, n, "records_per_s"), 1) if _get(flood, n, "records_per_s")
        else "all in one read")
    row(f"6 at {rate}/s for {sizes['sustain']:g} s: backlog at last send / intact",
        lambda n: f"{_get(held, n, 'backlog_at_last_send')} / {_yes(_get(held, n, 'intact'))}")
    row("6 above it (burst): backlog at last send / intact",
        lambda n: f"{_get(flood, n, 'backlog_at_last_send')} / {_yes(_get(flood, n, 'intact'))}")
    row("  10/s run: records logged / intact",
        lambda n: f"{_get(steady, n, 'logged')} / {_yes(_get(steady, n, 'intact'))}")

    def startup(n):
        values = sorted(v for v in (_get(p, n, "startup_ms") for p in (steady, flood, held)) if v is not None)
        return values[len(values) // 2] if values else None
    row("7 start-up ms (ours: first prompt; tio: 'Connected'; grabserial: port open), median of 3",
        lambda n: _num(startup(n), 1))
    res = _get(steady, "ours", "resolution_ms")
    notes = [f"latency resolution (one turn of the harness's polling loop): {_num(res, 3)} ms; "
             f"instrument at real-time priority on its own CPU: {_yes(_get(steady, 'ours', 'sim_realtime'))}"]
    return {"names": names, "rows": rows, "machine": machine(), "notes": notes}


def _yes(flag):
    return "-" if flag is None else ("yes" if flag else "NO")


def render_rows(header, rows, markdown=False):
    if markdown:
        out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
        return "\n".join(out + ["| " + " | ".join(r) + " |" for r in rows])
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    fmt = lambda r: "  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip()  # noqa: E731
    return "\n".join([fmt(header), fmt(["-" * w for w in widths])] + [fmt(r) for r in rows])


def render(table, markdown=False):
    header = ["figure"] + table["names"] + ["target (ours)"]
    rows = table["rows"]
    if markdown:
        out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
        out += ["| " + " | ".join(r) + " |" for r in rows]
        return "\n".join(out) + "\n\n" + "\n".join(table["notes"]) + f"\n\nMachine: {table['machine']}"
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    fmt = lambda r: "  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip()  # noqa: E731
    out = [fmt(header), fmt(["-" * w for w in widths])] + [fmt(r) for r in rows]
    return "\n".join(out) + "\n\n" + "\n".join(table["notes"]) + f"\nmachine: {table['machine']}"
