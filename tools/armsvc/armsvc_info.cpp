/*
 * Asks an opened service which requests it implements and which attributes it announces, and
 * prints both lists. printInfo sends GetFunctionTable first and goes on to ExchangeAttrs only when
 * that was answered; each helper returns false when its request got no answer, and printInfo then
 * names the request on err. The function table is a row of flags indexed by request id, which the
 * name table here turns into text.
 */
#include "armsvc_info.h"

#include <stdint.h>

#include <vector>

#include "host/cpuservice_host.h"

namespace armsvc {

namespace {

// Request names by FUNC_ id; the ids are positions the debugger reads the table by.
const char *const kFunctionNames[82] = {
    "NextFrame",
    "FAtCall",
    "SetCntx",
    "RetFSp",
    "PrintInstruction",
    "FSafeInst",
    "AdjBpAdr",
    "AdrFStackFix",
    "AdrFStackLie",
    "AdrFEpilogue",
    "AdrFPrologue",
    "SavePcFp",
    "SetCallProc",
    "FEpilogueCall",
    "FPrologueCall",
    "CallAdrFReturnPc",
    "InstLenFAdr",
    "RegSaveInfoFAdr",
    "GetStaticLinkRegister",
    "RegisterPreserved",
    "ReadOnlyReg",
    "RegNotSavedAcrossCLPC",
    nullptr,
    "GetStructReturnRegs",
    "GetRegularReturnReg",
    nullptr,
    "GetFPReturnInfo",
    "DoRegChipSpecific",
    "ValFReg",
    "ConvertBeforeStore",
    "StoreReg",
    "OffsetRegisterNumber",
    "SetCpuInfo",
    "GetChipName",
    "InitCpu",
    "DispUnknownParams",
    "UsesHardwareFP",
    "CpuName",
    "DoubleFReal96",
    "Real96FDouble",
    "ConvertReal96",
    "SubCpuFAdr",
    "PutReg",
    "FKeepStepping",
    "ReadPc",
    "DelaySlotSize",
    "DoRegPre",
    "DoRegPost",
    "FUnsafeInstToMakeProcCall",
    "WritePc",
    "SaveState",
    "RestoreState",
    "CallProcedure",
    "AlignmentFSe",
    "InitializeInstInfo",
    "ProcessInstInfo",
    "CheckInstBreakable",
    "FormatRegister",
    "ConvertAssembly",
    "ReEntrantFBt",
    "LinkageTableStubCallFromLinuxKernelModule",
    "DisabledInstructions",
    "GetCpuMode",
    "InitAdditionalRegs",
    "DisassembleOpcode",
    "GetMemorySpaceInfo",
    nullptr,
    "EncodeCurrentMemorySpaceIntoAddr",
    "StructReturnValFReg",
    "ReadMemory",
    "ReadBlock",
    "FormatMemory",
    "GetMemoryFormats",
    "GetReg",
    "FAtReturn",
    "GeneralStubCallRedirect",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "FAtTailCall",
    "IsMMUEnabled",
};

// Ids 77-79 stand for the assembler-mode requests as a group.
const char *unnamedIdText(int id) { return id >= 77 && id <= 79 ? "(assembler modes)" : "(no name)"; }

bool printFunctions(debughost::HostConnection &host, FILE *out) {
  bool answered = false;
  debughost::CpuBodyReader reply = debughost::askService(host, "GetFunctionTable", {}, &answered);
  std::vector<uint8_t> table =
      reply.getStruct(host.serviceField("result")).getArrayBytes(host.serviceField("implemented"));
  if (!answered)
    return false;
  int count = 0;
  // Any nonzero flag means implemented. The flags are counted in a pass of their own because the
  // heading shows the total before the list.
  for (uint8_t flag : table)
    count += flag != 0;
  fprintf(out, "implemented requests (%d):\n", count);
  // The service decides the table's length. An id beyond the known names gives null from
  // cpuFunctionName and is still listed, as "(no name)"; id 78 is listed as "(assembler modes)".
  for (size_t id = 0; id < table.size(); ++id) {
    if (!table[id])
      continue;
    const char *name = cpuFunctionName(static_cast<int>(id));
    fprintf(out, "  %2zu %s\n", id, name ? name : unnamedIdText(static_cast<int>(id)));
  }
  return true;
}

bool printAttributes(debughost::HostConnection &host, FILE *out) {
  // The debugger announces no attributes of its own; the service answers with all of its.
  debughost::CpuBodyWriter body;
  // The attribute list sits inside the input struct, so the two endStruct calls close the inner
  // one first. Its zero item count is sent explicitly.
  body.beginStruct(host.hostField("input"));
  body.beginStruct(host.hostField("debuggerAttrs"));
  body.putU4(host.hostField("numItems"), 0);
  body.endStruct();
  body.endStruct();
  bool answered = false;
  debughost::CpuBodyReader list = debughost::askService(host, "ExchangeAttrs", body, &answered)
                                      .getStruct(host.serviceField("output"))
                                      .getStruct(host.serviceField("cpuServiceAttrs"));
  if (!answered)
    return false;
  std::vector<debughost::CpuBodyReader> items = list.elements();
  fprintf(out, "capability attributes (%zu):\n", items.size());
  for (const debughost::CpuBodyReader &item : items)
    fprintf(out, "  %s=%s\n", item.getString(host.serviceField("key")).c_str(),
            item.getString(host.serviceField("value")).c_str());
  return true;
}

}  // namespace

// The lookup is by position, so adding or removing an entry in the middle of kFunctionNames would
// rename every later id. Id 2 is SetCntx and 81, the last, is IsMMUEnabled; 82 and negative ids
// fail the range test before the array is read.
const char *cpuFunctionName(int id) {
  return id >= 0 && id < static_cast<int>(sizeof kFunctionNames / sizeof *kFunctionNames) ? kFunctionNames[id]
                                                                                          : nullptr;
}

int printInfo(Session &session, FILE *out, FILE *err) {
  if (!printFunctions(session.host(), out)) {
    fprintf(err, "armsvc: the service did not answer GetFunctionTable\n");
    return 1;
  }
  // The function list is already on out by now, so a failure here leaves partial output along with
  // the status 1.
  if (!printAttributes(session.host(), out)) {
    fprintf(err, "armsvc: the service did not answer ExchangeAttrs\n");
    return 1;
  }
  return 0;
}

}  // namespace armsvc
