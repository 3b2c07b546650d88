#!/usr/bin/env python3
"""A class loading the page at once, on loopback only.

Starts the server on 127.0.0.1 (with the usual open-file limit of 1,024, as on
a teacher's machine) and measures:

  class   60 pupils, each from an address of its own (127.0.1.N), load the
          page at the same moment: index.html, then every file the service
          worker keeps, 6 at a time over 6 kept-alive connections, gzip
          taken; 3 rounds. Load times (first connect to last byte), failed
          requests, and the kernel's listen-queue overflows and drops
          (/proc/net/netstat) over the rounds.
  idle    1,500 connections from one address (127.0.0.2) that send nothing,
          while another pupil (127.0.0.3) loads the page; how many the
          server keeps, that pupil's load time, the server's CPU over the
          idle time, and when the idle ones are closed.

Bounded: at most 60 x 6 + 1,500 connections, each request given 10 s, the
idle connections 5 s to connect and watched for at most 46 s, the pupil
beside them 60 s.

Usage: server_load.py --site DIR [--server FILE | --python] [--rounds N]
  --server FILE  souradnice-server (default: build/souradnice-server)
  --python       python3 -m http.server instead, for comparison
"""
import argparse
import atexit
import asyncio
import os
import pathlib
import re
import resource
import select
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

PUPILS = 60
PARALLEL = 6
IDLE = 1500
REQUEST_SECONDS = 10


def netstat_counters():
    """TcpExt's ListenOverflows and ListenDrops, machine-wide."""
    lines = pathlib.Path("/proc/net/netstat").read_text().splitlines()
    for names, values in zip(lines[::2], lines[1::2]):
        if names.startswith("TcpExt:"):
            table = dict(zip(names.split()[1:], map(int, values.split()[1:])))
            return table["ListenOverflows"], table["ListenDrops"]
    raise RuntimeError("no TcpExt counters")


def site_files(site):
    """The files a first visit fetches: the page, then what its worker keeps."""
    worker = (site / "service-worker.js").read_text()
    block = re.search(r"const hashes = \{(.*?)\};", worker, re.S).group(1)
    listed = re.findall(r"'([^']+)':", block)
    return ["/"] + [f"/{name}" for name in listed if name != "index.html"] + ["/service-worker.js"]


def cpu_seconds(pid):
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Connection:
    """One kept-alive HTTP/1.1 connection from a chosen source address."""

    def __init__(self, port, source):
        self.port, self.source = port, source
        self.reader = self.writer = None

    async def open(self):
        self.reader, self.writer = await asyncio.open_connection(
            "127.0.0.1", self.port, local_addr=(self.source, 0))

    def close(self):
        if self.writer:
            self.writer.close()
        self.reader = self.writer = None

    async def get(self, path):
        """The status and body length of one GET; reconnects when closed."""
        if not self.writer:
            await self.open()
        self.writer.write(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Accept-Encoding: gzip, deflate, br\r\n\r\n".encode())
        await self.writer.drain()
        head = await self.reader.readuntil(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        status = int(lines[0].split()[1])
        headers = {k.lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:] if line)}
        if "content-length" in headers:
            body = await self.reader.readexactly(int(headers["content-length"]))
        else:
            body = await self.reader.read()
        if headers.get("connection", "").lower() == "close" or lines[0].startswith("HTTP/1.0"):
            self.close()
        return status, len(body)


async def load_page(port, source, files):
    """One pupil's first visit: seconds taken and requests failed."""
    start = time.monotonic()
    failed = 0
    connections = [Connection(port, source) for _ in range(PARALLEL)]
    queue = asyncio.Queue()
    for path in files[1:]:
        queue.put_nowait(path)

    async def fetch(connection, path):
        nonlocal failed
        try:
            status, _ = await asyncio.wait_for(connection.get(path), REQUEST_SECONDS)
            failed += status != 200
        except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError, ValueError, IndexError):
            failed += 1
            connection.close()

    async def worker(connection):
        while not queue.empty():
            await fetch(connection, queue.get_nowait())

    await fetch(connections[0], files[0])  # the page first, then what it names
    await asyncio.gather(*(worker(c) for c in connections))
    for connection in connections:
        connection.close()
    return time.monotonic() - start, failed


def start_server(arguments, site):
    limit = "ulimit -n 1024; exec \"$@\""
    if arguments.python:
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        command = ["python3", "-m", "http.server", str(port), "--bind", "127.0.0.1", "-d", str(site)]
        process = subprocess.Popen(["bash", "-c", limit, "bash", *command],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), 0.1).close()
                break
            except OSError:
                time.sleep(0.05)
        return process, port
    # The class's results go to a scratch folder, never the teacher's own.
    data = tempfile.mkdtemp(prefix="souradnice-load-")
    atexit.register(shutil.rmtree, data, True)
    command = [arguments.server, "--listen", "127.0.0.1", "--port", "0", "--data", data, str(site)]
    process = subprocess.Popen(["bash", "-c", limit, "bash", *command],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in process.stdout:
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if found:
            return process, int(found.group(1))
    raise RuntimeError("the server announced no address")


def still_open(sockets):
    """How many of the sockets the server has not closed."""
    alive = 0
    for s in sockets:
        try:
            alive += s.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) != b""
        except BlockingIOError:
            alive += 1
        except OSError:
            pass
    return alive


async def class_rounds(port, files, rounds, pid):
    times, failed = [], 0
    server_cpu, own_cpu, clock = cpu_seconds(pid), time.process_time(), time.monotonic()
    before = netstat_counters()
    for _ in range(rounds):
        results = await asyncio.gather(*(load_page(port, f"127.0.1.{n + 1}", files) for n in range(PUPILS)))
        times += [seconds for seconds, _ in results]
        failed += sum(f for _, f in results)
    after = netstat_counters()
    clock = time.monotonic() - clock
    cpu = ((cpu_seconds(pid) - server_cpu) / clock, (time.process_time() - own_cpu) / clock)
    return times, failed, after[0] - before[0], after[1] - before[1], cpu


async def idle_and_one_pupil(port, files, pid):
    # Connected side by side, all given 5 s together: a server that stops
    # accepting must not hold the script for 1,500 timeouts.
    pending = []
    for _ in range(IDLE):
        s = socket.socket()
        s.bind(("127.0.0.2", 0))
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        pending.append(s)
    deadline = time.monotonic() + 5
    idle, refused = [], 0
    for s in pending:
        waiting = select.poll()
        waiting.register(s, select.POLLOUT)
        ready = waiting.poll(max(0, int((deadline - time.monotonic()) * 1000)))
        if ready and s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0:
            idle.append(s)
        else:
            refused += 1
            s.close()
    opened = time.monotonic()
    await asyncio.sleep(1)
    kept = still_open(idle)
    cpu_before, clock_before = cpu_seconds(pid), time.monotonic()
    try:
        seconds, failed = await asyncio.wait_for(load_page(port, "127.0.0.3", files), 60)
    except asyncio.TimeoutError:
        seconds, failed = None, len(files)
    await asyncio.sleep(5)
    cpu = (cpu_seconds(pid) - cpu_before) / (time.monotonic() - clock_before)
    closed_after = None
    while time.monotonic() - opened < 46:
        if still_open(idle) == 0:
            closed_after = time.monotonic() - opened
            break
        await asyncio.sleep(0.25)
    for s in idle:
        s.close()
    return refused, kept, seconds, failed, cpu, closed_after


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--server", default=str(pathlib.Path(__file__).resolve().parent.parent
                                                / "build/souradnice-server"))
    parser.add_argument("--python", action="store_true")
    parser.add_argument("--rounds", type=int, default=3)
    arguments = parser.parse_args()
    site = pathlib.Path(arguments.site).resolve()
    files = site_files(site)
    # The idle connections and the class need more than 1,024 descriptors here.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, 8192)), hard))

    process, port = start_server(arguments, site)
    try:
        times, failed, overflows, drops, cpu = asyncio.run(
            class_rounds(port, files, arguments.rounds, process.pid))
        print(f"class: {PUPILS} pupils x {arguments.rounds} rounds, {len(files)} files each, "
              f"{PARALLEL} at a time")
        print(f"  load time median {statistics.median(times) * 1000:.0f} ms, "
              f"max {max(times) * 1000:.0f} ms; failed requests {failed}; "
              f"listen overflows {overflows}, drops {drops}")
        print(f"  CPU over the rounds: the server {cpu[0] * 100:.0f} %, "
              f"this client {cpu[1] * 100:.0f} % of a core")
        refused, kept, seconds, failed, cpu, closed_after = asyncio.run(
            idle_and_one_pupil(port, files, process.pid))
        print(f"idle: {IDLE} connections from 127.0.0.2 ({refused} refused at connect), "
              f"{kept} kept open by the server after 1 s")
        took = f"{seconds * 1000:.0f} ms" if seconds is not None else "not within 60 s"
        print(f"  another pupil's load meanwhile: {took}, failed requests {failed}; "
              f"server CPU {cpu * 100:.1f} % of a core over the idle time")
        print("  the idle connections all closed by the server "
              + (f"{closed_after:.1f} s after the last was opened" if closed_after is not None
                 else "not within 46 s"))
    finally:
        process.terminate()
        process.wait(10)


if __name__ == "__main__":
    sys.exit(main())
