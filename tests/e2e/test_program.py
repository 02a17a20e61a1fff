"""The whole program, tried as an operator would: in a real terminal, with
the instrument simulator as the serial port, on Linux and (CREA_PLATFORM=win32)
the Windows program under Wine."""

import os
import subprocess
import unittest

from acquisition import LOG_PROMPT, PORT_PROMPT, ProgramTestCase
from harness import Instrument, Terminal, platform, program_command, wait_until

SUFFIX = "        ..... <ESC> Per uscire"
BANNER = [
    "",
    "Acquisizione da seriale 9600,N,8,1 1800 dati positivi o negativi",
    "",
    "Visualizza il dato e accoda il dato sul file air-voltage.log",
    "",
    PORT_PROMPT.rstrip(),
]
RECORD = r"\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} , "


class ProgramTest(ProgramTestCase):
    scratch_prefix = "crea-e2e-"

    # -- helpers

    def start(self, term, sim=None, port_number=1, shell_suffix="", shell_prefix=""):
        """Starts the program in term with sim's port as COM<port_number>."""
        env = {}
        if platform() == "win32":
            env.update(self.wine.env)
            if sim:
                self.wine.link_com(port_number, sim.device)
        elif sim:
            env[f"COM{port_number}"] = sim.device
        command = shell_prefix + " ".join(f"'{c}'" for c in program_command(wine=self.wine)) + shell_suffix
        term.start(command, cwd=self.work, env=env)

    def answer(self, term, text):
        if text:
            term.send_text(text)
        term.send_keys("Enter")

    def log_bytes(self):
        with open(self.log, "rb") as f:
            return f.read()

    def wait_records(self, count, timeout=15):
        pattern = __import__("re").compile((RECORD + r"-?\d+\.\d\d\r\n").encode())
        return wait_until(
            lambda: os.path.exists(self.log) and len(pattern.findall(self.log_bytes())) >= count
            and self.log_bytes(),
            timeout, f"{count} records in the log",
        )

    # -- tests

    def test_banner_questions_record_and_esc(self):
        with Instrument("--stdin", "--wait-open", stdin=True) as sim, Terminal(100, 30) as term:
            self.start(term, sim)
            rows = term.wait_for(PORT_PROMPT.rstrip(), timeout=30)
            self.assertEqual(rows[:6], BANNER)
            self.answer(term, "1")
            term.wait_for(LOG_PROMPT.rstrip())
            self.answer(term, "1")
            wait_until(lambda: os.path.exists(self.log), 10, "the log to be created")
            self.assertEqual(self.log_bytes(), b"")
            sim.send("42\n")
            data = self.wait_records(1)
            self.assertRegex(data.decode(), "^" + RECORD + r"42\.00\r\n$")
            record = data.decode()[:-2]
            rows = term.wait_for(record + SUFFIX)
            # Two lines back to back: two records, in order.
            sim.send("7\n-5\n")
            data = self.wait_records(3).decode()
            self.assertEqual([r.split(" , ")[1] for r in data.split("\r\n")[:-1]],
                             ["42.00", "7.00", "-5.00"])
            term.send_keys("Escape")
            self.assertEqual(term.wait_exit(10), 0)
            # The port was released: it opens again at once.
            if platform() == "posix":
                fd = os.open(sim.device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
                os.close(fd)

    def test_log_preparation_on_an_existing_log(self):
        old = b"2020-02-12 14:26:06 , 123.00\r\n"
        for choice, kept in (("0", True), ("", True), ("2", True), ("1", False), ("1.0", False)):
            with self.subTest(choice=choice):
                with open(self.log, "wb") as f:
                    f.write(old)
                with Instrument("--stdin", "--wait-open", stdin=True) as sim, Terminal(100, 30) as term:
                    self.start(term, sim)
                    term.wait_for(PORT_PROMPT.rstrip(), timeout=30)
                    self.answer(term, "1")
                    term.wait_for(LOG_PROMPT.rstrip())
                    self.answer(term, choice)
                    sim.send("9\n")
                    wait_until(lambda: self.log_bytes().endswith(b" , 9.00\r\n"), 15, "the record")
                    data = self.log_bytes()
                    self.assertRegex(data[len(old) if kept else 0:].decode(), "^" + RECORD + r"9\.00\r\n$")
                    self.assertEqual(data.startswith(old), kept)
                    term.send_keys("Escape")
                    self.assertEqual(term.wait_exit(10), 0)

    def test_keys_typed_during_the_banner_are_taken_in_order(self):
        with Instrument("--stdin", "--wait-open", stdin=True) as sim, Terminal(100, 30) as term:
            if platform() == "win32":
                # Wine's terminal console edits what is typed before the
                # program has switched its input mode, and loses the Enter:
                # type ahead from the first question on instead.
                self.start(term, sim)
                term.wait_for(PORT_PROMPT.rstrip(), timeout=30)
            else:
                # Typed before the program starts, while the terminal still
                # edits lines (and turns Enter into a line feed).
                self.start(term, sim, shell_prefix="sleep 1; ")
            term.send_text("1")
            term.send_keys("Enter")
            term.send_text("1")
            term.send_keys("Enter")
            rows = term.wait_for(LOG_PROMPT.rstrip(), timeout=30)
            wait_until(lambda: os.path.exists(self.log), 10, "the log")
            rows = term.capture()
            self.assertEqual(rows[5], PORT_PROMPT + "1")
            self.assertEqual(rows[6], LOG_PROMPT + "1")
            term.send_keys("Escape")
            self.assertEqual(term.wait_exit(10), 0)

    def test_missing_port_is_announced_and_esc_still_works(self):
        with Terminal(100, 30) as term:
            self.start(term, None, port_number=9)
            term.wait_for(PORT_PROMPT.rstrip(), timeout=30)
            self.answer(term, "9")
            term.wait_for(LOG_PROMPT.rstrip())
            self.answer(term, "0")
            term.wait_for("Attenzione: porta seriale COM9 non disponibile, nuovo tentativo ogni secondo")
            term.send_keys("Escape")
            self.assertEqual(term.wait_exit(10), 0)

    def test_redirected_standard_output_stays_empty(self):
        out = os.path.join(self.work, "stdout.txt")
        with Instrument("--stdin", "--wait-open", stdin=True) as sim, Terminal(100, 30) as term:
            self.start(term, sim, shell_suffix=f" >'{out}'")
            term.wait_for(PORT_PROMPT.rstrip(), timeout=30)
            self.answer(term, "1")
            term.wait_for(LOG_PROMPT.rstrip())
            self.answer(term, "0")
            sim.send("3\n")
            self.wait_records(1)
            term.send_keys("Escape")
            self.assertEqual(term.wait_exit(10), 0)
        self.assertEqual(os.path.getsize(out), 0)

    def test_keep_appends_to_a_hidden_log(self):
        if platform() != "win32":
            self.skipTest("hidden and system marks are Windows'")
        old = b"2020-02-12 14:26:06 , 123.00\r\n"
        with open(self.log, "wb") as f:
            f.write(old)
        env = {**os.environ, **self.wine.env}
        attrib = lambda *a: subprocess.run(["wine", "attrib", *a, "air-voltage.log"], cwd=self.work, env=env,
                                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        attrib("+h")
        attrib("+s")  # one mark a call: this attrib takes only the last of several
        if b"H" not in attrib().stdout.split(b"Z:")[0]:
            self.skipTest("this Wine keeps no hidden mark on the file")
        with Instrument("--stdin", "--wait-open", stdin=True) as sim, Terminal(100, 30) as term:
            self.wine.link_com(2, sim.device)
            command = " ".join(f"'{c}'" for c in program_command("--port", "2", "--keep", wine=self.wine))
            term.start(command, cwd=self.work, env=dict(self.wine.env))
            sim.send("9\n")
            wait_until(lambda: self.log_bytes().endswith(b" , 9.00\r\n"), 30, "the record")
            term.send_keys("Escape")
            self.assertEqual(term.wait_exit(10), 0)
        data = self.log_bytes()
        self.assertTrue(data.startswith(old), data)  # the old records still there
        self.assertRegex(data[len(old):].decode(), "^" + RECORD + r"9\.00\r\n$")  # the new one after them


if __name__ == "__main__":
    unittest.main()
