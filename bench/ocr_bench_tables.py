#!/usr/bin/python3
"""The OCR bench's sets side by side: for each set, its character error rate
by class for every reader, then each reader's latency, CPU time per request
and peak memory, from the result files ocr_server_bench.py wrote in one run.

    ocr_bench_tables.py TITLE=RESULT_JSON...

A result file that is missing (its set was not made) is named and skipped.
"""
import json
import os
import sys

READER_ORDER = ["accurate_basic", "general_basic", "PP-OCRv4", "tesseract CLI"]


def readers_of(report):
    names = [n for n in report if isinstance(report[n], dict) and "cer" in report[n]]
    return sorted(names, key=lambda n: (READER_ORDER.index(n) if n in READER_ORDER else len(READER_ORDER), n))


def print_set(title, report):
    names = readers_of(report)
    counts = report["set"]
    print("-- %s: %d pictures, %d characters" % (title, counts["pictures"], counts["chars"]))
    print("%-16s %5s | %s" % ("class", "pics", " ".join("%14s" % n for n in names)))
    print("%-16s %5d | %s" % ("all", counts["pictures"], " ".join("%13.2f%%" % (100 * report[n]["cer"])
                                                                   for n in names)))
    for name in counts["classes"]:
        print("%-16s %5d | %s" % (name, counts["by_class"][name]["pictures"], " ".join(
            "%13.2f%%" % (100 * report[n]["cer_by_class"][name]) for n in names)))
    print("%-16s %5s | %s" % ("median ms", "", " ".join("%14.0f" % report[n]["median_ms"] for n in names)))
    print("%-16s %5s | %s" % ("p95 ms", "", " ".join("%14.0f" % report[n]["p95_ms"] for n in names)))
    print("%-16s %5s | %s" % ("CPU ms/request", "", " ".join("%14.0f" % report[n]["cpu_per_request_ms"]
                                                              for n in names)))
    print("%-16s %5s | %s" % ("peak MB", "", " ".join(
        "%14.0f" % (report[n]["peak_kb"] / 1024) if report[n].get("peak_kb") else "%14s" % "-" for n in names)))
    server = report.get("server")
    if server and server["requests"]:
        print("server: %.0f ms CPU per request (user+sys over the run / %d requests), VmHWM %.0f MB"
              % (server["cpu_per_request_ms"], server["requests"], server["peak_kb"] / 1024))
    print()


def main():
    print("== the OCR bench's sets side by side (CER; the screen sets count spaces, the PIL set ignores them)")
    for argument in sys.argv[1:]:
        title, path = argument.split("=", 1)
        if not os.path.exists(path):
            print("-- %s: not measured in this run (%s is missing)\n" % (title, path))
            continue
        print_set(title, json.load(open(path, encoding="utf-8")))


if __name__ == "__main__":
    main()
