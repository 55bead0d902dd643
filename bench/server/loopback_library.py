"""What the server's connection benchmarks share: a library served on a free loopback port,
the descriptor limit raised for many connections, and the server's resident memory."""

import contextlib
import re
import resource
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]


def server_path_from_arguments():
    path = Path(sys.argv[1] if len(sys.argv) > 1 else REPO / "build/server/ulklibrary")
    if not path.is_file():
        sys.exit(f"bench: no ulklibrary executable at {path}")
    return path


def allow_connections(count):
    """Room for count connections and the files around them."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, count + 256)), hard))


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def source_address(block, index):
    """One of many loopback addresses, since one address may hold only so many connections."""
    return f"127.{block}.{index // 250}.{index % 250 + 1}"


@contextlib.contextmanager
def served_library(server_path, prefix, books=()):
    """A new library with books imported, served without an access log; yields the server
    process and its port, and stops it afterwards."""
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        database = str(Path(work) / "library.db")
        subprocess.run([server_path, "init", database], check=True, capture_output=True)
        for book in books:
            subprocess.run([server_path, "import", database, str(book)], check=True,
                           capture_output=True)
        server = subprocess.Popen([server_path, "serve", database, "--listen", "127.0.0.1:0",
                                   "--no-access-log"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        try:
            match = re.match(r"listening on 127\.0\.0\.1:(\d+)", server.stdout.readline())
            if not match:
                sys.exit("bench: the server did not say where it listens")
            yield server, int(match.group(1))
        finally:
            server.terminate()
            server.wait(timeout=30)
