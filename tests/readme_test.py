#!/usr/bin/env python3
"""README.md as a newcomer reads it: every ```console block is a transcript, run in order in
one shell from the top of a clone (its examples and the program under test as
build/program/vorn), under a clock frozen at the tour's moment, and each command must show
exactly what the block shows beneath it, every line and blank line in its place. A command
runs with its standard output and standard error in one pipe, as on a terminal: each line
comes where the command writes it (a message of a program whose output goes through a pipe
to another comes before that one's lines, as it is written first). Only what a terminal does
not show is not compared: the blanks and the CR at the end of a line (a report's padded
fields, CSV's CR LF). A ```sh block of DuckDB's command lines alone (`duckdb -c "..."`), which
shows no output, is run in its place among them, each line a step that must succeed; where
the duckdb program is not installed, its statements run in DuckDB's engine for Node.js
(tests/duckdb, which tests/run installs into build/tools/duckdb). The sizes README gives of
the packages' programs are checked against the ones built.

usage: readme_test.py SOURCE_DIR VORN [--duckdb TOOLS_DIR] [--sizes DEB_PROGRAM TARBALL_PROGRAM]
"""
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile

# The moment of the tour, which the lists it makes are stamped with.
TOUR_CLOCK = "2026-12-22 15:30:00"
STEP_SECONDS = 60
DONE = "__readme_step_done__"

SIZES = re.compile(r"The \.deb's program is ([0-9.]+) MB and the tarball's ([0-9.]+) MB")


def duckdb_steps(lines, first):
    """The steps of an ```sh block of DuckDB's command lines alone, none shown: (line number,
    command, None); None for a block that holds anything else."""
    steps = []
    for offset, line in enumerate(lines):
        if not line.strip():
            continue
        if not line.startswith("duckdb "):
            return None
        steps.append((first + offset + 1, line, None))
    return steps or None


def transcripts(text):
    """Each console block's steps: (line number, command, the lines shown under it); and each
    block of DuckDB's lines, in its place."""
    blocks = []
    lines = text.split("\n")
    number = 0
    while number < len(lines):
        fence = lines[number].strip()
        if fence == "```sh":
            end = number + 1
            while end < len(lines) and lines[end].strip() != "```":
                end += 1
            steps = duckdb_steps(lines[number + 1:end], number + 1)
            if steps:
                blocks.append(steps)
            number = end + 1
            continue
        if fence != "```console":
            number += 1
            continue
        steps = []
        number += 1
        while number < len(lines) and lines[number].strip() != "```":
            line = lines[number]
            if line.startswith("$ "):
                steps.append((number + 1, line[2:], []))
            elif steps:
                steps[-1][2].append(line)
            else:
                raise SystemExit(f"README.md:{number + 1}: a console block begins with a command")
            number += 1
        blocks.append(steps)
        number += 1
    return blocks


def shown(lines):
    """The lines as a terminal shows them: blanks and a CR at the end of a line are not seen."""
    return [line.rstrip(" \r") for line in lines]


class Shell:
    """One bash for the whole README, so that cd, variables and files carry on."""

    def __init__(self, clone, scratch, duckdb=None):
        environment = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": scratch,
            "TMPDIR": scratch,
            "TZ": "UTC",
            "LANG": "C.UTF-8",
            "TERM": "dumb",
            "FAKETIME_DONT_FAKE_MONOTONIC": "1",
        }
        # A sanitized build's options, as its test preset sets them.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                environment[name] = os.environ[name]
        self.steps = os.path.join(scratch, "steps")
        os.mkdir(self.steps)
        self.process = subprocess.Popen(
            ["faketime", "-f", TOUR_CLOCK, "bash", "--noprofile", "--norc"], cwd=clone,
            env=environment, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.count = 0
        if duckdb:
            self.run(f"duckdb() {{ node '{duckdb[0]}' '{duckdb[1]}' \"$@\"; }}")

    def run(self, command):
        self.count += 1
        out = os.path.join(self.steps, f"{self.count}")
        # Both streams into one file, each write where it comes, as on a terminal; the
        # step's status is left in $? for the next one, as at a prompt.
        self.process.stdin.write(
            f"{{ {command}\n}} >'{out}.out' 2>&1 </dev/null; __status=$?\n"
            f"echo $__status >'{out}.status'; echo {DONE}; (exit $__status)\n")
        self.process.stdin.flush()
        ready, _, _ = select.select([self.process.stdout], [], [], STEP_SECONDS)
        if not ready or self.process.stdout.readline().strip() != DONE:
            raise SystemExit(f"'{command}' did not end within {STEP_SECONDS} s")
        with open(out + ".status") as status:
            self.status = int(status.read())
        with open(out + ".out", errors="replace", newline="") as written:
            lines = written.read().split("\n")
        # The end of the last line ends no line of its own.
        return lines[:-1] if lines and lines[-1] == "" else lines

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def duckdb_stand_in(source, tools, failures):
    """What runs `duckdb` in the transcripts: the program where it is installed (None), else
    (the script, the packages) for DuckDB's engine for Node.js; False when neither is there."""
    if shutil.which("duckdb", path="/usr/local/bin:/usr/bin:/bin"):
        return None
    if os.path.isdir(os.path.join(tools, "node_modules", "@duckdb", "node-api")):
        return (os.path.abspath(os.path.join(source, "tests", "duckdb", "duckdb_c.js")),
                os.path.abspath(tools))
    failures.append(f"README.md has DuckDB's lines, and neither duckdb nor DuckDB for Node.js in "
                    f"{tools} is installed; tests/run installs it, or: mkdir -p {tools} && cp "
                    f"{source}/tests/duckdb/package*.json {tools} && npm ci --prefix {tools}")
    return False


def run_transcripts(shell, blocks, document, shows, failures):
    """Runs each block's commands in `shell`: a command shown with its output must write just
    that; one shown without (a block of DuckDB's lines) must succeed. Returns how many ran."""
    steps = 0
    for block in blocks:
        for line, command, expected in block:
            steps += 1
            got = shell.run(command)
            if expected is None:
                if shell.status != 0:
                    failures.append(f"{document}:{line}: {command}\n  failed:\n" +
                                    "".join(f"    {text!r}\n" for text in got))
            elif shown(got) != shown(expected):
                failures.append(
                    f"{document}:{line}: $ {command}\n  it wrote:\n" +
                    "".join(f"    {text!r}\n" for text in got) +
                    f"  {shows}:\n" +
                    "".join(f"    {text!r}\n" for text in expected))
    return steps


def check_transcripts(source, vorn, duckdb_tools, failures):
    with open(os.path.join(source, "README.md")) as readme:
        blocks = transcripts(readme.read())
    if not blocks:
        failures.append("README.md has no console block")
    duckdb = None
    if any(expected is None for block in blocks for _, _, expected in block):
        duckdb = duckdb_stand_in(source, duckdb_tools, failures)
        if duckdb is False:
            return
    scratch = tempfile.mkdtemp()
    try:
        clone = os.path.join(scratch, "vorn")
        shutil.copytree(os.path.join(source, "examples"), os.path.join(clone, "examples"))
        os.makedirs(os.path.join(clone, "build", "program"))
        os.symlink(os.path.abspath(vorn), os.path.join(clone, "build", "program", "vorn"))
        shell = Shell(clone, scratch, duckdb)
        steps = run_transcripts(shell, blocks, "README.md", "README shows", failures)
        shell.close()
        # The examples themselves are never written to: the tour runs in a scratch folder.
        for name in os.listdir(os.path.join(clone, "examples")):
            with open(os.path.join(clone, "examples", name), "rb") as ran, \
                    open(os.path.join(source, "examples", name), "rb") as kept:
                if ran.read() != kept.read():
                    failures.append(f"the tour wrote over examples/{name}")
        print(f"README.md: {steps} commands in {len(blocks)} transcripts")
    finally:
        shutil.rmtree(scratch)


def stripped_megabytes(program):
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "vorn")
        subprocess.run(["strip", "-o", copy, program], check=True)
        return os.path.getsize(copy) / 1e6


def check_sizes(source, deb_program, tarball_program, failures):
    with open(os.path.join(source, "README.md")) as readme:
        found = SIZES.search(readme.read())
    if not found:
        failures.append("README.md gives no sizes of the packages' programs")
        return
    measured = [f"{stripped_megabytes(program):.1f}" for program in (deb_program, tarball_program)]
    if list(found.groups()) != measured:
        failures.append(f"README.md gives the programs as {found.group(1)} MB and "
                        f"{found.group(2)} MB; the build makes them {measured[0]} MB and "
                        f"{measured[1]} MB")
    else:
        print(f"README.md: the sizes {measured[0]} MB and {measured[1]} MB are the build's")


def main():
    source, vorn = sys.argv[1], sys.argv[2]
    options = sys.argv[3:]
    duckdb_tools = os.path.join(source, "build", "tools", "duckdb")
    if options[:1] == ["--duckdb"]:
        duckdb_tools, options = options[1], options[2:]
    failures = []
    check_transcripts(source, vorn, duckdb_tools, failures)
    if len(options) == 3 and options[0] == "--sizes":
        check_sizes(source, options[1], options[2], failures)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
