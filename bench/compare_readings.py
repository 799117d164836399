#!/usr/bin/python3
"""Records the OCR server's whole answers to every picture of evaluation sets,
and compares two such records: the check that a change meant to leave every
reading as it was (a restructuring) did so.

    compare_readings.py record SERVER OUT_JSONL SET_DIR... [--endpoints E,E...]
                        [--option NAME=VALUE]...
    compare_readings.py compare BEFORE_JSONL AFTER_JSONL

record starts SERVER (a lumiscribe-ocr-server) on a free loopback port with one
worker, plain HTTP, credentials of its own and the longest time limit (so that
a busy machine changes no answer into a timeout), posts each picture named in
each SET_DIR's manifest.jsonl to each endpoint (default: accurate_basic,
general_basic and accurate; --option adds a form field to every request, such
as detect_direction=true) and writes one JSON object a line: {"set", "file",
"endpoint", "answer"}, the answer as parsed JSON without its log_id, which
differs on every request.

compare says, per endpoint, how many answers are the same and shows each one
that is not (or is missing from one record); it exits 1 when any differs.
"""
import argparse
import base64
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

DEFAULT_ENDPOINTS = ["accurate_basic", "general_basic", "accurate"]
CLIENT_ID = "compare-readings"
CLIENT_SECRET = "compare-readings-secret"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(program, state_dir, log):
    port = free_port()
    process = subprocess.Popen(
        [program, "--listen", "127.0.0.1:%d" % port, "--plain-http", "--workers", "1",
         "--state-dir", state_dir, "--client-id", CLIENT_ID, "--client-secret", CLIENT_SECRET,
         # A busy machine must not turn a slow reading into a timeout.
         "--time-limit", "3600"],
        stdout=subprocess.DEVNULL, stderr=log)
    for _ in range(300):
        if process.poll() is not None:
            raise RuntimeError("the server ended with %d before it listened" % process.returncode)
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return process, port
        except OSError:
            time.sleep(0.2)
    process.kill()
    raise RuntimeError("the server did not listen")


def post(port, path, fields):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=300)
    try:
        connection.request("POST", path, urllib.parse.urlencode(fields),
                           {"Content-Type": "application/x-www-form-urlencoded"})
        return json.loads(connection.getresponse().read().decode("utf-8"))
    finally:
        connection.close()


def record(args):
    with tempfile.TemporaryDirectory() as state_dir, \
            open(args.out + ".server.log", "w") as log:
        process, port = start_server(args.server, state_dir, log)
        try:
            token = post(port, "/oauth/2.0/token", {"grant_type": "client_credentials",
                                                   "client_id": CLIENT_ID,
                                                   "client_secret": CLIENT_SECRET})["access_token"]
            extra = dict(option.split("=", 1) for option in args.option)
            answers = 0
            with open(args.out, "w", encoding="utf-8") as out:
                for set_dir in args.sets:
                    name = os.path.normpath(set_dir)
                    for line in open(os.path.join(set_dir, "manifest.jsonl"), encoding="utf-8"):
                        item = json.loads(line)
                        picture = open(os.path.join(set_dir, item["file"]), "rb").read()
                        fields = {"image": base64.b64encode(picture).decode("ascii"), **extra}
                        for endpoint in args.endpoints.split(","):
                            answer = post(port, "/rest/2.0/ocr/v1/%s?access_token=%s" % (endpoint, token),
                                          fields)
                            answer.pop("log_id", None)
                            out.write(json.dumps({"set": name, "file": item["file"], "endpoint": endpoint,
                                                  "answer": answer}, ensure_ascii=False, sort_keys=True) + "\n")
                            answers += 1
            print("%d answers recorded in %s" % (answers, args.out))
        finally:
            process.terminate()
            process.wait()


def load(path):
    answers = {}
    for line in open(path, encoding="utf-8"):
        entry = json.loads(line)
        answers[(entry["set"], entry["file"], entry["endpoint"])] = entry["answer"]
    return answers


def words(answer):
    return [item.get("words") for item in answer.get("words_result", [])]


def compare(args):
    before, after = load(args.before), load(args.after)
    same, differ = {}, 0
    for key in sorted(set(before) | set(after)):
        endpoint = key[2]
        counts = same.setdefault(endpoint, [0, 0])
        counts[1] += 1
        if before.get(key) == after.get(key):
            counts[0] += 1
            continue
        differ += 1
        print("differs: %s %s %s" % key)
        if key not in before or key not in after:
            print("  only in %s" % (args.before if key in before else args.after))
        else:
            print("  before: %s" % json.dumps(words(before[key]), ensure_ascii=False))
            print("  after:  %s" % json.dumps(words(after[key]), ensure_ascii=False))
    for endpoint, (equal, total) in sorted(same.items()):
        print("%-16s %d of %d answers the same" % (endpoint, equal, total))
    return 1 if differ else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    recorder = commands.add_parser("record")
    recorder.add_argument("server")
    recorder.add_argument("out")
    recorder.add_argument("sets", nargs="+")
    recorder.add_argument("--endpoints", default=",".join(DEFAULT_ENDPOINTS))
    recorder.add_argument("--option", action="append", default=[])
    comparer = commands.add_parser("compare")
    comparer.add_argument("before")
    comparer.add_argument("after")
    args = parser.parse_args()
    if args.command == "record":
        record(args)
        return 0
    return compare(args)


if __name__ == "__main__":
    sys.exit(main())
