"""The generator refuses catalogues that break the group's rules, rewrites nothing when its output
would not change, and writes for the small catalogue pinned/pinned.msgs exactly the files committed
in pinned/expected/.  usage: generator_test.py PROTOCOLS_DIR"""

import difflib
import os
import subprocess
import sys
import tempfile
import unittest

PROTOCOLS = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../protocols"))
sys.dont_write_bytecode = True
sys.path.insert(0, PROTOCOLS)

from protogen import catalogue  # noqa: E402

with open(os.path.join(PROTOCOLS, "cpuservice.msgs"), encoding="ascii") as f:
    TEXT = f.read()
with open(os.path.join(PROTOCOLS, "servicerouter.msgs"), encoding="ascii") as f:
    ROUTER_TEXT = f.read()


def replaced(old, new, text=TEXT):
    assert text.count(old) == 1, old
    return text.replace(old, new)


def router(old, new):
    return replaced(old, new, ROUTER_TEXT)


class Refusals(unittest.TestCase):
    # (what, catalogue text, part of the error)
    CASES = [
        ("rows out of byte order",
         replaced("| 63 | SetVCntx |", "| 63 | Set_vfUseCache |").replace("| 64 | Set_vfUseCache |", "| 64 | SetVCntx |"),
         "calls not in ascending byte order at 'Set_vfUseCache', 'SetVCntx'"),
        ("an id that is not the row", replaced("| 24 | FAtCall |", "| 25 | FAtCall |"), "FAtCall has id 25 in row 24"),
        ("a row missing", replaced("| 80 | UsesHardwareFP | none | ret: u4 |\n", ""), "82 requests, expected 83"),
        ("a field name missing from the table", replaced(" vvt word ", " word ").replace("fields 384", "fields 383"),
         "field name vvt is not in the field-name table"),
        ("a name no field uses", replaced(" vvt word ", " vvt vvx word ").replace("fields 384", "fields 385"),
         "used by no field: vvx"),
        ("field names out of order", replaced("vvc vvt", "vvt vvc"), "field names not in ascending byte order"),
        ("a count field after its array",
         replaced("  count: u4, list: list RegisterListEntry[count], fTargetEndian: u1",
                  "  list: list RegisterListEntry[count], count: u4, fTargetEndian: u1"),
         "count field count must come before list"),
        ("a list beside a field whose tag is a list id",
         replaced("  count: u4, list: list InstListEntry[count]", "  count: u4, list: list InstListEntry[count], adrBreak: address"),
         "has tag 22"),
        ("an unknown record type", replaced("| 36 | GetVCntx | none | acntx: CntxRecord |", "| 36 | GetVCntx | none | acntx: CntxRec |"),
         "unknown record type CntxRec"),
        ("an unknown type", replaced("regnum: u4, size: u4", "regnum: u3, size: u4"), "unknown type 'u3'"),
        ("a constant nobody defined", replaced("[FUNC_MaxFunctionsForCPU]", "[FUNC_Max]"), "unknown constant FUNC_Max"),
        ("a memory order that drops a field", replaced("  memory order: value c_name display_name", "  memory order: value c_name"),
         "layout of AsmMode"),
        ("a handler order that drops a request", replaced(" ResetAsmMode QueryAsmMode", " QueryAsmMode"),
         "slots do not list every request once"),
        ("scratch results of a call without a string result", replaced("scratch uSbFNearest", "scratch uSbFNearest GetUint32"),
         "scratch names GetUint32"),
        ("a message field of a type only records hold",
         replaced("| 24 | FAtCall | adr: address |", "| 24 | FAtCall | adr: u4 enum |"),
         "message field adr has a type only records may hold"),
        ("a one-way row with reply fields",
         router("| 10 | ReleaseRN | rn: u4 | none | 0x2 |", "| 10 | ReleaseRN | rn: u4 | count: u4 | 0x2 |"),
         "one-way message ReleaseRN has reply fields"),
        ("a row both a call and one-way", router("| rn: u4 | none | 0x2 |", "| rn: u4 | none | 0x3 |"),
         "a row is a call or one-way, not both"),
        ("row flags with an unknown bit", router("| rn: u4 | none | 0x2 |", "| rn: u4 | none | 0x2002 |"),
         "row flags 0x2002 hold bits no row has"),
        ("row flags that are no number", router("| rn: u4 | none | 0x2 |", "| rn: u4 | none | one-way |"),
         "row flags 'one-way' are not a number"),
        ("a router list beside a field whose tag is a list id",
         router("  count: u4, data: list str[count]", "  count: u4, data: list str[count], errors: str"),
         "field errors of a record with a list has tag 23"),
        ("a router row out of byte order",
         router("| 4 | LocationEvent |", "| 4 | PluginId |").replace("| 6 | PluginId |", "| 6 | LocationEvent |"),
         "requests not in ascending byte order"),
    ]

    def test_refusals(self):
        for what, text, error in self.CASES:
            with self.subTest(what):
                with tempfile.NamedTemporaryFile("w", suffix=".msgs", delete=False) as f:
                    f.write(text)
                try:
                    with self.assertRaises(catalogue.CatalogueError) as caught:
                        catalogue.parse(f.name)
                    self.assertIn(error, str(caught.exception))
                finally:
                    os.unlink(f.name)

    def test_catalogue_as_committed(self):
        cat = catalogue.parse(os.path.join(PROTOCOLS, "cpuservice.msgs"))
        self.assertEqual((len(cat.requests), len(cat.calls), len(cat.field_names), len(cat.records)),
                         (83, 71, 384, 55))
        cat = catalogue.parse(os.path.join(PROTOCOLS, "servicerouter.msgs"))
        self.assertEqual((len(cat.requests), len(cat.calls), len(cat.field_names), len(cat.records)),
                         (14, 24, 69, 4))
        header = {m.name: cat.header(m) for m in cat.calls}
        self.assertEqual((header["DumpPluginLog"], header["GetEnvironmentVariable"], header["ReleaseRN"],
                          header["NumPersistentServices"]), (0x22, 0x21, 0x2, 0x1))


class Regeneration(unittest.TestCase):
    def test_unchanged_output_is_not_rewritten(self):
        with tempfile.TemporaryDirectory() as out:
            command = [sys.executable, os.path.join(PROTOCOLS, "generate.py"),
                       os.path.join(PROTOCOLS, "cpuservice.msgs"), out]
            subprocess.run(command, check=True)
            stamps = {n: os.stat(os.path.join(out, n)).st_mtime_ns for n in os.listdir(out)}
            self.assertEqual(len(stamps), 9)
            for name in stamps:
                os.utime(os.path.join(out, name), ns=(1, 1))
            subprocess.run(command, check=True)
            for name in stamps:
                self.assertEqual(os.stat(os.path.join(out, name)).st_mtime_ns, 1, name)

    def test_a_refused_catalogue_fails_the_run(self):
        with tempfile.TemporaryDirectory() as out:
            bad = os.path.join(out, "bad.msgs")
            with open(bad, "w") as f:
                f.write("group G\nrequests\n| 1 | A | none | none |\nend\n")
            run = subprocess.run([sys.executable, os.path.join(PROTOCOLS, "generate.py"), bad, out],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn("A has id 1 in row 0", run.stderr)


class PinnedOutput(unittest.TestCase):
    PINNED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pinned")

    def test_output_matches_the_committed_files(self):
        expected_dir = os.path.join(self.PINNED, "expected")
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(PROTOCOLS, "generate.py"),
                            os.path.join(self.PINNED, "pinned.msgs"), out], check=True)
            written = sorted(os.listdir(out))
            committed = sorted(n for n in os.listdir(expected_dir) if not n.startswith("."))
            self.assertEqual(written, committed, "regenerate with tests/protocols/pinned/regenerate")
            for name in written:
                with open(os.path.join(out, name), "rb") as f:
                    got = f.read()
                with open(os.path.join(expected_dir, name), "rb") as f:
                    want = f.read()
                if got != want:
                    diff = difflib.unified_diff(want.decode("ascii", "replace").splitlines(True),
                                                got.decode("ascii", "replace").splitlines(True),
                                                "expected/" + name, "generated/" + name)
                    self.fail("".join(diff) + "a change that is meant: tests/protocols/pinned/regenerate")


if __name__ == "__main__":
    unittest.main()
