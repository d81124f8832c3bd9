#!/usr/bin/env python3
"""A long unattended run of tavrolin-record, as a user would leave it on a meter.

    tests/soak/recorder_soak.py --build build [--minutes 60] [--seed 1] [--midnight]
                                [--disk-full] [--window] [--mqtt] [--keep DIR]

The device is the simulator at its full line rate behind a stable symlink; it is
unplugged and plugged in again at random moments (sometimes within a second, as a new
terminal node or the old one again). With --disk-full the logs go to a small tmpfs
(root only) that a filler fills and frees at random moments. With --midnight the
recorder's wall clock (libfaketime) starts two minutes before midnight. At the end the
recorder gets SIGTERM. With --window the main window records instead (offscreen, through
tests/soak/window_soak), and SIGTERM presses its Stop and closes it. With --mqtt the
recorder also publishes to a mosquitto broker on 127.0.0.1 that is stopped and started
again at random moments, with mosquitto_sub as the subscriber: what it receives must be
the accepted values in their order (none out of place; one that the broker had not
acknowledged when the connection broke may come twice), and what it misses
must lie around the broker's outages.

Then the logs are checked against what the simulator sent while the recorder had the
port open: every such value is in exactly one log, in order, each line five digits and
CR LF (nothing merged or cut), each log's header within two seconds of when it was begun,
a new log after every reconnect and every change of date, and the values missing while
the disk was full exactly those the recorder reported. Prints a summary; exits 1 on a
mismatch. Not part of the test suite: it runs for as long as it is asked to.
"""
import argparse
import datetime
import json
import os
import random
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

LOG_NAME = re.compile(r"^NetzLog_(\d{8})_(\d{6})(?:_\d+)?\.txt$")
REPORT = re.compile(r"(\d+) values? could not be written between")


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default="build", help="the build folder with the programs")
    p.add_argument("--minutes", type=float, default=60)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--midnight", action="store_true")
    p.add_argument("--disk-full", action="store_true")
    p.add_argument("--window", action="store_true", help="the main window records")
    p.add_argument("--mqtt", action="store_true", help="publish to a broker that comes and goes")
    p.add_argument("--keep", help="keep the logs and the event list in this folder")
    return p.parse_args()


class Recorder:
    """tavrolin-record on the link, its standard error collected with receive times."""

    def __init__(self, command, fake_start):
        env = dict(os.environ)
        self.offset = 0.0  # the recorder's wall clock minus ours
        if fake_start:
            lib = next(
                (os.path.join(d, "faketime/libfaketimeMT.so.1")
                 for d in ("/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu")
                 if os.path.exists(os.path.join(d, "faketime/libfaketimeMT.so.1"))), None)
            if not lib:
                sys.exit("libfaketime is missing (apt-get install faketime)")
            env.update(LD_PRELOAD=lib, FAKETIME="@" + fake_start,
                       FAKETIME_DONT_FAKE_MONOTONIC="1", FAKETIME_NO_CACHE="1")
            start = datetime.datetime.strptime(fake_start, "%Y-%m-%d %H:%M:%S")
            self.offset = start.timestamp() - time.time()
        self.proc = subprocess.Popen(command, env=env,
                                     stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stderr:
            self.lines.append((time.time(), line.rstrip("\n")))

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        rc = self.proc.wait(timeout=10)
        self.reader.join(timeout=5)
        return rc


class Device:
    """One plug-in of the simulator: sends `lines` lines, then pulls the plug."""

    def __init__(self, program, lines, seed):
        self.proc = subprocess.Popen(
            [program, "--rate", "max", "--close-after", str(lines), "--seed", str(seed),
             "--echo", "--wait-reader"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.path = self.proc.stdout.readline().strip()

    def finish(self):
        _, err = self.proc.communicate(timeout=600)
        heard, unheard = [], 0
        for line in err.splitlines():
            if "\t" in line:
                unheard += 1
            elif re.fullmatch(r"\d{5}", line):
                heard.append(line)
        return heard, unheard


def point_link(link, target):
    tmp = link + ".new"
    if os.path.lexists(tmp):
        os.remove(tmp)
    os.symlink(target, tmp)
    os.replace(tmp, link)


class Filler(threading.Thread):
    """Fills the log folder's file system and frees it again at random moments."""

    def __init__(self, folder, rng, stop):
        super().__init__(daemon=True)
        self.folder, self.rng, self.stop_event = folder, rng, stop
        self.rounds = 0

    def run(self):
        path = os.path.join(self.folder, ".filler")
        while not self.stop_event.wait(self.rng.uniform(5, 40)):
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
            try:
                while True:
                    os.write(fd, b"\0" * 4096)
            except OSError:
                pass  # full
            os.close(fd)
            self.rounds += 1
            self.stop_event.wait(self.rng.uniform(0.5, 8))
            os.remove(path)


class Broker(threading.Thread):
    """mosquitto on a free port, stopped and started again at random moments, and a
    subscriber that keeps every value message with the time it arrived."""

    def __init__(self, folder, rng, stop):
        super().__init__(daemon=True)
        self.rng, self.stop_event = rng, stop
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.config = os.path.join(folder, "mosquitto.conf")
        with open(self.config, "w") as f:
            f.write(f"listener {self.port} 127.0.0.1\nallow_anonymous true\n")
        self.outages = []  # (stopped, started again)
        self.received = []  # (time, period)
        self.broker = self._start()
        self.subscriber = subprocess.Popen(
            ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(self.port), "-t", "soak/frequency"],
            stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._receive, daemon=True).start()

    def _start(self):
        proc = subprocess.Popen(["/usr/sbin/mosquitto", "-c", self.config],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", self.port)) == 0:
                    return proc
            time.sleep(0.02)
        sys.exit("the mosquitto broker did not start")

    def _receive(self):
        for line in self.subscriber.stdout:
            try:
                self.received.append((time.time(), json.loads(line)["period_us"]))
            except (ValueError, KeyError):
                pass

    def run(self):
        while not self.stop_event.wait(self.rng.uniform(20, 90)):
            stopped = time.time()
            self.broker.kill()
            self.broker.wait()
            self.stop_event.wait(self.rng.uniform(1, 10))
            self.broker = self._start()
            self.outages.append((stopped, time.time()))

    def finish(self):
        time.sleep(2)  # what the recorder still sends
        self.subscriber.terminate()
        self.broker.terminate()
        self.broker.wait()


def check_published(accepted, broker, lines):
    """Problems of what the subscriber received against the values accepted."""
    problems = []
    got = [f"{p:05d}" for _, p in broker.received]
    j = 0
    again = 0  # values the broker had not acknowledged, sent once more after a reconnect
    for i, value in enumerate(got):  # a subsequence of the accepted values, in order
        k = j
        while k < len(accepted) and accepted[k] != value:
            k += 1
        if k == len(accepted):
            # Sent again: one of the last values taken, at most a connection's worth back.
            if value in accepted[max(0, j - 200):j]:
                again += 1
                continue
            problems.append(f"published value {i} ({value}) is not the next accepted one")
            break
        j = k + 1
    missing = len(accepted) - (len(got) - again)
    # A broker that is away costs the values it misses while the subscriber comes back
    # (a fresh session each time).
    bound = sum(int((up - down + 5) * 69) for down, up in broker.outages) + 69
    if missing > bound:
        problems.append(f"{missing} accepted values never reached the subscriber "
                        f"(outages allow {bound})")
    told = [line for _, line in lines if "MQTT:" in line]
    if len(told) > 2 * len(broker.outages) + 2:
        problems.append(f"{len(told)} MQTT notes for {len(broker.outages)} outages")
    return problems, missing, len(told)


def check_headers(found, recorder, window):
    """Each log's name is its header's time, and (for the recorder, which names each log
    it begins) within two seconds of when it was begun."""
    problems = []
    for name, when, values, _ in found:
        if when is None or not values:
            continue
        if name[8:23] != when.strftime("%Y%m%d_%H%M%S"):
            problems.append(f"{name}: the header says {when}")
        if window:
            continue
        told = [t for t, line in recorder.lines if name in line]
        if not told:
            problems.append(f"{name}: the recorder never told of it")
        elif abs(told[0] + recorder.offset - when.timestamp()) > 2:
            begun = datetime.datetime.fromtimestamp(told[0] + recorder.offset)
            problems.append(f"{name}: header {when} but begun at {begun}")
    return problems


def read_logs(folder):
    """[(name, header datetime, [values], [bad lines])] in name order."""
    logs = []
    for name in sorted(os.listdir(folder)):
        m = LOG_NAME.match(name)
        if not m:
            continue
        data = open(os.path.join(folder, name), "rb").read()
        lines = data.split(b"\r\n")
        bad = []
        if lines and lines[-1] != b"":
            bad.append(("no CR LF at the end", lines[-1][:40]))
        lines = lines[:-1]
        header = lines[0].decode() if lines else ""
        try:
            when = datetime.datetime.strptime(header, "%d.%m.%Y %H:%M:%S")
        except ValueError:
            bad.append(("header", header[:40]))
            when = None
        values = []
        for raw in lines[1:]:
            if re.fullmatch(rb"\d{5}", raw):
                values.append(raw.decode())
            else:
                bad.append(("line", raw[:40]))
        logs.append((name, when, values, bad))
    return logs


def compare(expected, logs, reported):
    """Walks the sent values through the logs; returns (problems, skipped runs)."""
    problems, skips = [], []
    logged = [v for _, _, values, _ in logs for v in values]
    i = j = 0
    while j < len(logged):
        if i >= len(expected):
            problems.append(f"{len(logged) - j} logged values more than were sent")
            break
        if expected[i] == logged[j]:
            i += 1
            j += 1
            continue
        # A gap: the shortest run of sent values whose skipping lines the two up again.
        for k in range(1, 20000):
            if i + k < len(expected) and expected[i + k:i + k + 30] == logged[j:j + 30]:
                skips.append(k)
                i += k
                break
        else:
            problems.append(f"logged value {j} ({logged[j]}) does not follow the sent values")
            break
    if i < len(expected):
        skips.append(len(expected) - i)  # missing at the end
    if sorted(skips) != sorted(reported):
        problems.append(f"values missing in runs {skips}, the recorder reported {reported}")
    return problems, skips


def main():
    args = parse_args()
    rng = random.Random(args.seed)
    sim = os.path.join(args.build, "tools/simulator/tavrolin-sim")
    rec = os.path.join(args.build, "tools/recorder/tavrolin-record")
    window = os.path.join(args.build, "tests/soak/window_soak")
    work = tempfile.mkdtemp(prefix="tavrolin-soak-")
    link = os.path.join(work, "meter")
    logs = os.path.join(work, "logs")
    os.mkdir(logs)
    mounted = False
    if args.disk_full:
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tavrolin-soak", logs],
                       check=True)
        mounted = True
    stop = threading.Event()
    filler = Filler(logs, rng, stop) if args.disk_full else None
    broker = Broker(work, rng, stop) if args.mqtt else None

    device = Device(sim, rng.randint(50, 4000), rng.randint(1, 1 << 30))
    point_link(link, device.path)
    fake_start = None
    if args.midnight:
        fake_start = (datetime.datetime.now().replace(hour=23, minute=58, second=0,
                                                      microsecond=0)
                      .strftime("%Y-%m-%d %H:%M:%S"))
    command = [window, link, logs] if args.window else [rec, link, "--dir", logs]
    if broker:
        command += ["--mqtt", f"127.0.0.1:{broker.port}", "--topic", "soak"]
    recorder = Recorder(command, fake_start)
    if filler:
        filler.start()
    if broker:
        broker.start()
    expected, plugs, unheard = [], 0, 0
    end = time.time() + args.minutes * 60
    while True:
        heard, lost = device.finish()
        # The stable name goes with the unplugged adapter, as udev removes its link: the
        # freed terminal node may soon be another program's.
        os.remove(link)
        expected.extend(heard)
        unheard += lost
        plugs += 1
        if time.time() >= end:
            break
        time.sleep(rng.choice([rng.uniform(0, 0.9), rng.uniform(1, 6)]))
        device = Device(sim, rng.randint(50, 4000), rng.randint(1, 1 << 30))
        point_link(link, device.path)
    stop.set()
    if filler:
        filler.join()
    if broker:
        broker.join()
    time.sleep(1.5)
    if broker:
        broker.finish()
    rc = recorder.stop()

    # The first value after the program's start fails the gate (nothing before it), as in
    # the window.
    expected = expected[1:]
    found = read_logs(logs)
    # The window shows a loss both in a box and in its caption: the boxes count.
    reports = [line for _, line in recorder.lines if not args.window or " box: " in line]
    reported = [int(m.group(1)) for line in reports for m in [REPORT.search(line)] if m]
    problems = [f"recorder exit status {rc}"] if rc != 0 else []
    for name, _, _, bad in found:
        problems += [f"{name}: {what}: {text!r}" for what, text in bad]
    gaps, _ = compare(expected, found, reported)
    problems += gaps
    resumes = [t for t, line in recorder.lines if "recording from" in line or " back at " in line]
    dates = {when.date() for _, when, _, _ in found if when}
    print(f"{args.minutes:g} min: {plugs} plug-ins, {len(expected)} values sent to the "
          f"recorder ({unheard} while it had the port closed), "
          f"{sum(len(v) for _, _, v, _ in found)} logged in {len(found)} logs over "
          f"{len(dates)} dates; {len(resumes)} opens and resumes; "
          f"disk filled {filler.rounds if filler else 0} times, "
          f"{sum(reported)} values reported lost in {len(reported)} reports")
    problems += check_headers(found, recorder, args.window)
    if broker:
        # Every accepted value is published, also those a full disk kept out of the log.
        mqtt_problems, missing, notes = check_published(expected, broker, recorder.lines)
        problems += mqtt_problems
        print(f"MQTT: broker away {len(broker.outages)} times, {len(broker.received)} values "
              f"received, {missing} accepted values not received, {notes} notes")
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        subprocess.run(["cp", "-a", logs, args.keep], check=True)
        with open(os.path.join(args.keep, "recorder.txt"), "w") as f:
            f.writelines(f"{t:.3f} {line}\n" for t, line in recorder.lines)
        with open(os.path.join(args.keep, "sent.txt"), "w") as f:
            f.writelines(v + "\n" for v in expected)
    if mounted:
        subprocess.run(["umount", logs], check=False)
    if not args.disk_full and len(found) < plugs:
        problems.append(f"{len(found)} logs for {plugs} plug-ins: a reconnect kept its log")
    for p in problems[:30]:
        print("PROBLEM:", p)
    print("OK" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
