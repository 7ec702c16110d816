meta:
  id: bbs_list
  title: List of bulletin-board systems (.BBS)
  file-extension: bbs
  license: MIT
  ks-version: '0.9'
  endian: le
doc: |
  A list of bulletin-board systems, as vorn reads and writes it: entries of exactly 173
  bytes, back to back, with no header.

  Text is IBM code page 437. A text field is a length byte L and a character area of a
  fixed capacity; its text is the first min(L, capacity) bytes of the area, and the rest
  of the area is filler that may hold anything: blanks, zero bytes, or what an earlier,
  longer text left there. A length byte above the capacity means the whole area.
  The bytes 0x01 to 0x1F and 0x7F are the glyphs the IBM PC shows for them (U+263A,
  U+263B, ... U+25BC, U+2302), not control characters, and 0x00 is shown as U+2400;
  the decoding to a string below, through the IBM437 codec, gives control characters
  for those bytes instead.

  A file whose size is not a multiple of 173 holds as many entries as fit, and a short
  tail that vorn ignores. For that reason the entries are counted from the size of the
  file rather than read with `repeat: eos`, which would fail on the tail.
doc-ref: doc/vorn.1, FILE FORMATS
seq:
  - id: entries
    type: entry
    size: 173
    repeat: expr
    repeat-expr: _io.size / 173
    doc: Every whole entry of the file, in order.
  - id: partial_entry
    size-eos: true
    doc: |
      What follows the last whole entry: fewer than 173 bytes, left when a file is cut
      short. It is no entry, and vorn ignores it. Empty in a well-formed list.
types:
  entry:
    doc: One bulletin-board system.
    seq:
      - id: phone
        type: text_field
        size: 21
        doc: The phone number (offset 0; length byte and 20 characters).
      - id: system
        type: text_field
        size: 31
        doc: The name of the system (offset 21; length byte and 30 characters).
      - id: sysop
        type: text_field
        size: 31
        doc: The name of the system operator (offset 52; length byte and 30 characters).
      - id: description
        type: text_field
        size: 31
        doc: What the system offers (offset 83; length byte and 30 characters).
      - id: speed
        type: text_field
        size: 5
        doc: |
          The highest modem speed, as text, such as "2400" or "14.4" (offset 114; length
          byte and 4 characters).
      - id: software
        type: text_field
        size: 9
        doc: The software the system runs (offset 119; length byte and 8 characters).
      - id: first_recorded
        type: s4
        doc: |
          When the entry was first recorded (offset 128): seconds since 1970-01-01 00:00:00
          on the local clock of whoever wrote it, with no time zone and every day 86400
          seconds long. Negative for times before 1970.
      - id: last_edited
        type: s4
        doc: When the entry was last edited (offset 132), counted as first_recorded is.
      - id: added_by
        type: text_field
        size: 37
        doc: Who added the entry (offset 136; length byte and 36 characters).
  text_field:
    doc: A length byte and a character area, which fill the field's size.
    seq:
      - id: length
        type: u1
        doc: How many bytes of the area are the text; more than the capacity means all.
      - id: area
        size-eos: true
        doc: The character area, text then filler; its size is the field's capacity.
    instances:
      capacity:
        value: _io.size - 1
        doc: How many characters the area holds.
      text:
        pos: 1
        size: 'length < capacity ? length : capacity'
        type: str
        encoding: IBM437
        doc: |
          The field's text: the first min(length, capacity) bytes of the area. Trailing
          blanks, when the length byte counts them, are part of it.
