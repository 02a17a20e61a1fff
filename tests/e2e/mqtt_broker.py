"""A real MQTT broker for the tests of the network publisher: Debian's
mosquitto on 127.0.0.1, a free port and a configuration of its own, with a
password file made by mosquitto_passwd and, for TLS, a test CA made by
openssl; mosquitto_sub as the consumer. Standard library only; every wait
is bounded and everything started is ended."""

import json
import os
import pwd
import socket
import subprocess
import time

from harness import StartStopContext, end_process, skip_unless, wait_until

TOOLS = ("mosquitto", "mosquitto_sub", "mosquitto_passwd")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _run(argv, timeout=30):
    subprocess.run(argv, check=True, timeout=timeout, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_test_ca(directory):
    """A CA and a server certificate for localhost / 127.0.0.1; returns the
    paths (ca, cert, key)."""
    skip_unless("openssl")
    ca_key, ca = os.path.join(directory, "ca.key"), os.path.join(directory, "ca.pem")
    key, csr = os.path.join(directory, "server.key"), os.path.join(directory, "server.csr")
    cert, ext = os.path.join(directory, "server.pem"), os.path.join(directory, "server.ext")
    _run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
          "-subj", "/CN=Crea test CA", "-keyout", ca_key, "-out", ca])
    _run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
          "-keyout", key, "-out", csr])
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    _run(["openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
          "-days", "2", "-extfile", ext, "-out", cert])
    return ca, cert, key


class Broker(StartStopContext):
    """mosquitto on 127.0.0.1:port; stop() and start() again for an outage.
    Persistent, so that the consumer's session and its queued messages
    outlive a restart."""

    def __init__(self, directory, users=None, tls=None, port=None, acl=None):
        skip_unless(*TOOLS)
        self.dir = directory
        self.port = port or free_port()
        self.proc = None
        os.makedirs(directory, exist_ok=True)
        # Started as root the broker would become the user "mosquitto",
        # who cannot read the test's private directory.
        lines = [f"user {pwd.getpwuid(os.getuid()).pw_name}",
                 f"listener {self.port} 127.0.0.1", "persistence true",
                 f"persistence_location {directory}/", "autosave_interval 1",
                 # A consumer that falls behind a backlog is queued for, never dropped.
                 "max_queued_messages 0"]
        if users:
            passwd = os.path.join(directory, "passwd")
            open(passwd, "w").close()
            for user, password in users.items():
                _run(["mosquitto_passwd", "-b", passwd, user, password])
            lines += ["allow_anonymous false", f"password_file {passwd}"]
        else:
            lines.append("allow_anonymous true")
        if tls:
            ca, cert, key = tls
            lines += [f"cafile {ca}", f"certfile {cert}", f"keyfile {key}"]
        self.acl = os.path.join(directory, "acl")
        if acl is not None:
            self.set_acl(acl)
            lines.append(f"acl_file {self.acl}")
        self.conf = os.path.join(directory, "mosquitto.conf")
        with open(self.conf, "w") as f:
            f.write("\n".join(lines) + "\n")

    def set_acl(self, lines):
        """The access rules (mosquitto's acl_file lines); read at the next start."""
        with open(self.acl, "w") as f:
            f.write("\n".join(lines) + "\n")

    def start(self):
        log = open(os.path.join(self.dir, "broker.log"), "ab")
        self.proc = subprocess.Popen(["mosquitto", "-c", self.conf], stdin=subprocess.DEVNULL,
                                     stdout=log, stderr=log)
        log.close()

        def listening():
            if self.proc.poll() is not None:
                raise AssertionError("the broker ended at its start")
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                    return True
            except OSError:
                return False
        wait_until(listening, 10, "the broker listening")

    def stop(self):
        if self.proc is None:
            return
        end_process(self.proc)
        self.proc = None


class Consumer(StartStopContext):
    """mosquitto_sub -v on a topic filter, with a session of its own that
    the broker keeps across its restarts (QoS 1, no clean session)."""

    def __init__(self, broker, topic, auth=(), tls_ca=None):
        self.broker, self.topic = broker, topic
        self.out = os.path.join(broker.dir, f"consumer-{time.monotonic_ns()}.txt")
        # A topic of the consumer's own: a message on it that comes back
        # shows the subscription is in place.
        self.probe = f"crea-test-probe/{os.getpid()}/{time.monotonic_ns()}"
        where = ["-h", "localhost" if tls_ca else "127.0.0.1", "-p", str(broker.port)]
        if auth:
            where += ["-u", auth[0], "-P", auth[1]]
        if tls_ca:
            where += ["--cafile", tls_ca]
        self.argv = ["mosquitto_sub", *where, "-q", "1", "-c", "-i", f"crea-test-{os.getpid()}",
                     "-v", "-t", topic, "-t", self.probe]
        self.probe_argv = ["mosquitto_pub", *where, "-q", "1", "-t", self.probe, "-m", "ready"]
        self.proc = None

    def start(self):
        with open(self.out, "ab") as out:
            self.proc = subprocess.Popen(self.argv, stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=subprocess.DEVNULL)
        # Subscribed before anything is published: a fixed pause is not
        # enough on a loaded machine.
        def probes():
            return sum(1 for t, _ in self.messages() if t == self.probe)
        before = probes()

        def subscribed():
            subprocess.run(self.probe_argv, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=10, check=False)
            return probes() > before
        wait_until(subscribed, 20, "the consumer subscribed")

    def stop(self):
        if self.proc:
            end_process(self.proc, 5)
        self.proc = None

    def messages(self):
        """(topic, payload text) in arrival order."""
        try:
            with open(self.out, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            return []
        out = []
        for line in lines:
            topic, _, payload = line.partition(" ")
            out.append((topic, payload))
        return out

    def readings(self):
        """The reading messages, parsed."""
        return [json.loads(p) for t, p in self.messages() if t.endswith("/reading")]


def retained(broker, topic, auth=(), tls_ca=None, timeout=5):
    """The retained payload of a topic (None when there is none)."""
    argv = ["mosquitto_sub", "-h", "localhost" if tls_ca else "127.0.0.1", "-p", str(broker.port),
            "-t", topic, "-C", "1", "-W", str(timeout), "--retained-only"]
    if auth:
        argv += ["-u", auth[0], "-P", auth[1]]
    if tls_ca:
        argv += ["--cafile", tls_ca]
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=timeout + 5, check=False)
    text = done.stdout.decode().strip()
    return text or None
