#!/usr/bin/python3
"""The shipped nginx configuration and systemd unit keep the limits that make
one request unable to take a pool down: nginx resends a request only after a
connection error or an instance's busy or stopping answer, to one more
instance at most, never after a time-out; its error log (whose request lines
quote the token) stays off; the unit's sandbox rates 2.0 or better."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
NGINX = os.path.join(ROOT, "deploy", "nginx", "lumiscribe-ocr.conf")
UNIT = os.path.join(ROOT, "deploy", "systemd", "lumiscribe-ocr-server.service")


def directives(name):
    text = open(NGINX, encoding="utf-8").read()
    return [m.group(1).split() for m in re.finditer(r"^\s*%s\s+([^;]*);" % name, text, re.M)]


class NginxRetries(unittest.TestCase):
    def test_only_safe_answers_are_retried_once(self):
        (conditions,) = directives("proxy_next_upstream")
        self.assertNotIn("timeout", conditions)
        self.assertNotIn("http_500", conditions)
        self.assertIn("error", conditions)
        self.assertIn("http_503", conditions)
        self.assertEqual(directives("proxy_next_upstream_tries"), [["2"]])

    def test_error_log_holds_no_request_lines(self):
        for log in directives("error_log"):
            self.assertEqual(log[-1], "emerg")


class SystemdUnit(unittest.TestCase):
    def test_sandbox_exposure_is_two_or_less(self):
        analyze = shutil.which("systemd-analyze")
        if not analyze:
            self.skipTest("systemd-analyze is not on this machine")
        with tempfile.TemporaryDirectory() as folder:
            # The offline rating reads the unit as a file; the program it
            # starts need not be installed for it.
            unit = os.path.join(folder, os.path.basename(UNIT))
            shutil.copy(UNIT, unit)
            out = subprocess.run([analyze, "security", "--offline=true", unit],
                                 capture_output=True, text=True)
        match = re.search(r"Overall exposure level for \S+: ([0-9.]+)", out.stdout + out.stderr)
        if not match:
            self.skipTest("this systemd-analyze rates no unit offline: " + out.stderr.strip())
        self.assertLessEqual(float(match.group(1)), 2.0, out.stdout)


if __name__ == "__main__":
    sys.exit(unittest.main())
