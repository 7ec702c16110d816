"""The curator's jobs: doubles dropped, sorts and comparisons, each on the input that shows
its case, and what each writes checked against what it must be.

- The benchmark's list (random fields, some phone numbers repeated): --unique (keeping the
  first and the newest), a sort by a text, and --diff of the list with itself, with its next
  edition (300 edits spread over it) and with the list of every other entry changed, which
  shares no run of entries with it.
- COPIES, one list of 4,096 entries over and over (a dump's usual case): --unique keeps
  the first copy, byte for byte, and so does --keep=newest, the copies being alike.
- ORDERED, a list of distinct keys already sorted by phone number and by system name, and
  SHUFFLED, the same entries in another order: each sorted by either key gives ORDERED
  itself.
- ONE-KEY, 200,000 distinct entries of one phone number (fewer at the smallest size), and
  ONE-KEY-SHUFFLED, the same in another order: --diff of the two pairs every entry with
  itself by what it holds, 0 changed.

Their spilled runs go to the work folder, as TMPDIR says. Each input exists only while its
jobs run, and the benchmark's list only while it is read (made again from the seed after
the others), so that at most two lists, an output and the runs spilled are in tmpfs at a
time.
"""

import hashlib
import os
import subprocess

from measuring import ENTRY, remove, sha256, size_name

COPIED_ENTRIES = 4096  # the copies are of the generator's first 4,096 distinct entries
ONE_KEY_ENTRIES = 200000


def last_line(path):
    with open(path, "rb") as f:
        f.seek(max(0, f.seek(0, os.SEEK_END) - 4096))
        return f.read().rstrip(b"\n").rsplit(b"\n", 1)[-1].decode()


def diff_counts(entries, changed):
    return f"0 removed, 0 added, {changed} changed, {entries - changed} the same"


def head_digest(path, size):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read(size)).hexdigest()


class Curator:
    def __init__(self, bench, size, lst):
        self.bench = bench
        self.size = size
        self.lst = lst
        self.work = bench.work

    def made_from_list(self, kind, name):
        path = self.work / name
        subprocess.run([self.bench.generator, kind, str(self.bench.args.seed), str(self.lst),
                        str(path)], check=True)
        return path

    def measure(self, job, arguments, source, **options):
        self.bench.measure(self.size, job, arguments, source, "CURATED", to_stdout=True,
                           with_cat=False, **options)
        return self.work / "CURATED"

    def check(self, job, what, ok):
        self.bench.check(f"{job} at {size_name(self.size)} {what}", ok)

    def run(self):
        os.environ["TMPDIR"] = str(self.work)
        self.on_the_list()
        self.compared()
        # The list is not read meanwhile: made again from the seed after them.
        remove(self.lst)
        self.copies()
        self.sorted_lists()
        self.one_key()
        self.bench.generate("list", self.size, self.lst.name)

    def on_the_list(self):
        for job, arguments in (("--unique -t list", ["--unique", "-t", "list", self.lst.name]),
                               ("--unique --keep=newest -t list",
                                ["--unique", "--keep=newest", "-t", "list", self.lst.name]),
                               ("--sort=system -t list",
                                ["--sort=system", "-t", "list", self.lst.name])):
            self.measure(job, arguments, self.lst)
            remove(self.work / "CURATED")

    def compared(self):
        entries = self.lst.stat().st_size // ENTRY
        # A diff's floor reads two lists: the list twice (the others are of its size).
        report = self.measure("--diff LIST LIST", ["--diff", self.lst.name, self.lst.name],
                              self.lst, reads=2)
        self.check("--diff LIST LIST", "did not count every entry the same",
                   last_line(report) == diff_counts(entries, 0))
        remove(report)
        for job, kind, name in (("--diff LIST EDITION", "edition", "EDITION.BBS"),
                                ("--diff LIST CHANGED", "changed", "CHANGED.BBS")):
            other = self.made_from_list(kind, name)
            report = self.measure(job, ["--diff", self.lst.name, other.name], self.lst, reads=2,
                                  expected_status=1)
            if kind == "changed":
                self.check(job, "did not count every other entry changed",
                           last_line(report) == diff_counts(entries, entries // 2))
            remove(report)
            remove(other)

    def copies(self):
        copies = self.bench.generate("copies", self.size, "COPIES.BBS")
        first_copy = min(COPIED_ENTRIES, copies.stat().st_size // ENTRY) * ENTRY
        # The copies are alike: the newest of each board is its first copy too.
        for keep in ([], ["--keep=newest"]):
            job = " ".join(["--unique"] + keep + ["-t", "list", "COPIES"])
            kept = self.measure(job, ["--unique"] + keep + ["-t", "list", copies.name], copies)
            self.check(job, "did not keep the first copy",
                       sha256(kept) == head_digest(copies, first_copy))
            remove(kept)
        remove(copies)

    def sorted_lists(self):
        # The sorted list goes before its shuffled copy is made; its digest stays.
        ordered_digest = None
        for name, kind in (("ORDERED", "distinct"), ("SHUFFLED", "shuffled")):
            source = self.bench.generate(kind, self.size, name + ".BBS")
            if ordered_digest is None:
                ordered_digest = sha256(source)
            for key in ("phone_digits", "system"):
                job = f"--sort={key} -t list {name}"
                output = self.measure(job, [f"--sort={key}", "-t", "list", source.name], source)
                self.check(job, "did not give the sorted list",
                           sha256(output) == ordered_digest)
                remove(output)
            remove(source)

    def one_key(self):
        size = min(self.size, ONE_KEY_ENTRIES * ENTRY)
        lists = [self.bench.generate(kind, size, name)
                 for kind, name in (("one-key", "ONE-KEY.BBS"),
                                    ("one-key-shuffled", "ONE-KEY-SHUFFLED.BBS"))]
        job = "--diff ONE-KEY ONE-KEY-SHUFFLED"
        report = self.measure(job, ["--diff", lists[0].name, lists[1].name], lists[0], reads=2)
        entries = lists[0].stat().st_size // ENTRY
        self.check(job, "did not count every entry the same",
                   last_line(report) == diff_counts(entries, 0))
        remove(report)
        for made in lists:
            remove(made)
