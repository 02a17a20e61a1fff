"""The central site's recipes, as shipped in site/: the central broker and a
regional broker bridged to it, each started from its file (only the port,
the paths and the bridge's password changed), carry every record of a
station across an outage of the centre, and the access list keeps a station
to its own topics; the store recipe's paths and its processor, applied to
messages the program really published, put every record into a real
VictoriaMetrics once, records of one second and records sent twice
included."""

import datetime
import json
import os
import pwd
import subprocess
import tomllib
import unittest
import urllib.parse
import urllib.request

from acquisition import read_bytes
from harness import end_process, skip_unless, source_dir, wait_until
from mqtt_broker import Broker, Consumer, free_port
from mqtt_case import STATION, WIN32, MqttTestCase, log_records

SITE = os.path.join(source_dir(), "site")
PREFIX = "agenzia"  # the site files' prefix
PASSWORDS = {STATION: "pw-stazione", "regione-nord": "pw-ponte", "centro": "pw-centro"}
IN_FLIGHT = 100


def site_text(name, changes):
    """A site file with the given (old, new) replacements, each of which
    must be there: a recipe that changed shape fails here, not later."""
    with open(os.path.join(SITE, name), encoding="utf-8") as f:
        text = f.read()
    for old, new in changes:
        if old not in text:
            raise AssertionError(f"{name} no longer has {old!r}")
        text = text.replace(old, new)
    return text


class SiteBroker(Broker):
    """A broker run from a site file, its users made with mosquitto_passwd."""

    def __init__(self, directory, conf_name, extra_changes=()):
        super().__init__(directory)
        passwd = os.path.join(directory, "crea-passwd")
        open(passwd, "w").close()
        for user, password in PASSWORDS.items():
            subprocess.run(["mosquitto_passwd", "-b", passwd, user, password], check=True,
                           timeout=30, stdin=subprocess.DEVNULL, capture_output=True)
        # The test's consumer checks its subscription on a probe topic of
        # its own: the one line added to the access list.
        acl = os.path.join(directory, "crea-acl")
        with open(acl, "w", encoding="utf-8") as f:
            f.write(site_text("mosquitto/crea-acl", []) +
                    "\nuser centro\ntopic readwrite crea-test-probe/#\n")
        text = site_text(f"mosquitto/{conf_name}", [
            ("listener 1883", f"listener {self.port} 127.0.0.1"),
            ("/var/lib/mosquitto/", f"{directory}/"),
            ("/etc/mosquitto/crea-passwd", passwd),
            ("/etc/mosquitto/crea-acl", acl),
            *extra_changes,
        ])
        # Started as root the broker would become the user "mosquitto".
        with open(self.conf, "w", encoding="utf-8") as f:
            f.write(f"user {pwd.getpwuid(os.getuid()).pw_name}\n" + text)


@unittest.skipIf(WIN32, "skipped: the site's brokers and stores, the same for every station")
class SiteTest(MqttTestCase):
    def central_and_region(self):
        central = SiteBroker(os.path.join(self.work, "central"), "central.conf")
        central.start()
        self.addCleanup(central.stop)
        regional = SiteBroker(os.path.join(self.work, "regional"), "regional.conf", [
            ("centrale.agenzia.example:1883", f"127.0.0.1:{central.port}"),
            ("remote_password CAMBIARE", f"remote_password {PASSWORDS['regione-nord']}"),
        ])
        regional.start()
        self.addCleanup(regional.stop)
        return central, regional

    def station(self, broker, *extra, count=None):
        sim = self.instrument("--rate", "20", *(("--count", str(count)) if count else ()))
        url = f"mqtt://{STATION}@127.0.0.1:{broker.port}/{PREFIX}"
        return self.logger(sim, url, *extra,
                           before=f"export CREA_MQTT_PASSWORD='{PASSWORDS[STATION]}'; ")

    def test_bridge_carries_every_record_across_an_outage_of_the_centre(self):
        central, regional = self.central_and_region()
        consumer = Consumer(central, f"{PREFIX}/+/reading", auth=("centro", PASSWORDS["centro"]))
        consumer.start()
        self.addCleanup(consumer.stop)
        # A station posing as another: refused by the access list (before
        # the station's records, which take the same way after it).
        subprocess.run(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(regional.port), "-q", "1",
                        "-u", STATION, "-P", PASSWORDS[STATION], "-t", f"{PREFIX}/monte-2/reading",
                        "-m", "{}"], check=True, timeout=10, stdin=subprocess.DEVNULL,
                       capture_output=True)
        run = self.station(regional)
        self.wait_delivered(consumer, 20)
        central.stop()
        run.wait_readings(len(self.records()) + 40)  # queued at the region meanwhile
        central.start()
        records_then = len(self.records())
        self.wait_delivered(consumer, records_then, timeout=60)
        self.assertEqual(run.esc(), 0)
        records = self.records()
        self.wait_delivered(consumer, len(records), timeout=60)
        self.assert_delivered_in_order(consumer, records, repeats_allowed=IN_FLIGHT)
        self.assertEqual([t for t, _ in consumer.messages() if "monte-2" in t], [])

    def test_store_recipe_puts_every_record_once_into_victoriametrics(self):
        skip_unless("victoria-metrics")
        broker = Broker(os.path.join(self.work, "broker"))
        broker.start()
        self.addCleanup(broker.stop)
        consumer = Consumer(broker, f"{PREFIX}/+/reading")
        consumer.start()
        self.addCleanup(consumer.stop)
        run = self.station(broker, count=60)
        run.wait_readings(60)
        self.wait_delivered(consumer, 60)
        self.assertEqual(run.esc(), 0)
        messages = [(t, p) for t, p in consumer.messages() if t.endswith("/reading")]
        records = log_records(read_bytes(self.log))
        # What the test is about: some seconds hold more than one record.
        seconds = [r[0] for r in records]
        self.assertGreater(len(seconds), len(set(seconds)), "no two records of one second")

        recipe = tomllib.loads(read_bytes(os.path.join(SITE, "telegraf", "crea-log-pm10.conf"))
                              .decode())
        # Every message sent twice: what a repeat looks like to the store.
        points = [point(recipe, topic, payload) for topic, payload in messages + messages]

        store = VictoriaMetrics(os.path.join(self.work, "vm"), recipe)
        self.addCleanup(store.stop)
        store.write("\n".join(points) + "\n")
        samples = store.samples("air_voltage_value", len(records))
        want = []
        for topic, payload in messages:
            m = json.loads(payload)
            want.append((instant_ms(m["time"]) + m["seq"] % 1000, float(m["value"])))
        self.assertEqual(samples, sorted(want))
        self.assertEqual(len(samples), len(records))  # none lost, none twice


def topic_matches(pattern, topic):
    p, t = pattern.split("/"), topic.split("/")
    return len(p) == len(t) and all(a in ("+", b) for a, b in zip(p, t))


def instant_ms(text):
    return round(datetime.datetime.fromisoformat(text).timestamp() * 1000)


class Metric:
    """What the recipe's processor sees of a metric."""

    def __init__(self, fields, time_ns):
        self.fields, self.time = fields, time_ns


def point(recipe, topic, payload):
    """The message as the recipe makes it a point: the topic's tags, the
    json_v2 paths, the processor's code run as written (its language is a
    subset of Python's), then InfluxDB's line protocol."""
    consumer = recipe["inputs"]["mqtt_consumer"][0]
    assert any(topic_matches(t, topic) for t in consumer["topics"]), topic
    parsing = consumer["topic_parsing"][0]
    assert topic_matches(parsing["topic"], topic)
    tags = {name: level for name, level in zip(parsing["tags"].split("/"), topic.split("/"))
            if name != "_"}
    message = json.loads(payload)
    assert tags["station"] == message["station"], (tags, message)
    parser = consumer["json_v2"][0]
    time_ns = instant_ms(message[parser["timestamp_path"]]) * 1_000_000
    assert parser["timestamp_format"] == "2006-01-02T15:04:05Z07:00"
    kinds = {"float": float, "int": int}
    fields = {f["path"]: kinds[f["type"]](message[f["path"]]) for f in parser["field"]
              if message.get(f["path"]) is not None}
    processor = recipe["processors"]["starlark"][0]
    assert parser["measurement_name"] in processor["namepass"]
    scope = {}
    exec(processor["source"], scope)  # noqa: S102 - the recipe's own few lines
    metric = scope["apply"](Metric(fields, time_ns))
    tag_text = "".join(f",{k}={v}" for k, v in sorted(tags.items()))
    field_text = ",".join(f"{k}={v}i" if isinstance(v, int) else f"{k}={v!r}"
                          for k, v in sorted(metric.fields.items()))
    return f"{parser['measurement_name']}{tag_text} {field_text} {metric.time}"


class VictoriaMetrics:
    """The store on 127.0.0.1 and a free port, with the recipe's database,
    started as the recipe's comment says."""

    def __init__(self, directory, recipe):
        self.output = recipe["outputs"]["influxdb"][0]
        self.port = free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        log = open(directory + ".log", "ab")
        self.proc = subprocess.Popen(
            ["victoria-metrics", f"-storageDataPath={directory}",
             f"-httpListenAddr=127.0.0.1:{self.port}", "-dedup.minScrapeInterval=1ms",
             "-retentionPeriod=100y"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()
        wait_until(lambda: self._get("/health") == "OK", 30, "VictoriaMetrics up")

    def _get(self, path):
        if self.proc.poll() is not None:
            raise AssertionError("VictoriaMetrics ended")
        try:
            with urllib.request.urlopen(self.base + path, timeout=5) as answer:
                return answer.read().decode()
        except OSError:
            return None

    def write(self, lines):
        query = urllib.parse.urlencode({"db": self.output["database"]})
        request = urllib.request.Request(f"{self.base}/write?{query}", data=lines.encode(),
                                         method="POST")
        with urllib.request.urlopen(request, timeout=10) as answer:
            self.assert_status(answer.status)
        self._get("/internal/force_flush")

    def assert_status(self, status):
        if status not in (200, 204):
            raise AssertionError(f"write refused: {status}")

    def samples(self, name, at_least):
        """(timestamp ms, value) of every sample of the series, once the
        store shows at least that many."""
        query = urllib.parse.urlencode({"match[]": f'{name}{{station="{STATION}"}}'})

        def exported():
            text = self._get(f"/api/v1/export?{query}") or ""
            out = []
            for line in text.splitlines():
                series = json.loads(line)
                out += zip(series["timestamps"], series["values"])
            return sorted(out) if len(out) >= at_least else None
        return wait_until(exported, 30, f"{at_least} samples of {name} in the store")

    def stop(self):
        end_process(self.proc)


if __name__ == "__main__":
    unittest.main()
