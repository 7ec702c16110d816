"""Writes a small list of the entries that the sample list lacks, for the comparison of
doc/bbs-list.ksy with vorn's JSON Lines: python3 edge_list.py OUT

Each entry is built field by field; a field given as (length byte, area) is written as it
stands, a field given as text gets its length and blanks after it.
"""

import struct
import sys

CAPACITIES = (20, 30, 30, 30, 4, 8)  # phone, system, sysop, description, speed, software
ADDED_BY = 36


def field(value, capacity):
    if isinstance(value, tuple):
        length, area = value
    else:
        length, area = len(value), value
    area = area.ljust(capacity, b" ")
    assert len(area) == capacity
    return bytes([length]) + area


def entry(texts, first, last, added_by=b"Edge cases"):
    raw = b"".join(field(value, capacity) for value, capacity in zip(texts, CAPACITIES))
    raw += struct.pack("<ii", first, last) + field(added_by, ADDED_BY)
    assert len(raw) == 173
    return raw


ENTRIES = [
    # Plain text everywhere, each field's area full or filled with blanks.
    entry((b"1-555-0100", b"A" * 30, b"Sysop", b"Plain", b"2400", b"Software"), 0, 86399),
    # The bytes code page 437 leaves to control characters, a zero byte among them, and
    # the top of the table, all counted by the length byte.
    entry((b"\x00\x01\x02\x1f\x7f", b"\x80\x9b\xb0\xdb\xe1\xfe\xff", b"\x03\x04\x05\x06",
           b"tab\there", b"\x18\x19", b"\x1a\x1b\x1c\x1d"), -1, 1),
    # What JSON must escape.
    entry((b'"', b'"quoted" and \\back\\', b"a\\b", b"/slash/", b"", b"\x7f"),
          -(2**31), 2**31 - 1),
    # Length bytes above the capacity, zero with text behind it, and counting blanks.
    entry(((255, b"1-555-0199 and more"), (31, b"x" * 30), (0, b"left over"),
           (5, b"Ann  "), (0, b""), (9, b"12345678")), 946684800, 2145916800),
    # Filler of zero bytes and of old text behind shorter ones.
    entry(((3, b"abc" + b"\x00" * 17), (4, b"Shortened name"), b"Sysop", (2, b"ab\x00 "),
           (1, b"9\x00\x00\x00"), (0, b"\x00" * 8)), 631152000, 631152000,
          added_by=(6, b"Ada M.\x00and the rest")),
]

with open(sys.argv[1], "wb") as out:
    out.write(b"".join(ENTRIES))
