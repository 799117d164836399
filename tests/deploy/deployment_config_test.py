#!/usr/bin/python3
"""The shipped nginx configuration and systemd unit keep the limits that make
one request unable to take a pool down: nginx resends a request only after a
connection error or an instance's busy or stopping answer, to one more
instance at most, never after a time-out; its error log (whose request lines
quote the token) stays off; it counts an IPv6 client by its /64 and an IPv4
client by its address; the unit's sandbox rates 2.0 or better."""
import http.client
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
NGINX = os.path.join(ROOT, "deploy", "nginx", "lumiscribe-ocr.conf")
UNIT = os.path.join(ROOT, "deploy", "systemd", "lumiscribe-ocr-server.service")


def directives(name):
    with open(NGINX, encoding="utf-8") as conf:
        text = conf.read()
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


# Run inside the network namespace: from each source address in turn, sends
# requests until nginx answers 429 (at most 300), then prints the number of
# requests that got through before it; a source given with "once" sends one
# request and prints its status.
LIMIT_CLIENT = textwrap.dedent("""
    import http.client, ssl, sys
    host, port = sys.argv[1], int(sys.argv[2])
    context = ssl._create_unverified_context()
    def status(source):
        connection = http.client.HTTPSConnection(host, port, context=context, timeout=10,
                                                 source_address=(source, 0))
        connection.request("GET", "/healthz")
        code = connection.getresponse().status
        connection.close()
        return code
    for step in sys.argv[3:]:
        source, how = step.split("=")
        if how == "once":
            print(status(source))
            continue
        passed = 0
        while passed < 300 and status(source) != 429:
            passed += 1
        print(passed)
""")


class NginxClientLimits(unittest.TestCase):
    """The shipped server block in a network namespace of its own, with
    client addresses on its loopback. Its instance is missing, so a request
    that passes the limits is answered 503 and one that does not 429. The
    rate is cut to one a minute; the burst and the keys are as shipped."""

    NAMESPACE = "lumiscribe-limits-%d" % os.getpid()
    SOURCES = ["fd00:1::1", "fd00:1::2", "fd00:1:0:1::1", "10.9.0.1", "10.9.0.2"]

    @classmethod
    def setUpClass(cls):
        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        if os.geteuid() != 0 or not shutil.which("ip") or not os.path.exists(nginx):
            raise unittest.SkipTest("needs root, ip and nginx for a network namespace")
        if subprocess.run(["ip", "netns", "add", cls.NAMESPACE]).returncode != 0:
            raise unittest.SkipTest("no network namespace can be made here")
        cls.folder = tempfile.mkdtemp(prefix="lumiscribe-limits-")
        cls.nginx = None
        try:
            cls.inside(["ip", "link", "set", "lo", "up"])
            for address in cls.SOURCES:
                family = ["-6"] if ":" in address else []
                extra = ["nodad"] if ":" in address else []
                cls.inside(["ip", *family, "addr", "add", address + ("/128" if family else "/32"),
                            "dev", "lo", *extra])
            cls.start_nginx(nginx)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.nginx:
            cls.nginx.terminate()
            cls.nginx.wait(timeout=30)
            cls.nginx.stderr.close()
        subprocess.run(["ip", "netns", "delete", cls.NAMESPACE])
        shutil.rmtree(cls.folder, ignore_errors=True)

    @classmethod
    def inside(cls, command, **options):
        return subprocess.run(["ip", "netns", "exec", cls.NAMESPACE, *command], check=True,
                              **options)

    @classmethod
    def start_nginx(cls, nginx):
        prefix = cls.folder
        for sub in ("conf", "logs", "temp"):
            os.makedirs(os.path.join(prefix, sub))
        cert, key = os.path.join(prefix, "cert.pem"), os.path.join(prefix, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=limits", "-keyout", key, "-out", cert],
                       check=True, capture_output=True)
        # IPv4 clients reach the [::] listener as ::ffff:a.b.c.d, the form an
        # IPv6 /64 rule must not swallow.
        fill = {"@UPSTREAM_SERVERS@": "    server 127.0.0.1:9 max_fails=0;",
                "@LISTEN@": "[::]:9443 ipv6only=off", "@BALANCER_ADDRESS@": "127.0.0.2",
                "@CERT_FILE@": cert, "@CERT_KEY_FILE@": key,
                "@ACCESS_LOG@": "logs/access.log", "@ERROR_LOG@": "logs/error.log",
                "@NGINX_WORKERS@": "1"}
        for name in ("nginx-unprivileged.conf", "lumiscribe-ocr.conf"):
            with open(os.path.join(ROOT, "deploy", "nginx", name), encoding="utf-8") as conf:
                text = conf.read()
            for placeholder, value in fill.items():
                text = text.replace(placeholder, value)
            # A slot a minute: no request is let through again while the
            # test runs, however slowly this machine sends them.
            text = re.sub(r"rate=\d+r/s", "rate=1r/m", text)
            written = "nginx.conf" if name.startswith("nginx-") else name
            with open(os.path.join(prefix, "conf", written), "w", encoding="utf-8") as out:
                out.write(text)
        cls.nginx = subprocess.Popen(
            ["ip", "netns", "exec", cls.NAMESPACE, nginx, "-p", prefix,
             "-c", os.path.join(prefix, "conf", "nginx.conf"), "-g", "daemon off;"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        for _ in range(100):
            if cls.nginx.poll() is not None:
                raise AssertionError("nginx did not start: " + cls.nginx.stderr.read().decode())
            probe = subprocess.run(["ip", "netns", "exec", cls.NAMESPACE, "python3", "-c",
                                    "import socket; socket.create_connection(('::1', 9443), 1)"],
                                   capture_output=True)
            if probe.returncode == 0:
                return
            time.sleep(0.1)
        raise AssertionError("nginx did not listen")

    def run_client(self, destination, *steps):
        # The burst of the shipped limit, which the sources use up first.
        (limit,) = directives("limit_req")
        self.burst = int(dict(p.split("=") for p in limit if "=" in p)["burst"])
        out = self.inside(["python3", "-c", LIMIT_CLIENT, destination, "9443", *steps],
                          capture_output=True, text=True, timeout=120).stdout
        return [int(line) for line in out.split()]

    def test_an_ipv6_client_is_counted_by_its_64(self):
        # The burst beyond the first request, then 429: the next address in
        # the same /64 is refused at once, one in the next /64 is not.
        used, same_64, next_64 = self.run_client(
            "fd00:1::1", "fd00:1::1=burst", "fd00:1::2=once", "fd00:1:0:1::1=once")
        self.assertEqual(used, self.burst + 1)
        self.assertEqual(same_64, 429)
        self.assertEqual(next_64, 503)

    def test_an_ipv4_client_is_counted_by_its_address(self):
        used, other, again = self.run_client(
            "10.9.0.1", "10.9.0.1=burst", "10.9.0.2=once", "10.9.0.1=once")
        self.assertEqual(used, self.burst + 1)
        self.assertEqual(other, 503)
        self.assertEqual(again, 429)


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
