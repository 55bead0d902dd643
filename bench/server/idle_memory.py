#!/usr/bin/env python3
"""Memory of idle kept-alive connections that each once sent a large header.

Starts `ulklibrary serve` on a loopback port with an empty library, opens IDLE_CONNECTIONS
connections and sends on each one page request with about 240 KB of header (30 fields of
8000 bytes), reads the answer and leaves the connection open and idle. Prints the server's resident memory before and after,
and per connection.

usage: bench/server/idle_memory.py [PATH_TO_ULKLIBRARY]   (default: build/server/ulklibrary)
environment: IDLE_CONNECTIONS (4000)
"""

import os
import re
import socket

from loopback_library import (allow_connections, resident_kib, served_library,
                              server_path_from_arguments, source_address)


def read_answer(connection):
    """Reads one answer (headers and a Content-Length body) and returns its status."""
    received = b""
    while b"\r\n\r\n" not in received:
        chunk = connection.recv(65536)
        if not chunk:
            raise RuntimeError("the server closed the connection")
        received += chunk
    head, _, body = received.partition(b"\r\n\r\n")
    length = int(re.search(rb"Content-Length: (\d+)", head, re.IGNORECASE).group(1))
    while len(body) < length:
        body += connection.recv(65536)
    return int(head.split()[1])


def main():
    server_path = server_path_from_arguments()
    count = int(os.environ.get("IDLE_CONNECTIONS", "4000"))
    allow_connections(count)
    # A page request with 30 padding fields of 8000 bytes (the most one field may hold):
    # about 240 KB of header, read whole, and the connection is kept alive as after any request.
    padding = "".join(f"X-Padding-{i}: {'a' * 7985}\r\n" for i in range(30))
    request = (f"GET /ULKLibrary.dll?GetPage?Book=0&Page=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               f"{padding}\r\n").encode()
    with served_library(server_path, "ulk-idle.") as (server, port):
        connections = []
        try:
            before = resident_kib(server.pid)
            statuses = {}
            for index in range(count):
                connection = socket.create_connection(
                    ("127.0.0.1", port), source_address=(source_address(2, index), 0))
                connection.sendall(request)
                status = read_answer(connection)
                statuses[status] = statuses.get(status, 0) + 1
                connections.append(connection)
            after = resident_kib(server.pid)
            print(f"header bytes per request: {len(request)}; answers: {statuses}")
            print(f"server resident memory: {before / 1024:.1f} MiB before, "
                  f"{after / 1024:.1f} MiB with {count} idle connections, "
                  f"{(after - before) / count:.1f} KiB per connection")
        finally:
            for connection in connections:
                connection.close()


if __name__ == "__main__":
    main()
