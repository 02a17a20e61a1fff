"""Small helpers for end-to-end tests of the real program in a real terminal.

Standard library only. Every wait is bounded and every helper cleans up what
it started (tmux servers, simulators, Wine servers), also when a test fails.

    with Terminal(100, 30) as term:
        term.start([program()], cwd=workdir, env={"COM1": port})
        term.wait_for("Inserire il numero della porta seriale: ")
        term.send_text("1"); term.send_keys("Enter")
        ...
        term.send_keys("Escape")
        self.assertEqual(term.wait_exit(10), 0)
"""

import itertools
import os
import select
import shlex
import shutil
import signal
import sys
import subprocess
import tempfile
import time
import unittest

_counter = itertools.count()
POLL_S = 0.05


# ---------------------------------------------------------------- environment


def source_dir():
    """The source tree (CREA_SOURCE_DIR, else the tree this file is in)."""
    here = os.path.dirname(os.path.abspath(__file__))
    return os.environ.get("CREA_SOURCE_DIR") or os.path.dirname(os.path.dirname(here))


def build_dir():
    return os.environ.get("CREA_BUILD_DIR") or os.path.join(source_dir(), "build-test")


def platform():
    """'posix' (run the program directly) or 'win32' (run it under Wine)."""
    return os.environ.get("CREA_PLATFORM", "posix")


def program():
    """Path of the Crea_log_PM10 program of the build under test."""
    path = os.environ.get("CREA_PROGRAM")
    if path:
        return path
    name = "Crea_log_PM10.exe" if platform() == "win32" else "Crea_log_PM10"
    return os.path.join(build_dir(), name)


def simulator():
    """Path of the instrument simulator (always a Linux program)."""
    return os.environ.get("CREA_SIMULATOR") or os.path.join(
        source_dir(), "build-test", "tools", "instrument_sim"
    )


def driver(name):
    """Path of a driver program given to the tests as CREA_DRIVER_<NAME>."""
    return os.environ.get("CREA_DRIVER_" + name.upper())


def skip_unless(*tools):
    """Skips the calling test (or setUpClass) when a command is missing."""
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise unittest.SkipTest("skipped: missing " + ", ".join(missing))


def skip_unless_file(path, what="file"):
    if not path or not os.path.exists(path):
        raise unittest.SkipTest(f"skipped: no {what} at {path}")


def wait_until(predicate, timeout, what="condition"):
    """Polls predicate until it returns a true value; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(POLL_S)


def end_process(proc, timeout=10.0):
    """Ends proc if it still runs: SIGTERM, then SIGKILL when it has not ended
    within timeout seconds; it is waited for either way."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=timeout)


class StartStopContext:
    """For a helper with start() and stop(): `with` starts it and stops it at
    the block's end, also when the block fails."""

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()


def _as_shell(command):
    return command if isinstance(command, str) else shlex.join(str(c) for c in command)


# ------------------------------------------------------------------- terminal


# What the Windows program shows when it holds its console window open.
WINDOWS_HOLD = "Premere un tasto per chiudere la finestra"


class Terminal:
    """One program in a tmux pane of a given size, on a private tmux server."""

    def __init__(self, width=100, height=30):
        self.width, self.height = width, height
        self.socket = f"crea-{os.getpid()}-{next(_counter)}-{time.monotonic_ns() % 100000}"
        self._dir = tempfile.mkdtemp(prefix="crea-term-")
        self._status_file = os.path.join(self._dir, "status")
        self._started = False
        self._socket_path = None
        self._launch = None
        self._shown_anything = False
        self._restarted = False

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    def _tmux(self, *args, check=True):
        return subprocess.run(
            ["tmux", "-L", self.socket, *args],
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=20,
            check=check,
        )

    def start(self, command, cwd=None, env=None):
        """Runs command (a list, or a shell text) in the pane.

        env holds variables to set on top of this process's environment
        (None as a value removes one). Once the command ends its status is
        kept and the pane stays open showing its last screen.
        """
        self._launch = (command, cwd, env)
        self._shown_anything = False
        lines = ["#!/bin/sh"]
        for key, value in (env or {}).items():
            if value is None:
                lines.append(f"unset {key}")
            else:
                lines.append(f"export {key}={shlex.quote(str(value))}")
        lines.append(f"cd {shlex.quote(cwd or os.getcwd())} || exit 99")
        lines += ["(", _as_shell(command), ")"]  # a subshell, so that `exit` ends the command only
        status = shlex.quote(self._status_file)
        lines.append(f"echo $? > {status}.tmp && mv {status}.tmp {status}")
        # Keep the pane, and so its last screen, until kill().
        lines.append("exec sleep 100000")
        script = os.path.join(self._dir, "run.sh")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        conf = os.path.join(self._dir, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g status off\nset -g escape-time 0\n")
        self._tmux(
            "-f", conf, "new-session", "-d", "-s", "main",
            "-x", str(self.width), "-y", str(self.height), "sh " + shlex.quote(script),
        )
        self._started = True
        self._socket_path = self._tmux("display-message", "-p", "#{socket_path}").stdout.decode().strip()

    def send_keys(self, *keys, literal=False):
        """tmux key names ('Enter', 'Escape', 'M-c', 'C-c') or, with
        literal=True, texts typed as they are."""
        self._tmux("send-keys", "-t", "main", *(["-l"] if literal else []), "--", *keys)

    def send_text(self, text):
        self.send_keys(text, literal=True)

    def capture(self):
        """The screen as a list of exactly `height` rows, trailing blanks cut."""
        out = self._tmux("capture-pane", "-p", "-t", "main").stdout
        rows = [r.rstrip() for r in out.decode("utf-8", "replace").split("\n")]
        rows = rows[: self.height]
        if any(rows):
            self._shown_anything = True
        return rows + [""] * (self.height - len(rows))

    def cursor(self):
        """(column, row) of the cursor."""
        out = self._tmux("display-message", "-p", "-t", "main", "#{cursor_x} #{cursor_y}")
        x, y = out.stdout.decode().split()
        return int(x), int(y)

    def wait_for(self, what, timeout=10.0):
        """Waits until the screen shows the text `what` (on one row) or until
        what(rows) is true; returns the rows. On time-out the assertion error
        shows the screen."""
        test = what if callable(what) else (lambda rows: any(what in r for r in rows))
        deadline = time.monotonic() + timeout
        while True:
            rows = self.capture()
            if test(rows):
                return rows
            if time.monotonic() >= deadline:
                if self._start_up_hang():
                    self._start_again()
                    deadline = time.monotonic() + timeout
                    continue
                screen = "\n".join(f"{i:2}|{r}" for i, r in enumerate(rows))
                raise AssertionError(f"timed out after {timeout} s waiting for {what!r}; screen:\n{screen}")
            time.sleep(POLL_S)

    def _start_up_hang(self):
        """A Windows program under Wine that is still running and has shown
        nothing at all since it started: now and then a Wine start hangs
        before the program runs. Only that is ever started again, once."""
        return (platform() == "win32" and not self._restarted and not self._shown_anything
                and self._launch is not None and self.exit_status() is None)

    def _start_again(self):
        sys.stderr.write("harness: the Windows program showed nothing (a Wine start-up hang); "
                         "starting it once more\n")
        launch = self._launch
        self.kill()
        self._dir = tempfile.mkdtemp(prefix="crea-term-")
        self._status_file = os.path.join(self._dir, "status")
        self.start(*launch)
        self._restarted = True

    def exit_status(self):
        """The command's exit status, or None while it runs."""
        try:
            with open(self._status_file) as f:
                return int(f.read().strip())
        except (FileNotFoundError, ValueError):
            return None

    def wait_exit(self, timeout=10.0, release_hold=True):
        """Waits for the command to end and returns its status. A Windows
        program that is its console's only process (as every one under Wine
        is) holds the window after a report until a key: that key is pressed
        here, unless release_hold is False."""
        pressed = False

        def ended():
            nonlocal pressed
            if (s := self.exit_status()) is not None:
                return (s,)
            if release_hold and not pressed and platform() == "win32":
                if any(WINDOWS_HOLD in row for row in self.capture()):
                    self.send_keys("x")
                    pressed = True
            return None
        return wait_until(ended, timeout, "the program to end")[0]

    def kill(self):
        """Ends everything in the pane and the tmux server; safe to repeat."""
        if self._started:
            self._started = False
            pids = self._tmux("list-panes", "-a", "-F", "#{pane_pid}", check=False).stdout.split()
            for sig in (signal.SIGTERM, signal.SIGKILL):
                alive = []
                for pid in (int(p) for p in pids):
                    try:
                        os.killpg(pid, sig)  # the pane's shell leads its own group
                        alive.append(pid)
                    except ProcessLookupError:
                        pass
                if not alive or sig == signal.SIGKILL:
                    break
                deadline = time.monotonic() + 2
                while time.monotonic() < deadline and any(_group_alive(p) for p in alive):
                    time.sleep(POLL_S)
            self._tmux("kill-server", check=False)
            if self._socket_path and os.path.exists(self._socket_path):
                os.unlink(self._socket_path)
        shutil.rmtree(self._dir, ignore_errors=True)


def _group_alive(pgid):
    """True while a process of the group runs (zombies, which may wait long
    for a reaper here, do not count)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == pgid and fields[0] not in ("Z", "X"):
            return True
    return False


def terminal_and_folder(test, prefix, width=100, height=30):
    """A terminal and a new working folder for test; at its end the terminal
    is killed, then the folder removed, also when the test fails."""
    work = tempfile.mkdtemp(prefix=prefix)
    term = Terminal(width, height)

    def clean():
        term.kill()
        subprocess.run(["rm", "-rf", work], check=False)
    test.addCleanup(clean)
    return work, term


# ----------------------------------------------------------------------- wine


def class_folder(test_class, prefix):
    """A new temporary folder for the tests of test_class, removed with what
    it holds when the class is done (the class's other cleanups run first)."""
    folder = tempfile.mkdtemp(prefix=prefix)
    test_class.addClassCleanup(shutil.rmtree, folder, True)
    return folder


class Wine:
    """A Wine prefix of the test's own under `directory`, with its server."""

    def __init__(self, directory):
        self.prefix = os.path.join(os.path.abspath(directory), "wineprefix")
        self.env = {
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        }

    @classmethod
    def for_class(cls, test_class, directory=None, prefix="crea-wine-"):
        """A prepared prefix for the tests of test_class, in directory (else a
        new temporary folder, removed at the end). Its server is stopped when
        the class is done, also when the class's set-up fails after this."""
        if directory is None:
            directory = class_folder(test_class, prefix)
        wine = cls(directory)
        test_class.addClassCleanup(wine.close)
        wine.prepare()
        return wine

    def __enter__(self):
        self.prepare()
        return self

    def __exit__(self, *exc):
        self.close()

    def _environ(self):
        return {**os.environ, **self.env}

    def prepare(self, timeout=660):
        """Makes the prefix (about 30 s the first time) and starts its server."""
        skip_unless("wine", "wineserver")
        script = os.path.join(source_dir(), "scripts", "wine-prefix")
        done = subprocess.run(
            [script, "--start"], env=self._environ(), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout, check=False,
        )
        if done.returncode != 0:
            raise RuntimeError("scripts/wine-prefix --start failed (exit %d):\n%s"
                               % (done.returncode, done.stderr.decode(errors="replace")))

    def link_com(self, n, path):
        """Points the Windows device COM<n> at path (replacing a previous link)."""
        link = os.path.join(self.prefix, "dosdevices", f"com{n}")
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(path, link)
        return link

    def command(self, program_path, *args):
        """The command line that runs a Windows program in this prefix."""
        return ["wine", program_path, *args]

    def close(self):
        subprocess.run(
            ["wineserver", "-k"], env=self._environ(), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=False,
        )


def program_command(*args, wine=None):
    """The command that runs the program under test on this build's platform."""
    if platform() == "win32":
        if wine is None:
            raise ValueError("the Windows program needs a Wine prefix")
        return wine.command(program(), *args)
    return [program(), *args]


# ----------------------------------------------------------------- instrument


class Instrument(StartStopContext):
    """The instrument simulator: a pty whose port end the program opens.

        with Instrument("--count", "2", "--values", "const:42", "--wait-open") as sim:
            sim.port        # path of the port end (or of --link when given)
    """

    def __init__(self, *options, stdin=False, path=None):
        self.options = [str(o) for o in options]
        self.path = path or simulator()
        self.stdin = stdin
        self.proc = None
        self.device = None
        self.port = None

    @classmethod
    def for_test(cls, test, *options, stdin=False):
        """One started for test and stopped when it is done, also when it fails."""
        sim = cls(*options, stdin=stdin)
        sim.start()
        test.addCleanup(sim.stop)
        return sim

    def start(self, timeout=10.0):
        """Starts it and returns the port path it printed (or its --link)."""
        skip_unless_file(self.path, "instrument simulator")
        self.proc = subprocess.Popen(
            [self.path, *self.options],
            stdin=subprocess.PIPE if self.stdin else subprocess.DEVNULL,
            stdout=subprocess.PIPE,
        )
        line = _read_line(self.proc.stdout, timeout)
        if not line:
            self.stop()
            raise AssertionError("the simulator printed no port path")
        self.device = line.decode().strip()
        link = self._option("--link")
        self.port = link if link else self.device
        return self.port

    def _option(self, name):
        if name in self.options:
            i = self.options.index(name)
            return self.options[i + 1] if i + 1 < len(self.options) else None
        return None

    def send(self, text):
        """Gives text to a simulator started with stdin=True and --stdin."""
        self.proc.stdin.write(text.encode())
        self.proc.stdin.flush()

    def close_input(self):
        if self.proc and self.proc.stdin:
            self.proc.stdin.close()

    def wait(self, timeout=10.0):
        """Waits for it to end by itself; returns its exit status."""
        return self.proc.wait(timeout=timeout)

    def stop(self, timeout=5.0):
        """Ends it (SIGTERM, then SIGKILL) and returns its exit status."""
        if self.proc is None:
            return None
        end_process(self.proc, timeout)
        for f in (self.proc.stdin, self.proc.stdout):
            if f:
                f.close()
        status, self.proc = self.proc.returncode, None
        return status


def _read_line(pipe, timeout):
    """One line from a pipe, waiting at most timeout seconds."""
    fd = pipe.fileno()
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 1)
        if not chunk:
            break
        data += chunk
    return data


def read_port(path, want, timeout=10.0):
    """Opens a port end raw and reads until `want` bytes (a count) arrived or
    the time runs out; returns the bytes. For tests of the simulator itself and
    for checks of what an instrument sent."""
    import termios
    import tty

    fd = os.open(path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        tty.setraw(fd, termios.TCSANOW)
        data = b""
        deadline = time.monotonic() + timeout
        while len(data) < want:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            if select.select([fd], [], [], min(left, 0.2))[0]:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:  # EIO: the instrument end closed
                    break
                if not chunk:
                    break
                data += chunk
        return data
    finally:
        os.close(fd)
