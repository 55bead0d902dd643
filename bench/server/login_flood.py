#!/usr/bin/env python3
"""Find and a logged-in reader's requests while logins with unknown names flood the server.

Starts `ulklibrary serve` on a loopback port with the sample book and one user, measures
Find and GetHighlightedText (whose password the server already knows), 200 of each a
second, alone, then again
while FLOOD_CLIENTS clients send logins with unknown names, each from an address of its
own (127.x.y.z, a fresh one per login, so that the login backoff never steps in and every
login costs a password hash). Prints p50, p99 and the worst latency of each, and how the
logins were answered.

usage: bench/server/login_flood.py [PATH_TO_ULKLIBRARY]   (default: build/server/ulklibrary)
environment: FLOOD_SECONDS (10), FLOOD_CLIENTS (100)
"""

import concurrent.futures
import http.client
import multiprocessing
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
from collections import Counter
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
SAMPLE_BOOK = REPO / "server/sample/books/carrow-head"
USER, PASSWORD = "reader", "open sesame"
RATE = 200  # measured requests per second, of each kind


def percentile(sorted_values, fraction):
    index = min(len(sorted_values) - 1, int(fraction * len(sorted_values)))
    return sorted_values[index]


def measure(port, target, stop, latencies):
    """Sends target at a steady RATE per second until stop is set, each from its due time.

    Latency counts from when a request was due, not from when a free thread sent it, so a
    stall shows in every request that fell due during it, not in one sample only.
    """
    local = threading.local()

    def send(due):
        if getattr(local, "connection", None) is None:
            local.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        local.connection.request("GET", target)
        response = local.connection.getresponse()
        response.read()
        latencies.append((time.perf_counter() - due) * 1000)
        if response.status not in (200, 404):
            raise RuntimeError(f"{target} answered {response.status}")

    interval = 1.0 / RATE
    with concurrent.futures.ThreadPoolExecutor(max_workers=32) as pool:
        due = time.perf_counter()
        while not stop.is_set():
            pool.submit(send, due)
            due += interval
            time.sleep(max(0.0, due - time.perf_counter()))


def flood(port, client, stop, statuses, lock):
    sent = 0
    while not stop.is_set():
        address = f"127.{1 + client}.{(sent // 250) % 250}.{sent % 250 + 1}"
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60,
                                                source_address=(address, 0))
        try:
            connection.request("GET", f"/ULKLibrary.dll?Connect?UserName=nobody{client}x{sent}"
                                      "&Password=guess")
            status = connection.getresponse().status
        except OSError as error:
            status = type(error).__name__
        finally:
            connection.close()
        with lock:
            statuses[status] += 1
        sent += 1


def flood_process(port, clients, seconds, results):
    """The flood, in a process of its own so that it cannot slow the measuring threads."""
    stop = threading.Event()
    lock = threading.Lock()
    statuses = Counter()
    threads = [threading.Thread(target=flood, args=(port, client, stop, statuses, lock))
               for client in range(clients)]
    for thread in threads:
        thread.start()
    time.sleep(seconds)
    stop.set()
    for thread in threads:
        thread.join()
    results.put(dict(statuses))


def run_phase(port, seconds, clients, targets):
    stop = threading.Event()
    latencies = {name: [] for name in targets}
    results = multiprocessing.Queue()
    flooding = multiprocessing.Process(target=flood_process,
                                       args=(port, clients, seconds, results))
    threads = [threading.Thread(target=measure, args=(port, target, stop, latencies[name]))
               for name, target in targets.items()]
    flooding.start()
    for thread in threads:
        thread.start()
    statuses = results.get()
    stop.set()
    for thread in threads:
        thread.join()
    flooding.join()
    return latencies, statuses


def main():
    server_path = Path(sys.argv[1] if len(sys.argv) > 1 else REPO / "build/server/ulklibrary")
    seconds = int(os.environ.get("FLOOD_SECONDS", "10"))
    clients = int(os.environ.get("FLOOD_CLIENTS", "100"))
    if not server_path.is_file():
        sys.exit(f"bench: no ulklibrary executable at {server_path}")
    with tempfile.TemporaryDirectory(prefix="ulk-flood.") as work:
        database = str(Path(work) / "library.db")
        subprocess.run([server_path, "init", database], check=True, capture_output=True)
        subprocess.run([server_path, "import", database, SAMPLE_BOOK], check=True,
                       capture_output=True)
        subprocess.run([server_path, "user", "add", database, USER], check=True,
                       capture_output=True, input=(PASSWORD + "\n").encode())
        server = subprocess.Popen([server_path, "serve", database, "--listen", "127.0.0.1:0",
                                   "--no-access-log"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        try:
            match = re.match(r"listening on 127\.0\.0\.1:(\d+)", server.stdout.readline())
            if not match:
                sys.exit("bench: the server did not say where it listens")
            port = int(match.group(1))
            login = f"UserName={USER}&Password={PASSWORD.replace(' ', '+')}"
            targets = {
                "Find": "/ULKLibrary.dll?Find?Book=1&Page=0&Text=lens&Range=0&Case=0&Word=0",
                "GetHighlightedText (logged in)":
                    f"/ULKLibrary.dll?GetHighlightedText?{login}&Book=1&Page=3",
            }
            # The reader logs in first, so that the server knows the password.
            warm_up = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            warm_up.request("GET", targets["GetHighlightedText (logged in)"])
            if warm_up.getresponse().status != 200:
                sys.exit("bench: the reader could not log in")
            warm_up.close()
            print(f"{'request':32} {'phase':10} {'count':>7} {'p50 ms':>9} {'p99 ms':>9} "
                  f"{'max ms':>9}")
            for phase, flood_clients in (("alone", 0), ("flood", clients)):
                latencies, statuses = run_phase(port, seconds, flood_clients, targets)
                for name, values in latencies.items():
                    values.sort()
                    print(f"{name:32} {phase:10} {len(values):7} {percentile(values, 0.5):9.2f} "
                          f"{percentile(values, 0.99):9.2f} {values[-1]:9.2f}")
                if statuses:
                    answered = ", ".join(f"{status}: {count}"
                                         for status, count in sorted(statuses.items(), key=str))
                    print(f"logins from {flood_clients} clients in {seconds} s: {answered}")
        finally:
            server.terminate()
            server.wait(timeout=30)


if __name__ == "__main__":
    main()
