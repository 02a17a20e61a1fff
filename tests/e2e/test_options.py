"""The command line, tried on the real program: --port and --keep/--renew
answer the questions as if typed (in a terminal, with the instrument
simulator), a device path keeps reaching the adapter through its name, and
the actions that end at once (--help, --version, --list-ports, --report,
a bad option) run without a terminal, which they never set up. On Linux and
(CREA_PLATFORM=win32) the Windows program under Wine."""

import os
import re
import subprocess
import unittest

from acquisition import LOG_PROMPT, PORT_PROMPT, ProgramRun, ProgramTestCase, bad_lines, readings
from harness import Instrument, Terminal, platform, program_command, wait_until

WIN32 = platform() == "win32"
OLD_RECORD = b"2020-02-12 14:26:06 , 123.00\r\n"
ALONE_TIMEOUT_S = 60 if WIN32 else 20
PROMPT_TIMEOUT_S = 60 if WIN32 else 15


def as_written(text):
    """text as the program's standard streams carry it: on Windows they are
    in text mode, each line ends in CR LF."""
    return (text.replace("\n", "\r\n") if WIN32 else text).encode()


class OptionsTest(ProgramTestCase):
    scratch_prefix = "crea-e2e-options-"

    # -- helpers

    def run_alone(self, *args, cwd=None, env=None, stdout=subprocess.PIPE):
        """Runs the program without a terminal: no standard input, no
        controlling terminal, output taken in. A program that set up the
        console here would fail (exit 1, 'Unrecoverable error 10001')."""
        environment = {**os.environ, **(self.wine.env if self.wine else {}), **(env or {})}
        return subprocess.run(
            program_command(*args, wine=self.wine), cwd=cwd or self.work, env=environment,
            stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
            timeout=ALONE_TIMEOUT_S, start_new_session=True,
        )

    def register_serial_port(self, n, friendly_name, maker):
        """Writes COM<n> into the Wine prefix's registry as Windows lists a
        plugged-in adapter's port."""
        device = r"HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS\VID_0403+PID_6001+TEST" + str(n) + r"\0000"
        for key, name, value in (
            (r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM", rf"\Device\VCP{n}", f"COM{n}"),
            (device, "FriendlyName", friendly_name),
            (device, "Mfg", maker),
            (device + r"\Device Parameters", "PortName", f"COM{n}"),
        ):
            subprocess.run(self.wine.command("reg", "add", key, "/v", name, "/t", "REG_SZ", "/d",
                                             value, "/f"),
                           env={**os.environ, **self.wine.env}, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=ALONE_TIMEOUT_S, check=True)

    def usage(self):
        result = self.run_alone("--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def instrument(self, *options):
        return Instrument.for_test(self, "--rate", "10", "--wait-open", *options)

    def given_answers_shown(self, run, port, choice):
        """Waits until the screen shows both questions with their answers on
        the rows after the banner, as a typed answer leaves them."""
        wanted = [PORT_PROMPT + port, LOG_PROMPT + choice]
        rows = run.term.wait_for(lambda rows: rows[5:7] == wanted, timeout=PROMPT_TIMEOUT_S)
        self.assertEqual(rows[5:7], wanted)

    # -- answers given on the command line

    def test_port_and_log_choice_given_ask_nothing(self):
        cases = [
            # (arguments, port as shown, answer to the log question, old log kept)
            (("--port", "2", "--keep"), "2", "0", True),
            (("--renew", "--port=COM3"), "3", "1", False),
            (("--keep", "--port", "com12"), "12", "0", True),
            (("--port", "7", "--renew"), "7", "1", False),
        ]
        for args, port, choice, kept in cases:
            with self.subTest(args=args):
                self.work = os.path.join(self.scratch, "given-" + port)
                os.makedirs(self.work)
                log = os.path.join(self.work, "air-voltage.log")
                with open(log, "wb") as f:
                    f.write(OLD_RECORD)
                sim = self.instrument("--values", "seq:1")
                with ProgramRun(self.work, wine=self.wine) as run:
                    # Nothing is typed from here on.
                    run.start(sim.device, port=int(port), args=args, wait_prompt=False)
                    self.given_answers_shown(run, port, choice)
                    data = run.wait_readings(3 if kept else 2)
                    self.assertEqual(data.startswith(OLD_RECORD), kept)
                    new = data[len(OLD_RECORD):] if kept else data
                    self.assertEqual(bad_lines(new), [])
                    self.assertEqual(readings(new)[:2], ["1.00", "2.00"])
                    self.assertEqual(run.esc(), 0)
                sim.stop()

    def test_the_question_not_answered_is_asked(self):
        cases = [
            # (arguments, the answer typed, the two answers as shown)
            (("--keep",), "4", ("4", "0")),
            (("--port", "5"), "1", ("5", "1")),
        ]
        for args, typed, (port, choice) in cases:
            with self.subTest(args=args):
                self.work = os.path.join(self.scratch, "asked-" + port)
                os.makedirs(self.work)
                sim = self.instrument("--values", "seq:1")
                with ProgramRun(self.work, wine=self.wine) as run:
                    run.start(sim.device, port=int(port), args=args, wait_prompt=False)
                    asked = PORT_PROMPT if args == ("--keep",) else LOG_PROMPT
                    run.term.wait_for(
                        lambda rows: any(r == asked.rstrip() for r in rows), timeout=PROMPT_TIMEOUT_S)
                    # The question waits: the log is prepared only after it.
                    self.assertFalse(os.path.exists(run.log))
                    if asked == PORT_PROMPT:
                        self.assertFalse(run.screen_has(LOG_PROMPT.rstrip()))
                    run.answer(typed)
                    self.given_answers_shown(run, port, choice)
                    self.assertEqual(bad_lines(run.wait_readings(2)), [])
                    self.assertEqual(run.esc(), 0)
                sim.stop()

    @unittest.skipIf(WIN32, "Windows names ports only as COMn: a path is refused "
                     "(test_bad_options_touch_nothing checks that)")
    def test_device_path_is_followed_on_every_open(self):
        # A link that stands for a /dev/serial/by-id name; after a replug it
        # leads to another device, and the program must get there through it.
        link = os.path.join(self.work, "usb-adapter")
        first = self.instrument("--values", "const:1")
        os.symlink(first.device, link)
        with ProgramRun(self.work, wine=self.wine) as run:
            run.start(args=("--port", link, "--renew"), wait_prompt=False)
            # A pty is no standard device: the port is shown as the first unnamed number.
            self.given_answers_shown(run, "97", "1")
            wait_until(lambda: "1.00" in readings(run.log_bytes()), 15, "a record of the first device")
            second = self.instrument("--values", "const:2")
            os.symlink(second.device, link + ".new")
            os.replace(link + ".new", link)
            first.stop()
            wait_until(lambda: "2.00" in readings(run.log_bytes()), 20,
                       "a record of the device the link leads to now")
            self.assertEqual(bad_lines(run.log_bytes()), [])
            self.assertEqual(run.esc(), 0)

    # -- actions that end at once

    def test_help_and_version(self):
        out = os.path.join(self.work, "help.txt")
        with open(out, "wb") as f:
            result = self.run_alone("--help", stdout=f)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        with open(out, "rb") as f:
            usage = f.read()
        self.assertTrue(usage.startswith(as_written("Uso: Crea_log_PM10 [opzioni]\n")), usage)
        for option in ("--port N", "--keep", "--renew", "--list-ports", "--report", "--version",
                       "-h, --help"):
            self.assertIn(option.encode(), usage)
        # Device paths only where --port takes them.
        self.assertEqual(b"--port PERCORSO" in usage, not WIN32)
        self.assertNotIn(b"\x1b", usage)  # no screen control went to the file
        # --help wins over whatever else is written, even a bad option.
        self.assertEqual(self.run_alone("--bogus", "--help").stdout, usage)

        result = self.run_alone("--version")
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, as_written("Crea_log_PM10 1.1.0\n"), b""))

    def test_help_leaves_the_terminal_screen_alone(self):
        # In a terminal, with only standard output sent to a file: the screen
        # keeps what the shell wrote around the run, nothing is cleared.
        out = os.path.join(self.work, "help.txt")
        command = " ".join(f"'{c}'" for c in program_command("--help", wine=self.wine))
        with Terminal(100, 30) as term:
            term.start(f"echo prima; {command} > '{out}'; echo dopo $?", cwd=self.work,
                       env=self.wine.env if self.wine else None)
            self.assertEqual(term.wait_exit(ALONE_TIMEOUT_S), 0)
            rows = term.capture()
        if self.wine:
            # Wine's console may leave the terminal's cursor a few columns in
            # on a loaded machine: what matters is that nothing was cleared.
            rows = [row.lstrip() for row in rows]
        self.assertEqual(rows, ["prima", "dopo 0"] + [""] * 28)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), self.usage())

    def test_list_ports(self):
        sim = self.instrument("--values", "seq:1")
        if WIN32:
            # The system's list of serial devices names the port, and its
            # device's key under Enum gives its name and maker; the port is
            # never opened.
            self.wine.link_com(42, sim.device)
            self.register_serial_port(42, "USB Serial Port (COM42)", "@oem3.inf,%ftdi%;FTDI")
            result = self.run_alone("--list-ports")
            listed = r"^COM42  FTDI USB Serial Port \(COM42\)\r$"
        else:
            result = self.run_alone("--list-ports", env={"COM200": sim.device})
            listed = rf"^COM200 +{re.escape(sim.device)}$"
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertRegex(result.stdout.decode(), re.compile(listed, re.MULTILINE))

        if WIN32:
            return  # Wine makes links to the machine's serial devices in every prefix
        nowhere = {f"COM{n}": "/nonexistent/crea-port" for n in range(1, 257)}
        result = self.run_alone("--list-ports", env=nowhere)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, b"Nessuna porta seriale presente\n", b""))

    def test_bad_options_touch_nothing(self):
        ports = "un numero da 1 a 256 o COMn" if WIN32 else (
            "un numero da 1 a 256, COMn o un percorso come /dev/ttyUSB0")
        cases = [
            # (arguments, first line on standard error)
            (("--bogus",), "opzione sconosciuta: --bogus"),
            (("--port", "0"), f'valore non valido per --port: "0" ({ports})'),
            (("--port", "257", "--keep"), f'valore non valido per --port: "257" ({ports})'),
            (("--port",), "manca il valore dell'opzione --port"),
            (("--port", "--keep"), "manca il valore dell'opzione --port"),
            (("--keep", "--renew"), "l'opzione --renew non va usata insieme a --keep"),
            (("--port", "2", "--port", "3"), "opzione ripetuta: --port"),
            (("--keep", "adesso"), 'argomento inatteso: "adesso"'),
            (("--keep=1",), "l'opzione --keep non accetta un valore"),
            (("--list-ports", "--keep"), "l'opzione --keep non va usata insieme a --list-ports"),
        ]
        if WIN32:
            cases.append((("--port", "/dev/x"), f'valore non valido per --port: "/dev/x" ({ports})'))
        usage = self.usage()
        for args, first_line in cases:
            with self.subTest(args=args):
                work = os.path.join(self.work, f"bad-{len(os.listdir(self.work))}")
                os.makedirs(work)
                result = self.run_alone(*args, cwd=work)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, as_written(first_line + "\n") + usage)
                self.assertEqual(os.listdir(work), [])  # no log, nothing else

        # The same run with good answers does try to set up the console, and
        # without a terminal that fails: so exit 2 above means it was never tried.
        work = os.path.join(self.work, "good")
        os.makedirs(work)
        result = self.run_alone("--port", "1", "--keep", cwd=work)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"Unrecoverable error 10001", result.stderr)
        self.assertEqual(os.listdir(work), [])

    def test_report_of_a_missing_log(self):
        # The report itself is tried in test_report.py.
        result = self.run_alone("--report", "missing.log", "out.html")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "out.html")))


if __name__ == "__main__":
    unittest.main()
