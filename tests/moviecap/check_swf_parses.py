#!/usr/bin/python3
"""Confirms with an independent SWF parser (Debian's python3-yaswfp) that
the test movies are SWF files: every tag of every movie given parses.
Compressed movies are unpacked to plain ones first: the parser reads no
LZMA, and it refuses a zlib-compressed file whose header declares a length
other than the body's, as FreeHEP's writer declares one byte too many
(said for each such file; the player takes the End tag as the end).

    check_swf_parses.py MOVIE...
"""

import lzma
import os
import sys
import tempfile
import zlib

from yaswfp import swfparser


def plain(path, data):
    if data[:3] == b"FWS":
        return data
    if data[:3] == b"CWS":
        body = zlib.decompress(data[8:])
    else:
        props, packed = data[12:17], data[17:]
        body = lzma.decompress(props + b"\xff" * 8 + packed, format=lzma.FORMAT_ALONE)
    declared = int.from_bytes(data[4:8], "little")
    if declared != len(body) + 8:
        print("%s: note: the header declares %d bytes, the file has %d" % (os.path.basename(path), declared,
                                                                           len(body) + 8))
    return b"FWS" + data[3:4] + (len(body) + 8).to_bytes(4, "little") + body


def main():
    failures = 0
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = plain(path, f.read())
        with tempfile.NamedTemporaryFile(suffix=".swf") as copy:
            copy.write(data)
            copy.flush()
            try:
                swf = swfparser.parsefile(copy.name)
                names = [tag.name for tag in swf.tags]
                unknown = [n for n in names if n.startswith("Unknown") or n.startswith("Unspecified")]
                if unknown:
                    raise ValueError("unknown tags " + ", ".join(unknown))
                print("%s: %d tags" % (os.path.basename(path), len(names)))
            except Exception as e:  # the parser raises many kinds
                print("%s: does not parse: %s" % (path, e))
                failures += 1
    print("%d passed, %d failed" % (len(sys.argv) - 1 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
