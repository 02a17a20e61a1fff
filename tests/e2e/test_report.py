"""The report page of a log, opened in headless Chromium: the chart's points
in the page's DOM, the daily table, the lines that are not records shown as
text, no console message; a screenshot is kept in $CREA_BUILD_DIR/artifacts.
The table of the days as CSV, read back as an Italian spreadsheet would; the
logs the report must not touch or must not wait on.

The report comes from the program itself, `Crea_log_PM10 --report LOG
[OUTPUT]`; on the Windows build it runs under Wine."""

import csv
import datetime
import html.parser
import io
import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import Wine, build_dir, platform, program, skip_unless_file

WIN32 = platform() == "win32"
BROWSER_TIMEOUT_S = 90
REPORT_TIMEOUT_S = 120

# Geometry of a day's chart: 960 columns of 90 s.
SECONDS_PER_COLUMN = 90


def report_command(log, output):
    return [program(), "--report", log, output]


def browser():
    return shutil.which("chromium") or shutil.which("chromium-browser")


def run_browser(*args):
    """Runs headless Chromium on a fresh profile; returns (stdout, stderr).
    Chromium leads a process group of its own, which is killed afterwards so
    that none of its helper processes outlives the test."""
    profile = tempfile.mkdtemp(prefix="crea-chromium-")
    command = [
        browser(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        f"--user-data-dir={profile}", "--enable-logging=stderr", "--v=0",
    ]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    proc = subprocess.Popen(
        [*command, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, start_new_session=True,
    )
    try:
        out, err = proc.communicate(timeout=BROWSER_TIMEOUT_S)
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        if proc.poll() is None:
            proc.wait(timeout=10)
        shutil.rmtree(profile, ignore_errors=True)
    return out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


def stamp(day, second):
    return f"2020-02-{day:02d} {second // 3600:02d}:{second // 60 % 60:02d}:{second % 60:02d}"


def fixture():
    """The log's bytes and its records as (day, second, reading). In each
    column of 90 s every reading is the same, so the column's mean is known."""
    records = []
    runs = [
        (12, 36000, 300),  # 10:00:00-10:04:59: columns 400-403
        (12, 36900, 180),  # after 10 minutes, 10:15:00-10:17:59: columns 410-411
        (12, 86370, 30),   # 23:59:30-23:59:59: column 959, then across midnight
        (13, 0, 30),       # 00:00:00-00:00:29: column 0 of the next day
    ]
    for day, start, count in runs:
        for second in range(start, start + count):
            column = second // SECONDS_PER_COLUMN
            records.append((day, second, float(column % 50 - 20)))
    lines = [f"{stamp(d, s)} , {v:.2f}\r\n".encode() for d, s, v in records]
    odd = [
        f"{stamp(12, 37000)} , ***********************\r\n".encode(),
        "<img src=x onerror=alert(1)> perché\r\n".encode(),
    ]
    lines.insert(100, odd[0])
    lines.insert(200, odd[1])
    data = b"".join(lines) + b"2020-02-13 00:00:3"  # cut
    return data, records


class Page(html.parser.HTMLParser):
    """What the test reads from the browser's DOM: the <svg> elements of the
    day sections with their polylines and circles, the table cells by row, the
    elements found, and the text."""

    def __init__(self):
        super().__init__()
        self.tags = set()
        self.section = None
        # section id (or "overview") -> its charts, each
        # {"svg": attrs, "lines": [...], "dots": [...], "x": [(x, label)], "y": [labels]}
        self.charts = {}
        self.label = None
        self.tables = {}
        self.table = None
        self.row = None
        self.cell = None
        self.text = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.add(tag)
        if tag == "section":
            self.section = a.get("id")
        elif tag == "svg":
            key = self.section or "overview"
            self.current = {"svg": a, "lines": [], "dots": [], "x": [], "y": []}
            self.charts.setdefault(key, []).append(self.current)
        elif tag == "text" and a.get("class") in ("asse-x", "asse-y"):
            self.label = (a["class"], float(a["x"]))
        elif tag == "polyline":
            self.current["lines"].append(a["points"])
        elif tag == "circle":
            self.current["dots"].append((float(a["cx"]), float(a["cy"])))
        elif tag == "table":
            self.table = self.tables.setdefault(a.get("id"), [])
        elif tag == "tr" and self.table is not None:
            self.row = []
            self.table.append(self.row)
        elif tag in ("td", "th") and self.row is not None:
            self.cell = []

    def handle_endtag(self, tag):
        if tag == "text":
            self.label = None
        if tag in ("td", "th") and self.cell is not None:
            self.row.append("".join(self.cell).strip())
            self.cell = None
        elif tag == "table":
            self.table = None
        elif tag == "section":
            self.section = None

    def handle_data(self, data):
        self.text.append(data)
        if self.label is not None:
            kind, x = self.label
            if kind == "asse-x":
                self.current["x"].append((x, data))
            else:
                self.current["y"].append(data)
        if self.cell is not None:
            self.cell.append(data)


def chart_of(page, key, kind):
    """The chart of section `key` whose class has `kind` ("parte", "intero")."""
    found = [c for c in page.charts.get(key, []) if kind in c["svg"]["class"].split()]
    return found[0] if found else None


def chart_span(chart):
    """(first, seconds): where the chart's time starts, and how long it is."""
    svg = chart["svg"]
    first = datetime.datetime.strptime(svg["data-first"], "%Y-%m-%d %H:%M:%S")
    return first, int(svg["data-seconds"])


def chart_column(chart, x):
    svg = chart["svg"]
    return (x - float(svg["data-left"])) / float(svg["data-pitch"])


def chart_points(chart):
    """The chart's mean-line pieces as lists of (column, reading)."""
    svg = chart["svg"]
    left, top, height = (float(svg[k]) for k in ("data-left", "data-top", "data-height"))
    low, high = float(svg["data-low"]), float(svg["data-high"])

    def point(x, y):
        return (round(chart_column(chart, x) - 0.5), high - (y - top) / height * (high - low))

    pieces = []
    for points in chart["lines"]:
        pairs = [p.split(",") for p in points.split()]
        pieces.append([point(float(x), float(y)) for x, y in pairs])
    pieces += [[point(x, y)] for x, y in chart["dots"]]
    return sorted(pieces), (high - low) / height * 0.1


class ReportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = None
        if WIN32:
            cls.wine = Wine.for_class(cls, prefix="crea-report-wine-")

    def setUp(self):
        command = report_command("air-voltage.log", "air-voltage.html")
        skip_unless_file(command[0], "report program")
        self.work = tempfile.mkdtemp(prefix="crea-report-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def run_report(self, *files, cwd=None):
        command = [program(), "--report", *(files or ("air-voltage.log", "air-voltage.html"))]
        env = dict(os.environ)
        if self.wine:
            command = self.wine.command(*command)
            env.update(self.wine.env)
        return subprocess.run(
            command, cwd=cwd or self.work, env=env, stdin=subprocess.DEVNULL, capture_output=True,
            timeout=REPORT_TIMEOUT_S,
        )

    def test_a_missing_log_is_one_line_on_stderr_and_no_page(self):
        done = self.run_report()
        self.assertEqual(done.returncode, 1)
        lines = done.stderr.decode("utf-8", "replace").splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("air-voltage.log", lines[0])
        self.assertEqual(os.listdir(self.work), [])

    def test_the_page_in_a_browser(self):
        if browser() is None:
            self.skipTest("skipped: missing chromium")
        data, records = fixture()
        with open(os.path.join(self.work, "air-voltage.log"), "wb") as f:
            f.write(data)
        done = self.run_report()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(
            sorted(os.listdir(self.work)), ["air-voltage.csv", "air-voltage.html", "air-voltage.log"],
        )
        page_path = os.path.join(self.work, "air-voltage.html")
        with open(page_path, "rb") as f:
            source = f.read().decode("utf-8")  # valid UTF-8, or this fails
        # Self-contained: nothing to fetch, no script.
        self.assertNotRegex(source, r'<(script|link|img|iframe|object|embed)\b|\bsrc="|href="(?!#)|url\(')
        self.assertIn('<meta charset="utf-8">', source)

        url = "file://" + page_path
        dom, log = run_browser("--dump-dom", url)
        console = [line for line in log.splitlines() if re.search(r":CONSOLE[:(]", line)]
        self.assertEqual(console, [])
        page = Page()
        page.feed(dom)

        # The other program's line is text in its table, not an element.
        self.assertNotIn("img", page.tags)
        odd_rows = page.tables["tabella-righe"][1:]
        self.assertEqual(
            [r[0] for r in odd_rows],
            ["101", "201", str(len(records) + 3)],
        )
        self.assertEqual(odd_rows[1][2], "<img src=x onerror=alert(1)> perché")
        self.assertIn("Righe non riconosciute: 3", "".join(page.text))

        # The daily table against the fixture's own figures.
        rows = page.tables["tabella-giorni"]
        self.assertEqual(
            rows[0],
            ["Data", "Registrazioni", "Media", "Minimo", "Massimo", "Prima", "Ultima",
             "Pausa più lunga"],
        )
        for row, day in zip(rows[1:], (12, 13)):
            mine = [(s, v) for d, s, v in records if d == day]
            seconds = [s for s, _ in mine]
            values = [v for _, v in mine]
            gap = max(b - a for a, b in zip(seconds, seconds[1:]))
            clock = lambda s: f"{s // 3600:02d}:{s // 60 % 60:02d}:{s % 60:02d}"  # noqa: E731
            italian = lambda v: f"{v:,.2f}".translate(str.maketrans(",.", ".,"))  # noqa: E731
            self.assertEqual(row, [
                f"2020-02-{day}", f"{len(mine):,}".replace(",", "."),
                italian(sum(values) / len(values)), italian(min(values)), italian(max(values)),
                clock(seconds[0]), clock(seconds[-1]), clock(gap),
            ])

        # Each day's chart: one piece of line per run of records, broken by
        # the 10-minute pause; the midnight crossing ends one day's chart and
        # starts the next one's.
        for day in (12, 13):
            expected = {}
            for d, s, v in records:
                if d == day:
                    expected[s // SECONDS_PER_COLUMN] = v
            pieces, tolerance = chart_points(chart_of(page, f"g-2020-02-{day}", "intero"))
            columns = [[c for c, _ in piece] for piece in pieces]
            want = {12: [[400, 401, 402, 403], [410, 411], [959]], 13: [[0]]}[day]
            self.assertEqual(columns, want)
            for piece in pieces:
                for column, reading in piece:
                    self.assertAlmostEqual(reading, expected[column], delta=tolerance)
        # The first day's records span part of it: its chart spans them (the
        # whole day above is a click away); the means in each of its columns
        # lie among the readings of that column's time.
        part = chart_of(page, "g-2020-02-12", "parte")
        first, seconds = chart_span(part)
        self.assertEqual((first, seconds), (datetime.datetime(2020, 2, 12, 10), 50400))
        columns = int(part["svg"]["data-columns"])
        pieces, tolerance = chart_points(part)
        self.assertEqual(len(pieces), 3)
        for piece in pieces:
            for column, reading in piece:
                # A column takes whole bins of 4 s: one may reach past its end.
                start = 36000 + column * seconds // columns
                end = 36000 + (column + 1) * seconds // columns + 4
                inside = [v for d, s, v in records if d == 12 and start <= s < end]
                self.assertTrue(inside, column)
                self.assertGreaterEqual(reading, min(inside) - tolerance)
                self.assertLessEqual(reading, max(inside) + tolerance)
        self.assertIsNotNone(chart_of(page, "g-2020-02-13", "parte"))
        overview = page.charts["overview"][0]
        self.assertEqual(chart_span(overview)[0], datetime.datetime(2020, 2, 12, 10))

        artifacts = os.path.join(build_dir(), "artifacts")
        os.makedirs(artifacts, exist_ok=True)
        shot = os.path.join(artifacts, "report.png")
        if os.path.exists(shot):
            os.unlink(shot)
        run_browser("--window-size=1300,1600", f"--screenshot={shot}", url + "#g-2020-02-12")
        self.assertTrue(os.path.getsize(shot) > 0)

    def page_of(self, data):
        """The page of a log with these bytes, as Chromium reads it."""
        if browser() is None:
            self.skipTest("skipped: missing chromium")
        self.write_log("air-voltage.log", data)
        done = self.run_report("air-voltage.log")
        self.assertEqual(done.returncode, 0, done.stderr)
        dom, _ = run_browser("--dump-dom", "file://" + os.path.join(self.work, "air-voltage.html"))
        page = Page()
        page.feed(dom)
        return page

    def assert_marks_where_they_say(self, chart, pattern, form):
        """Every time mark matches `pattern`, stands where its time falls
        (within a column) and lies inside the chart's span; returns the times."""
        first, seconds = chart_span(chart)
        columns = int(chart["svg"]["data-columns"])
        times = []
        for x, label in chart["x"]:
            self.assertRegex(label, pattern)
            named = datetime.datetime.strptime(label, form)
            if form.startswith("%H"):
                named = datetime.datetime.combine(first.date(), named.time())
            elif "%Y" not in form:
                named = named.replace(year=first.year)
            at = first + datetime.timedelta(seconds=chart_column(chart, x) * seconds / columns)
            self.assertLessEqual(abs((at - named).total_seconds()), seconds / columns + 0.5, label)
            self.assertTrue(first <= named < first + datetime.timedelta(seconds=seconds), label)
            times.append(named)
        self.assertEqual(times, sorted(times))
        self.assertTrue(3 <= len(times) <= 9, times)
        return times

    def test_a_first_log_of_three_minutes_fills_its_charts(self):
        # 30 s of records, a 2-minute pause, 30 s more: readings 2 to 78.
        seconds = list(range(0, 30)) + list(range(150, 180))
        data = b"".join(
            f"2020-02-12 14:26:{s % 60:02d} , {2 + (s * 7) % 77}.00\r\n".replace(
                "14:26:", f"14:{26 + s // 60}:").encode()
            for s in seconds
        )
        page = self.page_of(data)
        overview = page.charts["overview"][0]
        self.assertEqual(chart_span(overview), (datetime.datetime(2020, 2, 12, 14, 26), 180))
        self.assert_marks_where_they_say(overview, r"^\d\d:\d\d:\d\d$", "%H:%M:%S")
        pieces, _ = chart_points(overview)
        self.assertEqual(len(pieces), 2)  # the pause shows
        self.assertEqual(overview["y"], ["0", "20", "40", "60", "80"])
        part = chart_of(page, "g-2020-02-12", "parte")
        self.assertEqual(chart_span(part), (datetime.datetime(2020, 2, 12, 14, 26), 180))
        self.assertEqual(len(chart_points(part)[0]), 2)
        self.assertIsNotNone(chart_of(page, "g-2020-02-12", "intero"))

    def test_a_log_of_four_days_spans_them_with_dated_marks(self):
        start = datetime.datetime(2020, 2, 12, 8)
        lines = []
        for i in range(0, 3 * 86400 + 12 * 3600, 60):
            t = start + datetime.timedelta(seconds=i)
            lines.append(f"{t:%Y-%m-%d %H:%M:%S} , {-10 + i // 3600 % 24}.00\r\n".encode())
        page = self.page_of(b"".join(lines))
        overview = page.charts["overview"][0]
        first, seconds = chart_span(overview)
        self.assertLessEqual(first, start)
        self.assertGreater(first, start - datetime.timedelta(minutes=5))
        self.assertGreaterEqual(seconds, 3 * 86400 + 12 * 3600 - 60)
        self.assertLess(seconds, 3 * 86400 + 12 * 3600 + 600)
        self.assert_marks_where_they_say(overview, r"^\d\d/\d\d \d\d:\d\d$", "%d/%m %H:%M")
        self.assertIn("0", overview["y"])  # the readings cross zero: so does the axis
        # Only the first day's records leave much of it empty.
        self.assertIsNotNone(chart_of(page, "g-2020-02-12", "parte"))
        for day in (13, 14, 15):
            self.assertIsNone(chart_of(page, f"g-2020-02-{day}", "parte"))
            whole = chart_of(page, f"g-2020-02-{day}", "intero")
            self.assertEqual(chart_span(whole), (datetime.datetime(2020, 2, day), 86400))
            self.assert_marks_where_they_say(whole, r"^\d\d:00$", "%H:%M")

    def write_log(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_the_page_and_the_table_beside_the_log_and_the_table_in_a_spreadsheet(self):
        os.mkdir(os.path.join(self.work, "station"))
        data = (
            b"2020-02-12 23:59:58 , 42.00\r\n2020-02-12 23:59:59 , -5.00\r\n"
            b"2020-02-13 00:00:00 , 1234567.00\r\n"
        )
        self.write_log(os.path.join("station", "air.log"), data)
        elsewhere = tempfile.mkdtemp(prefix="crea-report-cwd-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        # Run from another folder: the files still go beside the log.
        log = os.path.join(self.work, "station", "air.log")
        done = self.run_report(log if not WIN32 else "Z:" + log.replace("/", "\\"), cwd=elsewhere)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.listdir(elsewhere), [])
        self.assertEqual(
            sorted(os.listdir(os.path.join(self.work, "station"))), ["air.csv", "air.html", "air.log"],
        )
        said = done.stdout.decode().splitlines()
        self.assertEqual(len(said), 2, said)
        self.assertTrue(said[0].startswith("Rapporto scritto in ") and said[0].endswith("air.html"))
        self.assertTrue(said[1].endswith("air.csv"), said)

        with open(os.path.join(self.work, "station", "air.csv"), "rb") as f:
            raw = f.read()
        self.assertTrue(raw.startswith(b"\xef\xbb\xbf"))
        rows = list(csv.reader(io.StringIO(raw.decode("utf-8-sig"), newline=""), delimiter=";"))
        self.assertEqual(rows, [
            ["Data", "Registrazioni", "Media", "Minimo", "Massimo", "Prima", "Ultima",
             "Pausa più lunga"],
            ["2020-02-12", "2", "18,50", "-5,00", "42,00", "23:59:58", "23:59:59", "00:00:01"],
            ["2020-02-13", "1", "1234567,00", "1234567,00", "1234567,00", "00:00:00", "00:00:00",
             ""],
        ])
        # What the spreadsheet makes of the numbers: a decimal comma, no thousands dot.
        self.assertEqual(float(rows[1][2].replace(",", ".")), 18.5)

    def test_the_log_itself_as_the_page_is_refused_and_left_alone(self):
        data = b"2020-02-12 14:26:06 , 42.00\r\n"
        self.write_log("same.log", data)
        for files in (("same.log", "same.log"), ("same.log", "./same.log")):
            done = self.run_report(*files)
            self.assertEqual(done.returncode, 1, files)
            lines = done.stderr.decode("utf-8", "replace").splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("nessun file è stato toccato", lines[0])
            with open(os.path.join(self.work, "same.log"), "rb") as f:
                self.assertEqual(f.read(), data)
            self.assertEqual(os.listdir(self.work), ["same.log"])

    def test_a_fifo_as_the_log_is_refused_at_once(self):
        if WIN32:
            self.skipTest("skipped: no FIFO on Windows")
        os.mkfifo(os.path.join(self.work, "air-voltage.log"))
        # Were it opened for reading, the report would wait for a writer for ever.
        done = self.run_report("air-voltage.log")
        self.assertEqual(done.returncode, 1)
        self.assertIn("non è un file normale", done.stderr.decode())
        self.assertEqual(os.listdir(self.work), ["air-voltage.log"])


if __name__ == "__main__":
    unittest.main()
