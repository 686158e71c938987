// Record codecs: wire form against hand-written words, log text against fixed lines, round
// trips through a peer whose field tags differ, and what absent or odd fields read as.
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "general/gen_string.h"
#include "protocols/proto_fixture.h"

namespace {

using Words = std::vector<uint32_t>;

uint32_t tag(int32_t field, uint8_t type) { return stp_tag(field, type); }

// The body words of a built message, its trailing zero word included.
Words body_words(STPMessage &built) {
  // A sequence is needed before the packet is taken. Only the body after the header is kept, so
  // the expected words do not depend on header contents.
  built.setSequence(2);
  uint32_t hl, bl;
  const uint8_t *p = built.getPacket(&hl, &bl);
  Words words;
  for (uint32_t i = 0; i + 4 <= bl; i += 4)
    words.push_back(stp_load_le32(p + hl + i));
  return words;
}

// The wire form of one record on its own, for comparison with words written out by hand.
template <typename R> Words words_of(const R &record) {
  auto built = new_body();
  proto_write(record, *built);
  return body_words(*built);
}

gadr adr(uint32_t low, uint32_t high = 0) { return gadr{low, high}; }

TEST(RecordWire, ListsAddressesAndByteArrays) {
  InstList insts;
  insts.count = 1;
  insts.list = new InstListEntry[1];
  insts.list[0].inst = 5;
  insts.list[0].adr = adr(0x1000);
  // Tag 22 carries the element count and tag 23 one element as a structure. Its 24 bytes are six
  // words: inst takes two (tag and value), and adr takes four (tag, length 8, low half, high
  // half). The last 0 ends the body.
  EXPECT_EQ(words_of(insts),
            (Words{tag(CPUService_TAG_count, 0x24), 1, tag(22, 0x24), 1, tag(23, 0x40), 24,
                   tag(CPUService_TAG_inst, 0x24), 5, tag(CPUService_TAG_adr, 0x40), 8, 0x1000, 0, 0}));
  InstList empty;
  // An empty list still writes its element count of 0, with no element after it.
  EXPECT_EQ(words_of(empty), (Words{tag(CPUService_TAG_count, 0x24), 0, tag(22, 0x24), 0, 0}));

  ValueBlock block;
  uint8_t bytes[3] = {1, 2, 3};
  block.numBytes = 3;
  block.block = bytes;
  // The array's length 7 is a 4-byte count plus 3 data bytes. The bytes 1, 2, 3 read as the
  // little-endian word 0x00030201, where the top byte is padding outside the length.
  EXPECT_EQ(words_of(block), (Words{tag(CPUService_TAG_numBytes, 0x24), 3, tag(CPUService_TAG_block, 0x50), 7,
                                    3, 0x00030201, 0}));
  block.block = nullptr;  // not ours to free

  // Handles are one raw word in a structure; one-byte flags of the context go out as u4 0 or 1.
  CntxRecord cntx;
  cntx.savedStates = 0xabcd;
  cntx.fEndOfStack = 1;
  Words w = words_of(cntx);
  std::vector<uint32_t> handle = {tag(CPUService_TAG_savedStates, 0x40), 4, 0xabcd};
  // The context has many other fields, so the expected words are searched for as a run instead of
  // fixing the whole body.
  EXPECT_NE(std::search(w.begin(), w.end(), handle.begin(), handle.end()), w.end());
  std::vector<uint32_t> flag = {tag(CPUService_TAG_fEndOfStack, 0x24), 1};
  EXPECT_NE(std::search(w.begin(), w.end(), flag.begin(), flag.end()), w.end());
}

TEST(RecordLog, Lines) {
  RegisterList regs;
  regs.count = 2;
  regs.list = gen_new_array<RegisterListEntry>(2);
  regs.list[0] = {13, 4};
  regs.list[1] = {14, 4};
  // Each list entry is followed by a comma and a blank, the last one included, and the field
  // separator adds another blank; hence the two blanks before fTargetEndian.
  EXPECT_EQ(log_of(regs),
            "{count:0x2 list:{regnum:0xd size:0x4}, {regnum:0xe size:0x4},  fTargetEndian:0x0}");

  EXPECT_EQ(log_of(ValueBlock{}), "{numBytes:0x0 block:}");

  CharBuffer chars;
  // Buffer elements are signed bytes that are widened before printing in hex, so -1 shows as
  // 0xffffffff and 0x80, which is -128, as 0xffffff80.
  chars.buffer[0] = -1;
  chars.buffer[1] = static_cast<int8_t>(0x80);
  EXPECT_EQ(log_of(chars).rfind("{buffer:0xffffffff, 0xffffff80, 0x0, ", 0), 0u);

  CntxRecord cntx;
  // Three number formats meet in this record: handles print as eight hex digits without 0x, the
  // discontinuity type as signed decimal, and the extra value as hex beyond 32 bits.
  cntx.savedStates = 0x1234;
  cntx.stackDiscontinuityType = -3;
  cntx.stackDiscontinuityExtra = 0x123456789ull;
  EXPECT_EQ(
      log_of(cntx),
      "{pc:0xffffffffffffffff sp:0xffffffffffffffff fp:0xffffffffffffffff ap:0xffffffffffffffff "
      "npc:0xffffffffffffffff csp:0xffffffffffffffff csa:0xffffffffffffffff psr:0x0 savedStateLevel:0x0 "
      "savedStates:00001234 numSavedStates:0x0 maxSavedStates:0x0 genericSavedStateLevel:0x0 "
      "genericSavedStates:00000000 numGenericSavedStates:0x0 maxGenericSavedStates:0x0 fEndOfStack:0x0 "
      "fEndOfMainStack:0x0 fVirtualFp:0x0 fUnknownSp:0x0 fUnknownFp:0x0 traceStackHeight:0x0 "
      "fSavesState:0x0 stackDiscontinuityType:-3 stackDiscontinuityExtra:0x123456789}");

  CallProcInput call;
  std::string text = log_of(call);
  // The context inside a fresh call input starts with pc 0, unlike a context constructed on its
  // own, whose pc is the invalid address.
  EXPECT_NE(text.find(" acntx:{pc:0x0 sp:0xffffffffffffffff fp:0xffffffffffffffff ap:0xffffffffffffffff "
                      "npc:0xffffffffffffffff csp:0xffffffffffffffff csa:0xffffffffffffffff psr:0x0 "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" lang:0xffffffff fputype:\"\" "), std::string::npos) << text;
  EXPECT_EQ(text.rfind("{procAdr:0xffffffffffffffff adrCall:0xffffffffffffffff numArgs:0x0 "
                       "firstUnnamedArgument:0x0 args: reEntrant:{info:{vvc:0 vvt:0 byteSize:0x0 ",
                       0),
            0u)
      << text;

  MemModelRecord model;
  model.bytesPerAddress = -1;
  EXPECT_EQ(log_of(model).find(" bytesPerAddress:0xffffffff "), log_of(model).find(" bytesPerAddress:"));

  FormatMemoryOutput out;
  // Only the first of two strings is set; the other slot stays null and logs as an empty text,
  // still followed by its comma.
  out.numStrings = 2;
  out.strings = gen_new_array<char *>(2);
  out.strings[0] = gen_strdup("a b");
  EXPECT_EQ(log_of(out), "{numStrings:0x2 strings:\"a b\", \"\", }");

  DisassembleOutput empty, null;
  empty.disassembly = gen_strdup("");
  EXPECT_EQ(log_of(empty), "{disassembly:\"\" actualLength:0x0}");
  // The log shows null and empty texts alike. Round trips compared by log text therefore cannot
  // tell them apart, and the tests that care look at the pointer itself.
  EXPECT_EQ(log_of(null), log_of(empty));
}

// Records filled with something in every kind of field.
struct Samples {
  // Held as members so that one object owns the samples for a whole test; the records go to the
  // peer by const reference and can be written more than once.
  ProcInfoRecord proc;
  CallProcInput call;
  CallProcOutput callOut;
  SectionInfoList sections;
  FormatMemoryInput format;
  MemoryFormatsOutput formats;
  ExchangeAttrsOutput attrs;
  AsmModeList modes;
  GenericRegList regs;
  CpuRecord cpu;
  SpecialAdrs specials;
  ConvertAssemblyOutput assembled;
  DisassembleInput disassemble;
  ConvertFloatInput convert;
  Real96Record real;
  FunctionTable functions;

  // Values are chosen to show a lost bit, sign or slot: high address halves, 64-bit patterns,
  // negative numbers, and arrays in which one entry is filled and another keeps its defaults.
  // Every count must match the length of the array allocated beside it.
  Samples() {
    proc.procHandle = 7;
    proc.procAdr = adr(0x8000);
    proc.procEndAdr = adr(0x8100, 1);
    proc.procMangledName = gen_strdup("_Z3fooi");
    // Empty on purpose, not null, so that the round trip can show that the two stay distinct.
    proc.procUseName = gen_strdup("");
    proc.RSO = 0xfffffff0;
    proc.RSO64 = 0x1122334455667788ull;
    proc.numStackOffsets = 2;
    proc.stackOffsets = new StackOffsetEntry[2];
    proc.stackOffsets[1].stackOffset = 0x99;
    proc.stackOffsets[1].regNum = 4;
    proc.fReturnPointerLowered = 1;

    call.numArgs = 2;
    call.args = new ArgTypeInfo[2];
    call.args[0].extraTypeInfo = gen_strdup("{\"kind\":\"int\"}");
    call.args[1].info.byteSize64 = 16;
    call.args[1].bt = -2;
    call.reEntrant.extraTypeInfo = gen_strdup("re");
    call.acntx.psr = 0x600001d3;
    call.fputype = gen_strdup("vfpv3");

    callOut.numArgs = 1;
    callOut.locations = new ArgLocation[1];
    callOut.locations[0].isReg = 1;
    callOut.failureReport = gen_strdup("no");
    callOut.spillReg = 13;

    sections.numRecords = 2;
    sections.records = new SectionInfoRecord[2];
    sections.records[0].execName = gen_strdup("a.out");
    sections.records[1].sectionName = gen_strdup(".text");
    sections.records[1].begin = adr(0x100);

    format.formatName = gen_strdup("hex");
    format.numAddrs = 3;
    format.addrs = gen_new_array<gadr>(3);
    // The three addresses cover a set one, one left as allocated and the invalid one, so a list
    // element is tested with each.
    format.addrs[0] = adr(1);
    gadr_set_invalid(&format.addrs[2]);

    formats.numFormats = 2;
    formats.formats = gen_new_array<char *>(2);
    // The second slot is left null, which must come back as null and not as an empty text.
    formats.formats[0] = gen_strdup("u8");

    attrs.cpuServiceAttrs.add("k1", "v1");
    // A null name with an empty value: the attribute list has to carry this pair as an item of its
    // own, so the count is 2.
    attrs.cpuServiceAttrs.add(nullptr, "");

    modes.count = 1;
    modes.data = gen_new_array<AsmMode>(1);
    modes.data[0] = {3, gen_strdup("arm"), gen_strdup("ARM")};

    regs.numRegs = 2;
    regs.regs = gen_new_array<GenericRegValue>(2);
    // The second register keeps an empty value block, next to one that holds two bytes.
    regs.regs[0].regNum = 15;
    regs.regs[0].regValue.numBytes = 2;
    regs.regs[0].regValue.block = static_cast<uint8_t *>(gen_memdup("\x12\x34", 2));

    cpu.family = 5;
    cpu.memModel.bytesPerLongDouble = -8;
    cpu.cbLDouble = -1;
    cpu.PcRegNo = 15;
    cpu.addrExtMode = -1;

    specials.adrBreak = adr(0x22);  // the fields whose tags are the list ids
    specials.adrBreak2 = adr(0x23);
    specials.isVxWorks = 1;

    assembled.report = gen_strdup("ok");
    assembled.length = 2;
    assembled.bytes = static_cast<uint8_t *>(gen_memdup("\xfe\xff", 2));

    disassemble.length = 4;
    disassemble.opcode = static_cast<uint8_t *>(gen_memdup("\x00\x00\xa0\xe1", 4));
    disassemble.subCpu = 2;

    // The last of the 64 elements with the lowest signed byte, so a short copy or a lost sign
    // changes the log.
    convert.values.buffer[63] = -128;
    convert.fputype = gen_strdup("softvfp");

    real.vals[0] = 1;
    real.vals[2] = 0x3fff;
    // Index 81 is the last of the 82 entries, so a table cut short by one is noticed.
    functions.implemented[81] = 1;
  }
  ~Samples() {
    // Frees the byte block inside the register list and the report and bytes of the assembly
    // output, which were allocated in the constructor.
    dispose(regs);
    dispose(assembled);
  }
};

// The record's type as the descriptor of a message that carries it tells it.
DescType request_type(int32_t id, const char *field) {
  return descriptor_field(CPUService_receiveTable[id], field);
}
// The counterpart for calls that the service sends; the ids of the two tables overlap, so the
// table has to fit the id.
DescType call_type(int32_t id, const char *field) {
  return descriptor_field(CPUService_sendTable[id], field);
}

// Writes with the peer's tags, reads back through the negotiated map and compares log texts, which
// covers the logged fields without an equality operator for each record type.
template <typename R>
void expect_round_trip(const PermutedPeer &peer, const R &record, const DescType &type) {
  // A field name that the descriptor lacks gives a PLAIN type, and the walk would then have no
  // items to follow. This stops the helper before that.
  ASSERT_EQ(type.kind, DescType::RECORD);
  auto message = peer.write(record, type);
  R decoded;
  read_from(peer, *message, decoded);
  EXPECT_EQ(log_of(decoded), log_of(record));
  // The decoded record owns its own copies, apart from those of the sample, and is freed
  // separately.
  dispose(decoded);
}

TEST(RecordRoundTrip, ThroughPermutedTags) {
  // The missing name has to be one that these records do not depend on, because a field without a
  // peer tag is lost in the round trip.
  PermutedPeer peer("x");
  // Guards the test itself: if the peer's order left adr at its own number, the translation could
  // be skipped without being noticed.
  ASSERT_NE(peer.tagMap[CPUService_TAG_adr], CPUService_TAG_adr);
  Samples s;
  // The descriptor comes from a message that really carries the record, under the name the field
  // has there; nested records are then translated by the descriptor's own item names.
  expect_round_trip(peer, s.proc, call_type(CPUService_CALL_GetProcInfo, "ret"));
  expect_round_trip(peer, s.call, request_type(CPUService_REQ_CallProcedure, "input"));
  expect_round_trip(peer, s.callOut, request_type(CPUService_REQ_CallProcedure, "output"));
  expect_round_trip(peer, s.sections, call_type(CPUService_CALL_GetSectionInfoList, "sections"));
  expect_round_trip(peer, s.format, request_type(CPUService_REQ_FormatMemory, "input"));
  expect_round_trip(peer, s.formats, request_type(CPUService_REQ_GetMemoryFormats, "output"));
  expect_round_trip(peer, s.attrs, request_type(CPUService_REQ_ExchangeAttrs, "output"));
  expect_round_trip(peer, s.modes, request_type(CPUService_REQ_QueryAsmMode, "modes"));
  expect_round_trip(peer, s.regs, call_type(CPUService_CALL_PushGenericSavedState, "regs"));
  expect_round_trip(peer, s.cpu, request_type(CPUService_REQ_Initialize, "cpu"));
  expect_round_trip(peer, s.specials, call_type(CPUService_CALL_GetSpecialAdrs, "specials"));
  expect_round_trip(peer, s.assembled, request_type(CPUService_REQ_ConvertAssembly, "output"));
  expect_round_trip(peer, s.disassemble, request_type(CPUService_REQ_DisassembleOpcode, "input"));
  expect_round_trip(peer, s.convert, request_type(CPUService_REQ_ConvertFloat, "input"));
  expect_round_trip(peer, s.real, request_type(CPUService_REQ_DoubleFReal96, "real"));
  expect_round_trip(peer, s.functions, request_type(CPUService_REQ_GetFunctionTable, "result"));

  // Texts keep null apart from empty; counted arrays come back with their counts.
  auto message = peer.write(s.proc, call_type(CPUService_CALL_GetProcInfo, "ret"));
  ProcInfoRecord proc;
  read_from(peer, *message, proc);
  // Checked as a pointer first, since the log comparison above would accept a null here.
  ASSERT_NE(proc.procUseName, nullptr);
  EXPECT_STREQ(proc.procUseName, "");
  EXPECT_EQ(proc.numStackOffsets, 2u);
  // The second entry is the one that was filled, so this also shows that the elements kept their
  // order.
  EXPECT_EQ(proc.stackOffsets[1].regNum, 4u);
  EXPECT_TRUE(gadr_is_invalid(&proc.procRomDelta));  // written invalid, read invalid
  message = peer.write(s.formats, request_type(CPUService_REQ_GetMemoryFormats, "output"));
  MemoryFormatsOutput formats;
  read_from(peer, *message, formats);
  // Stops the test if the count is wrong, before the array is indexed.
  ASSERT_EQ(formats.numFormats, 2u);
  EXPECT_STREQ(formats.formats[0], "u8");
  EXPECT_EQ(formats.formats[1], nullptr);
}

// Every record type, as constructed, survives writing and reading with the same tags.
template <typename R> class EveryRecord : public testing::Test {};
// A macro because the same list is expanded twice, once as test types and once for counting them
// at compile time.
#define ALL_RECORDS                                                                                          \
  CntxRecord, DoRegChipSpecificInput, DoRegChipSpecificOutput, RegSaveInfo, MemModelRecord, CpuRecord,       \
      FunctionTable, CoreInfo, CpuInfoOutput, StackOffsetEntry, ProcInfoRecord, SectionInfoRecord,           \
      SectionInfoList, SpecialAdrs, VarTypeInfo, ArgTypeInfo, CallProcInput, ArgLocation, CallProcOutput,    \
      CharBuffer, Real96Record, ValueBlock, Uint128Record, RegisterListEntry, RegisterList,                  \
      StructReturnInput, StructReturnOutput, FPReturnInfoOutput, ConvertFloatInput, ConvertFloatOutput,      \
      RegInfo, GenericRegValue, GenericRegList, InstListEntry, InstList, DisassembleInput,                   \
      DisassembleOutput, ConvertAssemblyInput, ConvertAssemblyOutput, AsmMode, AsmModeList, MemSpaceInfo,    \
      MemSpaceInfoList, ReadMemoryInput, ReadMemoryOutput, ReadBlockInput, ReadBlockOutput,                  \
      MemoryFormatsInput, MemoryFormatsOutput, FormatMemoryInput, FormatMemoryOutput, AttrItem, AttrList,    \
      ExchangeAttrsInput, ExchangeAttrsOutput
using AllRecords = testing::Types<ALL_RECORDS>;
// Takes the types as a pack and needs no object of any of them, so the count is a constant usable
// in static_assert.
template <typename... T> constexpr size_t count_types() { return sizeof...(T); }
// A type dropped from or added to the list stops the build until the number is changed
// deliberately.
static_assert(count_types<ALL_RECORDS>() == 55, "one entry per record type");
TYPED_TEST_SUITE(EveryRecord, AllRecords);

// Runs once per type with the constructor's values, so null pointers, zero counts and invalid
// addresses are encoded and decoded for each record, including those that Samples does not fill.
TYPED_TEST(EveryRecord, RoundTripsAsConstructed) {
  TypeParam record;
  auto built = new_body();
  proto_write(record, *built);
  auto message = received(*built);
  TypeParam decoded;
  // A null tag map means the ids are taken as they are, which fits a message written with our own
  // tags.
  proto_read(decoded, *message, nullptr);
  EXPECT_EQ(log_of(decoded), log_of(record));
  dispose(decoded);
}

TEST(RecordRead, AbsentAndUnknownFieldsReadAsZero) {
  // An empty body: addresses read as address 0, not as the constructor's invalid address.
  auto empty = new_body();
  auto message = received(*empty);
  ProcInfoRecord proc;
  proto_read(proc, *message, nullptr);
  // Absence and an explicitly invalid address are different: the constructor's invalid value is
  // overwritten with 0 when the field is not in the message.
  EXPECT_TRUE(gadr_is_zero(&proc.procAdr));
  EXPECT_EQ(proc.procAdr.high, 0u);
  EXPECT_EQ(proc.procMangledName, nullptr);
  EXPECT_EQ(proc.stackOffsets, nullptr);

  // A peer without the name "procUseName": that field reads null, the others as sent.
  PermutedPeer peer("procUseName");
  // Confirms that negotiation found no partner for the name; otherwise the null expected below
  // would need another explanation.
  ASSERT_EQ(peer.tagMap[CPUService_TAG_procUseName], -1);
  Samples s;
  // The sample's empty text is released before a new one is stored, as the record owns it. A
  // visible text such as "use" makes its loss on the way certain to be the work of the tag map.
  gen_free_and_null(&s.proc.procUseName);
  s.proc.procUseName = gen_strdup("use");
  message = peer.write(s.proc, call_type(CPUService_CALL_GetProcInfo, "ret"));
  // The peer has 383 names, so the field travels under tag 383 + 100 = 483, which no entry of the
  // tag map points to. The reader must step over it and still find the fields behind it.
  read_from(peer, *message, proc);
  EXPECT_EQ(proc.procUseName, nullptr);
  EXPECT_STREQ(proc.procMangledName, "_Z3fooi");
  EXPECT_EQ(proc.numStackOffsets, 2u);
}

TEST(RecordRead, FlagsAndBytes) {
  auto built = new_body();
  // Flags are sent here in odd forms, as a word of 2 and as a single byte of 255. Both must read
  // as 1, so any nonzero value counts as set.
  built->putU4(CPUService_TAG_fEndOfStack, 2);
  built->putU1(CPUService_TAG_fVirtualFp, 255);
  // The same byte 255 gets two meanings below: bytesPerAddress is signed and reads -1, while
  // fIsSigned keeps 255.
  built->putU1(CPUService_TAG_bytesPerAddress, 255);
  built->putU1(CPUService_TAG_fIsSigned, 255);
  // The word 0xFFFFFFFE read as a signed 32-bit number is -2.
  built->putU4(CPUService_TAG_stackDiscontinuityType, 0xFFFFFFFE);
  auto message = received(*built);
  CntxRecord cntx;
  // One message is read as three different record types. Each picks out the tags it knows, and the
  // fields meant for the others do not disturb it.
  proto_read(cntx, *message, nullptr);
  EXPECT_EQ(cntx.fEndOfStack, 1);
  EXPECT_EQ(cntx.fVirtualFp, 1);
  EXPECT_EQ(cntx.stackDiscontinuityType, -2);
  MemModelRecord model;
  proto_read(model, *message, nullptr);
  EXPECT_EQ(model.bytesPerAddress, -1);
  VarTypeInfo info;
  proto_read(info, *message, nullptr);
  EXPECT_EQ(info.fIsSigned, 255);  // a byte, not a flag
}

// Reads twice into the same record and then counts heap blocks, so that leftovers of the first
// read show up either as stale values or as a leak.
TEST(RecordRead, ReusedRecordDropsWhatItHeld) {
  PermutedPeer peer("x");
  Samples s;
  DescType procType = call_type(CPUService_CALL_GetProcInfo, "ret");
  // The messages and sample records are built before the counter starts, so their allocations are
  // not counted; they also outlive it, so their frees do not disturb the balance.
  auto first = peer.write(s.proc, procType);
  DescType attrsType = request_type(CPUService_REQ_ExchangeAttrs, "output");
  auto second = peer.write(s.attrs, attrsType);
  auto fourth = peer.write(s.attrs, attrsType);
  // Smaller than the sample in each respect that the test checks: a shorter name, no use name and
  // one stack offset instead of two.
  ProcInfoRecord smaller;
  smaller.procMangledName = gen_strdup("bar");
  smaller.numStackOffsets = 1;
  smaller.stackOffsets = new StackOffsetEntry[1];
  auto third = peer.write(smaller, procType);
  // Declared outside the inner block, so the records read there are destroyed before the count is
  // examined.
  LiveBlocks blocks;
  {
    ProcInfoRecord proc;
    read_from(peer, *first, proc);
    // The first read left an empty use name and two offsets. After this one the name must be null
    // and the count 1, so the old contents are dropped rather than merged.
    read_from(peer, *third, proc);
    EXPECT_STREQ(proc.procMangledName, "bar");
    EXPECT_EQ(proc.procUseName, nullptr);
    EXPECT_EQ(proc.numStackOffsets, 1u);
    ExchangeAttrsOutput attrs;
    read_from(peer, *second, attrs);
    // The list is replaced, not extended: two items read twice stay 2 and do not become 4.
    read_from(peer, *fourth, attrs);
    EXPECT_EQ(attrs.cpuServiceAttrs.numItems, 2u);
  }
  // Zero requires both parts: the second read has to free what the first one allocated, and the
  // destructors have to free the rest.
  EXPECT_EQ(blocks.live(), 0);
}

TEST(RecordInit, ZeroesAllButAddresses) {
  ConvertAssemblyOutput out;
  // Shows that the constructor's default is 1, so the 0 after proto_init is a real change and not
  // the starting value.
  EXPECT_EQ(out.fDefaultOutputIsBigEndian, 1);
  proto_init(out);
  EXPECT_EQ(out.fDefaultOutputIsBigEndian, 0);
  SpecialAdrs specials;
  specials.isVxWorks = 1;
  proto_init(specials);
  EXPECT_EQ(specials.isVxWorks, 0);
  // Addresses are the exception to zeroing: they end as the invalid address, so that address 0
  // remains a usable value.
  EXPECT_TRUE(gadr_is_invalid(&specials.adrCall2));
  CpuRecord cpu;
  // Set inside a nested record, to show that the clearing reaches into members that are records
  // themselves.
  cpu.memModel.bytesPerInt = 4;
  cpu.instBp = 0xe7f001f0;
  proto_init(cpu);
  EXPECT_EQ(cpu.memModel.bytesPerInt, 0);
  EXPECT_EQ(cpu.instBp, 0u);
}

}  // namespace
