// CPU set-up of the ARM service: the CPU description, the chip name, the processor mapping with the
// architecture class and the executable's EABI and BE8 flags, the boolean options, the capability
// attribute and the assembler modes.
#include "arm/arm_cpu_setup.h"

#include <string.h>
#include <sys/stat.h>

#include "arm/arm_cpuinfo_callbacks.h"
#include "arm/arm_service.h"
#include "general/gen_core.h"
#include "general/gen_file.h"
#include "general/gen_string.h"
#include "target/cpumapping.h"

namespace {

constexpr uint32_t kArchArm = 1;  // the ARM architecture of the processor tables
constexpr uint32_t kClassMProfile = 9, kClassMProfileAlso = 7, kClassFirstBe8 = 6;

// Processor numbers [first, last] of one architecture class.
struct ClassRange {
  int32_t first, last;
  uint8_t archClass;
};

constexpr ClassRange kClassRanges[] = {
    {0, 1, 1},    {2, 2, 3},    {3, 4, 2},     {5, 5, 1},      {6, 6, 3},      {7, 7, 4},    {8, 8, 0},
    {9, 9, 5},    {10, 10, 6},  {11, 11, 4},   {12, 14, 3},    {15, 15, 4},    {16, 16, 3},  {17, 19, 4},
    {20, 24, 5},  {25, 29, 3},  {30, 30, 4},   {31, 31, 8},    {32, 32, 6},    {33, 36, 5},  {37, 37, 9},
    {38, 40, 5},  {41, 41, 4},  {42, 42, 3},   {43, 43, 5},    {44, 44, 12},   {45, 45, 11}, {46, 47, 6},
    {48, 48, 12}, {49, 50, 9},  {51, 51, 12},  {52, 52, 8},    {53, 53, 6},    {54, 54, 9},  {55, 55, 12},
    {56, 56, 13}, {57, 57, 9},  {58, 58, 12},  {59, 59, 2},    {60, 60, 3},    {61, 61, 4},  {62, 62, 0},
    {63, 65, 11}, {66, 66, 12}, {67, 68, 9},   {69, 69, 11},   {70, 70, 12},   {71, 71, 13}, {72, 74, 14},
    {75, 75, 11}, {76, 76, 9},  {77, 77, 14},  {78, 78, 11},   {79, 83, 14},   {84, 88, 0},  {89, 90, 9},
    {91, 93, 14}, {94, 94, 9},  {95, 127, 14}, {128, 128, 11}, {129, 132, 14},
};

constexpr long kElfFlagsOffset = 36;
constexpr size_t kElfIdentBytes = 6;  // magic, class, data
constexpr uint8_t kElfClass32 = 1, kElfDataBigEndian = 2;
constexpr long kElfDataOffset = 5;

// The debugger's "CPU description" fields that InitCpu answers; every other field stays 0.
void fill_cpu_description(CpuRecord &cpu) {
  cpu = CpuRecord();
  cpu.family = 24;
  cpu.memModel.vectorRegEndian = 1;
  cpu.memModel.vectorValInMemEndian = 0;
  cpu.cbDataPointer = cpu.cbTextPointer = cpu.cbRegister = 4;
  cpu.cb64bitReg = 8;
  cpu.PcRegNo = 15;
  cpu.FpRegNo = 11;
  cpu.SpRegNo = 13;
  cpu.ApRegNo = 11;
  cpu.cbChar = 1;
  cpu.cbShort = 2;
  cpu.cbInt = cpu.cbLong = 4;
  cpu.cbFloat = 4;
  cpu.cbDouble = cpu.cbLDouble = 8;
  cpu.alignment = 1;
  cpu.fpc = 3;
  cpu.stackalign = 4;
  cpu.instBp = 0x66003e00;
  cpu.cbBp = 4;
  cpu.InstUnits = 2;
  cpu.InstLen = 4;
  cpu.fApIsFp = 1;
  cpu.fResumeWithPc = 1;
  cpu.fSetBitHigh = 1;
  cpu.fCharIsUnsigned = 1;
}

// The e_flags of the executable that the debugger's first section record names.
bool executable_flags(CPUService_Server *server, uint32_t *flags) {
  SectionInfoList sections;
  if (server->GetSectionInfoList(sections) != 1 || sections.numRecords == 0 || !sections.records)
    return false;
  return arm_read_exec_flags(sections.records[0].execName, flags);
}

}  // namespace

uint32_t arm_arch_class(int32_t processor) {
  for (const ClassRange &r : kClassRanges)
    if (r.first <= processor && processor <= r.last)
      return r.archClass;
  return 0;
}

uint32_t arm_word_from_bytes(const uint8_t bytes[4], bool bigEndian) {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i)
    word |= static_cast<uint32_t>(bytes[bigEndian ? 3 - i : i]) << (8 * i);
  return word;
}

bool arm_read_exec_word(FILE *file, long offset, uint32_t *word) {
  uint8_t data = 0, bytes[4];
  if (fseek(file, kElfDataOffset, SEEK_SET) != 0 || fread(&data, 1, 1, file) != 1)
    return false;
  if (fseek(file, offset, SEEK_SET) != 0 || fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
    return false;
  *word = arm_word_from_bytes(bytes, data == kElfDataBigEndian);
  return true;
}

bool arm_read_exec_flags(const char *path, uint32_t *flags) {
  if (!path)
    return false;
  FILE *file = gen_fopen(path, "rb");
  if (!file)
    return false;
  struct stat status;
  uint8_t ident[kElfIdentBytes];
  bool ok = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) &&
            fread(ident, 1, sizeof ident, file) == sizeof ident &&
            memcmp(ident,
                   "\x7f"
                   "ELF",
                   4) == 0 &&
            ident[4] == kElfClass32 && arm_read_exec_word(file, kElfFlagsOffset, flags);
  fclose(file);
  return ok;
}

void ARMService_Server::InitCpu(CpuRecord &record, uint32_t &clearRgOffsets) {
  fill_cpu_description(record);
  char *fputype = nullptr;
  gadr noAddress;
  GetDnmAttributeFromName("scope.fputype", 1, *gadr_set_invalid(&noAddress), &fputype);
  if (fputype && gen_strcasecmp(fputype, "floatsingle") == 0)
    record.cbDouble = 4;
  gen_free_fn(fputype);
  clearRgOffsets = 0;
  arm_install_cpuinfo_callbacks();
}

int ARMService_Server::GetChipName(uint32_t /*id*/, char *&chipName, uint8_t &clearRgOffsets) {
  chipName = gen_strdup("arm");
  clearRgOffsets = 0;
  return 1;
}

int ARMService_Server::UsesHardwareFP() { return cpuCoProcType != 0; }

void ARMService_Server::CpuInfoReceived() {
  debuggerCpuMinorType = cpuMinorType;
  if (!fCpuInfoSet)
    return;
  int32_t mapped = cpumapping_builtin_proc_num(kArchArm, static_cast<int32_t>(cpuMinorType));
  if (mapped >= 0)
    cpuMinorType = static_cast<uint32_t>(mapped);
  cpuCore = static_cast<uint32_t>(cpumapping_builtin_core_num(kArchArm, static_cast<int32_t>(cpuMinorType)));
  cpuMinorSeries = arm_arch_class(static_cast<int32_t>(cpuMinorType));
}

int ARMService_Server::SetCpuInfo(uint32_t /*cpu_type*/, uint32_t /*id*/, uint8_t /*rmtExists*/,
                                  uint8_t /*isVxWorks*/, uint32_t &answerType, uint32_t &answerMinorType,
                                  uint32_t &answerMinorSeries, uint32_t &answerCoProcType) {
  fCpuInfoSet = true;
  GetCpuInfo();  // maps the processor through CpuInfoReceived and publishes the arm* copies
  uint32_t flags = 0;
  bool haveFlags = executable_flags(this, &flags);
  fEabi = haveFlags && (flags & ARM_EF_EABI_4_OR_5);
  fHardFloatExec = haveFlags && (flags & ARM_EF_ABI_FLOAT_HARD);

  answerMinorType = debuggerCpuMinorType;
  answerType = cpuType;
  answerMinorSeries = cpuMinorSeries;
  answerCoProcType = cpuCoProcType;
  fMProfile = cpuMinorSeries == kClassMProfile || cpuMinorSeries == kClassMProfileAlso;

  fBe8Code = false;
  if (cpu.fCodeCrossEndianSet)
    fBe8Code = cpu.fCodeCrossEndian != 0;
  else if (cpuEndian && (cpuMinorSeries == 0 || cpuMinorSeries >= kClassFirstBe8))
    fBe8Code = haveFlags && (flags & ARM_EF_BE8);

  gadr dtrace = AdrFGlobal("__dtrace_enabled");
  fDtraceEnabled = !gadr_is_invalid(&dtrace);
  return 1;
}

bool ARMService_Server::GetBoolOptions(const char **&names, uint8_t *&flags, int &count) {
  static const char *kNames[] = {"armDisableLinuxStackWalking", "armDisableLrNextFrameInUnknownFuncs",
                                 "armHandleArbitraryFrameBaseRegs"};
  names = kNames;
  flags = armBoolOptions;
  count = 3;
  return true;
}

void ARMService_Server::SetBoolOptionDefaults() { armHandleArbitraryFrameBaseRegs = 1; }

void ARMService_Server::AddCpuServiceAttrs(AttrList &reply) {
  uint8_t noAdjust = 0;
  if (debuggerAttrs.getBool("NO_RET_PC_ADJUST_FOR_CLPC", &noAdjust) && noAdjust)
    reply.addInt("CALL_ADR_ADJ_CAN_LEAVE_PROC", 1);
}

void ARMService_Server::DeclareAsmModes() {
  SetAsmModeEntry(0, "thumb", "Thumb");
  SetAsmModeEntry(1, "reverse", "Reverse-Endian");
}
