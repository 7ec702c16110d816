#!/usr/bin/env python3
"""Measures vorn against `cat IN > OUT` on the same input, on this machine, in one run.

For each size it generates a binary list and a raw text (deterministic from the seed), then
times each job alternately with the reference: both write a fresh output (the old one is
removed before each run, outside the timing), in a tmpfs folder when there is room. It prints
the medians, the ratios, the time per entry and the peak resident memory, counts what reaches a
terminal during a long job, and verifies what the jobs produced: an independent model of the
formats at the smallest size (up to 256 MiB), recorded checksums at every size, and a /RT:
then /B: round trip.

With --big (or --scaling SIZES), each job's time per entry is also compared between two
sizes, their runs alternated and the output discarded (bench/scaling.py).

    bench/run.py [--sizes 1M,64M,1G] [--big] [--scaling 1G,4G] [--runs N] [--record]
                 [--build DIR] [--baseline DIR]
"""

import argparse
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from measuring import (ENTRY, dd_write, parse_size, peak_rss_kib, remove, sha256, size_name,
                       spread, timed)
import scaling
from curator import Curator

HERE = Path(__file__).resolve().parent
CHECKSUMS = HERE / "checksums.txt"
CHECK_FORMATS = HERE.parent / "tests" / "e2e" / "check_formats.py"
INDEPENDENT_CHECK_LIMIT = 256 << 20
FROZEN_CLOCK = "2026-01-01 00:00:00"  # the import's stamp, for outputs that can be checked
USAGE_STATUS = 2  # a wrong command line, refused before anything is opened


# An independent model of the three outputs, for the smallest input.
FIELDS = [(0, 20), (21, 30), (52, 30), (83, 30), (114, 4), (119, 8)]
LABELS = ["Phone Number: ", "System Name: ", "Sysop Name: ", "Description: ",
          "Max Modem Speed: ", "Software: "]
DAYS_BEFORE = [0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334]


def model_raw(entry):
    return b"".join(entry[o + 1:o + 1 + w] + b"\r\n" for o, w in FIELDS)


def model_picture(stamp):
    days, seconds = divmod(stamp, 86400)
    year = 1970
    while True:
        length = 366 if year % 4 == 0 else 365
        if 0 <= days < length:
            break
        if days < 0:
            year -= 1
            days += 366 if year % 4 == 0 else 365
        else:
            days -= length
            year += 1
    leap = 1 if year % 4 == 0 else 0
    month = max(m for m in range(1, 13) if DAYS_BEFORE[m - 1] + (leap if m > 2 else 0) <= days)
    day = days - DAYS_BEFORE[month - 1] - (leap if month > 2 else 0) + 1
    numbers = [month, day, year - 1900, seconds // 3600, seconds % 3600 // 60]
    shown = [f"{n:2d}" if -9 <= n <= 99 else f"%{n}" for n in numbers]
    return f"{shown[0]}/{shown[1]}/{shown[2]} {shown[3]}:{shown[4]}".encode()


def model_labelled(entry):
    lines = [label.encode() + entry[o + 1:o + 1 + w] for label, (o, w) in zip(LABELS, FIELDS)]
    first, last = struct.unpack_from("<ii", entry, 128)
    lines.append(b"First date recorded: " + model_picture(first))
    lines.append(b"Last date edited: " + model_picture(last))
    lines.append(b"Added by: " + entry[137:173])
    lines.append(b"")
    return b"".join(line + b"\r\n" for line in lines)


def model_import(raw):
    """The list that /B: makes of raw text, stamped with FROZEN_CLOCK (UTC)."""
    stamp = 1767225600
    tail = struct.pack("<ii", stamp, stamp) + bytes([13]) + b"VORN v1.10.CW".ljust(36)
    raw = raw.split(b"\x1a")[0]
    lines = re.split(rb"(?<!\n)\r\n?", raw.replace(b"\0", b""))
    if lines and lines[-1] == b"":
        lines.pop()
    entries = []
    for group in range(len(lines) // 6):
        entry = b""
        for (_, width), line in zip(FIELDS, lines[6 * group:6 * group + 6]):
            area = line[:width].ljust(width)
            entry += bytes([len(area.rstrip(b" "))]) + area
        entries.append(entry + tail)
    return b"".join(entries)


def write_abroad(lst, out):
    """The list with a tenth of its phones numbers abroad (+39 06 555 NNNN, of the entry's
    number), as many lists of Europe hold them."""
    with open(lst, "rb") as source, open(out, "wb") as target:
        number = 0
        while chunk := bytearray(source.read(ENTRY * 8192)):
            for at in range(0, len(chunk) - ENTRY + 1, 10 * ENTRY):
                phone = f"+39 06 555 {(number + at // ENTRY) % 10000:04d}".encode()
                chunk[at:at + 21] = bytes([len(phone)]) + phone.ljust(20)
            number += len(chunk) // ENTRY
            target.write(chunk)


class Bench:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.vorn = str(Path(args.build) / "vorn")
        self.generator = str(Path(args.build) / "vorn_generate_input")
        # Another build of vorn, timed alternately with this one on the same inputs.
        self.baseline = str(Path(args.baseline) / "vorn") if args.baseline else None
        self.recorded = {}
        if CHECKSUMS.exists():
            for line in CHECKSUMS.read_text().splitlines():
                if line and not line.startswith("#"):
                    key, digest = line.rsplit(" ", 1)
                    self.recorded[key] = digest
        self.failures = []
        self.rows = []

    def generate(self, kind, size, name):
        path = self.work / name
        subprocess.run([self.generator, kind, str(self.args.seed), str(size), str(path)], check=True)
        return path

    def vorn_command(self, switch, name, frozen=False):
        command = [self.vorn, switch + name]
        if frozen:
            command = ["faketime", "-f", FROZEN_CLOCK] + command
        return command

    def measure(self, size, job, arguments, source, output, to_stdout=False, with_cat=True,
                reads=1, expected_status=0, stamped=False, entries=None):
        """Times `vorn ARGUMENTS` reading `source` and writing `output` (its standard output
        when `to_stdout`), alternately with its floor, cat and the baseline, so that each
        ratio is of runs made under the same load. A job that reads `source` `reads` times
        (--diff of a list with itself) has a floor that does too; one that ends with
        `expected_status` (--diff of lists that differ: 1) succeeded. The last runs' outputs
        are compared with the baseline's, unless the job is `stamped` with the clock's moment.
        `entries`: how many the job reads, when neither its input nor its output is a list. At
        most one output exists at a time, besides the input, so that the largest sizes fit in
        tmpfs; the output is left in place at the end."""
        command = [self.vorn] + arguments
        stdout = self.work / output if to_stdout else None
        ref_times, job_times, base_times, floor_times = [], [], [], []
        base_lacks = False  # the baseline refused the command line: an option it does not know
        digests = {}
        for run in range(self.args.runs):
            compared = self.baseline and not stamped and run == self.args.runs - 1
            remove(self.work / output)
            wall, code = timed(command, self.work, stdout)
            if code != expected_status:
                self.failures.append(f"{job} at {size_name(size)} ended with {code}")
            job_times.append(wall)
            out_bytes = (self.work / output).stat().st_size
            if compared:
                digests["vorn"] = sha256(self.work / output)
            remove(self.work / output)
            floor_times.append(self.floor(source, out_bytes, reads))
            if with_cat:
                ref_times.append(timed(["cat", source.name], self.work, self.work / "OUT")[0])
                remove(self.work / "OUT")
            if self.baseline and not base_lacks:
                wall, code = timed([self.baseline] + arguments, self.work, stdout)
                if code == USAGE_STATUS and not base_times and expected_status != USAGE_STATUS:
                    base_lacks = True
                elif code != expected_status:
                    self.failures.append(f"baseline {job} at {size_name(size)} ended with {code}")
                else:
                    base_times.append(wall)
                    if compared:
                        digests["baseline"] = sha256(self.work / output)
                remove(self.work / output)
        ref_rss = None
        if with_cat:
            ref_rss = peak_rss_kib(["cat", source.name], self.work, self.work / "OUT")
            remove(self.work / "OUT")
        # The last run, for its peak memory, writes the output once more.
        rss = peak_rss_kib(command, self.work, stdout)
        # Entries: those of the list read, or else of the list written.
        reads_list = source.suffix.upper() == ".BBS"
        if entries is None:
            entries = (source.stat().st_size if reads_list else out_bytes) // ENTRY
        row = {
            "size": size, "job": job, "times": job_times, "ref": ref_times,
            "floor": floor_times, "base": base_times, "rss_kib": rss, "ref_rss_kib": ref_rss,
            "entries": entries, "base_lacks": base_lacks,
            "base_differs": len(digests) == 2 and digests["vorn"] != digests["baseline"],
        }
        row["job_s"] = statistics.median(job_times)
        row["ratio"] = row["job_s"] / statistics.median(ref_times) if ref_times else None
        row["floor_ratio"] = row["job_s"] / statistics.median(floor_times)
        row["ns_per_entry"] = row["job_s"] / max(entries, 1) * 1e9
        self.rows.append(row)

    def floor(self, source, out_bytes, reads=1):
        """The least a job can cost here: reading its input into user space and writing its
        output's number of bytes, each with dd in 64 KiB blocks (cat copies inside the
        kernel, which no program that transforms its input can)."""
        read = sum(timed(["dd", f"if={source.name}", "of=/dev/null", "bs=64K", "status=none"],
                         self.work)[0] for _ in range(reads))
        return read + dd_write(self.work, out_bytes)

    def check(self, what, ok):
        if not ok:
            self.failures.append(what)

    def verify(self, size, job, output, key):
        digest = sha256(self.work / output)
        full_key = f"{self.args.seed} {size} {key}"
        if self.args.record:
            self.recorded[full_key] = digest
        elif full_key in self.recorded:
            self.check(f"{key} at {size_name(size)}: checksum differs from the recorded one",
                       self.recorded[full_key] == digest)

    def run_size(self, size):
        lst = self.generate("list", size, "LIST.BBS")
        self.list_digest = sha256(lst)
        for job, switch, output in (("/RT:", "/RT:", "LIST.TXT"), ("/T:", "/T:", "LIST.TXT"),
                                    ("/B:", "/B:", "RAW.BBS")):
            # The raw text exists only while the import reads it, and the list, which the
            # import does not read, not then (made again after it).
            if job == "/B:":
                remove(lst)
            source = self.generate("raw", size, "RAW.TXT") if job == "/B:" else lst
            self.measure(size, job, [switch + source.name], source, output, stamped=job == "/B:")
            if job == "/B:":  # the stamp of a known moment, for a checkable output
                subprocess.run(self.vorn_command(switch, source.name, frozen=True), cwd=self.work,
                               stdout=subprocess.DEVNULL, env=dict(os.environ, TZ="UTC"), check=True)
            self.verify(size, job, output, job)
            # The model holds the input, the output and its own in memory: eight GiB for
            # /T: of a list of 1 GiB. Larger sizes have their checksums and round trips.
            if size == min(self.sizes) and size <= INDEPENDENT_CHECK_LIMIT:
                self.check_model(job, source, output)
            if job == "/B:" and not self.args.old_only:
                self.read_raw_as_imported(size, source, sha256(self.work / output))
            remove(self.work / output)
            if job == "/B:":
                remove(source)
                self.generate("list", size, "LIST.BBS")
        self.round_trip(size, lst)
        if not self.args.old_only:
            self.run_new_command_line(size, lst)
            self.run_guarded_csv(size)

    def read_raw_as_imported(self, size, source, imported_digest):
        """The new command line's raw reader on the import's own text, many of whose lines
        are longer than their fields (each cut is a warning, counted): in code page 437 it
        must give the very list /B: gave at the same moment."""
        job = "-e cp437 -f raw -t list (cut lines)"
        arguments = ["-q", "-e", "cp437", "-f", "raw", "-t", "list", source.name]
        remove(self.work / "RAW.BBS")
        self.measure(size, job, arguments, source, "CUT.BBS", to_stdout=True, with_cat=False,
                     stamped=True)
        with open(self.work / "CUT.BBS", "wb") as out:
            subprocess.run(["faketime", "-f", FROZEN_CLOCK, self.vorn] + arguments, cwd=self.work,
                           stdout=out, env=dict(os.environ, TZ="UTC"), check=True)
        self.check(f"{job} at {size_name(size)} did not give the list /B: gave",
                   sha256(self.work / "CUT.BBS") == imported_digest)
        remove(self.work / "CUT.BBS")

    def run_new_command_line(self, size, lst):
        """The conversions of the new command line: the writers from the list, then the
        readers from what the writers made, each output to standard output. Each reader runs
        right after its writer and both outputs go, so that little more than the list is
        kept at a time; the lossless readers run with the list itself removed (its digest is
        known), and JSON Lines comes last, the list then left removed for the next size."""
        # The independent reader holds every row in memory: a few GiB for a list of 1 GiB.
        # Larger sizes are checked by their round trips below.
        independent = size == min(self.sizes) and size <= INDEPENDENT_CHECK_LIMIT
        writers = (("-t csv", "csv", "OUT.csv"), ("-t report", "report", "OUT.report"),
                   ("-t raw", "raw", "OUT.raw"), ("-t json", "json", "OUT.json"),
                   ("-t jsonl", "jsonl", "OUT.jsonl"))
        # The curator's tools first, while the list is there: the read-backs below leave it
        # removed at the end.
        Curator(self, size, lst).run()
        # The streaming stages: where each entry came from, written beside it, and the damaged
        # entries left out (of which the generated list has none, so that every entry is
        # looked at and written), each within twice the floor of its conversion.
        for job, arguments, output in (
                ("--source -t csv", ["--source", "-t", "csv"], "OUT.csv"),
                ("--source -t jsonl", ["--source", "-t", "jsonl"], "OUT.jsonl"),
                ("--skip-damaged -t csv", ["--skip-damaged", "-t", "csv"], "OUT.csv"),
                ("--skip-damaged -t jsonl", ["--skip-damaged", "-t", "jsonl"], "OUT.jsonl")):
            self.measure(size, job, arguments + [lst.name], lst, output, to_stdout=True,
                         with_cat=False)
            remove(self.work / output)
        readers = []
        for job, format_name, output in writers:
            self.measure(size, job, ["-t", format_name, lst.name], lst, output, to_stdout=True,
                         with_cat=False)
            if format_name == "report":
                if not independent:
                    remove(self.work / output)
                continue
            readers.append((f"-f {format_name} -t list", format_name, output))
            if not independent:
                self.read_back(size, lst, *readers.pop())
        if independent:
            outputs = [str(self.work / name) for name in ("OUT.csv", "OUT.jsonl", "OUT.report",
                                                          "OUT.raw", "OUT.json")]
            checked = subprocess.run([sys.executable, str(CHECK_FORMATS), str(lst)] + outputs,
                                     capture_output=True, text=True)
            self.check(f"the new command line's writers (status {checked.returncode}): " +
                       checked.stdout + checked.stderr, checked.returncode == 0)
            remove(self.work / "OUT.report")
            for reader in readers:
                self.read_back(size, lst, *reader)

    def read_back(self, size, lst, job, format_name, source_name):
        """Times the reader of `format_name` on what its writer made, checks what it gives
        back, and removes both."""
        source = self.work / source_name
        lossless = format_name in ("jsonl", "json")
        # The list is made again after the reader (but for JSON Lines, the last: for the next
        # size); its digest says what must come back.
        remove(lst)
        # Raw text carries no dates: the entries read from it are stamped with the clock's.
        self.measure(size, job, ["-f", format_name, "-t", "list", source_name], source,
                     "BACK.BBS", to_stdout=True, with_cat=False, stamped=format_name == "raw")
        back = self.work / "BACK.BBS"
        if lossless:
            self.check(f"{job} at {size_name(size)} did not give the list back",
                       sha256(back) == self.list_digest)
        else:  # the same text again from the list read back
            again = self.work / "AGAIN"
            with open(again, "wb") as out:
                subprocess.run([self.vorn, "-t", format_name, "BACK.BBS"], cwd=self.work,
                               stdout=out, check=True)
            remove(back)
            self.check(f"{job} at {size_name(size)} did not read back what was written",
                       sha256(again) == sha256(source))
            remove(again)
        remove(back)
        remove(source)
        if format_name != "jsonl":
            self.generate("list", size, lst.name)

    def run_guarded_csv(self, size):
        """CSV of whose phones a tenth are numbers abroad (+39 ...), which the writer guards
        with an apostrophe and the reader takes it off again: written from the list, read back
        into a list and into JSON Lines. What comes back is checked as CSV of the list read
        back, and the JSON Lines as that list."""
        lst = self.generate("list", size, "LIST.BBS")
        abroad = self.work / "ABROAD.BBS"
        write_abroad(lst, abroad)
        remove(lst)
        entries = size // ENTRY
        self.measure(size, "-t csv (a tenth guarded)", ["-t", "csv", abroad.name], abroad,
                     "ABROAD.CSV", to_stdout=True, with_cat=False)
        remove(abroad)
        csv = self.work / "ABROAD.CSV"
        self.measure(size, "-f csv -t list (a tenth guarded)",
                     ["-f", "csv", "-t", "list", csv.name], csv, "BACK.BBS", to_stdout=True,
                     with_cat=False, entries=entries)
        def run(arguments, out):
            with open(self.work / out, "wb") as written:
                subprocess.run([self.vorn] + arguments, cwd=self.work, stdout=written,
                               stderr=subprocess.DEVNULL, check=True)
        run(["-t", "csv", "BACK.BBS"], "AGAIN")
        self.check(f"the guarded CSV at {size_name(size)} did not read back what was written",
                   sha256(self.work / "AGAIN") == sha256(csv))
        remove(self.work / "AGAIN")
        self.measure(size, "-f csv -t jsonl", ["-f", "csv", "-t", "jsonl", csv.name], csv,
                     "BACK.JSONL", to_stdout=True, with_cat=False, entries=entries)
        remove(csv)
        run(["-f", "jsonl", "-t", "list", "BACK.JSONL"], "AGAIN")
        self.check(f"-f csv -t jsonl at {size_name(size)} did not give the list -t list gave",
                   sha256(self.work / "AGAIN") == sha256(self.work / "BACK.BBS"))
        for name in ("AGAIN", "BACK.JSONL", "BACK.BBS"):
            remove(self.work / name)

    def check_model(self, job, source, output):
        data = (self.work / source).read_bytes()
        produced = (self.work / output).read_bytes()
        if job == "/B:":
            expected = model_import(data)
        else:
            model = model_raw if job == "/RT:" else model_labelled
            expected = b"".join(model(data[i:i + ENTRY])
                                for i in range(0, len(data) - ENTRY + 1, ENTRY))
        self.check(f"{job}: output differs from the model of the format", produced == expected)

    def round_trip(self, size, lst):
        run = lambda *command: subprocess.run(command, cwd=self.work, stdout=subprocess.DEVNULL,
                                              check=True)
        remove(self.work / "LIST.TXT")
        run(self.vorn, "/RT:LIST.BBS")
        os.replace(self.work / "LIST.TXT", self.work / "TRIP.TXT")
        run(self.vorn, "/B:TRIP.TXT")            # TRIP.BBS
        run(self.vorn, "/RT:TRIP.BBS")           # TRIP.TXT again, from the imported list
        # Every text field comes back; zero bytes that padded an area come back as blanks.
        first = (self.work / "LIST.BBS")
        with open(self.work / "TRIP.TXT", "rb") as back:
            same = True
            with open(first, "rb") as original:
                while chunk := original.read(ENTRY * 4096):
                    expected = b"".join(model_raw(chunk[i:i + ENTRY]).replace(b"\0", b" ")
                                        for i in range(0, len(chunk) - ENTRY + 1, ENTRY))
                    if back.read(len(expected)) != expected:
                        same = False
                        break
        self.check(f"round trip at {size_name(size)} did not give back every text field", same)
        for name in ("TRIP.TXT", "TRIP.BBS"):
            remove(self.work / name)

    def terminal_bytes(self, entries):
        """What a terminal receives during a job of `entries` entries, run on a pseudo-terminal."""
        subprocess.run([self.generator, "list", str(self.args.seed), str(entries * ENTRY),
                        str(self.work / "TERM.BBS")], check=True)
        remove(self.work / "TERM.TXT")
        result = subprocess.run(["script", "-q", "-e", "-c", f"{self.vorn} /RT:TERM.BBS",
                                 "/dev/null"], cwd=self.work, capture_output=True,
                                env=dict(os.environ, TERM="xterm", LANG="C.UTF-8"))
        screen = result.stdout
        redraws = screen.count(b"\x1b[10G")
        self.check("the job on a terminal did not complete", b"TERM.TXT created..." in screen)
        remove(self.work / "TERM.BBS")
        remove(self.work / "TERM.TXT")
        return entries, len(screen), redraws

    def main(self):
        self.sizes = [parse_size(s) for s in self.args.sizes.split(",")]
        if self.args.big:
            self.sizes.append(4 << 30)
        self.scaling_sizes = scaling_sizes(self.args)
        for size in self.sizes:
            self.run_size(size)
            for name in ("LIST.BBS", "RAW.TXT", "LIST.TXT", "RAW.BBS", "OUT"):
                remove(self.work / name)
        scaling_rows = None
        if self.scaling_sizes:
            scaling_rows, failures = scaling.Scaling(self.vorn, self.generator, self.args.seed,
                                             self.args.runs, self.work, self.scaling_sizes,
                                             self.args.old_only).run()
            self.failures += failures
        terminal = self.terminal_bytes(self.args.terminal_entries)
        self.report(terminal)
        if scaling_rows:
            print()
            scaling.report(scaling_rows, self.scaling_sizes, self.args.runs)
        if self.args.record:
            lines = ["# seed size job sha256 of the output (the import's clock frozen at "
                     f"{FROZEN_CLOCK} UTC)"]
            lines += [f"{k} {v}" for k, v in sorted(self.recorded.items())]
            CHECKSUMS.write_text("\n".join(lines) + "\n")
        for failure in self.failures:
            print(f"FAILED: {failure}")
        return 1 if self.failures else 0

    def report(self, terminal):
        print(f"vorn benchmark, {time.strftime('%Y-%m-%d')}, nproc {os.cpu_count()}, "
              f"seed {self.args.seed}, {self.args.runs} runs each, in {self.work}")
        print("Times are medians with the fastest and the slowest run; ratios are of medians.")
        print()
        baseline = " | baseline | vorn / baseline" if self.baseline else ""
        print(f"| size | job | vorn | cat IN > OUT | floor | vorn / cat | vorn / floor{baseline} "
              "| ns/entry | peak RSS | cat's |")
        print("|---|---|---|---|---|---|---" + ("|---|---" if self.baseline else "") + "|---|---|---|")
        for r in self.rows:
            extra = ""
            if r["base_lacks"]:
                extra = " | not in the baseline | "
            elif r["base"]:
                extra = f" | {spread(r['base'])} | {r['job_s'] / statistics.median(r['base']):.2f}"
            elif self.baseline:
                extra = " | | "
            cat = spread(r["ref"]) if r["ref"] else ""
            cat_ratio = f"{r['ratio']:.2f}" if r["ratio"] is not None else ""
            cat_rss = f"{r['ref_rss_kib'] / 1024:.1f} MiB" if r["ref_rss_kib"] else ""
            print(f"| {size_name(r['size'])} | `{r['job']}` | {spread(r['times'])} | "
                  f"{cat} | {spread(r['floor'])} | {cat_ratio} | "
                  f"{r['floor_ratio']:.2f}{extra} | {r['ns_per_entry']:.1f} | "
                  f"{r['rss_kib'] / 1024:.1f} MiB | {cat_rss} |")
        by_job = {}
        for r in self.rows:
            by_job.setdefault(r["job"], {})[r["size"]] = r["ns_per_entry"]
        smallest_big = next((s for s in (64 << 20, 1 << 30) if s in self.sizes), None)
        if smallest_big and len(self.sizes) > 1:
            print()
            for job, per_size in by_job.items():
                base = per_size.get(smallest_big)
                for size, ns in per_size.items():
                    if size > smallest_big:
                        print(f"{job} time per entry at {size_name(size)}: "
                              f"{(ns / base - 1) * 100:+.1f} % against {size_name(smallest_big)}")
        differing = [r for r in self.rows if r["base_differs"]]
        if differing:
            print()
            print("Outputs unlike the baseline's: " + ", ".join(
                f"`{r['job']}` at {size_name(r['size'])}" for r in differing))
        entries, screen_bytes, redraws = terminal
        print()
        print(f"terminal: {screen_bytes} bytes for a job of {entries} entries, "
              f"{redraws} redraws of the mark")


def scaling_sizes(args):
    if args.scaling:
        sizes = [parse_size(s) for s in args.scaling.split(",")]
        if len(sizes) != 2 or sizes[0] >= sizes[1]:
            sys.exit("--scaling takes two sizes, the smaller first")
        return sizes
    return [1 << 30, 4 << 30] if args.big else []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="1M,64M,1G")
    parser.add_argument("--big", action="store_true",
                        help="add 4 GiB, and compare 1 GiB with 4 GiB per entry")
    parser.add_argument("--scaling", metavar="SMALL,BIG",
                        help="compare the time per entry at these two sizes")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1996)
    parser.add_argument("--terminal-entries", type=int, default=6_000_000)
    parser.add_argument("--record", action="store_true", help="write bench/checksums.txt")
    parser.add_argument("--build", default=str(HERE.parent / "build" / "release"))
    parser.add_argument("--baseline", help="a folder with another vorn to time beside this one")
    parser.add_argument("--old-only", action="store_true",
                        help="only the old switches, not the new command line's conversions")
    args = parser.parse_args()

    sizes = [parse_size(s) for s in args.sizes.split(",")] + ([4 << 30] if args.big else [])
    # At most: the list, CSV of it, the list read back and the CSV written again from that
    # (the report written from the list, and the list with JSON Lines read back, take less).
    needed = 4 * max(sizes) + args.terminal_entries * ENTRY * 2
    # The scaling: the lists at both sizes and JSON Lines of both, 1.7 times a list.
    needed = max(needed, 3 * sum(scaling_sizes(args)))
    shm = Path("/dev/shm")
    base = shm if shm.is_dir() and shutil.disk_usage(shm).free > needed else None
    with tempfile.TemporaryDirectory(prefix="vorn-bench-", dir=base) as work:
        return Bench(args, Path(work)).main()


if __name__ == "__main__":
    sys.exit(main())
