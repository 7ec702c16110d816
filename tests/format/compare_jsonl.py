"""Reads a list with the parser compiled from doc/bbs-list.ksy and checks, entry by entry
and member by member, that vorn's JSON Lines output of the same list says the same:

    python3 compare_jsonl.py PARSER_DIR LIST JSONL

Needs the Kaitai Struct runtime for Python (Debian's python3-kaitaistruct).
"""

import datetime
import json
import os
import sys

TEXT_FIELDS = ("phone", "system", "sysop", "description", "speed", "software")
# How vorn shows the bytes that code page 437 leaves to control characters: as the
# glyphs of the IBM PC's screen.
LOW_GLYPHS = "\u2400" + (
    "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a"
    "\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192"
    "\u2190\u221f\u2194\u25b2\u25bc")
SCREEN = {code: LOW_GLYPHS[code] for code in range(0x20)}
SCREEN[0x7F] = "\u2302"


def shown(text):
    """Text decoded as IBM437 (control characters below 0x20 and at 0x7F) as vorn shows it."""
    return text.translate(SCREEN)


def stamp(seconds):
    moment = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=seconds)
    return moment.strftime("%Y-%m-%dT%H:%M:%S")


def canonical(field):
    """Whether the length byte and the text say all there is to say of the area."""
    length, area = field.length, field.area
    return (length <= field.capacity and all(byte == 0x20 for byte in area[length:])
            and (length == 0 or area[length - 1] != 0x20))


def expected_object(entry):
    """The members vorn writes for one entry, in order, as (name, value) pairs."""
    text = lambda name: (name, shown(getattr(entry, name).text))
    members = [text(name) for name in TEXT_FIELDS]
    members += [("first_recorded", stamp(entry.first_recorded)),
                ("last_edited", stamp(entry.last_edited)), text("added_by")]
    areas = [(name, [("length", field.length), ("area", shown(field.area.decode("cp437")))])
             for name, field in ((name, getattr(entry, name))
                                 for name in TEXT_FIELDS + ("added_by",))
             if not canonical(field)]
    if areas:
        members.append(("areas", areas))
    return members


def fail(message):
    print(message)
    sys.exit(1)


def main():
    parser_dir, list_path, jsonl_path = sys.argv[1:]
    sys.path.insert(0, parser_dir)
    from bbs_list import BbsList  # pylint: disable=import-outside-toplevel

    parsed = BbsList.from_file(list_path)
    size = os.path.getsize(list_path)
    if len(parsed.entries) != size // 173 or len(parsed.partial_entry) != size % 173:
        fail(f"the description reads {len(parsed.entries)} entries and "
             f"{len(parsed.partial_entry)} bytes more from {size} bytes")
    with open(jsonl_path, "rb") as output:
        written = output.read()
    try:
        lines = written.decode("utf-8").split("\n")
    except UnicodeDecodeError as error:
        fail(f"the JSON Lines are not UTF-8: {error}")
    if lines[-1] != "":
        fail("the last line of the JSON Lines does not end in a line feed")
    lines.pop()
    if len(lines) != len(parsed.entries):
        fail(f"{len(lines)} lines of JSON for {len(parsed.entries)} entries")

    mismatches = 0
    with_areas = 0
    for number, (line, entry) in enumerate(zip(lines, parsed.entries), start=1):
        expected = expected_object(entry)
        try:
            # Each object as its (name, value) pairs in order, the nested ones too.
            got = json.loads(line, object_pairs_hook=list)
        except json.JSONDecodeError as error:
            print(f"entry {number}: not JSON ({error}): {line}")
            mismatches += 1
            continue
        with_areas += any(name == "areas" for name, _ in expected)
        if got != expected:
            mismatches += 1
            print(f"entry {number}:")
            print(f"  vorn wrote {got}")
            print(f"  expected   {expected}")

    # The comparison is worth something only if the list has both kinds of entry.
    if not 0 < with_areas < len(lines):
        fail(f"{with_areas} of {len(lines)} entries need an \"areas\" member; "
                 "the list does not test both kinds")
    print(f"{len(lines)} entries compared, {with_areas} with \"areas\": "
          f"{len(lines) - mismatches} passed, {mismatches} failed")
    sys.exit(1 if mismatches else 0)


if __name__ == "__main__":
    main()
