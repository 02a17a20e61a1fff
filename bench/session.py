"""One subject (our program or a peer) reading its own simulated instrument
through a pty, watched from the outside: the instrument's sent lines and the
subject's log lines are timed with inotify, the bytes it writes to its
terminal are counted on the pty master."""

import fcntl
import os
import select
import signal
import struct
import subprocess
import termios
import time

import inotify
import procfs


def now_ns():
    return time.monotonic_ns()


class Lines:
    """A file that grows line by line: the arrival time and text of every
    complete line, read from where the last read stopped."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = b""
        self.lines = []  # (ns, bytes without the LF)

    def catch_up(self, t):
        try:
            fd = os.open(self.path, os.O_RDONLY)
        except FileNotFoundError:
            return []
        try:
            if os.fstat(fd).st_size < self.offset:  # made anew: start over
                self.offset, self.partial, self.lines = 0, b"", []
            data = os.pread(fd, 1 << 20, self.offset)
        finally:
            os.close(fd)
        self.offset += len(data)
        chunks = (self.partial + data).split(b"\n")
        self.partial = chunks.pop()
        new = [(t, c) for c in chunks]
        self.lines.extend(new)
        return new


def _cpu_split(index):
    """A CPU of its own for the instrument of session index, and the others
    for the subjects. On a shared CPU the subject, woken by the instrument's
    write, often runs before the instrument writes its note of the line:
    the line would seem to arrive after its record."""
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 4:
        return None, None
    sims = cpus[-4:] if len(cpus) >= 8 else cpus[-1:]
    return {sims[index % len(sims)]}, set(cpus) - set(sims)


class Session:
    def __init__(self, subject, workdir, sim_path, sim_args, rows, cols, index=0):
        self.subject = subject
        self.workdir = workdir
        self.rows, self.cols = rows, cols
        os.makedirs(workdir, exist_ok=True)
        for name in os.listdir(workdir):
            os.unlink(os.path.join(workdir, name))
        self.link = os.path.join(workdir, "port")
        self.sent = Lines(os.path.join(workdir, "sim.log"))
        self.output = Lines(os.path.join(workdir, subject.out_name))
        self.records = []  # (ns, value, terminal bytes so far)
        self.term_bytes = 0
        self.screen = b""  # the first bytes shown, to find prompts in
        self.opened_ns = None
        self.ready_ns = None
        self.expected = None
        self.at_first = self.at_last = None
        self.sim = subprocess.Popen(
            [sim_path, "--link", self.link, "--log", self.sent.path, "--wait-open",
             "--values", "seq:1", "--hold-ms", "-1", *sim_args],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.sim_cpus, self.subject_cpus = _cpu_split(index)
        if self.sim_cpus:
            os.sched_setaffinity(self.sim.pid, self.sim_cpus)
        # The pty's flip work runs on the writer's CPU: at a normal priority
        # it preempts the instrument between its write of the line and its
        # note of the line, so the note comes late; real-time it cannot.
        try:
            os.sched_setscheduler(self.sim.pid, os.SCHED_FIFO, os.sched_param(1))
            self.sim_realtime = True
        except (PermissionError, OSError):
            self.sim_realtime = False
        self.device = self.sim.stdout.readline().decode().strip()
        self.proc = None
        self.master = None

    def start(self, env_extra):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", self.rows, self.cols, 0, 0))
        env = dict(os.environ, TERM="xterm", **env_extra)
        self.started_ns = now_ns()
        self.proc = subprocess.Popen(
            self.subject.argv(self), stdin=slave, stdout=slave, stderr=slave, cwd=self.workdir,
            env=env, start_new_session=True, close_fds=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        if self.subject_cpus:
            os.sched_setaffinity(self.proc.pid, self.subject_cpus)
        os.set_blocking(master, False)
        self.master = master

    def drain_terminal(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except (BlockingIOError, OSError):
                return
            if not chunk:
                return
            self.term_bytes += len(chunk)
            if len(self.screen) < 65536:
                self.screen += chunk

    def type(self, text):
        os.write(self.master, text.encode())

    def reaction_to(self, key, limit_s=5.0):
        """Types key and returns the ms until the subject's process has
        ended (None when it is still running after limit_s)."""
        start = now_ns()
        self.type(key)
        while now_ns() - start < limit_s * 1e9:
            if self.proc.poll() is not None:
                return (now_ns() - start) / 1e6
            self.drain_terminal()
            time.sleep(0.0005)
        return None

    def poll_files(self, t):
        for lines in (self.sent, self.output):
            try:
                size = os.stat(lines.path).st_size
            except OSError:
                continue
            if size != lines.offset:
                self.on_file(os.path.basename(lines.path), t)

    def on_file(self, name, t):
        if name == "sim.log":
            self.sent.catch_up(t)
        elif name == self.subject.out_name:
            for t_line, line in self.output.catch_up(t):
                value = self.subject.value(line)
                if value is not None:
                    self.records.append((t_line, value, self.term_bytes))
                    self._mark()

    def _mark(self):
        # CPU and wake-ups from the first record to the last one expected:
        # start-up and shut-down stay out.
        n = len(self.records)
        if n == 1:
            self.at_first = self.snapshot()
        if n == self.expected:
            self.at_last = self.snapshot()

    def snapshot(self):
        return procfs.snapshot(self.proc.pid)

    def stop(self):
        for sig, wait in ((signal.SIGTERM, 3), (signal.SIGKILL, 3)):
            if self.proc.poll() is not None:
                break
            try:
                os.killpg(self.proc.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.proc.wait(wait)
            except subprocess.TimeoutExpired:
                pass
        if self.master is not None:
            os.close(self.master)
            self.master = None
        self.sim.terminate()
        try:
            self.sim.wait(3)
        except subprocess.TimeoutExpired:
            self.sim.kill()
            self.sim.wait()


class Runner:
    """One event loop for every session of a phase, so that all of them are
    timed by the same clock and the same watcher."""

    def __init__(self, spin_period_s=None):
        self.ino = inotify.Inotify()
        self.by_wd = {}
        self.sessions = []
        # With a period, the loop polls without sleeping from just before a
        # line is due until every subject has logged it: a wake-up from
        # select() would otherwise blur sub-millisecond latencies.
        self.period_ns = int(spin_period_s * 1e9) if spin_period_s else None
        self.spin_steps = []

    def add(self, session):
        self.sessions.append(session)
        wd = self.ino.watch(session.workdir, inotify.IN_MODIFY | inotify.IN_CREATE)
        self.by_wd[wd] = (session, "dir")
        if session.device:
            wd = self.ino.watch(session.device, inotify.IN_OPEN)
            self.by_wd[wd] = (session, "device")

    def pump(self, timeout):
        fds = [self.ino.fd] + [s.master for s in self.sessions if s.master is not None]
        ready, _, _ = select.select(fds, [], [], timeout)
        t = now_ns()
        if timeout == 0:
            # Spinning: a stat of each file sees a line sooner than the
            # inotify queue does, which often hands over the instrument's
            # line and the subject's record in one read.
            for s in self.sessions:
                s.poll_files(t)
        for s in self.sessions:
            if s.master is not None:
                s.drain_terminal()
        if self.ino.fd in ready:
            for wd, mask, name in self.ino.read():
                session, kind = self.by_wd.get(wd, (None, None))
                if kind == "dir":
                    session.on_file(name, t)
                elif kind == "device" and session.opened_ns is None:
                    session.opened_ns = t

    def sleep_allowed(self, longest):
        """How long the next wait may sleep: 0 while spinning."""
        if not self.period_ns:
            return longest
        t = now_ns()
        for s in self.sessions:
            sent, logged = len(s.sent.lines), len(s.records)
            if logged < sent and t - s.sent.lines[logged][0] < (s.subject.pause_ms + 5) * 1_000_000:
                return 0
            if sent and (s.expected is None or sent < s.expected):
                spin_from = s.sent.lines[-1][0] + self.period_ns - 3_000_000
                if spin_from <= t < spin_from + 13_000_000:
                    return 0
                if t < spin_from:
                    longest = min(longest, (spin_from - t) / 1e9)
        return longest

    def run_until(self, done, timeout):
        deadline = time.monotonic() + timeout
        spun_at = None
        while not done():
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            sleep = self.sleep_allowed(min(left, 0.1))
            t = now_ns()
            if sleep == 0 and spun_at is not None and len(self.spin_steps) < 200_000:
                self.spin_steps.append(t - spun_at)
            spun_at = t if sleep == 0 else None
            self.pump(sleep)
        return True

    def resolution_ms(self):
        """The median time of one turn of the spinning loop: two files
        that grow within it are seen at the same time."""
        steps = sorted(self.spin_steps)
        return steps[len(steps) // 2] / 1e6 if steps else None

    def wait(self, seconds):
        self.run_until(lambda: False, seconds)

    def close(self):
        for s in self.sessions:
            s.stop()
        self.ino.close()
