// Starting values of the record classes, what their destructors free, and the accessors that
// widen a 32-bit field when its 64-bit extension is 0.
#include <type_traits>

#include <gtest/gtest.h>

#include "cpuservice/cpusvc_records.h"
#include "general/gen_string.h"

namespace {

bool invalid(const gadr &a) { return a.low == 0xFFFFFFFF && a.high == 0xFFFFFFFF; }
bool zero(const gadr &a) { return a.low == 0 && a.high == 0; }

TEST(RecordClasses, StartingValues) {
  CntxRecord cntx;
  for (const gadr *a : {&cntx.pc, &cntx.sp, &cntx.fp, &cntx.ap, &cntx.npc, &cntx.csp, &cntx.csa})
    EXPECT_TRUE(invalid(*a));
  EXPECT_EQ(cntx.psr, 0u);

  ProcInfoRecord proc;
  for (const gadr *a : {&proc.procAdr, &proc.procEndAdr, &proc.procRomDelta, &proc.procEndOfPrologue})
    EXPECT_TRUE(invalid(*a));

  SpecialAdrs specials;
  for (const gadr *a : {&specials.adrStartLow, &specials.adrStartHigh, &specials.adrBreak,
                        &specials.adrBreak2, &specials.adrCall, &specials.adrCall2})
    EXPECT_TRUE(invalid(*a));

  SectionInfoRecord section;
  EXPECT_TRUE(invalid(section.begin) && invalid(section.end) && invalid(section.offset));

  // The context a call starts from: pc address 0, the other addresses invalid.
  CallProcInput call;
  EXPECT_TRUE(invalid(call.procAdr) && invalid(call.adrCall));
  EXPECT_EQ(call.lang, 0xFFFFFFFFu);
  EXPECT_TRUE(zero(call.acntx.pc));
  EXPECT_TRUE(invalid(call.acntx.sp) && invalid(call.acntx.csa));
  EXPECT_EQ(call.reEntrant.extraTypeInfo, nullptr);

  CallProcOutput out;
  EXPECT_TRUE(invalid(out.spillAdr));
  EXPECT_TRUE(invalid(out.reEntrant.address) && invalid(out.reEntrant.copyAddress));
  EXPECT_TRUE(zero(out.retCntx.pc) && invalid(out.retCntx.fp));

  EXPECT_EQ(FPReturnInfoOutput().doNotCache, 1);
  EXPECT_TRUE(invalid(DisassembleInput().address));
  EXPECT_EQ(MemSpaceInfo().bytesPerAddressUnit, 1u);
  EXPECT_TRUE(invalid(ConvertAssemblyInput().adr));
  EXPECT_EQ(ConvertAssemblyOutput().fDefaultOutputIsBigEndian, 1);
  RegInfo reg;
  EXPECT_TRUE(invalid(reg.regAdr));
  EXPECT_EQ(reg.readPerms, 3);
  EXPECT_EQ(reg.writePerms, 3);
  EXPECT_TRUE(zero(ReadMemoryInput().addr));
  EXPECT_EQ(ReadBlockInput().space, 64u);
  EXPECT_TRUE(zero(ReadBlockInput().addr));
  EXPECT_EQ(FormatMemoryInput().space, 64u);
  EXPECT_EQ(ConvertFloatInput().cb, 0xFFFFFFFFu);
  EXPECT_TRUE(invalid(InstListEntry().adr));
  EXPECT_TRUE(invalid(StackOffsetEntry().procOffset));
  EXPECT_EQ(ArgTypeInfo().extraTypeInfo, nullptr);
}

// Records that own texts or arrays free them once; copying them would free twice, so only the
// flat ones copy.
static_assert(!std::is_copy_constructible<ProcInfoRecord>::value, "owns texts");
static_assert(!std::is_copy_assignable<AttrList>::value, "owns texts");
static_assert(std::is_copy_assignable<CntxRecord>::value && std::is_copy_assignable<RegSaveInfo>::value &&
                  std::is_copy_assignable<StructReturnInput>::value,
              "flat records pass by value");
static_assert(std::has_virtual_destructor<ProcInfoRecord>::value &&
                  !std::has_virtual_destructor<AttrList>::value,
              "record classes have a virtual destructor, the plain records do not");

TEST(RecordClasses, DestructorsFreeWhatTheRecordOwns) {
  // Run under the sanitizer build, these leak nothing and free nothing twice.
  auto *sections = new SectionInfoList;
  sections->numRecords = 2;
  sections->records = new SectionInfoRecord[2];
  sections->records[0].execName = gen_strdup("a");
  sections->records[1].sectionName = gen_strdup("b");
  delete sections;

  auto *call = new CallProcInput;
  call->numArgs = 1;
  call->args = new ArgTypeInfo[1];
  call->args[0].extraTypeInfo = gen_strdup("{}");
  call->reEntrant.extraTypeInfo = gen_strdup("{}");
  call->fputype = gen_strdup("vfp");
  delete call;

  MemoryFormatsOutput formats;
  formats.numFormats = 2;
  formats.formats = gen_new_array<char *>(2);
  formats.formats[1] = gen_strdup("x");

  ExchangeAttrsInput attrs;
  attrs.debuggerAttrs.add("k", "v");

  AsmModeList modes;
  modes.count = 1;
  modes.data = gen_new_array<AsmMode>(1);
  modes.data[0].c_name = gen_strdup("thumb");

  CoreInfo core;
  core.name = gen_strdup("cortex-m3");

  ArgTypeInfo arg;
  arg.extraTypeInfo = gen_strdup("{}");
  arg.~ArgTypeInfo();
  EXPECT_EQ(arg.extraTypeInfo, nullptr);  // freed and cleared
  new (&arg) ArgTypeInfo;
}

TEST(RecordClasses, MovesHandOverWhatTheRecordOwns) {
  ProcInfoRecord a;
  a.procMangledName = gen_strdup("f");
  a.numStackOffsets = 1;
  a.stackOffsets = new StackOffsetEntry[1];
  a.procAdr = gadr{0x100, 0};
  ProcInfoRecord b(static_cast<ProcInfoRecord &&>(a));
  EXPECT_EQ(a.procMangledName, nullptr);
  EXPECT_EQ(a.stackOffsets, nullptr);
  EXPECT_STREQ(b.procMangledName, "f");
  EXPECT_EQ(b.procAdr.low, 0x100u);
  ProcInfoRecord c;
  c.procUseName = gen_strdup("old");
  c = static_cast<ProcInfoRecord &&>(b);  // what c held is freed
  EXPECT_EQ(c.procUseName, nullptr);
  EXPECT_EQ(c.numStackOffsets, 1u);

  ExchangeAttrsOutput out;
  out.cpuServiceAttrs.add("k", "v");
  ExchangeAttrsOutput moved(static_cast<ExchangeAttrsOutput &&>(out));
  EXPECT_EQ(out.cpuServiceAttrs.items, nullptr);
  EXPECT_EQ(moved.cpuServiceAttrs.numItems, 1u);
}

TEST(RecordAccessors, WidenWhenTheExtensionIsZero) {
  ProcInfoRecord proc;
  proc.RSO = 0xfffffff0;
  proc.frameSize = 0xfffffff0;
  EXPECT_EQ(RSO64(proc), -16);
  EXPECT_EQ(frameSize64(proc), 0xfffffff0u);
  EXPECT_EQ(frameSize64Signed(proc), -16);
  proc.RSO64 = 0x100000000ull;
  proc.frameSize64 = 0x200000000ull;
  EXPECT_EQ(RSO64(proc), 0x100000000ll);
  EXPECT_EQ(frameSize64(proc), 0x200000000ull);
  EXPECT_EQ(frameSize64Signed(proc), 0x200000000ll);

  VarTypeInfo info;
  info.byteSize = 0x80000000;
  EXPECT_EQ(byteSize64(info), -0x80000000ll);
  info.byteSize64 = 24;
  EXPECT_EQ(byteSize64(info), 24);

  DoRegChipSpecificInput in;
  in.RSO = 0xfffffffc;
  in.FRAME_SIZE = 0x80000000;
  EXPECT_EQ(RSO64(in), -4);
  EXPECT_EQ(FRAME_SIZE64(in), 0x80000000u);
  in.RSO64 = 8;
  in.FRAME_SIZE64 = 16;
  EXPECT_EQ(RSO64(in), 8);
  EXPECT_EQ(FRAME_SIZE64(in), 16u);
}

}  // namespace
