#!/usr/bin/python3
"""The qrcode endpoint on the code set (service/tools/render_code_set.py) and
on the OCR bench's text sets: the share of pictures whose every code was read
with its text, by generator and kind; the codes seen where there are none;
the time of each request (a 1920x1080 capture, sent as PNG, read whole) and
the server's CPU time per request. Prints figures; never fails a build.

    code_reader_bench.py PORT CLIENT_ID SECRET SERVER_PID SET_DIR [TEXT_SET_DIR...]
"""
import base64
import collections
import glob
import http.client
import json
import os
import ssl
import statistics
import sys
import time
import urllib.parse


class Server:
    def __init__(self, port, client_id, secret):
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        self.connection = http.client.HTTPSConnection("127.0.0.1", port, context=context, timeout=120)
        body = urllib.parse.urlencode({"grant_type": "client_credentials", "client_id": client_id,
                                       "client_secret": secret})
        self.token = self.post("/oauth/2.0/token", body)["access_token"]

    def post(self, path, body):
        self.connection.request("POST", path, body,
                                {"Content-Type": "application/x-www-form-urlencoded"})
        return json.loads(self.connection.getresponse().read().decode("utf-8"))

    def codes(self, path):
        with open(path, "rb") as f:
            picture = f.read()
        body = "image=" + urllib.parse.quote(base64.b64encode(picture).decode("ascii"), safe="")
        start = time.perf_counter()
        answer = self.post("/rest/2.0/ocr/v1/qrcode?access_token=" + self.token, body)
        elapsed = time.perf_counter() - start
        if "error_code" in answer:
            return None, elapsed
        return [(code["type"], code["text"][0]) for code in answer["codes_result"]], elapsed


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def read_code_set(server, set_dir):
    with open(os.path.join(set_dir, "truth.json"), encoding="utf-8") as f:
        truth = json.load(f)
    right, times, invented, misses = 0, [], 0, []
    by_part = collections.defaultdict(lambda: [0, 0])
    coded = [name for name in truth if truth[name]]
    for name, wanted in truth.items():
        found, elapsed = server.codes(os.path.join(set_dir, name))
        times.append(elapsed)
        texts = [text for _, text in (found or [])]
        invented += sum(1 for text in set(texts) if text not in [c["text"] for c in wanted])
        if not wanted:
            continue
        missing = [c for c in wanted if c["text"] not in texts]
        right += not missing
        misses += [(name, c) for c in missing]
        for c in wanted:
            for part in ("generator " + c["generator"], "kind " + c["kind"]):
                by_part[part][0] += c["text"] in texts
                by_part[part][1] += 1
    return len(coded), right, invented, len(truth) - len(coded), times, by_part, misses


def read_text_sets(server, folders):
    pictures = []
    for folder in folders:
        pictures += sorted(glob.glob(os.path.join(folder, "**", "*.png"), recursive=True))[:300]
    invented, seen = 0, []
    for path in pictures:
        found, _ = server.codes(path)
        if found:
            invented += len(found)
            seen.append((path, found))
    return len(pictures), invented, seen


def main():
    port, client_id, secret, pid, set_dir = sys.argv[1:6]
    server = Server(int(port), client_id, secret)
    load = os.getloadavg()
    cpu_before = cpu_seconds(int(pid))
    coded, right, invented, text_pictures, times, by_part, misses = read_code_set(server, set_dir)
    cpu = (cpu_seconds(int(pid)) - cpu_before) / len(times)
    print("code set: %d pictures with codes, every code right in %d (%.1f %%); "
          "%d codes seen in its %d pictures without codes" %
          (coded, right, 100.0 * right / coded, invented, text_pictures))
    print("1920x1080 captures: median %.1f ms, p95 %.1f ms, worst %.1f ms a request; "
          "server CPU %.1f ms a request" %
          (1000 * statistics.median(times), 1000 * sorted(times)[int(0.95 * (len(times) - 1))],
           1000 * max(times), 1000 * cpu))
    print("machine load while measured: %.2f %.2f %.2f on %d cores" %
          (load + (os.cpu_count(),)))
    for part in sorted(by_part):
        found, total = by_part[part]
        print("  %-26s %3d/%3d codes" % (part, found, total))
    for name, code in misses:
        print("  missed in %s: %s by %s, %r" % (name, code["kind"], code["generator"], code["text"]))
    pictures, seen, where = read_text_sets(server, sys.argv[6:])
    print("text sets: %d codes seen in %d pictures of text" % (seen, pictures))
    for path, found in where[:10]:
        print("  in %s: %s" % (path, found))


if __name__ == "__main__":
    main()
