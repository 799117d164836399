#!/usr/bin/python3
"""Measures lumiscribe-ocr-server on the rendered evaluation set: character
error rate and latency per picture for accurate_basic and general_basic, next
to the tesseract command-line tool on the same pictures.

    ocr_server_bench.py SET_DIR PORT CLIENT_ID CLIENT_SECRET RESULT_JSON SERVER_PID
                        [--count-spaces] [--readings NAME=JSONL]... [--anchor NAME]
                        [--record JSONL]

Besides the wall-clock latency it reports each reader's CPU time per request
(for the server: its user and system time over the whole run divided by the
requests it answered) and its peak resident memory (the server's VmHWM; the
largest tesseract run; the reader's own report for prepared readings).

--count-spaces scores the text with its spaces (every run of white space,
line breaks too, counts as one space) instead of without any white space.
--readings adds a reader whose readings were made beforehand, one JSON object
a line ({"file", "text", "ms", "cpu_ms", and optionally "peak_kb", the reading
process's peak resident memory so far}), scored exactly like the others.
--anchor NAME prints the server's figures against that reader's.
--record writes every reading of every picture, for a closer look.
"""
import base64
import http.client
import json
import os
import resource
import ssl
import statistics
import subprocess
import sys
import time
import urllib.parse


def edit_distance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def squeeze(text):
    # Chinese has no spaces between words, and line breaks are not characters
    # a reader copies: compare the text without any white space.
    return "".join(text.split())


def spaced(text):
    # English needs its spaces, and separate boxes or cells need something
    # between them; whether that is a space or a line break is the reader's
    # choice of lines, not an error.
    return " ".join(text.split())


class Server:
    def __init__(self, port, client_id, secret, pid):
        self.pid = pid
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        self.connect = lambda: http.client.HTTPSConnection("127.0.0.1", port, context=context, timeout=60)
        self.connection = self.connect()
        body = urllib.parse.urlencode({"grant_type": "client_credentials", "client_id": client_id,
                                       "client_secret": secret})
        self.token = self.post("/oauth/2.0/token", body)["access_token"]

    def post(self, path, body):
        # The server closes a connection left idle for a while (a slow command
        # line run in between on a busy machine): open a new one then.
        for attempt in (1, 2):
            try:
                self.connection.request("POST", path, body,
                                        {"Content-Type": "application/x-www-form-urlencoded"})
                return json.loads(self.connection.getresponse().read().decode("utf-8"))
            except (OSError, http.client.HTTPException):
                self.connection.close()
                self.connection = self.connect()
                if attempt == 2:
                    raise

    def recognize(self, endpoint, picture):
        body = "image=" + urllib.parse.quote(base64.b64encode(picture).decode("ascii"), safe="")
        cpu_start = cpu_seconds(self.pid)
        start = time.perf_counter()
        answer = self.post("/rest/2.0/ocr/v1/%s?access_token=%s" % (endpoint, self.token), body)
        elapsed = time.perf_counter() - start
        if "error_code" in answer:
            raise RuntimeError("server error %s" % answer)
        cpu = cpu_seconds(self.pid) - cpu_start
        return "\n".join(item["words"] for item in answer["words_result"]), elapsed, cpu


def cpu_seconds(pid):
    """CPU time of every thread of a process, from the scheduler's counters."""
    if pid is None:
        return 0.0
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            total += int(open("/proc/%d/task/%s/schedstat" % (pid, task)).read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def process_cpu_seconds(pid):
    """User and system time of a process so far, from /proc/PID/stat."""
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_memory_kb(pid):
    """A process's peak resident set (VmHWM), in KiB; 0 when unknown."""
    try:
        for line in open("/proc/%d/status" % pid):
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def command_line(path):
    start = time.perf_counter()
    before = os.times()
    result = subprocess.run(["tesseract", path, "stdout", "-l", "chi_sim+eng"],
                            capture_output=True, text=True)
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return result.stdout, time.perf_counter() - start, cpu


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def class_order(items):
    """What the text is first, then how it is drawn, each in the order the
    set first shows it."""
    order = []
    for item in items:
        if item["kind"] not in order:
            order.append(item["kind"])
    for item in items:
        for name in item.get("classes", [item["kind"]]):
            if name not in order:
                order.append(name)
    return order


def prepared_reader(path):
    """A reader whose readings were made beforehand by another program, and
    the peak memory that program reported, in KiB."""
    readings, peak = {}, 0
    for line in open(path, encoding="utf-8"):
        reading = json.loads(line)
        readings[reading["file"]] = (reading["text"], reading["ms"] / 1000, reading["cpu_ms"] / 1000)
        peak = max(peak, reading.get("peak_kb", 0))
    return (lambda picture_path, picture: readings.get(os.path.basename(picture_path), ("", 0.0, 0.0))), peak


def read_all(items, set_dir, readers, normal=squeeze, record=None):
    stats = {name: {"edits": 0, "chars": 0, "times": [], "cpu": [], "capture_times": [], "capture_cpu": [],
                    "classes": {}, "misread": []} for name in readers}
    for item in items:
        path = os.path.join(set_dir, item["file"])
        picture = open(path, "rb").read()
        reference = normal(item["text"])
        for name, read in readers.items():
            text, elapsed, cpu = read(path, picture)
            edits = edit_distance(reference, normal(text))
            if record:
                record.write(json.dumps({"file": item["file"], "kind": item["kind"], "reader": name,
                                         "expected": item["text"], "read": text, "edits": edits,
                                         "ms": elapsed * 1000}, ensure_ascii=False) + "\n")
            entry = stats[name]
            entry["edits"] += edits
            entry["chars"] += len(reference)
            entry["times"].append(elapsed * 1000)
            entry["cpu"].append(cpu * 1000)
            if item["capture"]:
                entry["capture_times"].append(elapsed * 1000)
                entry["capture_cpu"].append(cpu * 1000)
            for class_name in item.get("classes", [item["kind"]]):
                counts = entry["classes"].setdefault(class_name, [0, 0, 0])
                counts[0] += edits
                counts[1] += len(reference)
                counts[2] += 1
            if edits:
                entry["misread"].append((edits, item["file"], item["text"], text))
    return stats


def summary(entry):
    row = {"cer": entry["edits"] / max(entry["chars"], 1), "requests": len(entry["times"]),
           "cpu_per_request_ms": sum(entry["cpu"]) / max(len(entry["cpu"]), 1),
           "cer_by_class": {k: v[0] / max(v[1], 1) for k, v in entry["classes"].items()},
           "median_ms": statistics.median(entry["times"]), "p95_ms": percentile(entry["times"], 0.95),
           "cpu_median_ms": statistics.median(entry["cpu"]), "cpu_p95_ms": percentile(entry["cpu"], 0.95)}
    if entry["capture_times"]:
        row["capture_median_ms"] = statistics.median(entry["capture_times"])
        row["capture_cpu_median_ms"] = statistics.median(entry["capture_cpu"])
    return row


def print_tables(items, stats, report, white_space="white space ignored"):
    names = list(stats)
    order = class_order(items)
    first = stats[names[0]]["classes"]
    print("character error rate by class (%s)" % white_space)
    print("%-14s %5s %6s | %s" % ("class", "pics", "chars", " ".join("%14s" % n for n in names)))
    print("%-14s %5d %6d | %s" % ("all", len(items), stats[names[0]]["chars"],
                                  " ".join("%13.2f%%" % (100 * report[n]["cer"]) for n in names)))
    for class_name in order:
        print("%-14s %5d %6d | %s" % (class_name, first[class_name][2], first[class_name][1], " ".join(
            "%13.2f%%" % (100 * report[n]["cer_by_class"][class_name]) for n in names)))
    print()
    print("latency per call, ms (client wall-clock over HTTPS; server CPU; the CLI's include loading its models);")
    print("CPU per request (mean) and peak resident memory of the reading process")
    print("%-15s %8s %8s %8s | %8s %8s %8s | %8s %8s" % ("reader", "median", "p95", "800x70", "CPU med", "CPU p95",
                                                         "800x70", "CPU/req", "peak MB"))
    # A set without 800x70 captures shows a dash there rather than a time.
    capture = lambda row, key: "%8.0f" % row[key] if key in row else "%8s" % "-"
    peak = lambda row: "%8.0f" % (row["peak_kb"] / 1024) if row.get("peak_kb") else "%8s" % "-"
    for name in names:
        row = report[name]
        print("%-15s %8.0f %8.0f %s | %8.0f %8.0f %s | %8.0f %s" % (
            name, row["median_ms"], row["p95_ms"], capture(row, "capture_median_ms"), row["cpu_median_ms"],
            row["cpu_p95_ms"], capture(row, "capture_cpu_median_ms"), row["cpu_per_request_ms"], peak(row)))


def print_goals(report):
    if "accurate_basic" not in report or "tesseract CLI" not in report:
        return
    ours, cli = report["accurate_basic"], report["tesseract CLI"]
    print()
    print("accurate_basic / CLI: CER %.3f (goal <= 0.1), median latency %.3f (goal <= 0.25), "
          "p95 latency %.3f (goal <= 0.3)" % (ours["cer"] / max(cli["cer"], 1e-9),
                                              ours["median_ms"] / cli["median_ms"],
                                              ours["p95_ms"] / cli["p95_ms"]))
    over = ["%s %.2f%%" % (k, 100 * v) for k, v in ours["cer_by_class"].items()
            if v >= (0.03 if k == "symbols" else 0.01)]
    print("accurate_basic classes over their goal (1 %%, symbols 3 %%): %s" % (", ".join(over) or "none"))


def print_anchor_goals(report, anchor):
    """The server against the anchor reader: CER and latency, overall and by
    class."""
    if anchor not in report or "accurate_basic" not in report:
        return
    theirs = report[anchor]
    print()
    for name in ("accurate_basic", "general_basic"):
        if name not in report:
            continue
        ours = report[name]
        print("%s / %s: CER %.3f (goal <= %s), median latency %.3f (goal <= 1), p95 latency %.3f (goal <= 1.5)"
              % (name, anchor, ours["cer"] / max(theirs["cer"], 1e-9), "0.5" if name == "accurate_basic" else "1",
                 ours["median_ms"] / theirs["median_ms"], ours["p95_ms"] / theirs["p95_ms"]))
    worse = ["%s %.2f%% > %.2f%%" % (k, 100 * v, 100 * theirs["cer_by_class"][k])
             for k, v in report["accurate_basic"]["cer_by_class"].items() if v > theirs["cer_by_class"][k]]
    print("accurate_basic classes worse than %s: %s" % (anchor, ", ".join(worse) or "none"))


def add_memory_and_cpu(report, server, server_cpu, peaks):
    """Peak memory of each reader's process, and the server's own CPU time
    over the run per request it answered."""
    server_peak = peak_memory_kb(server.pid)
    requests = sum(report[name]["requests"] for name in ("accurate_basic", "general_basic") if name in report)
    for name in ("accurate_basic", "general_basic"):
        if name in report:
            report[name]["peak_kb"] = server_peak
    if "tesseract CLI" in report:
        report["tesseract CLI"]["peak_kb"] = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    for name, peak in peaks.items():
        if name in report:
            report[name]["peak_kb"] = peak
    report["server"] = {"requests": requests, "cpu_seconds": server_cpu,
                        "cpu_per_request_ms": 1000 * server_cpu / max(requests, 1), "peak_kb": server_peak}


def print_server_cost(report):
    server = report["server"]
    if not server["requests"]:
        return
    print("server, one worker: %d requests, user+sys %.1f s over the run = %.0f ms CPU per request; "
          "peak resident memory (VmHWM) %.0f MB" % (server["requests"], server["cpu_seconds"],
                                                    server["cpu_per_request_ms"], server["peak_kb"] / 1024))


def options(arguments):
    chosen = {"count_spaces": False, "readings": [], "anchor": None, "record": None}
    arguments = list(arguments)
    while arguments:
        flag = arguments.pop(0)
        if flag == "--count-spaces":
            chosen["count_spaces"] = True
        elif flag == "--readings":
            chosen["readings"].append(arguments.pop(0).split("=", 1))
        elif flag in ("--anchor", "--record"):
            chosen[flag[2:]] = arguments.pop(0)
        else:
            sys.exit("ocr_server_bench: unknown option %s" % flag)
    return chosen


def main():
    set_dir, port, client_id, secret, result_path, pid = sys.argv[1:7]
    chosen = options(sys.argv[7:])
    items = [json.loads(line) for line in open(os.path.join(set_dir, "manifest.jsonl"), encoding="utf-8")]
    # OCR_BENCH_EVERY=N reads every Nth picture only: a quick look while developing.
    items = items[::int(os.environ.get("OCR_BENCH_EVERY", "1"))]
    server = Server(int(port), client_id, secret, int(pid))
    readers = {
        "accurate_basic": lambda path, picture: server.recognize("accurate_basic", picture),
        "general_basic": lambda path, picture: server.recognize("general_basic", picture),
    }
    peaks = {}
    for name, path in chosen["readings"]:
        readers[name], peaks[name] = prepared_reader(path)
    readers["tesseract CLI"] = lambda path, picture: command_line(path)
    # OCR_BENCH_READERS=accurate_basic,general_basic runs only those.
    wanted = os.environ.get("OCR_BENCH_READERS")
    if wanted:
        readers = {name: read for name, read in readers.items() if name in wanted.split(",")}
    record = open(chosen["record"], "w", encoding="utf-8") if chosen["record"] else None
    normal = spaced if chosen["count_spaces"] else squeeze
    server_cpu_start = process_cpu_seconds(server.pid)
    stats = read_all(items, set_dir, readers, normal, record)
    server_cpu = process_cpu_seconds(server.pid) - server_cpu_start
    if record:
        record.close()
    lines = len([l for item in items for l in item["text"].split("\n")])
    print("evaluation set: %d pictures, %d lines; one worker" % (len(items), lines))
    report = {name: summary(entry) for name, entry in stats.items()}
    first = next(iter(stats.values()))
    report["set"] = {"classes": class_order(items), "pictures": len(items), "chars": first["chars"],
                     "by_class": {k: {"pictures": v[2], "chars": v[1]} for k, v in first["classes"].items()}}
    add_memory_and_cpu(report, server, server_cpu, peaks)
    if chosen["count_spaces"]:
        print_tables(items, stats, report, "spaces counted: a run of white space or a line break is one space")
    else:
        print_tables(items, stats, report)
    if chosen["anchor"]:
        print_anchor_goals(report, chosen["anchor"])
    else:
        print_goals(report)
    prepared = {name for name, _ in chosen["readings"]}
    for name, entry in stats.items():
        worst = sorted(entry["misread"], reverse=True)[:int(os.environ.get("OCR_BENCH_SAMPLES", "10"))]
        if worst and name != "tesseract CLI" and name not in prepared:
            print("%s's worst misreadings (expected -> read):" % name)
            for edits, file_name, expected, got in worst:
                print("  %s (%d): %r -> %r" % (file_name, edits, expected, got))
    print_server_cost(report)
    with open(result_path, "w", encoding="utf-8") as out:
        json.dump(report, out, indent=1, ensure_ascii=False)


if __name__ == "__main__":
    main()
