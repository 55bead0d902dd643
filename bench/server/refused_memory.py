#!/usr/bin/env python3
"""Memory of connections refused with 431 while the server drains them.

Starts `ulklibrary serve` on a loopback port with an empty library, opens REFUSED_CONNECTIONS
connections and sends on each one page request whose header is over the cap (about 300 KB),
reads the answer and the end of the server's sending, and leaves the connection open, so that
the server is still draining it (up to 5 s). Prints the server's resident memory before and
after, and per connection.

usage: bench/server/refused_memory.py [PATH_TO_ULKLIBRARY]   (default: build/server/ulklibrary)
environment: REFUSED_CONNECTIONS (4000)
"""

import os
import re
import resource
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def read_to_end(connection):
    """Everything the server sends until it shuts its sending side."""
    received = b""
    while True:
        chunk = connection.recv(65536)
        if not chunk:
            return received
        received += chunk


def main():
    server_path = Path(sys.argv[1] if len(sys.argv) > 1 else REPO / "build/server/ulklibrary")
    count = int(os.environ.get("REFUSED_CONNECTIONS", "4000"))
    if not server_path.is_file():
        sys.exit(f"bench: no ulklibrary executable at {server_path}")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, count + 256)), hard))
    request = (f"GET /ULKLibrary.dll?GetPage?Book=0&Page=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               f"X-Text: {'a' * 300_000}\r\n\r\n").encode()
    with tempfile.TemporaryDirectory(prefix="ulk-refused.") as work:
        database = str(Path(work) / "library.db")
        subprocess.run([server_path, "init", database], check=True, capture_output=True)
        server = subprocess.Popen([server_path, "serve", database, "--listen", "127.0.0.1:0",
                                   "--no-access-log"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        connections = []
        try:
            match = re.match(r"listening on 127\.0\.0\.1:(\d+)", server.stdout.readline())
            if not match:
                sys.exit("bench: the server did not say where it listens")
            port = int(match.group(1))
            before = resident_kib(server.pid)
            statuses = {}
            started = time.monotonic()
            for index in range(count):
                # From many loopback addresses: one address may hold only so many.
                source = f"127.3.{index // 250}.{index % 250 + 1}"
                connection = socket.create_connection(("127.0.0.1", port),
                                                      source_address=(source, 0))
                connection.sendall(request)
                status = int(read_to_end(connection).split()[1])
                statuses[status] = statuses.get(status, 0) + 1
                connections.append(connection)
            after = resident_kib(server.pid)
            took = time.monotonic() - started
            print(f"answers: {statuses} in {took:.1f} s (the drain lasts 5 s at most, so the "
                  f"figure holds only if that is well below 5 s)")
            print(f"server resident memory: {before / 1024:.1f} MiB before, "
                  f"{after / 1024:.1f} MiB with {count} draining connections, "
                  f"{(after - before) / count:.1f} KiB per connection")
        finally:
            for connection in connections:
                connection.close()
            server.terminate()
            server.wait(timeout=30)


if __name__ == "__main__":
    main()
