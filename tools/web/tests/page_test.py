#!/usr/bin/python3
"""tavrolin-record --http end to end: the recorder runs over a pseudo-terminal that this
test feeds, its page is opened in Chromium (headless, through chromium-driver), and hostile
clients go at it while every value must still reach the log.

Arguments: tavrolin-record, tavrolin-tool, the folder for the screenshots.
"""
import base64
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
    """The measuring device: the master side of a pseudo-terminal. Each value sent is
    remembered, so that the log can be checked against them."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.sent = []
        self.lock = threading.Lock()
        self.streaming = False
        self.thread = None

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
        os.close(self.master)
        os.close(self.slave)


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
    logs = [n for n in os.listdir(folder) if n not in before]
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


def copy_log(folder, name, lines):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"15.03.2024 14:03:27\r\n" + b"".join(b"%d\r\n" % v for v in lines))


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

    def current_log(self):
        return sorted(set(os.listdir(self.folder)) - self.before)[-1]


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

    def test_the_live_page_follows_the_recording(self):
        url = self.start()
        self.device.send(20000)  # not logged: nothing before it
        for period in [20000] * 30 + [20040] * 70:  # a drop of 100 mHz, told after its minute
            self.device.send(period)
        wait_for(lambda: "frequency event: drop from 50.000 Hz to 49.900 Hz" in self.recorder.err,
                 "the event on standard error")
        for width in (400, 1280):
            driver = self.browser(width)
            driver.get(url)
            wait_for(lambda: self.text(driver, "state") == "recording", "the state")
            wait_for(lambda: re.fullmatch(r"\d\d\.\d{3}", self.text(driver, "frequency")),
                     "the newest value")
            # The grid time and the event, as the stream gave them when it began.
            wait_for(lambda: "drop" in self.text(driver, "events"), "the event")
            self.assertIn(" drop 50.000 → 49.900 Hz (−99.8 mHz",
                          self.text(driver, "events"))
            wait_for(lambda: self.text(driver, "deviation").endswith(" s"), "the grid time")
            self.assertTrue(self.text(driver, "span").startswith("since "))
            # A new value shows without reloading, through the stream.
            period = 19950 if width == 400 else 20050
            shown = "%.3f" % (1e6 / period)
            begun = time.monotonic()
            self.device.send(period)
            wait_for(lambda: self.text(driver, "frequency") == shown, "the new value")
            print("value shown %.0f ms after it was sent (%d px)"
                  % ((time.monotonic() - begun) * 1000, width), file=sys.stderr)
            # The chart is today's log as render draws it.
            wait_for(lambda: driver.execute_script(
                "return document.getElementById('chart').naturalWidth") == 1100, "the chart")
            # The page fits the width: nothing sticks out sideways.
            self.assertLessEqual(
                driver.execute_script("return document.documentElement.scrollWidth"), width)
            os.makedirs(ARTEFACTS, exist_ok=True)
            driver.save_screenshot(os.path.join(ARTEFACTS, "page-%d.png" % width))
            self.assertEqual(self.console_errors(driver), [], driver.get_log("browser"))
        self.the_log_holds_every_value()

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

    def test_logs_lists_the_folder(self):
        copy_log(self.folder, "NetzLog_20240315_140327.txt", [20000, 20001, 19999])
        copy_log(self.folder, "NetzLog_20240315_140327_2.txt", [20000])
        copy_log(self.other, "NetzLog_20240101_000000.txt", [20000])
        os.symlink(os.path.join(self.other, "NetzLog_20240101_000000.txt"),
                   os.path.join(self.folder, "NetzLog_20240101_000000.txt"))
        with open(os.path.join(self.folder, "notes.txt"), "w") as f:
            f.write("not a log")
        url = self.start()
        self.device.send(20000)
        self.device.send(20000)
        self.the_log_holds_every_value()

        driver = self.browser(400)
        driver.get(url + "logs")
        rows = driver.find_elements("css selector", "tbody tr td:first-child")
        names = [r.text for r in rows]
        self.assertEqual(names, ["NetzLog_20240315_140327.txt", "NetzLog_20240315_140327_2.txt",
                                 self.current_log()])
        # Each row holds the log's stats row and its day's quality row, as the tool has them.
        log = os.path.join(self.folder, "NetzLog_20240315_140327.txt")
        stats = subprocess.run([TOOL, "stats", "--csv", log], check=True, capture_output=True,
                               text=True).stdout.splitlines()[1].split(",")
        quality = subprocess.run([TOOL, "quality", "--csv", log], check=True,
                                 capture_output=True, text=True).stdout.splitlines()[1].split(",")
        cells = [c.text for c in driver.find_elements("css selector", "tbody tr:first-child td")]
        self.assertEqual(cells[3:], stats[1:] + quality[1:])
        driver.save_screenshot(os.path.join(ARTEFACTS, "logs-400.png"))
        driver.find_element("link text", "image").click()
        wait_for(lambda: driver.execute_script(
            "return document.images.length && document.images[0].naturalWidth") == 1100,
            "the log's image")
        self.assertEqual(self.console_errors(driver), [])

        log = os.path.join(self.folder, "NetzLog_20240315_140327.txt")
        status, body, _ = fetch(url + "logs/NetzLog_20240315_140327.csv")
        self.assertEqual(status, 200)
        self.assertEqual(body, subprocess.run([TOOL, "csv", log], check=True,
                                              capture_output=True).stdout)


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

        # 100 connections that never send a request: the page is still served.
        idle = [socket.create_connection(("127.0.0.1", int(url.split(":")[2][:-1])))
                for _ in range(100)]
        try:
            status, body, _ = fetch(url)
            self.assertEqual(status, 200)
        finally:
            for s in idle:
                s.close()

        # 32 streams, and the 33rd is turned away; one that ends makes room.
        streams = []
        try:
            for _ in range(32):
                s = socket.create_connection(("127.0.0.1", int(url.split(":")[2][:-1])))
                s.sendall(b"GET /stream HTTP/1.1\r\nHost: x\r\n\r\n")
                self.assertTrue(s.recv(64).startswith(b"HTTP/1.1 200"))
                streams.append(s)
            self.assertEqual(raw(url, b"GET /stream HTTP/1.1\r\nHost: x\r\n\r\n"), 503)
            self.assertEqual(fetch(url)[0], 200)  # pages are served beside the streams
            streams.pop().close()
            wait_for(lambda: raw(url, b"GET /stream HTTP/1.1\r\nHost: x\r\n\r\n") == 200,
                     "room for a stream")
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
        stalled.sendall(b"GET /stream HTTP/1.1\r\nHost: x\r\n\r\n")
        self.device.send(20000)
        self.device.stream(0.002)  # more than the line's rate, to fill what the kernel holds
        try:
            # Never read: once the kernel's buffers are full, the server gives up on it and
            # its place among the 32 streams is free again.
            def closed():
                streams = []
                try:
                    for _ in range(32):
                        s = socket.create_connection(("127.0.0.1", port))
                        streams.append(s)
                        s.sendall(b"GET /stream HTTP/1.1\r\nHost: x\r\n\r\n")
                        if not s.recv(64).startswith(b"HTTP/1.1 200"):
                            return False
                    return True
                finally:
                    for s in streams:
                        s.close()
            wait_for(closed, "the stalled stream's place", bound=90)
        finally:
            self.device.stop()
            stalled.close()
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
