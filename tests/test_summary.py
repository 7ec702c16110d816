#!/usr/bin/env python3
"""The summary of one CTest run, from the log it leaves (Testing/Temporary/LastTest.log): how
many tests passed, were skipped and failed, and each skipped test by name with the reason it
gave (what follows GoogleTest's "Skipped" line), as CTest's own "100% tests passed" counts a
skipped test as passed and says nothing of why it was skipped.

usage: test_summary.py NAME LOG
"""
import re
import sys

STARTED = re.compile(r"^\d+/\d+ Test: (.+)$")
SKIPPED_AT = re.compile(r"^.*:\d+: Skipped$")


def tests_in(log):
    """Each test of the log: (name, its output lines, whether it passed, whether skipped)."""
    tests = []
    lines = log.split("\n")
    i = 0
    while i < len(lines):
        started = STARTED.match(lines[i])
        i += 1
        if not started:
            continue
        output = []
        while i < len(lines) and lines[i] != "Output:":
            i += 1
        i += 2  # "Output:" and the rule below it
        while i < len(lines) and lines[i] != "<end of output>":
            output.append(lines[i])
            i += 1
        verdict = []
        while i < len(lines) and not lines[i].startswith('"' + started.group(1) + '" end time'):
            verdict.append(lines[i])
            i += 1
        told = "\n".join(verdict)
        skipped = "Skip regular expression found" in told or "Skip return code" in told
        passed = skipped or "Test Passed." in told or "Required regular expression found" in told
        # A parameterised test's name is followed by its parameter: "  # GetParam() = ...".
        tests.append((started.group(1).split("  # ")[0], output, passed, skipped))
    return tests


def reason(output):
    """What a skipped test said of why: the lines after GoogleTest's "file:line: Skipped"."""
    for at, line in enumerate(output):
        if SKIPPED_AT.match(line):
            said = []
            for text in output[at + 1:]:
                if text.startswith("[  SKIPPED ]") or not text.strip():
                    break
                said.append(text.strip())
            if said:
                return " ".join(said)
    return "no reason given"


def summary(name, log):
    tests = tests_in(log)
    skipped = [(test, reason(output)) for test, output, _, was_skipped in tests if was_skipped]
    failed = [test for test, _, passed, _ in tests if not passed]
    lines = [f"{name}: {len(tests)} tests: {len(tests) - len(skipped) - len(failed)} passed, "
             f"{len(skipped)} skipped, {len(failed)} failed"]
    lines += [f"  skipped {test}: {why}" for test, why in skipped]
    lines += [f"  failed {test}" for test in failed]
    return "\n".join(lines)


def main():
    name, path = sys.argv[1], sys.argv[2]
    with open(path, errors="replace") as log:
        print(summary(name, log.read()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
