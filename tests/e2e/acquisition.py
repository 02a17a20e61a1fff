"""What the fault, bad-input and soak runs share: the program started in a
terminal with its pid known, answered and acquiring; the log read back as
records and compared with what the simulator sent (its --log).

Standard library only; every wait is bounded."""

import fcntl
import os
import re
import shlex

import tempfile
import unittest

from harness import Instrument, Terminal, Wine, class_folder, platform, program, program_command, skip_unless, skip_unless_file, wait_until

PORT_PROMPT = "Inserire il numero della porta seriale: "
LOG_PROMPT = "Inserire 0 per accodare al vecchio Log, 1 per crearne uno nuovo: "
LOG_NAME = "air-voltage.log"
CANNOT_WRITE = "Attenzione: impossibile scrivere su air-voltage.log, i dati restano in memoria"
RESTORED = re.compile(r"Scrittura su air-voltage\.log ripristinata: (\d+) dati recuperati")

# One whole record line: date, time, " , ", a reading with two decimals (or
# the 23 asterisks of a reading too wide for its field), CR LF.
RECORD_LINE = re.compile(rb"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d , (-?\d+\.\d\d|\*{23})\r\n")


def port_unavailable(n):
    return f"Attenzione: porta seriale COM{n} non disponibile, nuovo tentativo ogni secondo"


def port_available(n):
    return f"Porta seriale COM{n} di nuovo disponibile"


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except (FileNotFoundError, IsADirectoryError, NotADirectoryError):
        return b""


def split_lines(data):
    """The lines of data, each with its line end; a last piece without LF too."""
    lines = data.split(b"\n")
    tail = lines.pop()
    return [line + b"\n" for line in lines] + ([tail] if tail else [])


def bad_lines(data):
    """The lines of data that are not whole, well-formed records."""
    return [line for line in split_lines(data) if not RECORD_LINE.fullmatch(line)]


def readings(data):
    """The readings of the records of data, as their texts ("42.00")."""
    return [m.group(1).decode() for m in RECORD_LINE.finditer(data)]


def sent_readings(sim_log):
    """What the simulator's --log says it sent, as the readings they make."""
    return [f"{int(v)}.00" for v in read_bytes(sim_log).decode().split()]


def compare(sent, written):
    """(missing, duplicated, out_of_order) of the readings written against the
    sent ones (all distinct, as a sequence gives them); other readings (the
    values of garbage lines) are not counted."""
    wanted = set(sent)
    ours = [r for r in written if r in wanted]
    seen, duplicated = set(), 0
    for r in ours:
        duplicated += r in seen
        seen.add(r)
    firsts = [r for i, r in enumerate(ours) if r not in ours[:i]] if len(ours) < 5000 else None
    if firsts is None:  # long runs: the same order check without the quadratic scan
        done, firsts = set(), []
        for r in ours:
            if r not in done:
                done.add(r)
                firsts.append(r)
    order = [r for r in sent if r in seen]
    return len(wanted - seen), duplicated, firsts != order


def port_released(device):
    """True when the device opens and takes an exclusive lock at once: no one
    holds it any more."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except OSError:
        return False
    finally:
        os.close(fd)


def alive(pid):
    """True while the process runs (a zombie waiting for its reaper does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def vm_kib(pid, field):
    """VmHWM, VmRSS... of a live process, in KiB (None when it is gone)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


class ProgramRun:
    """The program in a tmux pane, in `work`, with COM<n> naming `device`.

    prefix: a command put before the program (e.g. ["prlimit", "--fsize=..."]),
    exec'd so the pid written to work/pid stays the program's.
    """

    def __init__(self, work, wine=None, width=100, height=30):
        self.work, self.wine = work, wine
        self.term = Terminal(width, height)
        self.pid_file = os.path.join(work, "pid")
        self.log = os.path.join(work, LOG_NAME)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.term.kill()

    def start(self, device=None, port=1, prefix=(), before="", stderr=None, args=(), wait_prompt=True):
        env = {}
        if platform() == "win32":
            env.update(self.wine.env)
            if device:
                self.wine.link_com(port, device)
        elif device:
            env[f"COM{port}"] = device
        argv = [*prefix, *program_command(*args, wine=self.wine)]
        redirect = f" 2> {shlex.quote(stderr)}" if stderr else ""
        inner = f"{before}echo $$ > {shlex.quote(self.pid_file)}; exec {shlex.join(argv)}{redirect}"
        self.term.start(["sh", "-c", inner], cwd=self.work, env=env)
        if wait_prompt:
            self.term.wait_for(PORT_PROMPT.rstrip(), timeout=60 if self.wine else 15)

    def answer(self, text):
        if text:
            self.term.send_text(text)
        self.term.send_keys("Enter")

    def answer_both(self, port="1", choice="1"):
        self.answer(port)
        self.term.wait_for(LOG_PROMPT.rstrip())
        self.answer(choice)

    def pid(self):
        return int(wait_until(lambda: read_bytes(self.pid_file).strip(), 10, "the pid"))

    def log_bytes(self):
        return read_bytes(self.log)

    def wait_readings(self, count, timeout=30, path=None):
        """Waits for at least count records in the log (or path)."""
        path = path or self.log
        return wait_until(
            lambda: len(readings(read_bytes(path))) >= count and read_bytes(path), timeout,
            f"{count} records in {os.path.basename(path)}",
        )

    def seen(self, text, timeout=20):
        """Waits until text (or a match of a compiled pattern) has been shown,
        on the screen or in what scrolled off it (the pane's history; under
        Wine the console redraws and keeps none, so call this while the line
        may still be on the screen). Returns the text captured."""
        found = text.search if hasattr(text, "search") else (lambda out: text in out)

        def shown():
            out = self.term._tmux("capture-pane", "-p", "-J", "-S", "-5000", "-t", "main").stdout
            out = out.decode("utf-8", "replace")
            return found(out) and out
        return wait_until(shown, timeout, repr(text))

    def screen_has(self, text):
        return any(text in row for row in self.term.capture())

    def esc(self, timeout=15):
        self.term.send_keys("Escape")
        return self.term.wait_exit(timeout)


class ProgramTestCase(unittest.TestCase):
    """Tests of the real program: skipped without tmux or a built program;
    one scratch directory (and, for the Windows build, one Wine prefix) per
    class, and a fresh working directory per test with its log path."""

    wine = None
    scratch_prefix = "crea-e2e-"

    @classmethod
    def setUpClass(cls):
        skip_unless("tmux")
        skip_unless_file(program(), "program")
        cls.scratch = class_folder(cls, cls.scratch_prefix)
        if platform() == "win32":
            cls.wine = Wine.for_class(cls, cls.scratch)

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.scratch)
        self.sent = os.path.join(self.work, "sent.txt")
        self.log = os.path.join(self.work, LOG_NAME)

    def path(self, name):
        return os.path.join(self.work, name)

    def instrument(self, *options):
        """A simulator with these options, noting what it sends in self.sent."""
        return Instrument.for_test(self, *options, "--log", self.sent)

    def run_program(self, work=None, **kw):
        """The program's run in work (else this test's folder), its terminal
        killed when the test is done, also when it fails."""
        run = ProgramRun(work or self.work, self.wine, **kw)
        self.addCleanup(run.term.kill)
        return run

    def start_acquiring(self, count, rate="20", **start):
        """The program acquiring, both questions answered, from a simulator
        that sends `count` lines (0: for ever) at `rate` a second, noting them
        in self.sent, and then keeps the line open and silent. start: more of
        ProgramRun.start's options. Returns the simulator and the run."""
        sim = Instrument.for_test(self, "--count", str(count), "--rate", rate, "--wait-open",
                                  "--hold-ms", "-1", "--log", self.sent)
        run = self.run_program()
        run.start(device=sim.device, **start)
        run.answer_both("1", "1")
        return sim, run
