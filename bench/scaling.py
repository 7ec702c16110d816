"""The time per entry of each job at two sizes, 1 GiB and 4 GiB by default.

Each job's runs at the two sizes alternate, on inputs that are all in place before the first,
so that both sizes see the same load. What a job writes goes to /dev/null: on a virtual
machine that hands freed memory back to its host, storing 8 GiB in tmpfs costs more per byte
than storing 2 GiB (the row `dd writing twice the list` shows it), and that cost is the
machine's, paid alike by every program; without it, what remains is the job's own work and
the reading of an input already in memory. The outputs themselves are checked by the runs
of the main table.
"""

import statistics
import subprocess

from measuring import ENTRY, dd_write, peak_rss_kib, remove, size_name, timed

# The writers read the list; the old switches write beside their input, under a name that
# is made a link to /dev/null; the others write to standard output, which is /dev/null.
WRITERS = [
    ("/RT:", ["/RT:LIST.BBS"], "LIST.TXT"),
    ("/T:", ["/T:LIST.BBS"], "LIST.TXT"),
    ("-t csv", ["-t", "csv", "LIST.BBS"], None),
    ("-t report", ["-t", "report", "LIST.BBS"], None),
    ("-t raw", ["-t", "raw", "LIST.BBS"], None),
    ("-t jsonl", ["-t", "jsonl", "LIST.BBS"], None),
    ("-t json", ["-t", "json", "LIST.BBS"], None),
]
# Each reader reads what its writer made of the list.
READERS = ["csv", "raw", "jsonl", "json"]
# The import and the raw reader on the generated raw text, many of whose lines are longer than
# their fields.
IMPORTS = [
    ("/B:", ["/B:RAW.TXT"], "RAW.BBS"),
    ("-e cp437 -f raw -t list (cut lines)", ["-q", "-e", "cp437", "-f", "raw", "-t", "list",
                                            "RAW.TXT"], None),
]


class Scaling:
    def __init__(self, vorn, generator, seed, runs, work, sizes, old_only=False):
        self.vorn = vorn
        self.old_only = old_only
        self.generator = generator
        self.seed = seed
        self.runs = runs
        self.sizes = sizes
        self.folders = {size: work / f"scaling-{size_name(size).replace(' ', '')}"
                        for size in sizes}
        self.entries = {}
        self.rows = []
        self.failures = []

    def run(self):
        for folder in self.folders.values():
            folder.mkdir()
        self.each_size(lambda size, folder: self.generate("list", size, folder / "LIST.BBS"))
        for size, folder in self.folders.items():
            self.entries[size] = (folder / "LIST.BBS").stat().st_size // ENTRY
        for job, arguments, linked in self.chosen(WRITERS):
            self.measure(job, arguments, linked)
        self.measure_machine_write()
        for format_name in [] if self.old_only else READERS:
            source = f"OUT.{format_name}"
            self.each_size(lambda size, folder: self.write(folder, format_name, source))
            self.measure(f"-f {format_name} -t list", ["-f", format_name, "-t", "list", source],
                         None)
            self.each_size(lambda size, folder: remove(folder / source))
        self.each_size(lambda size, folder: remove(folder / "LIST.BBS"))
        self.each_size(lambda size, folder: self.generate("raw", size, folder / "RAW.TXT"))
        for size, folder in self.folders.items():
            self.entries[size] = count_lines(folder / "RAW.TXT") // 6
        for job, arguments, linked in self.chosen(IMPORTS):
            self.measure(job, arguments, linked)
        for folder in self.folders.values():
            for path in folder.iterdir():
                remove(path)
            folder.rmdir()
        return self.rows, self.failures

    def chosen(self, jobs):
        return [job for job in jobs if not self.old_only or job[0].startswith("/")]

    def each_size(self, action):
        for size in sorted(self.sizes, reverse=True):
            action(size, self.folders[size])

    def generate(self, kind, size, path):
        subprocess.run([self.generator, kind, str(self.seed), str(size), str(path)], check=True)

    def write(self, folder, format_name, name):
        with open(folder / name, "wb") as out:
            subprocess.run([self.vorn, "-t", format_name, "LIST.BBS"], cwd=folder, stdout=out,
                           check=True)

    def measure(self, job, arguments, linked):
        """Times `vorn ARGUMENTS` at each size in turn, `runs` times, then its peak memory at
        each. `linked` names the output of an old switch, which must not be standard output's
        /dev/null: the old switches refuse to write onto their own screen."""
        command = [self.vorn] + arguments
        times = {size: [] for size in self.sizes}
        rss = {}
        for folder in self.folders.values():
            if linked:
                remove(folder / linked)
                (folder / linked).symlink_to("/dev/null")
        screen = lambda folder: folder / "SCREEN" if linked else None
        for _ in range(self.runs):
            for size, folder in self.folders.items():
                wall, code = timed(command, folder, screen(folder))
                if code != 0:
                    self.failures.append(f"{job} at {size_name(size)} (scaling) ended with "
                                         f"{code}")
                times[size].append(wall)
        for size, folder in self.folders.items():
            rss[size] = peak_rss_kib(command, folder, screen(folder))
            remove(folder / "SCREEN")
            if linked:
                remove(folder / linked)
        self.add_row(job, times, rss)

    def measure_machine_write(self):
        """The machine's own cost of storing bytes in tmpfs: dd writing twice the list (about
        what /T: writes), alternated like the jobs."""
        times = {size: [] for size in self.sizes}
        for _ in range(self.runs):
            for size, folder in self.folders.items():
                times[size].append(dd_write(folder, 2 * self.entries[size] * ENTRY))
        self.add_row("dd writing twice the list, to tmpfs", times, None)

    def add_row(self, job, times, rss):
        per_entry = {size: [t / max(self.entries[size], 1) * 1e9 for t in runs]
                     for size, runs in times.items()}
        small, big = min(self.sizes), max(self.sizes)
        change = statistics.median(per_entry[big]) / statistics.median(per_entry[small]) - 1
        self.rows.append({"job": job, "per_entry": per_entry, "change": change, "rss_kib": rss})


def count_lines(path):
    lines = 0
    with open(path, "rb") as f:
        while chunk := f.read(1 << 24):
            lines += chunk.count(b"\n")
    return lines


def report(rows, sizes, runs):
    small, big = size_name(min(sizes)), size_name(max(sizes))
    print(f"Time per entry at {small} and {big}, {runs} runs each, the two sizes alternated, "
          "each output to /dev/null; medians with the fastest and the slowest run.")
    print()
    print(f"| job | ns/entry at {small} | at {big} | {big} against {small} | peak RSS at {small} "
          f"| at {big} |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        cells = [f"`{r['job']}`"]
        for size in (min(sizes), max(sizes)):
            values = r["per_entry"][size]
            cells.append(f"{statistics.median(values):.1f} ({min(values):.1f}–{max(values):.1f})")
        cells.append(f"{r['change'] * 100:+.1f} %")
        for size in (min(sizes), max(sizes)):
            cells.append(f"{r['rss_kib'][size] / 1024:.1f} MiB" if r["rss_kib"] else "")
        print("| " + " | ".join(cells) + " |")
