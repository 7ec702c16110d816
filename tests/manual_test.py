#!/usr/bin/env python3
"""The worked examples of the manual, doc/vorn.1, as a reader of the page sees them: each
block of filled-off text (.nf to .fi) whose lines begin with "$ " is a transcript, run in
order in one shell, in a scratch folder that holds a copy of examples/ and has the program
under test on the PATH as vorn, under README's frozen clock; each command must show what the
page shows beneath it, its escapes read as man renders them (\\- a minus, \\e a backslash,
\\(dq a quote). A comment line ".\\" $ COMMAND" in such a block makes the files the example
names: it is run, must succeed, and shows nothing. A page with no such block fails.

usage: manual_test.py SOURCE_DIR VORN
"""
import os
import re
import shutil
import sys
import tempfile

from readme_test import Shell, run_transcripts

ESCAPES = [("\\-", "-"), ("\\(dq", '"'), ("\\(aq", "'"), ("\\&", ""), ("\\e", "\\")]
SETUP = '.\\" $ '


def as_rendered(line):
    for escape, character in ESCAPES:
        line = line.replace(escape, character)
    if re.search(r"\\[^ ]", line):
        raise SystemExit(f"vorn.1: an escape the test does not read: {line!r}")
    return line


def transcripts(text):
    """Each worked example's steps: (line number, command, the lines shown, or None for a
    step that shows nothing)."""
    blocks = []
    lines = text.split("\n")
    number = 0
    while number < len(lines):
        if lines[number] != ".nf":
            number += 1
            continue
        end = number + 1
        while end < len(lines) and lines[end] != ".fi":
            end += 1
        body = lines[number + 1:end]
        if any(line.startswith("$ ") for line in body):
            steps = []
            for offset, line in enumerate(body):
                where = number + 2 + offset
                if line.startswith(SETUP):
                    steps.append((where, line[len(SETUP):], None))
                elif line.startswith("$ "):
                    steps.append((where, as_rendered(line[2:]), []))
                elif steps and steps[-1][2] is not None:
                    steps[-1][2].append(as_rendered(line))
                else:
                    raise SystemExit(f"vorn.1:{where}: a worked example begins with output")
            blocks.append(steps)
        number = end + 1
    return blocks


def main():
    source, vorn = sys.argv[1], sys.argv[2]
    with open(os.path.join(source, "doc", "vorn.1")) as page:
        blocks = transcripts(page.read())
    failures = []
    if not blocks:
        failures.append("vorn.1 has no worked example")
    scratch = tempfile.mkdtemp()
    try:
        folder = os.path.join(scratch, "examples")
        shutil.copytree(os.path.join(source, "examples"), folder)
        program = os.path.join(scratch, "program")
        os.mkdir(program)
        os.symlink(os.path.abspath(vorn), os.path.join(program, "vorn"))
        shell = Shell(folder, scratch)
        shell.run(f"export PATH='{program}':\"$PATH\"")
        steps = run_transcripts(shell, blocks, "vorn.1", "the page shows", failures)
        shell.close()
        print(f"vorn.1: {steps} commands in {len(blocks)} worked examples")
    finally:
        shutil.rmtree(scratch)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
