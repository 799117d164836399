#!/usr/bin/python3
"""Recognition time of one OCR server on a few pictures: the median wall-clock
and server CPU time of five accurate_basic requests each (after one warm-up).

    server_speed.py PORT SERVER_PID CLIENT_ID CLIENT_SECRET PICTURE...

CPU time is read from /proc for SERVER_PID (for a Windows server under Wine,
the Wine process that runs it), which a busy machine disturbs far less.
"""
import base64, http.client, json, os, ssl, sys, time, urllib.parse, statistics
port, pid, client_id, secret = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
fixtures = sys.argv[5:]
ctx = ssl._create_unverified_context()
def post(path, body):
    c = http.client.HTTPSConnection("127.0.0.1", port, context=ctx, timeout=300)
    c.request("POST", path, body, {"Content-Type": "application/x-www-form-urlencoded"})
    r = c.getresponse(); data = r.read(); c.close(); return data
tok = json.loads(post("/oauth/2.0/token", "grant_type=client_credentials&client_id=%s&client_secret=%s" % (
    urllib.parse.quote(client_id), urllib.parse.quote(secret))))["access_token"]
def cpu():
    with open("/proc/%d/stat" % pid) as f: parts = f.read().rsplit(")", 1)[1].split()
    return (int(parts[11]) + int(parts[12])) * 1000 / os.sysconf("SC_CLK_TCK")
for fx in fixtures:
    body = "image=" + urllib.parse.quote(base64.b64encode(open(fx, "rb").read()).decode(), safe="")
    walls, cpus, text = [], [], None
    for i in range(6):
        c0, t0 = cpu(), time.time()
        text = post("/rest/2.0/ocr/v1/accurate_basic?access_token=" + tok, body)
        walls.append((time.time() - t0) * 1000); cpus.append(cpu() - c0)
    walls, cpus = walls[1:], cpus[1:]
    print("%-18s wall-clock median %6.0f ms   CPU median %6.0f ms   %s lines" % (
        os.path.basename(fx), statistics.median(walls), statistics.median(cpus),
        json.loads(text).get("words_result_num")))
