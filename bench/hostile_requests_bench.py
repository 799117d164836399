#!/usr/bin/env python3
"""Hostile requests against one server program over plain HTTP on loopback:
what each costs the server (its peak resident memory, VmHWM, after each) and
what it answers, in how long. Prints figures; never fails.

  bench/hostile_requests_bench.py SERVER_PROGRAM [PORT]
"""
import gzip
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

CLIENT_ID = "bench-client"
SECRET = "bench-secret"


def peak_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def exchange(port, data, timeout=120):
    """Sends bytes, returns (first answer line, seconds)."""
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as sock:
        try:
            sock.sendall(data)
        except OSError as error:
            return f"(send stopped: {error.__class__.__name__})", time.monotonic() - start
        answer = b""
        try:
            while b"\r\n" not in answer:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except OSError as error:
            return f"(read: {error.__class__.__name__})", time.monotonic() - start
    line = answer.split(b"\r\n")[0].decode(errors="replace") or "(closed, no answer)"
    return line, time.monotonic() - start


def post(path, body, headers=""):
    return (f"POST {path} HTTP/1.1\r\nHost: x\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            f"{headers}Content-Length: {len(body)}\r\nConnection: close\r\n\r\n").encode() + body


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


def cases(port):
    access = token(port)
    form = b"a&" * (6 * 1024 * 1024)
    yield "12 MB form of 'a&' pairs, with a token", post(
        f"/rest/2.0/ocr/v1/general_basic?access_token={access}", form)
    inflated = gzip.compress(b"a&" * (6 * 1024 * 1024), 9)
    yield f"{len(inflated) / 1024:.1f} KB gzip body (12 MB inflated)", post(
        "/oauth/2.0/token", inflated, "Content-Encoding: gzip\r\n")
    yield "10 MB of 'a:b' header lines", b"GET /healthz HTTP/1.1\r\n" + b"a:b\r\n" * 2_100_000 + b"\r\n"
    yield "50 MiB request line", b"GET /" + b"a" * (50 << 20) + b" HTTP/1.1\r\n\r\n"
    yield "50 MiB chunk-size line", (b"POST /oauth/2.0/token HTTP/1.1\r\nHost: x\r\n"
                                     b"Transfer-Encoding: chunked\r\n\r\n" + b"0" * (50 << 20))
    yield "two pipelined requests", (b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n" * 2)


def start_server(program, port):
    state = tempfile.mkdtemp(prefix="hostile-bench-")
    server = subprocess.Popen([program, "--listen", f"127.0.0.1:{port}", "--plain-http",
                               "--workers", "1", "--state-dir", state, "--client-id", CLIENT_ID,
                               "--client-secret", SECRET], stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            time.sleep(0.1)
    return server


def main():
    program = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8465
    print(f"{program}: each request on a fresh server")
    count = sum(1 for _ in cases_names())
    for index in range(count):
        # Each request meets a fresh server, so that its peak is its own.
        server = start_server(program, port)
        try:
            idle = peak_mb(server.pid)
            name, data = list(cases(port))[index]
            answer, seconds = exchange(port, data)
            health, health_seconds = exchange(port, b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
            print(f"  {name}: {answer!r} in {seconds:.2f} s; peak {idle:.0f} -> "
                  f"{peak_mb(server.pid):.0f} MB; healthz after: {health!r} in "
                  f"{health_seconds:.3f} s")
        finally:
            server.terminate()
            server.wait(timeout=60)


def cases_names():
    return range(6)


if __name__ == "__main__":
    main()
