#!/usr/bin/env python3
"""Checks what vorn writes from a list against an independent reading of the list: the CSV
with Python's csv module (a text a spreadsheet would run as a formula with one more
apostrophe before it), every JSON Lines line and the JSON array with its json module, the
report and raw text line by line against their layouts. The code page table is written out
here anew.

    check_formats.py LIST CSV JSONL REPORT RAW JSON
"""

import csv
import datetime
import json
import struct
import sys

TEXTS = [("phone", 0, 20), ("system", 21, 30), ("sysop", 52, 30), ("description", 83, 30),
         ("speed", 114, 4), ("software", 119, 8)]
ADDED_BY = ("added_by", 136, 36)
NAMES = [name for name, _, _ in TEXTS] + ["first_recorded", "last_edited", "added_by"]
LABELS = ["Phone Number: ", "System Name: ", "Sysop Name: ", "Description: ",
          "Max Modem Speed: ", "Software: "]
GLYPHS = "\u2400☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
DAYS_BEFORE = [0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334]


def char(byte):
    if byte < 0x20:
        return GLYPHS[byte]
    if byte == 0x7F:
        return "\u2302"
    return chr(byte) if byte < 0x7F else bytes([byte]).decode("cp437")


def decoded(raw):
    return "".join(char(b) for b in raw)


def text(entry, offset, width):
    return decoded(entry[offset + 1:offset + 1 + min(entry[offset], width)])


def area(entry, offset, width):
    return decoded(entry[offset + 1:offset + 1 + width])


def holds_only_its_text(entry, offset, width):
    length, chars = entry[offset], entry[offset + 1:offset + 1 + width]
    return (length <= width and chars[length:] == b" " * (width - length)
            and (length == 0 or chars[length - 1] != 0x20))


def iso(stamp):
    return (datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=stamp)).strftime(
        "%Y-%m-%dT%H:%M:%S")


def picture(stamp):
    moment = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=stamp)
    numbers = [moment.month, moment.day, moment.year - 1900, moment.hour, moment.minute]
    shown = [f"{n:2d}" if -9 <= n <= 99 else f"%{n}" for n in numbers]
    return f"{shown[0]}/{shown[1]}/{shown[2]} {shown[3]}:{shown[4]}"


def values(entry):
    first, last = struct.unpack_from("<ii", entry, 128)
    return ([text(entry, o, w) for _, o, w in TEXTS] + [iso(first), iso(last)]
            + [text(entry, ADDED_BY[1], ADDED_BY[2])])


def guarded(entry, offset, width):
    """The CSV cell of a text: after any apostrophes, = + - or @ asks for one more apostrophe
    (a tab or a CR is written as its glyph, which starts no formula)."""
    raw = entry[offset + 1:offset + 1 + min(entry[offset], width)]
    after = raw.lstrip(b"'")
    return ("'" if after and after[0] in b"=+-@" else "") + decoded(raw)


def csv_values(entry):
    first, last = struct.unpack_from("<ii", entry, 128)
    return ([guarded(entry, o, w) for _, o, w in TEXTS] + [iso(first), iso(last)]
            + [guarded(entry, ADDED_BY[1], ADDED_BY[2])])


def check(condition, what):
    if not condition:
        raise SystemExit(f"check_formats: {what}")


def check_object(k, member, entry):
    odd = [(n, o, w) for n, o, w in TEXTS + [ADDED_BY] if not holds_only_its_text(entry, o, w)]
    check(list(member) == NAMES + (["areas"] if odd else []), f"JSON {k} members {list(member)}")
    check([member[n] for n in NAMES] == values(entry), f"JSON {k} values")
    if odd:
        expected = {n: {"length": entry[o], "area": area(entry, o, w)} for n, o, w in odd}
        check(member["areas"] == expected, f"JSON {k} areas {member['areas']} != {expected}")


def main(list_path, csv_path, jsonl_path, report_path, raw_path, json_path):
    data = open(list_path, "rb").read()
    entries = [data[i:i + 173] for i in range(0, len(data) - 172, 173)]

    with open(csv_path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    check(rows[0] == NAMES, f"CSV header {rows[0]}")
    check(len(rows) == len(entries) + 1, f"{len(rows) - 1} CSV rows for {len(entries)} entries")
    for k, (row, entry) in enumerate(zip(rows[1:], entries), 1):
        check(row == csv_values(entry), f"CSV row {k}: {row} != {csv_values(entry)}")

    with open(jsonl_path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    check(lines[-1] == "", "JSON Lines does not end with a line end")
    check(len(lines) - 1 == len(entries), "JSON Lines has a line an entry")
    for k, (line, entry) in enumerate(zip(lines, entries), 1):
        check_object(k, json.loads(line), entry)

    with open(json_path, encoding="utf-8") as f:
        array = json.load(f)
    check(isinstance(array, list) and len(array) == len(entries), "the JSON array has an entry each")
    for k, (member, entry) in enumerate(zip(array, entries), 1):
        check_object(k, member, entry)

    with open(report_path, encoding="utf-8", newline="") as f:
        report = f.read()
    expected = ""
    for entry in entries:
        first, last = struct.unpack_from("<ii", entry, 128)
        for label, (_, o, w) in zip(LABELS, TEXTS):
            expected += label + text(entry, o, w) + "\n"
        expected += f"First date recorded: {picture(first)}\nLast date edited: {picture(last)}\n"
        expected += "Added by: " + text(entry, ADDED_BY[1], ADDED_BY[2]) + "\n\n"
    check(report == expected, "the report differs from its layout")

    with open(raw_path, encoding="utf-8", newline="") as f:
        raw = f.read()
    expected = "".join(area(entry, o, w) + "\r\n" for entry in entries for _, o, w in TEXTS)
    check(raw == expected, "the raw text differs from its layout")
    print(f"check_formats: {len(entries)} entries in every format as the list holds them")


if __name__ == "__main__":
    main(*sys.argv[1:])
