"""The programs under test: how each is started, how it is brought to the
point where it listens, and how a value is read back from its log line."""

import os
import re
import shutil
import subprocess
import time

_LAST_NUMBER = re.compile(rb"(-?\d+)(?:\.\d+)?\s*$")

FIRST_PROMPT = b"Inserire il numero della porta seriale: "
SECOND_PROMPT = b"Inserire 0 per accodare al vecchio Log, 1 per crearne uno nuovo: "


def last_number(line):
    m = _LAST_NUMBER.search(line.rstrip(b"\r"))
    return int(m.group(1)) if m else None


class Ours:
    name = "ours"
    out_name = "air-voltage.log"
    pause_ms = 20  # the yield after every line the program must make
    quit_key = "\x1b"  # Esc: ends the acquisition (key reaction, after the idle part)

    def __init__(self, path):
        self.path = path

    def argv(self, session):
        return [self.path]

    def env(self, session):
        return {"COM1": session.link}

    def value(self, line):
        # "yyyy-mm-dd hh:mm:ss , 42.00" CR
        return last_number(line) if b" , " in line else None

    def bring_up(self, runner, session):
        """Answers both questions; the start-up time is the first prompt's."""
        ok = runner.run_until(lambda: FIRST_PROMPT in session.screen, 10)
        session.ready_ns = time.monotonic_ns() if ok else None
        session.type("1\r")
        ok = ok and runner.run_until(lambda: SECOND_PROMPT in session.screen, 10)
        session.type("1\r")
        return ok and runner.run_until(lambda: session.opened_ns is not None, 10)


class Floor(Ours):
    """bench/floor.c: the bare work of a record under our rules."""
    name = "floor"
    quit_key = None  # it reads no keys


class Before(Ours):
    """Another build of our program (an older commit), to compare in one run."""
    name = "before"


class Tio:
    name = "tio"
    out_name = "tio.log"
    pause_ms = 0

    def argv(self, session):
        return ["tio", "-b", "9600", "-d", "8", "-p", "none", "-s", "1", "-t", "-l",
                "--log-file", os.path.join(session.workdir, self.out_name), session.link]

    def env(self, session):
        return {"HOME": session.workdir}  # no user configuration

    def value(self, line):
        return last_number(line)

    def bring_up(self, runner, session):
        ok = runner.run_until(lambda: b"Connected" in session.screen, 10)
        session.ready_ns = time.monotonic_ns() if ok else None
        return ok and runner.run_until(lambda: session.opened_ns is not None, 10)


class Grabserial:
    name = "grabserial"
    out_name = "grabserial.log"
    pause_ms = 0

    def argv(self, session):
        return ["grabserial", "-S", "-d", session.link, "-b", "9600", "-w", "8", "-p", "N", "-s", "1",
                "-T", "-o", os.path.join(session.workdir, self.out_name)]

    def env(self, session):
        return {"HOME": session.workdir}

    def value(self, line):
        return last_number(line)

    def bring_up(self, runner, session):
        ok = runner.run_until(lambda: session.opened_ns is not None, 10)
        session.ready_ns = session.opened_ns
        return ok


def ensure_peers():
    """Installs the peers' Debian packages when one is missing and we may."""
    missing = [p for p in ("tio", "grabserial") if shutil.which(p) is None]
    if missing and os.geteuid() == 0 and shutil.which("apt-get"):
        subprocess.run(["apt-get", "install", "-y", "-q", *missing], check=False,
                       stdout=subprocess.DEVNULL)
    return [p for p in ("tio", "grabserial") if shutil.which(p) is None]
