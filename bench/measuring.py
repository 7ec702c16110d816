"""What the benchmark's parts share: sizes and their names, a timed run, a peak of memory."""

import hashlib
import os
import statistics
import subprocess
import time

ENTRY = 173


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(text[:-1]) * units[text[-1]] if text[-1] in units else int(text)


def size_name(size):
    for unit, factor in (("G", 1 << 30), ("M", 1 << 20), ("K", 1 << 10)):
        if size % factor == 0:
            return f"{size // factor} {unit}iB"
    return f"{size} B"


def timed(command, cwd, stdout_path=None):
    """Runs command; gives (wall seconds, exit code). Its messages go nowhere: a warning
    must not land in an output written to standard output."""
    out = open(stdout_path, "wb") if stdout_path else open(os.devnull, "wb")
    with out:
        start = time.perf_counter()
        code = subprocess.call(command, cwd=cwd, stdout=out, stderr=subprocess.DEVNULL)
        return time.perf_counter() - start, code


def dd_write(folder, size):
    """The seconds dd takes to write `size` bytes (rounded up to its 64 KiB blocks) to a fresh
    file in `folder`, which it then removes."""
    blocks = -(-size // (1 << 16))
    seconds = timed(["dd", "if=/dev/zero", "of=OUT", "bs=64K", f"count={blocks}", "status=none"],
                    folder)[0]
    remove(folder / "OUT")
    return seconds


def peak_rss_kib(command, cwd, stdout_path=None):
    """The command's peak resident memory, measured through GNU time: a child of this Python
    process would count the pages it shared with Python before it ran the command."""
    out = open(stdout_path, "wb") if stdout_path else open(os.devnull, "wb")
    with out:
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", "/dev/stderr"] + command,
                                cwd=cwd, stdout=out, stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            digest.update(chunk)
    return digest.hexdigest()


def spread(times):
    """A median with the fastest and the slowest run, in milliseconds."""
    return (f"{statistics.median(times) * 1000:.1f} ms "
            f"({min(times) * 1000:.1f}–{max(times) * 1000:.1f})")
