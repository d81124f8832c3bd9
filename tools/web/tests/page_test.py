#!/usr/bin/python3
"""tavrolin-record --http end to end: the recorder runs over a pseudo-terminal that this
test feeds, its page is opened in Chromium (headless, through chromium-driver), and hostile
clients go at it while every value must still reach the log.

Arguments: tavrolin-record, tavrolin-tool, the folder for the screenshots.
"""
import base64
import datetime
import json
import os
import pty
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest
import urllib.error
import urllib.request

RECORD, TOOL, ARTEFACTS = sys.argv[1:4]
del sys.argv[1:4]

BOUND = 20.0  # seconds any awaited condition may take on a busy machine


def wait_for(condition, what, bound=BOUND):
    end = time.monotonic() + bound
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("still waiting for " + what)
        time.sleep(0.01)


class Device:
    """The measuring device: the master side of a pseudo-terminal, named by a link that
    goes when it is unplugged and comes anew when it is plugged in, as udev's does. Each
    value sent is remembered, so that the log can be checked against them."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tavrolin-web-device-")
        self.path = os.path.join(self.folder, "meter")
        self.sent = []
        self.lock = threading.Lock()
        self.streaming = False
        self.thread = None
        self.master = None
        self.plug()

    def plug(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        os.symlink(os.ttyname(self.slave), self.path)

    def unplug(self):
        with self.lock:
            os.remove(self.path)
            os.close(self.master)
            os.close(self.slave)
            self.master = None

    def send(self, period):
        with self.lock:
            os.write(self.master, b"%05d\r\n" % period)
            self.sent.append(period)

    def stream(self, interval=0.02):
        """Sends a value every interval until stop(): a wandering frequency."""
        self.streaming = True

        def run():
            k = 0
            while self.streaming:
                self.send(20000 + (k % 7) - 3)
                k += 1
                time.sleep(interval)

        self.thread = threading.Thread(target=run, daemon=True)
        self.thread.start()

    def stop(self):
        self.streaming = False
        if self.thread:
            self.thread.join()

    def close(self):
        self.stop()
        if self.master is not None:
            self.unplug()
        shutil.rmtree(self.folder, ignore_errors=True)


class Recorder:
    """tavrolin-record as a child, its standard error collected."""

    def __init__(self, port, folder, *extra):
        self.err = ""
        self.proc = subprocess.Popen([RECORD, port, "--dir", folder, "--http", "0", *extra],
                                     stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        self.url = wait_for(lambda: self._url(), "the page's address")
        wait_for(lambda: "recording from" in self.err, "recording")

    def _read(self):
        for line in self.proc.stderr:
            self.err += line

    def _url(self):
        m = re.search(r"web page at (http://\S+/)", self.err)
        return m and m.group(1)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=BOUND)
        return self.proc.returncode


def log_values(folder, before):
    """The values of the logs in the folder that were not there before the recorder."""
    logs = [n for n in os.listdir(folder) if n not in before and n.endswith(".txt")]
    values = []
    for name in sorted(logs):
        with open(os.path.join(folder, name), "rb") as f:
            values += [int(line) for line in f.read().split(b"\r\n")[1:] if line]
    return values


def fetch(url, headers=None):
    request = urllib.request.Request(url, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=BOUND) as answer:
            return answer.status, answer.read(), answer.headers
    except urllib.error.HTTPError as e:
        return e.code, e.read(), e.headers


def raw(url, data, read=True):
    """Sends bytes as they are; the status of the answer, or None when the server closed
    the connection without one."""
    host, port = re.match(r"http://([^:]+):(\d+)/", url).groups()
    with socket.create_connection((host, int(port)), timeout=BOUND) as s:
        try:
            s.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            pass  # it may close while we still send: an answer may be there all the same
        if not read:
            return None
        answer = b""
        try:
            while b"\r\n" not in answer:
                chunk = s.recv(4096)
                if not chunk:
                    break
                answer += chunk
        except ConnectionResetError:
            pass
    m = re.match(rb"HTTP/1\.[01] (\d{3})", answer)
    return int(m.group(1)) if m else None


def stream_socket(url, source="127.0.0.1", query=""):
    """A connection that asks for the stream, from a loopback address of its own; the
    beginning of its answer."""
    host, port = re.match(r"http://([^:]+):(\d+)/", url).groups()
    s = socket.create_connection((host, int(port)), timeout=BOUND, source_address=(source, 0))
    s.sendall(b"GET /stream%s HTTP/1.1\r\nHost: x\r\n\r\n" % query.encode())
    return s, s.recv(64)


class HalfOpen:
    """Connections that each send "GET / HTTP/1.1" a byte every half second and never
    finish; one the server answers (an error) or closes is opened anew. `closed`: how many
    it ended."""

    def __init__(self, url, count):
        self.address = re.match(r"http://([^:]+):(\d+)/", url).groups()
        self.count = count
        self.closed = 0
        self.stopping = False
        self.sockets = []

    def __enter__(self):
        for _ in range(self.count):
            self.sockets.append(self._open())
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        return self

    def _open(self):
        s = socket.create_connection((self.address[0], int(self.address[1])), timeout=BOUND)
        s.setblocking(False)
        return [s, 0]

    def _run(self):
        request = b"GET / HTTP/1.1\r\nHost: x"
        while not self.stopping:
            for k, (s, sent) in enumerate(self.sockets):
                try:
                    s.recv(1024)
                    raise ConnectionResetError()  # an answer, or the end
                except BlockingIOError:
                    pass  # open, nothing said: go on
                except OSError:
                    s.close()
                    self.closed += 1
                    self.sockets[k] = self._open()
                    continue
                try:
                    s.send(request[sent % len(request):sent % len(request) + 1])
                    self.sockets[k][1] += 1
                except OSError:
                    pass
            time.sleep(0.5)

    def __exit__(self, *error):
        self.stopping = True
        self.thread.join()
        for s, _ in self.sockets:
            s.close()


def stream_status(url, source):
    """The status a stream from `source` gets; the connection is closed again."""
    s, answer = stream_socket(url, source)
    s.close()
    m = re.match(rb"HTTP/1\.[01] (\d{3})", answer)
    return int(m.group(1)) if m else None


def write_log(folder, name, header, lines):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(header.encode() + b"\r\n" + b"".join(b"%d\r\n" % v for v in lines))


def copy_log(folder, name, lines):
    write_log(folder, name, "15.03.2024 14:03:27", lines)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PageTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tavrolin-web-")
        self.other = tempfile.mkdtemp(prefix="tavrolin-web-other-")
        self.device = Device()
        # Cleanups run last first: the recorder ends before its device goes.
        self.addCleanup(shutil.rmtree, self.other, ignore_errors=True)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.addCleanup(self.device.close)

    def start(self, *extra):
        self.before = set(os.listdir(self.folder))
        self.recorder = Recorder(self.device.path, self.folder, *extra)
        self.addCleanup(self.ends_in_order)
        return self.recorder.url

    def ends_in_order(self):
        """Whatever was asked of the page, the recorder is still there and ends as asked."""
        if self.recorder.proc.poll() is None:
            self.assertEqual(self.recorder.stop(), 0, self.recorder.err)
        else:
            self.assertEqual(self.recorder.proc.returncode, 0, self.recorder.err)

    def the_log_holds_every_value(self):
        # The first value after the start has none before it to be gated against: it is
        # not logged.
        expected = self.device.sent[1:]
        wait_for(lambda: log_values(self.folder, self.before) == expected, "every value in the log")

    def new_logs(self):
        """The recorder's logs, in the order of their names (not their marks files)."""
        return sorted(n for n in set(os.listdir(self.folder)) - self.before if n.endswith(".txt"))

    def current_log(self):
        return self.new_logs()[-1]


class BrowserTest(PageTest):
    def browser(self, width):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars"):
            options.add_argument(arg)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        self.addCleanup(driver.quit)
        # A window is never narrower than the browser allows; the page's width is set as a
        # phone's would be.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": 1000, "deviceScaleFactor": 1, "mobile": width < 600})
        return driver

    def text(self, driver, id):
        return driver.find_element("id", id).text

    def console_errors(self, driver):
        return [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]

    def curve(self, driver):
        """What the curve holds in its span: the values drawn, the first and last moment."""
        data = driver.execute_script(
            "const c = document.getElementById('curve');"
            "return [c.dataset.points || '0', c.dataset.from || '', c.dataset.to || ''];")
        return int(data[0]), float(data[1]) if data[1] else None, float(data[2]) if data[2] else None

    def shot(self, driver, name):
        os.makedirs(ARTEFACTS, exist_ok=True)
        driver.save_screenshot(os.path.join(ARTEFACTS, name + ".png"))

    def test_the_live_page_follows_the_recording(self):
        # An earlier log of today, with a drop of 100 mHz: the day's curve and the events
        # hold it as they hold the recorder's own logs.
        now = datetime.datetime.now()
        earlier = max(now - datetime.timedelta(hours=2),
                      now.replace(hour=0, minute=0, second=0, microsecond=0))
        earlier_name = earlier.strftime("NetzLog_%Y%m%d_%H%M%S.txt")
        with open(os.path.join(self.folder, earlier_name), "wb") as f:
            f.write(earlier.strftime("%d.%m.%Y %H:%M:%S").encode() + b"\r\n" +
                    b"".join(b"%d\r\n" % v for v in [20000] * 30 + [20040] * 70))
        url = self.start()
        self.device.stream(1.0)  # a value a second, as the device sends them
        driver = self.browser(360)
        driver.get(url)
        wait_for(lambda: self.text(driver, "state") == "recording", "the state")
        wait_for(lambda: re.fullmatch(r"\d\d\.\d{3}", self.text(driver, "frequency")),
                 "the newest value")
        # The event of the earlier log, from the folder.
        wait_for(lambda: "drop" in self.text(driver, "events"), "the event")
        self.assertIn(" drop 50.000 → 49.900 Hz (−99.8 mHz", self.text(driver, "events"))
        # The curve grows as values come, and its axis names the viewer's zone.
        first = self.curve(driver)[0]
        wait_for(lambda: self.curve(driver)[0] >= first + 3, "the curve to grow")
        self.assertRegex(self.text(driver, "zone"), r"^Hz; times in .+ \(UTC[+−]\d\d:\d\d\)$")
        self.assertLessEqual(driver.execute_script("return document.documentElement.scrollWidth"),
                             360)
        self.shot(driver, "live-360")

        # No value for 3 s: the number greys and says since when; then the device goes.
        self.device.stop()
        wait_for(lambda: self.text(driver, "stale").startswith("no value since "), "stale")
        self.assertIn("old", driver.find_element("id", "now").get_attribute("class"))
        self.device.unplug()
        wait_for(lambda: self.text(driver, "stale").startswith("device away since "),
                 "the device away")
        self.shot(driver, "unplugged-360")
        self.device.plug()
        self.device.stream(1.0)
        wait_for(lambda: not driver.find_element("id", "stale").is_displayed(), "the mark to go")
        self.assertNotIn("old", driver.find_element("id", "now").get_attribute("class"))
        wait_for(lambda: len(self.new_logs()) >= 2, "a new log")

        # A page opened after the replug: Today holds the earlier log and the recorder's
        # first one, from the folder.
        first_log = self.new_logs()[0]
        csv = subprocess.run([TOOL, "csv", os.path.join(self.folder, first_log)], check=True,
                             capture_output=True, text=True).stdout.splitlines()
        first_live = datetime.datetime.fromisoformat(csv[1].split(",")[0]).timestamp()
        earliest = earlier.replace(microsecond=0).timestamp()
        driver.get(url)
        driver.find_element("css selector", "[data-view=today]").click()
        wait_for(lambda: self.curve(driver)[1] is not None and self.curve(driver)[1] <= earliest + 1,
                 "the earlier log in Today")
        points = self.curve(driver)[0]
        self.assertGreaterEqual(points, 100 + len(csv) - 1)
        self.assertEqual(self.text(driver, "curvetitle"), "Today")
        self.shot(driver, "today-360")
        self.assertEqual(self.console_errors(driver), [], driver.get_log("browser"))
        self.assertLess(earliest, first_live)

        # A desktop's width, in dark mode.
        wide = self.browser(1280)
        wide.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        wide.get(url)
        wait_for(lambda: self.curve(wide)[0] > 0, "the curve at 1280 px")
        background = wide.execute_script("return getComputedStyle(document.body).backgroundColor")
        self.assertEqual(background, "rgb(18, 18, 18)")
        for view in ("3600", "86400"):
            wide.find_element("css selector", "[data-view='%s']" % view).click()
            wait_for(lambda: self.curve(wide)[1] is not None and self.curve(wide)[1] <= earliest + 1
                     or (view == "3600" and self.curve(wide)[0] > 0), "the %s s view" % view)
        self.shot(wide, "live-1280-dark")
        self.assertEqual(self.console_errors(wide), [], wide.get_log("browser"))

        # The recorder gone: the page says so.
        self.device.stop()
        self.the_log_holds_every_value()
        self.assertEqual(self.recorder.stop(), 0)
        wait_for(lambda: self.text(driver, "stale").startswith("no connection to the recorder since"),
                 "the recorder gone")
        self.shot(driver, "gone-360")

    def test_the_chart_is_what_render_draws(self):
        url = self.start()
        for period in (20000, 20000, 19990, 20010, 20020, 19980):
            self.device.send(period)
        self.the_log_holds_every_value()
        log = os.path.join(self.folder, self.current_log())
        rendered = os.path.join(self.other, "chart.png")
        subprocess.run([TOOL, "render", log, "-o", rendered], check=True)
        with open(rendered, "rb") as f:
            expected = f.read()
        status, body, headers = fetch(url + "chart.png")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "image/png")
        self.assertEqual(body, expected)

    def test_days_and_what_machines_read(self):
        march15 = ["NetzLog_20240315_140327.txt", "NetzLog_20240315_140327_2.txt"]
        copy_log(self.folder, march15[0], [20000, 20001, 19999, 20003])
        copy_log(self.folder, march15[1], [20010, 20010])  # begun in the same second: it wins
        drop = [20000] * 30 + [20040] * 70
        write_log(self.folder, "NetzLog_20240316_080000.txt", "16.03.2024 08:00:00", drop)
        write_log(self.folder, "NetzLog_20240229_235950.txt", "29.02.2024 23:59:50", [19990] * 5)
        copy_log(self.other, "NetzLog_20240101_000000.txt", [20000])
        os.symlink(os.path.join(self.other, "NetzLog_20240101_000000.txt"),
                   os.path.join(self.folder, "NetzLog_20240101_000000.txt"))
        with open(os.path.join(self.folder, "notes.txt"), "w") as f:
            f.write("not a log")
        url = self.start()
        for period in (20000, 20000, 19990, 20020):
            self.device.send(period)
        self.the_log_holds_every_value()
        path = lambda name: os.path.join(self.folder, name)
        tool = lambda *args: subprocess.run([TOOL, *args], check=True, capture_output=True,
                                            text=True).stdout

        # The days, newest first, each month's row before its days.
        driver = self.browser(360)
        driver.get(url + "logs")
        today = datetime.date.today().isoformat()
        self.assertEqual([e.text for e in driver.find_elements("css selector", ".day h3")],
                         [today, "2024-03-16", "2024-03-15", "2024-02-29"])
        self.assertEqual([e.text for e in driver.find_elements("css selector", ".month h3")],
                         [today[:7], "2024-03", "2024-02"])

        def figures(section):
            terms = section.find_elements("css selector", "dt")
            return {t.text: d.text for t, d in zip(terms, section.find_elements("css selector", "dd"))}

        def expected(row, events=None):
            """The figures of the tool's row as the page shows them; Hz to 3 decimals of
            the tool's 6 (the page rounds the exact figure: the last digit may differ)."""
            q = dict(zip(row[0].split(","), row[1].split(",")))
            grid = "%+.1f s" % float(q["gridtime_s"])
            f = {"values": q["values"], "mean": float(q["mean_hz"]), "least": float(q["min_hz"]),
                 "greatest": float(q["max_hz"]),
                 "outside ±50 mHz": "%d s" % (int(q["below_s"]) + int(q["above_s"])),
                 "grid time": "±0.0 s" if grid[1:] == "0.0 s" else grid.replace("-", "−")}
            if events is not None:
                f["events"] = str(events)
            return f

        def same(shown, wanted):
            self.assertEqual(shown.keys(), wanted.keys())
            for key, value in wanted.items():
                if isinstance(value, float):
                    self.assertTrue(shown[key].endswith(" Hz"), shown[key])
                    self.assertAlmostEqual(float(shown[key][:-3]), value, delta=0.0005 + 1e-9)
                else:
                    self.assertEqual(shown[key], value, key)

        days = driver.find_elements("css selector", ".day")
        march16 = [path("NetzLog_20240316_080000.txt")]
        events = tool("events", "--csv", *march16).splitlines()
        self.assertEqual(len(events), 2)  # the drop
        same(figures(days[1]), expected(tool("quality", "--csv", *march16).splitlines(), 1))
        same(figures(days[2]),
             expected(tool("quality", "--csv", *map(path, march15)).splitlines(), 0))
        march = list(map(path, march15)) + march16
        months = driver.find_elements("css selector", ".month")
        same(figures(months[1]),
             expected(tool("quality", "--by", "month", "--csv", *march).splitlines()))
        self.shot(driver, "days-360")
        self.assertEqual(self.console_errors(driver), [])

        # A day's values as the tool gives them: CSV, JSON; its overview image.
        csv = tool("csv", *map(path, march15))
        for address in ("logs/2024-03-15.csv", "api/day?date=2024-03-15&format=csv"):
            status, body, _ = fetch(url + address)
            self.assertEqual((status, body.decode()), (200, csv), address)
        status, body, headers = fetch(url + "api/day?date=2024-03-15")
        self.assertEqual((status, headers["Content-Type"]), (200, "application/json"))
        values = json.loads(body)["values"]
        rows = [line.split(",") for line in csv.splitlines()[1:]]
        self.assertEqual(len(values), len(rows))
        for (second, hz, period), (when, p, f) in zip(values, rows):
            self.assertEqual(second, datetime.datetime.fromisoformat(when).timestamp())
            self.assertEqual((period, hz), (int(p), float(f)))
        since = datetime.datetime.fromisoformat(rows[2][0]).astimezone(datetime.timezone.utc)
        status, body, _ = fetch(url + "api/day?date=2024-03-15&since=" +
                                since.strftime("%Y-%m-%dT%H:%M:%SZ"))
        self.assertEqual(json.loads(body)["values"], values[2:])
        image = os.path.join(self.other, "overview.png")
        tool("overview", *march16, "-o", image)
        with open(image, "rb") as f:
            self.assertEqual(fetch(url + "logs/2024-03-16.png")[1], f.read())
        # The days' curves: frequency and grid time.
        driver.get(url + "day?date=2024-03-16")
        for canvas in ("curve", "gridcurve"):
            wait_for(lambda: driver.execute_script(
                "return document.getElementById('%s').dataset.points" % canvas) == "100", canvas)
        self.shot(driver, "day-360")
        self.assertEqual(self.console_errors(driver), [])

        # The events since an instant, as tavrolin-tool events gives them.
        status, body, _ = fetch(url + "api/events?since=2024-03-16T00:00:00")
        self.assertEqual(status, 200)
        got = json.loads(body)["events"]
        self.assertEqual(len(got), 1)
        names = events[0].split(",")
        for name, text in zip(names, events[1].split(",")):
            self.assertEqual(got[0][name], text if name in ("start", "direction", "extreme_at")
                             else float(text), name)
        start = datetime.datetime.fromisoformat(got[0]["start"]) + datetime.timedelta(seconds=1)
        status, body, _ = fetch(url + "api/events?since=" + start.isoformat().replace("+", "%2B"))
        self.assertEqual((status, json.loads(body)["events"]), (200, []))

        # The state now, against the log.
        status, body, _ = fetch(url + "api/now")
        now = json.loads(body)
        last = tool("csv", path(self.current_log())).splitlines()[-1].split(",")
        self.assertEqual((now["frequency_hz"], now["period_us"]),
                         (round(float(last[2]), 3), int(last[1])))
        self.assertEqual((now["state"], now["device_present"]), ("recording", True))
        self.assertEqual(now["grid_time"]["span_start"][:10], today)

        # Parameters read strictly.
        cases = [
            ("api/day?date=2024-13-01", "is no date"),
            ("api/day?date=2024-02-30", "is no date"),
            ("api/day?date=20240315", "is no date"),
            ("api/day", "wants date="),
            ("api/day?date=2024-03-15&format=xml", "format is json or csv"),
            ("api/day?date=2024-03-15&date=2024-03-16", "given twice"),
            ("api/day?date=2024-03-15&since=noon", "is no instant"),
            ("api/events", "wants since="),
            ("api/events?since=2024-03-16", "is no instant"),
            ("api/events?since=2024-03-16T25:00:00Z", "is no instant"),
            ("api/events?since=2024-03-16T00:00:00%2B25:00", "is no instant"),
            ("api/events?since=2024-03-16T00:00:00Z&x=1", "unknown parameter \"x\""),
            ("api/now?verbose", "unknown parameter"),
            ("metrics?x=1", "unknown parameter"),
            ("logs?before=yesterday", "before wants a date"),
            ("day?date=2024-02-30", "wants date="),
            ("stream?rate=fast", "rate=full"),
            ("api/day?date=%zz", "%-escape"),
        ]
        for address, message in cases:
            with self.subTest(address=address):
                status, body, _ = fetch(url + address)
                self.assertEqual(status, 400)
                self.assertIn(message, body.decode())

        # A log's own files are still served.
        status, body, _ = fetch(url + "logs/NetzLog_20240315_140327.csv")
        self.assertEqual(status, 200)
        self.assertEqual(body.decode(), tool("csv", path(march15[0])))


class MetricsTest(PageTest):
    def test_prometheus_scrapes_what_the_log_holds(self):
        url = self.start()
        for period in (20000, 20000, 19990, 20020, 20000, 19970):
            self.device.send(period)
        self.the_log_holds_every_value()
        status, body, headers = fetch(url + "metrics")
        self.assertEqual(status, 200)
        self.assertTrue(headers["Content-Type"].startswith("text/plain; version=0.0.4"))
        check = subprocess.run(["promtool", "check", "metrics"], input=body, capture_output=True)
        self.assertEqual((check.returncode, check.stdout, check.stderr), (0, b"", b""))
        text = body.decode()
        self.assertIn('tavrolin_values_logged_total 5\n', text)
        self.assertIn('tavrolin_values_lost_total{reason="gate"} 1\n', text)  # the first
        self.assertIn('tavrolin_recorder_state{state="recording"} 1\n', text)
        self.assertIn("tavrolin_device_present 1\n", text)

        # A real Prometheus on this machine scrapes it; what it holds is the log's last value.
        port = free_port()
        host = url.split("/")[2]
        config = os.path.join(self.other, "prometheus.yml")
        with open(config, "w") as f:
            f.write("global:\n  scrape_interval: 1s\nscrape_configs:\n"
                    "  - job_name: tavrolin\n    static_configs:\n"
                    "      - targets: ['%s']\n" % host)
        prometheus = subprocess.Popen(
            ["prometheus", "--config.file=" + config, "--web.listen-address=127.0.0.1:%d" % port,
             "--storage.tsdb.path=" + os.path.join(self.other, "tsdb")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(prometheus.wait)
        self.addCleanup(prometheus.terminate)
        last = subprocess.run([TOOL, "csv", os.path.join(self.folder, self.current_log())],
                              check=True, capture_output=True, text=True).stdout
        expected = float(last.splitlines()[-1].split(",")[2])

        def scraped(query):
            try:
                status, body, _ = fetch("http://127.0.0.1:%d/api/v1/query?query=%s" % (port, query))
            except OSError:
                return None  # not listening yet
            result = json.loads(body)["data"]["result"] if status == 200 else []
            return float(result[0]["value"][1]) if result else None

        self.assertEqual(wait_for(lambda: scraped("tavrolin_frequency_hz"), "the scrape", 60),
                         expected)
        self.assertEqual(scraped("tavrolin_values_logged_total"), 5)


class HostileTest(PageTest):
    def test_hostile_requests(self):
        copy_log(self.folder, "NetzLog_20240315_140327.txt", [20000, 20001])
        copy_log(self.other, "NetzLog_20240101_000000.txt", [20000])
        os.symlink(os.path.join(self.other, "NetzLog_20240101_000000.txt"),
                   os.path.join(self.folder, "NetzLog_20240101_000000.txt"))
        url = self.start()
        self.device.send(20000)
        self.device.stream()
        other = self.other.strip("/")
        big = b"X-Big: " + b"a" * (1 << 20) + b"\r\n"
        cases = [
            (b"GET / HTTP/1.1\r\nHost: x\r\n\r\n", 200),
            (b"HEAD /logs HTTP/1.1\r\nHost: x\r\n\r\n", 200),
            (b"GET /logs/NetzLog_20240315_140327.png HTTP/1.1\r\nHost: x\r\n\r\n", 200),
            (b"GET /../../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET /logs/../NetzLog_20240315_140327.png HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET /logs/%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET /logs/%2E%2E%2Fetc%2Fpasswd HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET /logs/x/%2e%2e/NetzLog_20240315_140327.png HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET /etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET //etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET /logs//etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET /logs/" + other.encode() + b"/NetzLog_20240101_000000.png HTTP/1.1\r\n\r\n",
             404),
            (b"GET http://x/logs/%2f" + other.encode() + b"%2fNetzLog_20240101_000000.csv "
             b"HTTP/1.1\r\n\r\n", "refused"),
            # Linked in from another folder: not the recorder's own.
            (b"GET /logs/NetzLog_20240101_000000.png HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET /logs/NetzLog_20240315_140327.txt HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", 405),
            (b"PUT /logs/NetzLog_20240315_140327.csv HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", 405),
            (b"DELETE /logs/NetzLog_20240315_140327.png HTTP/1.1\r\nHost: x\r\n\r\n", 405),
            (b"GET / HTTP/1.1\r\nHost: x\r\n" + big + b"\r\n", "refused"),
            (b"GET /" + b"a" * (1 << 20) + b" HTTP/1.1\r\n\r\n", "refused"),
            (b"GET / HTTP/1.1\r\n" + b"X-Many: 1\r\n" * 2000 + b"\r\n", "refused"),
        ]
        for request, expected in cases:
            with self.subTest(request=request[:80]):
                status = raw(url, request)
                if expected == "refused":
                    self.assertTrue(status is None or 400 <= status < 500, status)
                else:
                    self.assertEqual(status, expected)
        self.assertTrue(os.path.exists(os.path.join(self.folder, "NetzLog_20240315_140327.txt")))

        # 200 connections that send a request a byte at a time, each anew as soon as the
        # server closes it: the server closes them, and a real client is still answered.
        with HalfOpen(url, 200) as half:
            wait_for(lambda: half.closed >= 200, "the server to close the half-open connections",
                     bound=60)
            begun = time.monotonic()
            status, _, _ = fetch(url)
            self.assertEqual(status, 200)
            print("answered beside 200 half-open connections in %.0f ms"
                  % ((time.monotonic() - begun) * 1000), file=sys.stderr)

        # 8 streams from one address, 32 in all; the next is turned away; one that ends
        # makes room (once the server has found it gone, at its next write).
        streams = []

        def another(source):
            s, answer = stream_socket(url, source)
            if answer.startswith(b"HTTP/1.1 200"):
                streams.append(s)
                return True
            s.close()
            return False

        try:
            for k in range(32):
                self.assertTrue(another("127.0.0.%d" % (2 + k // 8)), k)
            self.assertEqual(stream_status(url, "127.0.0.20"), 503)
            self.assertEqual(fetch(url)[0], 200)  # pages are served beside the streams
            streams.pop().close()
            wait_for(lambda: another("127.0.0.20"), "room for a stream")
            for s in streams[:8]:
                s.close()
            del streams[:8]
            for k in range(8):
                wait_for(lambda: another("127.0.0.21"), "room for the stream %d" % k)
            self.assertEqual(stream_status(url, "127.0.0.21"), 503)
        finally:
            for s in streams:
                s.close()
        self.device.stop()
        self.the_log_holds_every_value()
        self.assertEqual(self.recorder.stop(), 0)

    def test_a_stalled_stream_is_dropped(self):
        url = self.start()
        port = int(url.split(":")[2][:-1])
        stalled = socket.socket()
        stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stalled.connect(("127.0.0.1", port))
        stalled.sendall(b"GET /stream?rate=full HTTP/1.1\r\nHost: x\r\n\r\n")
        self.device.send(20000)
        self.device.stream(0.002)  # more than the line's rate, to fill what the kernel holds
        others = []
        try:
            # Never read: once the kernel's buffers are full, the server gives up on it and
            # its place among the 8 streams of its address is free again. The other seven
            # stay open, so that a stream closed by the test holds no place while the server
            # has still to find it closed.
            for _ in range(7):
                s, answer = stream_socket(url)
                others.append(s)
                self.assertTrue(answer.startswith(b"HTTP/1.1 200"), answer)

            def closed():
                s, answer = stream_socket(url)
                s.close()
                return answer.startswith(b"HTTP/1.1 200")
            wait_for(closed, "the stalled stream's place", bound=90)
        finally:
            self.device.stop()
            stalled.close()
            for s in others:
                s.close()
        self.the_log_holds_every_value()

    def test_a_password_guards_the_page(self):
        secret = "correct horse battery"
        password_file = os.path.join(self.other, "web-password")
        with open(password_file, "w") as f:
            f.write(secret + "\n")
        url = self.start("--http-password-file", password_file)
        good = "Basic " + base64.b64encode(("tavrolin:" + secret).encode()).decode()
        wrong = "Basic " + base64.b64encode(b"tavrolin:guess").decode()
        for path in ("", "stream", "chart.png", "logs", "app.js"):
            with self.subTest(path=path):
                status, _, headers = fetch(url + path)
                self.assertEqual(status, 401)
                self.assertIn("Basic", headers["WWW-Authenticate"])
                self.assertEqual(fetch(url + path, {"Authorization": wrong})[0], 401)
        self.assertEqual(fetch(url, {"Authorization": good})[0], 200)
        self.assertEqual(self.recorder.stop(), 0)
        self.assertNotIn(secret, self.recorder.err)
        for name in os.listdir(self.folder):
            with open(os.path.join(self.folder, name), "rb") as f:
                self.assertNotIn(secret.encode(), f.read())

    def test_other_machines_need_a_password(self):
        run = subprocess.run([RECORD, self.device.path, "--dir", self.folder,
                              "--http", "0.0.0.0:0"], capture_output=True, text=True,
                             timeout=BOUND)
        self.assertEqual(run.returncode, 2)
        self.assertIn("give --http-password-file", run.stderr)
        self.assertEqual(os.listdir(self.folder), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
