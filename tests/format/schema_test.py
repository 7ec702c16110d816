#!/usr/bin/python3
"""doc/bbs-entry.schema.json against the program: every object vorn writes, in JSON Lines and
in a JSON array, of the sample, of the edge cases of edge_list.py and of random lists, holds
to the schema; and entries that vorn refuses to read, each a written line with one member
made wrong, break it. Needs Debian's python3-jsonschema.

    schema_test.py VORN SOURCE_DIR
"""

import json
import random
import subprocess
import sys
import tempfile
from pathlib import Path

import jsonschema


def vorn(binary, arguments, data):
    return subprocess.run([binary] + arguments, input=data, capture_output=True)


def main(binary, source):
    source = Path(source)
    schema = json.loads((source / "doc" / "bbs-entry.schema.json").read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    with tempfile.TemporaryDirectory() as work:
        edges = Path(work) / "edges.bbs"
        subprocess.run(["/usr/bin/python3", str(source / "tests" / "format" / "edge_list.py"),
                        str(edges)], check=True)
        rng = random.Random(1996)
        lists = {
            "sample": (source / "examples" / "sample.bbs").read_bytes(),
            "edges": edges.read_bytes(),
            "random": bytes(rng.randrange(256) for _ in range(173 * 2000)),
        }
    failures = 0
    for name, data in lists.items():
        lines = vorn(binary, ["-q", "-f", "list", "-t", "jsonl"], data)
        array = vorn(binary, ["-q", "-f", "list", "-t", "json"], data)
        if lines.returncode != 0 or array.returncode != 0:
            print(f"{name}: vorn failed: {lines.stderr!r} {array.stderr!r}")
            failures += 1
            continue
        objects = [json.loads(line) for line in lines.stdout.decode().splitlines()]
        elements = json.loads(array.stdout)
        if objects != elements:
            print(f"{name}: the JSON array holds other objects than the JSON Lines")
            failures += 1
        for k, entry in enumerate(objects, 1):
            for error in validator.iter_errors(entry):
                print(f"{name}, entry {k}: {error.message}")
                failures += 1
        print(f"{name}: {len(objects)} entries hold to the schema")

    # A line as vorn writes it, then the same with one member wrong: vorn refuses it, and
    # so does the schema.
    written = vorn(binary, ["-q", "-t", "jsonl"], lists["sample"][:173]).stdout.decode().strip()
    entry = json.loads(written)
    wrong = {
        "a text that is no string": {"phone": True},
        "a date that is none": {"first_recorded": "soon"},
        "a moment past the stamps": {"last_edited": "2039-01-19T03:14:07"},
        "an area of a date": {"areas": {"first_recorded": {"length": 1, "area": "x"}}},
        "an area without its length": {"areas": {"phone": {"area": "1" * 20}}},
        "a length byte past 255": {"areas": {"speed": {"length": 256, "area": "2400"}}},
        "a list for a text": {"sysop": ["Ada"]},
    }
    for what, change in wrong.items():
        line = json.dumps(dict(entry, **change), ensure_ascii=False)
        refused = vorn(binary, ["-q", "-f", "jsonl", "-t", "list"], (line + "\n").encode())
        if refused.returncode not in (54, 6):
            print(f"{what}: vorn read it (status {refused.returncode})")
            failures += 1
        if validator.is_valid(json.loads(line)):
            print(f"{what}: the schema takes it")
            failures += 1
    print(f"{len(wrong)} entries vorn refuses break the schema")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
