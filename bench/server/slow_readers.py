#!/usr/bin/env python3
"""Kernel memory held for readers that stop reading their replies.

Starts `ulklibrary serve` on a loopback port with the sample book, opens SLOW_READERS
connections with a small receive buffer, asks each for a large picture (a bitmap of about
720 KB) and reads nothing. Prints the kernel's TCP memory (/proc/net/sockstat, all sockets of
the machine, so run it on a quiet one) before, a few seconds after, and after the server's
window for a slow reader has passed twice, with how many connections the server reset.

usage: bench/server/slow_readers.py [PATH_TO_ULKLIBRARY]   (default: build/server/ulklibrary)
environment: SLOW_READERS (1000), LATER (75, seconds before the last look)
"""

import os
import select
import socket
import time

from loopback_library import (REPO, allow_connections, served_library,
                              server_path_from_arguments, source_address)


def tcp_memory_mib():
    with open("/proc/net/sockstat") as sockstat:
        for line in sockstat:
            if line.startswith("TCP:"):
                pages = int(line.split("mem")[1].split()[0])
                return pages * os.sysconf("SC_PAGE_SIZE") / (1024 * 1024)
    raise RuntimeError("no TCP line")


def reset_count(connections):
    poller = select.poll()
    for connection in connections:
        poller.register(connection, select.POLLRDHUP)
    return sum(1 for _, events in poller.poll(0) if events & (select.POLLERR | select.POLLHUP))


def main():
    server_path = server_path_from_arguments()
    count = int(os.environ.get("SLOW_READERS", "1000"))
    later = float(os.environ.get("LATER", "75"))
    allow_connections(count)
    request = b"GET /ULKLibrary.dll?GetLargePicture?Book=1&Page=1&Index=1 HTTP/1.1\r\n\r\n"
    sample = REPO / "server/sample/books/carrow-head"
    with served_library(server_path, "ulk-slow.", [sample]) as (server, port):
        connections = []
        try:
            before = tcp_memory_mib()
            for index in range(count):
                connection = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                connection.bind((source_address(4, index), 0))
                connection.connect(("127.0.0.1", port))
                connection.sendall(request)
                connections.append(connection)
            time.sleep(5)
            soon = tcp_memory_mib()
            time.sleep(max(0.0, later - 5))
            last = tcp_memory_mib()
            print(f"{count} readers that read nothing of a bitmap; kernel TCP memory: "
                  f"{before:.1f} MiB before, {soon:.1f} MiB after 5 s, {last:.1f} MiB after "
                  f"{later:.0f} s, with {reset_count(connections)} connections reset by then")
        finally:
            for connection in connections:
                connection.close()


if __name__ == "__main__":
    main()
