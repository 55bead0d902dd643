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
import socket
import time

from loopback_library import (allow_connections, resident_kib, served_library,
                              server_path_from_arguments, source_address)


def read_to_end(connection):
    """Everything the server sends until it shuts its sending side."""
    received = b""
    while True:
        chunk = connection.recv(65536)
        if not chunk:
            return received
        received += chunk


def main():
    server_path = server_path_from_arguments()
    count = int(os.environ.get("REFUSED_CONNECTIONS", "4000"))
    allow_connections(count)
    request = (f"GET /ULKLibrary.dll?GetPage?Book=0&Page=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               f"X-Text: {'a' * 300_000}\r\n\r\n").encode()
    with served_library(server_path, "ulk-refused.") as (server, port):
        connections = []
        try:
            before = resident_kib(server.pid)
            statuses = {}
            started = time.monotonic()
            for index in range(count):
                connection = socket.create_connection(
                    ("127.0.0.1", port), source_address=(source_address(3, index), 0))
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


if __name__ == "__main__":
    main()
