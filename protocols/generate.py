#!/usr/bin/env python3
"""Generates the C++ tables, records and codecs of one message group from its catalogue.

usage: generate.py CATALOGUE OUTDIR [--mirror CLASS ROLE]
Writes OUTDIR/<prefix>_catalogue.h/.cpp, <prefix>_records.h, <prefix>_codecs.h/.cpp and the
protocol class in <prefix>_group.h/.cpp, <prefix>_dispatch.cpp and <prefix>_send.cpp, where
<prefix> is the catalogue's file name without extension. A file whose text is unchanged is not
rewritten, so its dependants are not rebuilt. With --mirror it writes only the protocol class of
the group's other side, named CLASS with role ROLE, into <prefix>_mirror_group.h/.cpp,
<prefix>_mirror_dispatch.cpp and <prefix>_mirror_send.cpp (test peers use it)."""

import os
import sys

sys.dont_write_bytecode = True  # the source tree stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from protogen import catalogue, emit_codecs, emit_group, emit_records, emit_tables  # noqa: E402


# The tables, records and codecs of a group, then its protocol class (the only part a mirror has).
TABLE_OUTPUTS = {
    "_catalogue.h": emit_tables.emit_header,
    "_catalogue.cpp": emit_tables.emit_source,
    "_records.h": emit_records.emit_header,
    "_codecs.h": emit_codecs.emit_header,
    "_codecs.cpp": emit_codecs.emit_source,
}
GROUP_OUTPUTS = {
    "_group.h": emit_group.emit_header,
    "_group.cpp": emit_group.emit_source,
    "_dispatch.cpp": emit_group.emit_dispatch,
    "_send.cpp": emit_group.emit_send,
}


def write_if_changed(path, text):
    try:
        with open(path, encoding="ascii") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path + ".tmp", "w", encoding="ascii") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main(argv):
    mirror = None
    if len(argv) == 6 and argv[3] == "--mirror":
        mirror = argv[4:6]
    elif len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    source, outdir = argv[1], argv[2]
    prefix = os.path.splitext(os.path.basename(source))[0]
    try:
        cat = catalogue.parse(source)
    except catalogue.CatalogueError as error:
        sys.stderr.write("generate.py: %s\n" % error)
        return 1
    name = os.path.basename(source)
    if mirror:
        if cat.skeleton is None:
            sys.stderr.write("generate.py: %s has no skeleton to mirror\n" % source)
            return 1
        cat = catalogue.mirror(cat, *mirror)
        prefix += "_mirror"
        outputs = GROUP_OUTPUTS
    else:
        outputs = dict(TABLE_OUTPUTS, **GROUP_OUTPUTS)
    os.makedirs(outdir, exist_ok=True)
    for suffix, emit in outputs.items():
        write_if_changed(os.path.join(outdir, prefix + suffix), emit(cat, prefix, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
