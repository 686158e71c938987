// The snapshot reader: records, merged memory, and refusals naming the line.
#include <gtest/gtest.h>

#include <string>

#include "host/arm_snapshot.h"

namespace {

bool parse(const std::string &text, ArmSnapshot *snap, std::string *error) {
  return arm_snapshot_parse(text.data(), text.size(), snap, error);
}

TEST(ArmSnapshot, ReadsEveryRecord) {
  // The procedures are given in descending order of address to exercise the sorting. The offset
  // line belongs to the procedure just before it, main, which therefore ends up as procs[1] with
  // one offset.
  const std::string text =
      "# comment\nsnapshot s\nos bare\narchclass 9\nreg 527 0x20000400\nspecial adrStartHigh 0x100\n"
      "section 0x0 0x200 .text\nproc 0x100 0x140 thumb 1 debug 1 framesize 12 rsm 0x4010 fsm 0x1 rso -8 "
      "main\n"
      "offset 4 7\nproc 0x40 0x60 thumb 0 debug 0 framesize -4 rsm 0x0 fsm 0x0 rso 4 a b\n"
      "mem 0x00000100 01020304\nmem 0x00000104 0506\nmem 0x00000102 ffff\n"
      "frame 0 pc 0x100 sp 0x2000 r11 0x0 cfa 0x2000 kind normal\nend\n";
  ArmSnapshot snap;
  std::string error;
  ASSERT_TRUE(parse(text, &snap, &error)) << error;
  EXPECT_TRUE(snap.bareMetal);
  EXPECT_EQ(snap.archClass, 9u);
  EXPECT_EQ(snap.regs.at(527), 0x20000400u);
  ASSERT_EQ(snap.procs.size(), 2u);
  // The name also shows that it runs to the end of the line, spaces included.
  EXPECT_EQ(snap.procs[0].name, "a b");  // sorted by start
  // 0x13f is the last address of main, as the end 0x140 is exclusive.
  EXPECT_EQ(snap.procAt(0x13f)->name, "main");
  EXPECT_EQ(snap.procAt(0x140), nullptr);
  EXPECT_EQ(snap.procs[1].offsets.size(), 1u);
  ASSERT_EQ(snap.memory.size(), 1u);  // three lines, one run; the later bytes win
  uint32_t w;
  ASSERT_TRUE(snap.readU32(0x100, &w));
  // The third line overwrites 03 04 at 0x102, which leaves 01 02 ff ff, read as a little-endian
  // word.
  EXPECT_EQ(w, 0xffff0201u);
  // The run covers 0x100 to 0x105, so a halfword fits at 0x104, while one at 0x105 would need the
  // byte at 0x106.
  EXPECT_TRUE(snap.readU16(0x104, &w));
  EXPECT_FALSE(snap.readU16(0x105, &w));
  EXPECT_EQ(snap.frames.at(0).kind, "normal");
}

// Symbols of one start (an alias, an empty label) or nested ranges: the nearest start below the
// address whose range holds it.
TEST(ArmSnapshot, OverlappingProceduresAreFoundByTheirRanges) {
  // f and label share the start 0x100, but the range of label is empty and can hold no address. At
  // 0x120 inner has just ended, so the search has to fall back to the enclosing f.
  const std::string text =
      "snapshot s\nproc 0x100 0x140 thumb 0 debug 0 framesize 4 rsm 0x0 fsm 0x0 rso -4 f\n"
      "proc 0x100 0x100 thumb 0 debug 0 framesize 4 rsm 0x0 fsm 0x0 rso -4 label\n"
      "proc 0x110 0x120 thumb 0 debug 0 framesize 4 rsm 0x0 fsm 0x0 rso -4 inner\nend\n";
  ArmSnapshot snap;
  std::string error;
  ASSERT_TRUE(parse(text, &snap, &error)) << error;
  const struct {
    uint32_t address;
    const char *name;  // null: none
  } cases[] = {{0x100, "f"},     {0x10f, "f"}, {0x110, "inner"},
               {0x11f, "inner"}, {0x120, "f"}, {0x140, nullptr}};
  for (const auto &c : cases) {
    const ArmSnapshotProc *p = snap.procAt(c.address);
    EXPECT_EQ(p ? p->name.c_str() : "(none)", std::string(c.name ? c.name : "(none)"))
        << std::hex << c.address;
  }
}

// The whole message is compared, line number included. With the end missing, the last line present
// is named. The memory case fails on its second byte, since the first still fits at 0xffffffff,
// and the frame case fails because numbering must start at 0.
TEST(ArmSnapshot, RefusesBrokenTextNamingTheLine) {
  const struct {
    const char *text, *error;
  } cases[] = {
      {"snapshot s\n", "line 1: missing end"},
      {"snapshot s\nreg 15\nend\n", "line 2: bad register"},
      {"snapshot s\nmem 0x10 0g\nend\n", "line 2: bad hex digit"},
      {"snapshot s\nmem 0xffffffff 0102\nend\n", "line 2: memory runs past the end of the address space"},
      {"snapshot s\noffset 4 11\nend\n", "line 2: offset before any procedure"},
      {"snapshot s\nframe 1 pc 0 sp 0 r11 0 cfa 0 kind normal\nend\n", "line 2: frames out of order"},
      {"snapshot s\nproc 0x20 0x10 thumb 0 debug 0 framesize -4 rsm 0 fsm 0 rso 4 f\nend\n",
       "line 2: bad procedure"},
      {"snapshot s\nend\nreg 1 2\n", "line 3: text after end"},
      {"snapshot s\nwhat\nend\n", "line 2: unknown record"},
      {"snapshot s\nreg -0x1 2\nend\n", "line 2: bad register"},
  };
  for (const auto &c : cases) {
    // A fresh snapshot for each case keeps records parsed before a refusal out of the next one.
    ArmSnapshot snap;
    std::string error;
    EXPECT_FALSE(parse(c.text, &snap, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
