#!/usr/bin/env python3
"""A class, or a whole school, loading the page at once, on loopback only,
beside Debian's nginx as the reference.

Each server is started fresh for each size, and their rounds are taken in
turn (one of each, then the next), so that the machine's other work falls
on both alike. Both are started the same way: on 127.0.0.1, under a soft
open-file limit of 1,024 (as a login shell gives),
free to raise it to the hard limit as a real start does (souradnice-server
raises it itself; nginx is told to with worker_rlimit_nofile). nginx serves
the same folder with its gzip twins (gzip_static), entity tags, no access
log (souradnice-server logs no request either by default), the same listen
queue and the same 10 s keep-alive.

  class   N pupils (60, 300 and 1,000 by default), each from an address of
          its own (127.0.x.y), load the page at the same moment: index.html,
          then every file the service worker keeps, 6 at a time over 6
          kept-alive connections, gzip taken; 10 rounds. Load times (first
          connect to last byte: median, 95th percentile, max), failed
          requests, and the kernel's listen-queue overflows (/proc/net/netstat,
          machine-wide) over the rounds. The pupils are shared among client
          processes (--clients, 8 by default) that start together, so that
          one Python process is not what is measured.
  idle    (--idle) 1,500 connections from one address (127.0.0.2) that send
          nothing, while another pupil (127.0.0.3) loads the page; how many
          the server keeps, that pupil's load time, and when the idle ones
          are closed.

Bounded: at most 1,000 x 6 connections at once (+ 1,500 idle), each request
given 10 s, each round 60 s, the idle connections watched for at most 46 s.

Usage: server_load.py --site DIR [--server FILE] [--nginx FILE | --no-nginx]
                      [--python] [--pupils 60,300,1000] [--rounds N]
                      [--clients N] [--idle]
  --server FILE  souradnice-server (default: build/souradnice-server)
  --nginx FILE   nginx (default: nginx on PATH, else /usr/sbin/nginx;
                 Debian's nginx-light will do)
  --python       python3 -m http.server too, as the page's server once was
"""
import argparse
import asyncio
import multiprocessing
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

PARALLEL = 6
IDLE = 1500
REQUEST_SECONDS = 10
ROUND_SECONDS = 60
KEEPALIVE_SECONDS = 10
BACKLOG = 8192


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


def cpu_seconds(pids):
    total = 0.0
    for pid in pids:
        try:
            fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return total


def process_tree(pid):
    """The process and its children (nginx's workers)."""
    found = [pid]
    for child in pathlib.Path(f"/proc/{pid}/task/{pid}/children").read_text().split():
        found += process_tree(int(child))
    return found


def pupil_address(n):
    return f"127.0.{1 + n // 250}.{1 + n % 250}"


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


def client_shard(port, files, pupils, start_at, results):
    """One client process: its pupils load the page together at start_at."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    async def run():
        await asyncio.sleep(max(0.0, start_at - time.monotonic()))
        try:
            return await asyncio.wait_for(
                asyncio.gather(*(load_page(port, pupil_address(n), files) for n in pupils)), ROUND_SECONDS)
        except asyncio.TimeoutError:
            return [(ROUND_SECONDS, len(files))] * len(pupils)

    results.put(asyncio.run(run()))


def class_rounds(port, files, pupils, rounds, pids, clients):
    times, failed = [], 0
    cpu, clock = cpu_seconds(pids), time.monotonic()
    before = netstat_counters()
    context = multiprocessing.get_context("fork")
    for _ in range(rounds):
        results = context.Queue()
        shards = [list(range(pupils))[k::clients] for k in range(clients)]
        start_at = time.monotonic() + 0.5
        workers = [context.Process(target=client_shard, args=(port, files, shard, start_at, results))
                   for shard in shards if shard]
        for worker in workers:
            worker.start()
        for _ in workers:
            for seconds, f in results.get(timeout=ROUND_SECONDS + 30):
                times.append(seconds)
                failed += f
        for worker in workers:
            worker.join()
        time.sleep(0.5)
    after = netstat_counters()
    clock = time.monotonic() - clock
    return times, failed, after[0] - before[0], (cpu_seconds(pids) - cpu) / clock


def free_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def wait_for_port(port):
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), 0.1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"nothing serves on port {port}")


# A real start: a login shell's soft limit, the hard limit left as it is.
SOFT_LIMIT = "ulimit -S -n 1024; exec \"$@\""


def start_souradnice(arguments, site, scratch):
    # The class's results go to a scratch folder, never the teacher's own.
    command = [arguments.server, "--listen", "127.0.0.1", "--port", "0", "--data", str(scratch / "data"),
               str(site)]
    process = subprocess.Popen(["bash", "-c", SOFT_LIMIT, "bash", *command],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in process.stdout:
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if found:
            return process, int(found.group(1))
    raise RuntimeError("the server announced no address")


def start_python(arguments, site, scratch):
    port = free_port()
    command = ["python3", "-m", "http.server", str(port), "--bind", "127.0.0.1", "-d", str(site)]
    process = subprocess.Popen(["bash", "-c", SOFT_LIMIT, "bash", *command],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for_port(port)
    return process, port


def start_nginx(arguments, site, scratch):
    port = free_port()
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    temp = scratch / "nginx"
    temp.mkdir(exist_ok=True)
    config = temp / "nginx.conf"
    config.write_text(f"""
worker_processes auto;
worker_rlimit_nofile {hard};
pid {temp}/nginx.pid;
error_log stderr error;
events {{ worker_connections {max(1024, hard // 2)}; }}
http {{
    include /etc/nginx/mime.types;
    types {{ application/wasm wasm; application/manifest+json webmanifest; }}
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_timeout {KEEPALIVE_SECONDS};
    keepalive_requests 10000;
    gzip_static on;
    client_body_temp_path {temp}/body;
    proxy_temp_path {temp}/proxy;
    fastcgi_temp_path {temp}/fastcgi;
    uwsgi_temp_path {temp}/uwsgi;
    scgi_temp_path {temp}/scgi;
    server {{
        listen 127.0.0.1:{port} backlog={BACKLOG};
        root {site};
        index index.html;
    }}
}}
""")
    command = [arguments.nginx, "-p", str(temp), "-c", str(config), "-g", "daemon off;"]
    process = subprocess.Popen(["bash", "-c", SOFT_LIMIT, "bash", *command],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for_port(port)
    return process, port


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


async def idle_and_one_pupil(port, files):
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
    try:
        seconds, failed = await asyncio.wait_for(load_page(port, "127.0.0.3", files), 60)
    except asyncio.TimeoutError:
        seconds, failed = None, len(files)
    closed_after = None
    while time.monotonic() - opened < 46:
        if still_open(idle) == 0:
            closed_after = time.monotonic() - opened
            break
        await asyncio.sleep(0.25)
    for s in idle:
        s.close()
    return refused, kept, seconds, failed, closed_after


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--server", default=str(pathlib.Path(__file__).resolve().parent.parent
                                                / "build/souradnice-server"))
    parser.add_argument("--nginx", default=shutil.which("nginx") or "/usr/sbin/nginx")
    parser.add_argument("--no-nginx", action="store_true")
    parser.add_argument("--python", action="store_true")
    parser.add_argument("--pupils", default="60,300,1000")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--clients", type=int, default=8)
    parser.add_argument("--idle", action="store_true")
    arguments = parser.parse_args()
    site = pathlib.Path(arguments.site).resolve()
    files = site_files(site)
    sizes = [int(n) for n in arguments.pupils.split(",")]
    if max(sizes) > 1000:
        raise SystemExit("at most 1,000 pupils")
    if not arguments.no_nginx and not os.access(arguments.nginx, os.X_OK):
        raise SystemExit(f"no nginx at {arguments.nginx} (apt-get install nginx-light, or --no-nginx)")
    servers = [("souradnice-server", start_souradnice)]
    if not arguments.no_nginx:
        servers.append(("nginx", start_nginx))
    if arguments.python:
        servers.append(("python3 http.server", start_python))
    # The idle connections and a school need more than 1,024 descriptors here.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    print(f"{len(files)} files a pupil, {PARALLEL} at a time, {arguments.rounds} rounds, "
          f"{arguments.clients} client processes; "
          f"load average {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    for pupils in sizes:
        # Both fresh for each size, their rounds taken in turn, so that the
        # machine's other work falls on both alike.
        started, results = [], {}
        try:
            for name, start in servers:
                scratch = pathlib.Path(tempfile.mkdtemp(prefix="souradnice-load-"))
                process, port = start(arguments, site, scratch)
                started.append((name, process, port, scratch))
            time.sleep(0.5)
            for name, process, port, _ in started:
                results[name] = ([], 0, 0, 0.0, process_tree(process.pid))
            for _ in range(arguments.rounds):
                for name, process, port, _ in started:
                    times, failed, overflows, cpu, pids = results[name]
                    more, more_failed, more_overflows, round_cpu = class_rounds(port, files, pupils, 1, pids,
                                                                                     arguments.clients)
                    results[name] = (times + more, failed + more_failed, overflows + more_overflows,
                                     cpu + round_cpu / arguments.rounds, pids)
            row = {}
            for name, process, port, _ in started:
                times, failed, overflows, cpu, _ = results[name]
                row[name] = (statistics.median(times), percentile(times, 0.95), max(times))
                print(f"{pupils:5} pupils  {name:19} median {row[name][0] * 1000:6.0f} ms  "
                      f"p95 {row[name][1] * 1000:6.0f} ms  max {row[name][2] * 1000:6.0f} ms  "
                      f"failed {failed}  overflows {overflows}  CPU {cpu * 100:.0f} %  "
                      f"load {os.getloadavg()[0]:.2f}", flush=True)
            if arguments.idle:
                for name, process, port, _ in started:
                    refused, kept, seconds, failed, closed_after = asyncio.run(idle_and_one_pupil(port, files))
                    took = f"{seconds * 1000:.0f} ms" if seconds is not None else "not within 60 s"
                    closed = f"after {closed_after:.1f} s" if closed_after is not None else "not within 46 s"
                    print(f"       {name} idle: {IDLE} from one address ({refused} refused at connect), "
                          f"{kept} kept; another pupil meanwhile {took}, failed {failed}; all closed {closed}")
        finally:
            for name, process, port, scratch in started:
                process.terminate()
                process.wait(10)
                shutil.rmtree(scratch, True)
        if "nginx" in row:
            ours, reference = row["souradnice-server"], row["nginx"]
            print(f"{pupils:5} pupils  ratio to nginx: median {ours[0] / reference[0]:.2f}x  "
                  f"p95 {ours[1] / reference[1]:.2f}x", flush=True)


if __name__ == "__main__":
    sys.exit(main())
