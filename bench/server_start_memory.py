#!/usr/bin/python3
"""What a server costs beside the program: the time from its start to the
first right answer, and its resident memory after that answer and once
every worker has read a picture at the same time, for 1, 2 and 4 workers.

    server_start_memory.py LABEL PICTURE EXPECTED CLIENT_ID SECRET -- COMMAND...

COMMAND starts the server (the Linux binary, or `wine server.exe`); it is
given --listen, --workers and --state-dir. The first answer is right when
its text holds EXPECTED. Memory is VmRSS of the started process (for Wine,
the process that runs the server); "all busy" is after two rounds of as many
recognitions at once as there are workers.
"""
import base64, http.client, json, os, socket, ssl, subprocess, sys, tempfile, threading, time
import urllib.parse

label, picture, expected, client_id, secret = sys.argv[1:6]
command = sys.argv[sys.argv.index("--") + 1:]
ctx = ssl._create_unverified_context()
body = "image=" + urllib.parse.quote(base64.b64encode(open(picture, "rb").read()).decode(), safe="")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def post(port, path, data, timeout=120):
    c = http.client.HTTPSConnection("127.0.0.1", port, context=ctx, timeout=timeout)
    try:
        c.request("POST", path, data, {"Content-Type": "application/x-www-form-urlencoded"})
        return c.getresponse().read()
    finally:
        c.close()


def token(port):
    form = "grant_type=client_credentials&client_id=%s&client_secret=%s" % (
        urllib.parse.quote(client_id), urllib.parse.quote(secret))
    return json.loads(post(port, "/oauth/2.0/token", form))["access_token"]


def recognise(port, access_token):
    answer = json.loads(post(port, "/rest/2.0/ocr/v1/accurate_basic?access_token=" + access_token, body))
    return "\n".join(w.get("words", "") for w in answer.get("words_result", []))


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def measure(workers, state):
    if command[0] == "wine":
        state = "Z:" + state
    port = free_port()
    started = time.monotonic()
    server = subprocess.Popen(command + ["--listen", "127.0.0.1:%d" % port, "--workers", str(workers),
                                         "--state-dir", state],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        access_token = None
        while access_token is None:
            if server.poll() is not None or time.monotonic() - started > 300:
                return None
            try:
                access_token = token(port)
            except (OSError, http.client.HTTPException):
                time.sleep(0.02)
        text = recognise(port, access_token)
        first = time.monotonic() - started
        right = expected in text
        after_one = resident_mb(server.pid)
        for _ in range(2):
            threads = [threading.Thread(target=recognise, args=(port, access_token)) for _ in range(workers)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
        return first, right, after_one, resident_mb(server.pid)
    finally:
        server.terminate()
        server.wait()


with tempfile.TemporaryDirectory() as state:
    # The certificate a first start makes is made once, before the timing:
    # every start after a user's first finds it.
    subprocess.run(command + ["--state-dir", ("Z:" if command[0] == "wine" else "") + state, "--init-state"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    rows = []
    for workers in (1, 2, 4):
        result = measure(workers, state)
        if result is None:
            print("%s: %d worker(s): the server did not answer" % (label, workers))
            continue
        first, right, after_one, busy = result
        rows.append((workers, after_one, busy))
        print("%s: %d worker(s): first right answer %.2f s after start%s; resident after it %.0f MB,"
              " after every worker read at once %.0f MB" % (
                  label, workers, first, "" if right else " (WRONG ANSWER)", after_one, busy))
    if len(rows) > 1:
        span = rows[-1][0] - rows[0][0]
        print("%s: per further worker %.0f MB after one recognition, %.0f MB with all busy" % (
            label, (rows[-1][1] - rows[0][1]) / span, (rows[-1][2] - rows[0][2]) / span))
