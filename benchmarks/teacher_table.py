#!/usr/bin/env python3
"""The teacher's table over a school year of passes, on loopback only.

Makes a results file of the server's schema (the server creates it, then
Python's sqlite3 writes the rows, as another program would): 200,000 passes
in earlier lessons and 30 pupils' passes 1 to 10 in the current one. Starts
souradnice-server over it and measures, each N times: the first table of the
current lesson (/ucitel/data), a poll that finds nothing new (If-None-Match:
304) with its bytes, and beside them the floor: the current lesson's rows
read by the sqlite3 command-line program, a whole run timed. At the end the
server's peak memory (VmHWM).

Usage: teacher_table.py --site DIR [--server FILE] [--rounds N] [--passes N]
"""
import argparse
import http.client
import os
import re
import sqlite3
import statistics
import subprocess
import tempfile
import time

PIN = "482193"


def request(port, method, path, headers=None, body=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    start = time.perf_counter()
    connection.request(method, path, body=body, headers={"Host": "127.0.0.1", **(headers or {})})
    response = connection.getresponse()
    data = response.read()
    took = time.perf_counter() - start
    head = sum(len(k) + len(v) + 4 for k, v in response.getheaders()) + 17
    connection.close()
    return response, data, took, head


def start(server, site, data):
    process = subprocess.Popen([server, "--listen", "127.0.0.1", "--port", "0", "--pin", PIN, "--data", data, site],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               env={**os.environ, "LANGUAGE": "en"})
    port = None
    for line in process.stdout:
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if found and port is None:
            port = int(found.group(1))
        if "Ctrl+C" in line:
            break
    return process, port


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--server", default="build/souradnice-server")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--passes", type=int, default=200000)
    arguments = parser.parse_args()

    with tempfile.TemporaryDirectory() as data:
        process, port = start(arguments.server, arguments.site, data)
        process.send_signal(2)
        process.wait()
        file = os.path.join(data, "vysledky.sqlite")
        db = sqlite3.connect(file)
        lesson = int(db.execute("SELECT value FROM settings WHERE key = 'lesson'").fetchone()[0])
        code = db.execute("SELECT code FROM lessons WHERE id = ?", (lesson,)).fetchone()[0]
        db.execute("INSERT INTO lessons(code, started) VALUES ('07:00:00.00', '2026-09-01 08:00:00')")
        earlier = db.execute("SELECT max(id) FROM lessons").fetchone()[0]
        db.execute("""WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1)
            INSERT INTO passes(report, device, name, class_code, pass, seconds, lesson)
            SELECT 'old-' || i, 'device-' || (i % 900) || '-0000', 'Žák ' || (i % 900), '07:00:00.00',
                   1 + i % 50, 60, ? FROM n""", (arguments.passes, earlier))
        db.execute("""WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299)
            INSERT INTO passes(report, device, name, class_code, pass, seconds, lesson)
            SELECT 'now-' || i, 'device-' || (i % 30) || '-1111', 'Žák ' || (i % 30), ?, 1 + i / 30, 60, ?
            FROM n""", (code, lesson))
        db.execute("""INSERT INTO answers(pass_id, letter, x, y, right_x, right_y)
            SELECT p.id, l.letter, '1', '2', 1, 2 FROM passes p,
            (SELECT 'A' AS letter UNION SELECT 'B' UNION SELECT 'C' UNION SELECT 'D' UNION SELECT 'E'
             UNION SELECT 'F' UNION SELECT 'G' UNION SELECT 'H' UNION SELECT 'I' UNION SELECT 'J') l""")
        db.commit()
        total = db.execute("SELECT count(*) FROM passes").fetchone()[0]
        db.close()

        process, port = start(arguments.server, arguments.site, data)
        try:
            response, _, _, _ = request(port, "POST", "/ucitel/prihlaseni",
                                        {"Content-Type": "application/x-www-form-urlencoded"}, f"pin={PIN}")
            cookie = response.getheader("Set-Cookie").split(";")[0]
            firsts, polls, floors = [], [], []
            sizes, poll_bytes = set(), set()
            for _ in range(arguments.rounds):
                response, body, took, _ = request(port, "GET", "/ucitel/data", {"Cookie": cookie})
                assert response.status == 200, response.status
                firsts.append(took)
                sizes.add(len(body))
                tag = response.getheader("ETag")
                response, body, took, head = request(port, "GET", "/ucitel/data",
                                                     {"Cookie": cookie, "If-None-Match": tag})
                assert response.status == 304, response.status
                polls.append(took)
                poll_bytes.add(head + len(body))
                start_floor = time.perf_counter()
                subprocess.run(["sqlite3", file,
                                "SELECT p.id, p.device, p.name, p.pass, p.seconds, a.letter, a.x, a.y, a.right_x, "
                                f"a.right_y FROM passes p JOIN answers a ON a.pass_id = p.id WHERE p.lesson = {lesson}"],
                               check=True, stdout=subprocess.DEVNULL)
                floors.append(time.perf_counter() - start_floor)
            with open(f"/proc/{process.pid}/status") as status:
                peak = next(line.split()[1] for line in status if line.startswith("VmHWM"))
        finally:
            process.send_signal(2)
            process.wait()

    ms = lambda values: f"median {statistics.median(values) * 1000:.1f} ms, max {max(values) * 1000:.1f} ms"
    print(f"passes in the file: {total:,}; in the current lesson: 300 (30 pupils); rounds: {arguments.rounds}")
    print(f"first table of the lesson:  {ms(firsts)}; {max(sizes):,} bytes")
    print(f"poll, nothing new (304):    {ms(polls)}; {max(poll_bytes)} bytes with its headers")
    print(f"floor, sqlite3 CLI run:     {ms(floors)}")
    print(f"server's peak memory:       {int(peak) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
