#!/usr/bin/env python3
"""Hostile requests against one server program over plain HTTP on loopback:
what each costs the server (its peak resident memory, VmHWM, after each) and
what it answers, in how long. Prints figures; never fails.

  bench/hostile_requests_bench.py SERVER_PROGRAM [PORT] [GROUP...]

Groups (default: all three):
  requests  heads, bodies and forms made to cost memory
  pictures  the largest pictures refused and allowed, and pictures made to be
            slow: each one job's peak, its answer and time, and a normal
            client served after it
  slow      256 connections sending a byte every 10 s, from the balancer's
            address, from one other address and from 16 loopback addresses,
            while a normal client asks /healthz four times a second
"""
import gzip
import json
import os
import re
import select
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

CLIENT_ID = "bench-client"
SECRET = "bench-secret"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RECOGNITION_PATH = "/rest/2.0/ocr/v1/accurate_basic"


def memory_mb(pid, field="VmHWM"):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


def summary(answer):
    """The status line, and the protocol's error or the lines read."""
    head, _, body = answer.partition(b"\r\n\r\n")
    line = head.split(b"\r\n")[0].decode(errors="replace") or "(closed, no answer)"
    code = re.search(rb'"error_code":(\d+)', body)
    lines = re.search(rb'"words_result_num":(\d+)', body)
    if code:
        line += f", error {code.group(1).decode()}"
    elif lines:
        line += f", {lines.group(1).decode()} lines"
    answers = len(re.findall(rb"(?:^|\r\n|\})HTTP/1\.1 \d{3} ", answer))
    if answers > 1:
        line += f" ({answers} answers, {answer.count(b'words_result_num')} recognitions)"
    return line


def exchange(port, data, timeout=900):
    """Sends bytes, returns (summary of the answer, seconds)."""
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as sock:
        stopped = ""
        try:
            sock.sendall(data)
        except OSError as error:
            # The server may have answered before it stopped reading.
            stopped = f" (send stopped: {error.__class__.__name__})"
        answer = b""
        try:
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except OSError as error:
            if not answer:
                return f"(read: {error.__class__.__name__}){stopped}", time.monotonic() - start
    return summary(answer) + stopped, time.monotonic() - start


def post(path, body, headers=""):
    return (f"POST {path} HTTP/1.1\r\nHost: x\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            f"{headers}Content-Length: {len(body)}\r\nConnection: close\r\n\r\n").encode() + body


HEALTH = b"GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"


def token(port):
    body = urllib.parse.urlencode({"grant_type": "client_credentials", "client_id": CLIENT_ID,
                                   "client_secret": SECRET}).encode()
    with socket.create_connection(("127.0.0.1", port)) as sock:
        sock.sendall(post("/oauth/2.0/token", body))
        answer = b""
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            answer += chunk
    return json.loads(answer.split(b"\r\n\r\n", 1)[1])["access_token"]


def recognition(access, picture, language=None):
    import base64
    fields = {"image": base64.b64encode(picture)}
    if language:
        fields["language_type"] = language
    body = urllib.parse.urlencode(fields).encode()
    return post(f"{RECOGNITION_PATH}?access_token={access}", body)


class Server:
    """A fresh server, so that each case's peak is its own."""

    def __init__(self, program, port, extra=()):
        self.state = tempfile.mkdtemp(prefix="hostile-bench-")
        secret = os.path.join(self.state, "secret")
        with open(secret, "w") as file:
            file.write(SECRET + "\n")
        os.chmod(secret, 0o600)
        self.port = port
        self.process = subprocess.Popen(
            [program, "--listen", f"127.0.0.1:{port}", "--plain-http", "--workers", "1",
             "--state-dir", os.path.join(self.state, "state"), "--client-id", CLIENT_ID,
             "--client-secret-file", secret, *extra], stderr=subprocess.DEVNULL)
        for _ in range(300):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.1)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.process.terminate()
        try:
            self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            # Still inside a recognition it cannot leave.
            self.process.kill()
            self.process.wait()

    def peak(self):
        return memory_mb(self.process.pid)

    def resident(self):
        return memory_mb(self.process.pid, "VmRSS")


# -- requests ----------------------------------------------------------------

def request_cases(port):
    access = token(port)
    form = b"a&" * (6 * 1024 * 1024)
    yield "12 MB form of 'a&' pairs, with a token", post(
        f"{RECOGNITION_PATH}?access_token={access}", form)
    inflated = gzip.compress(b"a&" * (6 * 1024 * 1024), 9)
    yield f"{len(inflated) / 1024:.1f} KB gzip body (12 MB inflated)", post(
        "/oauth/2.0/token", inflated, "Content-Encoding: gzip\r\n")
    yield "10 MB of 'a:b' header lines", b"GET /healthz HTTP/1.1\r\n" + b"a:b\r\n" * 2_100_000 + b"\r\n"
    yield "50 MiB request line", b"GET /" + b"a" * (50 << 20) + b" HTTP/1.1\r\n\r\n"
    yield "50 MiB chunk-size line", (b"POST /oauth/2.0/token HTTP/1.1\r\nHost: x\r\n"
                                     b"Transfer-Encoding: chunked\r\n\r\n" + b"0" * (50 << 20))
    yield "two pipelined requests", b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n" + HEALTH
    yield "bare-LF blank line, then 13 MiB of header lines", (
        b"GET /healthz HTTP/1.1\r\nHost: x\r\n\n" + b"a:b\r\n" * (13 * 1024 * 1024 // 5))
    picture = recognition(access, normal_picture()).replace(b"Connection: close\r\n", b"")
    yield "GET with 20 recognitions as its body", (
        f"GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: {20 * len(picture)}\r\n\r\n"
        .encode() + picture * 20 + HEALTH)
    fields = urllib.parse.urlencode({"grant_type": "client_credentials", "client_id": CLIENT_ID,
                                     "client_secret": SECRET})
    yield "POST with no length, fields in the query", (
        f"POST /oauth/2.0/token?{fields} HTTP/1.1\r\nHost: x\r\n\r\n".encode() + HEALTH)
    yield "two different Content-Lengths", (
        b"POST /oauth/2.0/token HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
        b"Content-Length: 3\r\n\r\nabcde" + HEALTH)
    yield "folded header line", b"GET /healthz HTTP/1.1\r\nHost: x\r\nA: b\r\n c\r\n\r\n" + HEALTH
    yield "chunk size 0x5", (b"POST /oauth/2.0/token HTTP/1.1\r\nHost: x\r\n"
                             b"Transfer-Encoding: chunked\r\n\r\n0x5\r\nabcde\r\n0\r\n\r\n" + HEALTH)
    yield "150 pipelined requests", b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n" * 149 + HEALTH


def run_requests(program, port):
    print("requests, each on a fresh server:")
    index = 0
    while True:
        with Server(program, port) as server:
            idle = server.peak()
            cases = list(request_cases(port))
            if index >= len(cases):
                return
            name, data = cases[index]
            answer, seconds = exchange(port, data)
            health, health_seconds = exchange(port, HEALTH)
            print(f"  {name}: {answer} in {seconds:.2f} s; peak {idle:.0f} -> "
                  f"{server.peak():.0f} MB; healthz after: {health} in {health_seconds:.3f} s",
                  flush=True)
        index += 1


# -- pictures ----------------------------------------------------------------

def png(width, height, row_key, make_row, colour="rgba"):
    """A PNG whose row y is make_row(row_key(y)) as grey bytes, one a pixel.
    Rows of one key are made once, so that even 8192x8192 is quick."""
    compressor = zlib.compressobj(6)
    data = []
    made = {}
    for y in range(height):
        key = row_key(y)
        if key not in made:
            made[key] = b"\0" + encode_row(make_row(key), width, colour)
        data.append(compressor.compress(made[key]))
    data.append(compressor.flush())
    depth, kind = {"rgba": (8, 6), "bits": (1, 0)}[colour]

    def chunk(name, payload):
        return (struct.pack(">I", len(payload)) + name + payload +
                struct.pack(">I", zlib.crc32(name + payload)))

    header = struct.pack(">IIBBBBB", width, height, depth, kind, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(data)) +
            chunk(b"IEND", b""))


def encode_row(grey, width, colour):
    if colour == "bits":
        bits = bytearray((width + 7) // 8)
        for x, value in enumerate(grey):
            if value >= 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        return bytes(bits)
    rgba = bytearray(width * 4)
    for channel in range(3):
        rgba[channel::4] = grey
    rgba[3::4] = b"\xff" * width
    return bytes(rgba)


def dot_grid(width, height, colour="rgba"):
    """Three-pixel dots six pixels apart, which an engine takes for
    thousands of characters."""
    def row_key(y):
        return y >= 1 and (y - 1) % 6 < 3 and y + 3 - (y - 1) % 6 < height

    def make_row(dotted):
        row = bytearray(b"\xff" * width)
        if dotted:
            for x in range(1, width - 3, 6):
                row[x:x + 3] = b"\0\0\0"
        return row
    return png(width, height, row_key, make_row, colour)


def speckle(width, height, density=0.05):
    """Three-pixel squares strewn at random, as a scan's noise: Tesseract's
    page layout analysis joins them into rows of thousands of pieces."""
    import random
    randomness = random.Random(1)

    def make_row(band):
        row = bytearray(b"\xff" * width)
        for _ in range(int(width * density)):
            x = randomness.randrange(width - 3)
            row[x:x + 3] = b"\0\0\0"
        return row
    return png(width, height, lambda y: y // 3, make_row, "bits")


def text_bars(width, height):
    """Lines of word-like bars: 18 px high, 32 px apart, of varied widths."""
    def row_key(y):
        line, offset = divmod(y - 24, 32)
        return line if y >= 24 and 7 <= offset < 25 and y + 32 < height else -1

    def make_row(line):
        row = bytearray(b"\xff" * width)
        if line < 0:
            return row
        seed, x = line * 7919 + 1, 40
        while True:
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            bar, gap = 6 + seed % 30, 4 + (seed >> 8) % 5 + (14 if (seed >> 16) % 5 == 0 else 0)
            if x + bar > width - 40:
                return row
            row[x:x + bar] = b"\0" * bar
            x += bar + gap
    return png(width, height, row_key, make_row)


def short_bar_rows(width, height):
    """Rows of short words: 12 px high, 20 px apart, clusters of two to four
    bars with wide gaps between them, so that a detector finds thousands of
    small boxes, each read on its own."""
    def row_key(y):
        line, offset = divmod(y - 16, 20)
        return line if y >= 16 and 4 <= offset < 16 and y + 20 < height else -1

    def make_row(line):
        row = bytearray(b"\xff" * width)
        if line < 0:
            return row
        seed, x = line * 104729 + 7, 24
        while True:
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            for _ in range(2 + seed % 3):
                seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
                bar = 4 + seed % 10
                if x + bar > width - 24:
                    return row
                row[x:x + bar] = b"\0" * bar
                x += bar + 3
            x += 40 + (seed >> 8) % 120
    return png(width, height, row_key, make_row)


def empty_scans_jpeg(width, height, scans):
    """A progressive grey JPEG of scans that hold no data: a decoder passes
    over every block of the picture once per scan all the same."""
    def segment(marker, payload):
        return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload
    head = (b"\xff\xd8" + segment(0xDB, b"\0" + b"\1" * 64) +
            segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\1\x11\0") +
            segment(0xC4, b"\0\1" + b"\0" * 16))
    return head + segment(0xDA, b"\1\1\0\0\0\0") * scans + b"\xff\xd9"


def normal_picture():
    with open(os.path.join(ROOT, "tests/service/fixtures/english_line.jpg"), "rb") as file:
        return file.read()


def picture_case(program, port, name, picture, extra=(), language=None):
    with Server(program, port, extra) as server:
        access = token(port)
        request = recognition(access, picture, language)
        idle = server.peak()
        answer, seconds = exchange(port, request)
        peak, resident = server.peak(), server.resident()
        health, health_seconds = exchange(port, HEALTH)
        normal, normal_seconds = exchange(port, recognition(access, normal_picture()))
        print(f"  {name} ({len(picture) / 1024:.0f} KB): {answer} in {seconds:.1f} s; "
              f"peak {idle:.0f} -> {peak:.0f} MB (+{peak - idle:.0f}), resident after "
              f"{resident:.0f} MB; then healthz {health} in {health_seconds:.3f} s, "
              f"a text line {normal} in {normal_seconds:.2f} s", flush=True)
        if "lines" not in normal:
            print(f"    the worker read a text line again {worker_free_after(port, access):.0f} s "
                  "after the picture was answered", flush=True)


def worker_free_after(port, access):
    """Seconds until a text line is read again, asking again each time the
    answer is an error."""
    start = time.monotonic()
    while True:
        answer, _ = exchange(port, recognition(access, normal_picture()))
        if "lines" in answer or time.monotonic() - start > 1800:
            return time.monotonic() - start


PICTURE_CASES = [
    ("8192x8192 RGBA text bars", lambda: text_bars(8192, 8192), ()),
    ("4096x4096 RGBA text bars", lambda: text_bars(4096, 4096), ()),
    ("4096x4096 RGBA short bar rows", lambda: short_bar_rows(4096, 4096), ()),
    ("8192x2048 RGBA text bars", lambda: text_bars(8192, 2048), ()),
    ("1920x1080 RGBA text bars (learned engine)", lambda: text_bars(1920, 1080), ()),
    ("1920x1080 RGBA text bars (learned engine), --time-limit 2",
     lambda: text_bars(1920, 1080), ("--time-limit", "2")),
    ("4096x4096 progressive JPEG of 180 000 empty scans",
     lambda: empty_scans_jpeg(4096, 4096, 180000), ()),
    ("1024x1024 1-bit dot grid (learned engine)", lambda: dot_grid(1024, 1024, "bits"), ()),
    # Wider than the learned engine reads: Tesseract reads each row of dots
    # as one line, in one call that no time limit can stop.
    ("2048x16 1-bit dot grid (Tesseract)", lambda: dot_grid(2048, 16, "bits"), ()),
    # English is read by Tesseract alone, and a page the line finder is not
    # sure of goes through its page layout analysis, which nothing stops:
    # the job leaves it behind at its limit.
    ("2048x2048 1-bit speckle, English (Tesseract's page layout), --time-limit 10",
     lambda: speckle(2048, 2048), ("--time-limit", "10"), "ENG"),
    ("4096x4096 1-bit speckle, English (Tesseract's page layout), --time-limit 10",
     lambda: speckle(4096, 4096), ("--time-limit", "10"), "ENG"),
]


def run_pictures(program, port, names=None):
    print("pictures, each on a fresh server with one worker (accurate_basic, CHN_ENG):")
    for name, make, extra, *language in PICTURE_CASES:
        if names is None or name in names:
            picture_case(program, port, name, make(), extra, *language)


# -- slow connections --------------------------------------------------------

class SlowConnections:
    """count connections from the given source addresses, each sending a
    request line and then one byte of a header every tick; one the server
    closes is opened again half a second later, as a hostile client would."""

    def __init__(self, port, sources, count=256, tick=10.0):
        self.port, self.sources, self.tick = port, sources, tick
        self.slots = [None] * count
        self.reopened = 0
        self.stopping = False
        self.thread = threading.Thread(target=self.drive, daemon=True)
        self.thread.start()

    def open(self, index):
        sock = socket.socket()
        try:
            sock.bind((self.sources[index % len(self.sources)], 0))
            sock.settimeout(2)
            sock.connect(("127.0.0.1", self.port))
            sock.sendall(b"GET /healthz HTTP/1.1\r\nX: ")
            sock.setblocking(False)
            return [sock, time.monotonic()]
        except OSError:
            sock.close()
            return None

    def drive(self):
        retry = [0.0] * len(self.slots)
        while not self.stopping:
            now = time.monotonic()
            for index, slot in enumerate(self.slots):
                if slot is None and now >= retry[index]:
                    self.slots[index] = self.open(index)
                    self.reopened += 1
                    if self.slots[index] is None:
                        retry[index] = now + 0.5
                elif slot is not None and now - slot[1] >= self.tick:
                    try:
                        slot[0].send(b"a")
                        slot[1] = now
                    except OSError:
                        self.close(index, retry, now)
            self.reap(retry, now)
            time.sleep(0.05)
        for index in range(len(self.slots)):
            self.close(index, retry, 0)

    def reap(self, retry, now):
        """Closes what the server closed."""
        open_socks = [slot[0] for slot in self.slots if slot is not None]
        if not open_socks:
            return
        readable, _, _ = select.select(open_socks, [], [], 0)
        for index, slot in enumerate(self.slots):
            if slot is not None and slot[0] in readable:
                self.close(index, retry, now)

    def close(self, index, retry, now):
        if self.slots[index] is not None:
            self.slots[index][0].close()
            self.slots[index] = None
            retry[index] = now + 0.5

    def held(self):
        return sum(slot is not None for slot in self.slots)

    def stop(self):
        self.stopping = True
        self.thread.join()


def probe_health(port, seconds):
    """/healthz from 127.0.0.1 four times a second: each answer's time, and
    how long each that got no answer took to fail (refused, closed, or 60 s
    without a word)."""
    answered, failed = [], []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            answer, taken = exchange(port, HEALTH, timeout=60)
        except OSError as error:
            answer, taken = error.__class__.__name__, 0.0
        (answered if answer.startswith("HTTP/1.1 200") else failed).append(taken)
        time.sleep(max(0.0, 0.25 - taken))
    return sorted(answered), failed


def slow_case(program, port, name, sources, seconds=45, extra=()):
    with Server(program, port, extra) as server:
        idle = server.peak()
        slow = SlowConnections(port, sources)
        time.sleep(2)
        held = slow.held()
        answered, failed = probe_health(port, seconds)
        slow.stop()
        figures = (f"max {answered[-1] * 1000:.0f} ms, p50 {statistics.median(answered) * 1000:.1f}"
                   f" ms" if answered else "none answered")
        failures = f" (each within {max(failed) * 1000:.0f} ms)" if failed else ""
        print(f"  {name}: {held} of 256 held after 2 s, {slow.reopened} connections opened in "
              f"{seconds + 2} s; healthz {len(answered)} answered ({figures}), {len(failed)} "
              f"failed{failures}; peak {idle:.0f} -> {server.peak():.0f} MB", flush=True)


def run_slow(program, port):
    print("256 slow plain-HTTP connections (a byte every 10 s), healthz meanwhile:")
    slow_case(program, port, "from 127.0.0.1 (the balancer's address: total cap only)",
              ["127.0.0.1"], extra=("--balancer", "127.0.0.1"))
    slow_case(program, port, "from 127.0.0.2", ["127.0.0.2"])
    slow_case(program, port, "from 127.0.1.1-16", [f"127.0.1.{i}" for i in range(1, 17)])


def main():
    program = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2].isdigit() else 8465
    groups = [arg for arg in sys.argv[2:] if not arg.isdigit()] or ["requests", "pictures", "slow"]
    print(f"{program}:")
    for group in groups:
        {"requests": run_requests, "pictures": run_pictures, "slow": run_slow}[group](program,
                                                                                   port)


if __name__ == "__main__":
    main()
