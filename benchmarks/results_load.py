#!/usr/bin/env python3
"""A class sending its checked passes at once, on loopback only.

Starts souradnice-server on 127.0.0.1 over a fresh data folder (on the disk
the folder names, so each commit is a real fsync) and measures rounds in
which 60 pupils, each from an address of its own (127.0.1.N), send one pass
at the same moment, as when a teacher says "check now": each pupil's time
from connecting to the server's answer (which comes only once the pass is
committed), failed or refused reports, and at the end that the teacher's
table holds every pass. Meanwhile the teacher's page asks for the table
every 2 s, as it does.

With --burst N, rounds of N pupils (up to 1,000, each from its own address)
whose connections are open before the round and who all send one pass at
the same moment: the time from that moment to each answer. Beside each
round, in the same run and on the same disk, its floor: the same rows
written by Python's sqlite3 into a file of the server's schema, in one
transaction, with the server's settings (WAL, synchronous=FULL).

Bounded: 60 connections at a time (N with --burst), each request given 10 s.

Usage: results_load.py --site DIR [--server FILE] [--rounds N] [--data DIR] [--burst N]
  --server FILE  souradnice-server (default: build/souradnice-server)
  --data DIR     where the data folder is made (default: the system's temp)
  --burst N      N passes at once, beside the one-transaction floor
"""
import argparse
import asyncio
import json
import os
import re
import resource
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

PUPILS = 60
REQUEST_SECONDS = 10
PIN = "482193"


def report(pupil, number, code):
    answers = [{"letter": letter, "x": str(i - 5), "y": str(4 - i)} for i, letter in enumerate("ABCDEFGHIJ")]
    return json.dumps({"id": f"bench-{pupil:02d}-{number:04d}", "device": f"bench-device-{pupil:02d}",
                       "name": f"Žák {pupil:02d}", "code": code, "pass": number,
                       "seconds": 60, "answers": answers}).encode()


async def exchange(port, source, method, path, body=b"", headers=""):
    """One request on its own connection; (status, headers, body)."""
    reader, writer = await asyncio.wait_for(
        asyncio.open_connection("127.0.0.1", port, local_addr=(source, 0)), REQUEST_SECONDS)
    try:
        writer.write((f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n{headers}"
                      f"Content-Length: {len(body)}\r\n\r\n").encode() + body)
        await writer.drain()
        reply = await asyncio.wait_for(reader.read(), REQUEST_SECONDS)
    finally:
        writer.close()
    head, _, content = reply.partition(b"\r\n\r\n")
    status = int(head.split(b" ", 2)[1])
    return status, head.decode("latin-1"), content


async def send_pass(port, pupil, number, code, start):
    await start.wait()
    began = time.perf_counter()
    try:
        status, _, _ = await exchange(port, f"127.0.1.{pupil}", "POST", "/api/vysledky", report(pupil, number, code),
                                      "Content-Type: application/json\r\n")
    except (OSError, asyncio.TimeoutError):
        status = 0
    return time.perf_counter() - began, status


async def teacher_cookie(port):
    status, head, _ = await exchange(port, "127.0.0.2", "POST", "/ucitel/prihlaseni",
                                     f"pin={PIN}".encode(), "Content-Type: application/x-www-form-urlencoded\r\n")
    assert status == 303, status
    return re.search(r"Set-Cookie: ([^;]+);", head).group(1)


async def teacher_table(port, cookie):
    status, _, content = await exchange(port, "127.0.0.2", "GET", "/ucitel/data", headers=f"Cookie: {cookie}\r\n")
    assert status == 200, status
    return json.loads(content)


async def rounds(port, count):
    cookie = await teacher_cookie(port)
    # The lesson's code: the server takes passes under it only.
    code = (await teacher_table(port, cookie))["code"]
    watching = True

    async def teacher():
        while watching:
            await teacher_table(port, cookie)
            await asyncio.sleep(2)

    watcher = asyncio.create_task(teacher())
    times, failed = [], 0
    for number in range(1, count + 1):
        start = asyncio.Event()
        tasks = [asyncio.create_task(send_pass(port, pupil, number, code, start)) for pupil in range(1, PUPILS + 1)]
        await asyncio.sleep(0.05)
        start.set()
        for seconds, status in await asyncio.gather(*tasks):
            times.append(seconds)
            failed += status != 200
        await asyncio.sleep(0.2)
    watching = False
    await watcher
    table = await teacher_table(port, cookie)
    kept = sum(len(p["passes"]) for p in table["pupils"])
    return times, failed, kept


def address(pupil):
    """127.0.1.1 onwards, one address per pupil."""
    return f"127.0.{1 + (pupil - 1) // 250}.{1 + (pupil - 1) % 250}"


async def burst_round(port, count, number):
    """count open connections, one pass each sent at one moment; seconds from it to each answer."""
    connections = []
    for pupil in range(1, count + 1):
        connections.append(await asyncio.wait_for(
            asyncio.open_connection("127.0.0.1", port, local_addr=(address(pupil), 0)), REQUEST_SECONDS))
    requests = []
    for pupil in range(1, count + 1):
        body = report(pupil, number)
        requests.append((f"POST /api/vysledky HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                         f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n\r\n").encode() + body)

    async def answer(reader, began):
        reply = await asyncio.wait_for(reader.read(), REQUEST_SECONDS)
        return time.perf_counter() - began, int(reply.split(b" ", 2)[1]) if reply else 0

    began = time.perf_counter()
    for (_, writer), request in zip(connections, requests):
        writer.write(request)
    results = await asyncio.gather(*(answer(reader, began) for reader, _ in connections))
    for _, writer in connections:
        writer.close()
    return results


def floor_round(schema_file, folder, count, number):
    """The same rows in one transaction on a copy of the server's empty file: seconds."""
    file = os.path.join(folder, f"floor-{number}.sqlite")
    with open(schema_file, "rb") as source, open(file, "wb") as copy:
        copy.write(source.read())
    db = sqlite3.connect(file, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=FULL")
    db.execute("PRAGMA secure_delete=ON")
    db.execute("PRAGMA foreign_keys=ON")
    rows = [json.loads(report(pupil, number)) for pupil in range(1, count + 1)]
    began = time.perf_counter()
    db.execute("BEGIN IMMEDIATE")
    for r in rows:
        pass_id = db.execute("INSERT INTO passes(report, device, name, class_code, pass, seconds) "
                             "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(report) DO NOTHING",
                             (r["id"], r["device"], r["name"], r["code"], r["pass"], r["seconds"])).lastrowid
        db.executemany("INSERT INTO answers(pass_id, letter, x, y, right_x, right_y) VALUES(?, ?, ?, ?, ?, ?)",
                       [(pass_id, a["letter"], a["x"], a["y"], a["rightX"], a["rightY"]) for a in r["answers"]])
    db.execute("COMMIT")
    took = time.perf_counter() - began
    db.close()
    return took


def start_server(arguments, data):
    process = subprocess.Popen([arguments.server, "--listen", "127.0.0.1", "--port", "0", "--pin", PIN,
                                "--data", data, arguments.site],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in process.stdout:
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if found:
            return process, int(found.group(1))
    process.kill()
    raise RuntimeError("the server announced no address")


def burst(arguments):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))  # as a real start would have
    count = min(arguments.burst, 1000)
    with tempfile.TemporaryDirectory(dir=arguments.data, prefix="souradnice-results-") as folder:
        # The server's own empty file, for the floor's copies.
        schema_data = os.path.join(folder, "schema")
        process, _ = start_server(arguments, schema_data)
        process.terminate()
        process.wait(10)
        schema_file = os.path.join(schema_data, "vysledky.sqlite")
        process, port = start_server(arguments, os.path.join(folder, "served"))
        slowest, floors, failed = [], [], 0
        try:
            for number in range(1, arguments.rounds + 1):
                floors.append(floor_round(schema_file, folder, count, number))
                results = asyncio.run(burst_round(port, count, number))
                slowest.append(max(seconds for seconds, _ in results))
                failed += sum(status != 200 for _, status in results)
                print(f"  round {number}: slowest answer {slowest[-1] * 1000:.1f} ms, "
                      f"median {statistics.median(s for s, _ in results) * 1000:.1f} ms; "
                      f"floor {floors[-1] * 1000:.1f} ms", flush=True)
            kept = asyncio.run(count_kept(port))
        finally:
            process.terminate()
            process.wait(10)
    ratio = statistics.median(slowest) / statistics.median(floors)
    print(f"{count} passes at once, {arguments.rounds} rounds: slowest answer median "
          f"{statistics.median(slowest) * 1000:.1f} ms; floor (the same rows in one transaction) median "
          f"{statistics.median(floors) * 1000:.1f} ms; ratio {ratio:.2f}")
    print(f"  failed or refused: {failed}; in the teacher's table: {kept} of {count * arguments.rounds}; "
          f"load average {os.getloadavg()[0]:.2f}")
    return 0 if failed == 0 and kept == count * arguments.rounds else 1


async def count_kept(port):
    table = await teacher_table(port, await teacher_cookie(port))
    return sum(len(p["passes"]) for p in table["pupils"])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True)
    parser.add_argument("--server", default="build/souradnice-server")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--data")
    parser.add_argument("--burst", type=int)
    arguments = parser.parse_args()
    if arguments.burst:
        return burst(arguments)
    with tempfile.TemporaryDirectory(dir=arguments.data, prefix="souradnice-results-") as data:
        process = subprocess.Popen([arguments.server, "--listen", "127.0.0.1", "--port", "0", "--pin", PIN,
                                    "--data", data, arguments.site],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            port = None
            for line in process.stdout:
                found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
                if found:
                    port = int(found.group(1))
                    break
            if port is None:
                raise RuntimeError("the server announced no address")
            times, failed, kept = asyncio.run(rounds(port, arguments.rounds))
        finally:
            process.terminate()
            process.wait(10)
    times.sort()
    print(f"{PUPILS} pupils, each sending one pass at the same moment, {arguments.rounds} rounds ({len(times)} passes)")
    print(f"  answered (committed) median {statistics.median(times) * 1000:.1f} ms, "
          f"95th {times[int(len(times) * 0.95)] * 1000:.1f} ms, slowest {times[-1] * 1000:.1f} ms")
    print(f"  failed or refused: {failed}; in the teacher's table: {kept} of {len(times)}")
    return 0 if failed == 0 and kept == len(times) else 1


if __name__ == "__main__":
    sys.exit(main())
