"""Writes a log as the program writes it, one record a second for a number of
days (365 by default: 31.5 million lines, about 0.9 GB), for bench/report-bench.

Each day has a pause of a few minutes (the line breaks), one reading of 23
asterisks and one line of another program; the readings wander over a few
hundred units, with an occasional very large one; the file ends with a line
cut short. Deterministic: the same days give the same bytes.

    python3 bench/year_log.py PATH [--days N]"""

import argparse
import datetime
import random


def day_lines(date, times, readings, rng):
    """The bytes of one day."""
    shift = rng.randrange(len(readings) - len(times))
    prefix = date.isoformat() + " "
    pause_start = rng.randrange(3600, 80000)
    pause_end = pause_start + rng.randrange(61, 600)
    odd_at = rng.randrange(86400)
    wide_at = rng.randrange(86400)
    lines = []
    append = lines.append
    for second, (stamp, reading) in enumerate(zip(times, readings[shift:shift + len(times)])):
        if pause_start <= second < pause_end:
            continue
        if second == wide_at:
            append(prefix + stamp + " , ***********************\r\n")
        elif second == odd_at:
            append("Avvio acquisizione <altro programma> & co.\r\n")
        else:
            append(prefix + stamp + reading)
    return "".join(lines).encode()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("path")
    ap.add_argument("--days", type=int, default=365)
    args = ap.parse_args()
    rng = random.Random(20200212)
    times = [f"{s // 3600:02d}:{s // 60 % 60:02d}:{s % 60:02d}" for s in range(86400)]
    level, values = 40.0, []
    for _ in range(2 * 86400):
        level += rng.gauss(0, 1.5) - (level - 40.0) * 0.001
        values.append(round(level))
    values[rng.randrange(len(values))] = 10 ** 19  # the 20-digit field's range
    readings = [f" , {v:.2f}\r\n" for v in values]
    start = datetime.date(2020, 1, 1)
    with open(args.path, "wb") as out:
        for d in range(args.days):
            out.write(day_lines(start + datetime.timedelta(days=d), times, readings, rng))
        out.write(b"2021-01-01 00:00:0")


if __name__ == "__main__":
    main()
