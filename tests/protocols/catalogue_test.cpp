// The generated tables of the CPUService group against numbers and texts fixed by the protocol.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "cpuservice/cpusvc_records.h"

namespace {

TEST(CpuServiceCatalogue, SizesConstantsAndTags) {
  // These sizes bound the loops and array checks below, so a table that gains or loses an entry is
  // noticed here first.
  EXPECT_EQ(CPUService_TAG_COUNT, 384);
  EXPECT_EQ(CPUService_REQ_COUNT, 83);
  EXPECT_EQ(CPUService_CALL_COUNT, 71);
  EXPECT_EQ(CharBuffer_Size, 64u);
  EXPECT_EQ(FUNC_MaxFunctionsForCPU, 82u);
  struct {
    int32_t tag;
    const char *name;
  } tags[] = {{CPUService_TAG_ApRegNo, "ApRegNo"},   {CPUService_TAG_adr, "adr"},
              {CPUService_TAG_adrBreak, "adrBreak"}, {CPUService_TAG_adrBreak2, "adrBreak2"},
              {CPUService_TAG_ret, "ret"},           {CPUService_TAG_x, "x"}};
  // The symbolic tag has to index its own name; the fixed numbers that follow then pin the
  // position itself. A table and enum that shifted together would pass this loop and fail the
  // numbers.
  for (const auto &t : tags)
    EXPECT_STREQ(CPUService_fieldNames[t.tag], t.name);
  EXPECT_EQ(CPUService_TAG_adr, 21);
  EXPECT_EQ(CPUService_TAG_adrBreak, 22);  // the list ids fall on names only SpecialAdrs uses
  EXPECT_EQ(CPUService_TAG_adrBreak2, 23);
  EXPECT_EQ(CPUService_TAG_ret, 330);
  EXPECT_EQ(CPUService_TAG_x, 383);
}

TEST(CpuServiceCatalogue, MessageIds) {
  struct {
    const ProtoMessageRow *table;
    int32_t id;
    const char *name;
  } ids[] = {
      {CPUService_receiveTable, CPUService_REQ_FAtCall, "FAtCall"},
      {CPUService_receiveTable, CPUService_REQ_GetFunctionTable, "GetFunctionTable"},
      {CPUService_receiveTable, CPUService_REQ_Initialize, "Initialize"},
      {CPUService_receiveTable, CPUService_REQ_NextFrame, "NextFrame"},
      {CPUService_receiveTable, CPUService_REQ_WritePc, "WritePc"},
      {CPUService_sendTable, CPUService_CALL_GetCpuInfo, "GetCpuInfo"},
      {CPUService_sendTable, CPUService_CALL_GetProcInfo, "GetProcInfo"},
      {CPUService_sendTable, CPUService_CALL_GetUint32, "GetUint32"},
      {CPUService_sendTable, CPUService_CALL_uSbFNearest, "uSbFNearest"},
  };
  for (const auto &m : ids)
    EXPECT_STREQ(m.table[m.id].name, m.name);
  // Literal values, because comparing a constant with its own table cannot show that both have
  // moved. The last ids, 82 and 70, are one less than the counts 83 and 71.
  EXPECT_EQ(CPUService_REQ_FAtCall, 24);
  EXPECT_EQ(CPUService_REQ_GetFunctionTable, 38);
  EXPECT_EQ(CPUService_REQ_Initialize, 48);
  EXPECT_EQ(CPUService_REQ_NextFrame, 53);
  EXPECT_EQ(CPUService_REQ_WritePc, 82);
  EXPECT_EQ(CPUService_CALL_GetCpuInfo, 15);
  EXPECT_EQ(CPUService_CALL_GetProcInfo, 19);
  EXPECT_EQ(CPUService_CALL_GetUint32, 32);
  EXPECT_EQ(CPUService_CALL_uSbFNearest, 70);
}

// Byte order, ids equal to rows, flags 0x1, and a descriptor that ends in a blank unless empty.
void expect_table(const ProtoMessageRow *rows, int count) {
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(rows[i].id, i);
    EXPECT_EQ(rows[i].flags, 0x1u);
    // The first row has no predecessor. The comparison is strict, so two rows with the same name
    // fail as well as two in the wrong order.
    if (i > 0) {
      EXPECT_LT(strcmp(rows[i - 1].name, rows[i].name), 0);
    }
    size_t n = strlen(rows[i].descriptor);
    if (n) {
      EXPECT_EQ(rows[i].descriptor[n - 1], ' ');
    }
    // Comparing addresses rather than names shows that the lookup lands on this very row,
    // including the first and last rows of the table.
    EXPECT_EQ(proto_find_row(rows, count, rows[i].name), &rows[i]);
  }
}

TEST(CpuServiceCatalogue, TablesAreSortedAndFindable) {
  expect_table(CPUService_receiveTable, CPUService_REQ_COUNT);
  expect_table(CPUService_sendTable, CPUService_CALL_COUNT);
  // The tag names need the same strict byte order as the rows; the index is printed on failure
  // because the two texts alone do not tell the position.
  for (int i = 1; i < CPUService_TAG_COUNT; ++i)
    EXPECT_LT(strcmp(CPUService_fieldNames[i - 1], CPUService_fieldNames[i]), 0) << i;
  // Byte order matters here: 'V' (0x56) sorts before '_' (0x5f), while a lower-case 'v' (0x76)
  // would sort after it. A sort that ignored case would swap these two ids.
  EXPECT_LT(CPUService_CALL_SetVCntx, CPUService_CALL_Set_vfUseCache);
  EXPECT_LT(CPUService_REQ_SetAsmMode, CPUService_REQ_SetCallProc);
  // Differs from the real SetVCntx in the case of one letter, so the lookup has to be exact. A
  // null name is answered with null too.
  EXPECT_EQ(proto_find_row(CPUService_sendTable, CPUService_CALL_COUNT, "SetVcntx"), nullptr);
  EXPECT_EQ(proto_find_row(CPUService_sendTable, CPUService_CALL_COUNT, nullptr), nullptr);
}

// One sample for each form that a descriptor can take here: plain numbers, addresses, records,
// counted lists, fixed arrays, arrays sized by a named constant or by another field, a reply
// without request fields, and the empty text.
TEST(CpuServiceCatalogue, Descriptors) {
  struct {
    const ProtoMessageRow *row;
    const char *descriptor;
  } cases[] = {
      {&CPUService_receiveTable[CPUService_REQ_FSafeInst],
       "adr:{} lowadr:{} hiadr:{} inst:%u4% | dest_adr:{} fJumpIndirect:%u4% ret:%u4% "},
      {&CPUService_receiveTable[CPUService_REQ_GetRegisterGroup],
       "| registers:{count:%u4% list:*(count)[{regnum:%u4% size:%u4% }] fTargetEndian:%u1% } ret:%u4% "},
      {&CPUService_receiveTable[CPUService_REQ_GetFunctionTable],
       "| result:{implemented:%ar%(FUNC_MaxFunctionsForCPU, %u1%) } "},
      {&CPUService_receiveTable[CPUService_REQ_GetCpuMode], "| mode:%u4% is_user:%u1% ret:%u4% "},
      {&CPUService_receiveTable[CPUService_REQ_InitializeInstInfo], ""},
      {&CPUService_receiveTable[CPUService_REQ_FormatMemory],
       "input:{formatName:%str% space:%u4% numAddrs:%u4% addrs:*(numAddrs)[{}] addrsPerRow:%u4% } "
       "| output:{numStrings:%u4% strings:*(numStrings)[%str%] } ret:%u4% "},
      {&CPUService_receiveTable[CPUService_REQ_Real96FDouble], "dbl:%r8% | real:{vals:%ar%(3, %u4%) } "},
      {&CPUService_sendTable[CPUService_CALL_GetValueBlock],
       "adr:{} space:%u4% count:%u4% size:%u1% | result:{numBytes:%u4% block:%dar%(numBytes, %u1%) } "
       "ret:%u4% "},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(c.row->descriptor, c.descriptor) << c.row->name;
  // A call with request fields only has no separator.
  EXPECT_EQ(strchr(CPUService_sendTable[CPUService_CALL_SetVCntx].descriptor, '|'), nullptr);
  // rfind with position 0 can match only at the start, so this is a prefix test: the context
  // argument comes first and its record begins with pc.
  EXPECT_EQ(std::string(CPUService_sendTable[CPUService_CALL_SetVCntx].descriptor).rfind("acntx:{pc:{} ", 0),
            0u);
}

}  // namespace
