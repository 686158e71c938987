// NonOLANService_Server: the layer between the generic CPU service and a CPU service that decodes
// instructions itself. It holds CPUService_Server as a virtual base and takes over nine CPU hooks
// (FAtCall, FSafeInst, NextFrame, DoRegChipSpecific, DisassembleOpcode, PrintInstruction,
// GetChipName, InitCpu, ConvertAssembly) with defaults of its own; a derived service overrides
// them here. It has no data of its own: everything lives in the CPUService_Server part.
//
// Construction: as the complete object it constructs the virtual base with the same transport
// and RNs; as the base of a derived class the derived class constructs the virtual base and the
// arguments here are not used for it. Ownership is that of CPUService_Server (reference counted
// as a message group). ConvertAssembly keeps the generic answer (0) until external assembly
// comes.
#pragma once
#include "cpuservice/cpusvc_server.h"

// The time the assembler may run before it is killed, in ticks of ut_tick_fn (milliseconds).
extern int nonolan_assembler_limit_ms;
// Bytes of each of the assembler's output streams kept for the report; the rest is counted.
constexpr size_t NONOLAN_ASSEMBLER_OUTPUT_KEPT = 64 * 1024;

// The path in double quotes when it holds a blank, tab, CR or LF, else a plain copy; the caller
// frees it.
char *quotePathIfNeeded(const char *path);

class NonOLANService_Server : public virtual CPUService_Server {
public:
  NonOLANService_Server(STPTransport *transport, int localRN, int remoteRN);
  ~NonOLANService_Server() override;
  void onConnectionDown() override;

  // The CPUService_Server part, through which every call back to the debugger goes.
  CPUService_Server *server() { return this; }

  // The nine hooks, in slot order.
  int FAtCall(gadr adr) override;  // -100
  int FSafeInst(gadr adr, gadr lowadr, gadr hiadr, uint32_t inst, gadr &dest_adr,
                uint32_t &fJumpIndirect) override;  // -100
  int NextFrame(CntxRecord &regcntx) override;      // -100 (the generic service answers 0)
  int DoRegChipSpecific(DoRegChipSpecificInput &input, DoRegChipSpecificOutput &output) override;  // -100
  void DisassembleOpcode(DisassembleInput &input, DisassembleOutput &output) override;  // actualLength -100
  int PrintInstruction(gadr adr, uint32_t inst, uint32_t opcode, char *&message, uint32_t &length,
                       uint8_t &fSkipCaching) override;                             // 0
  int GetChipName(uint32_t id, char *&chipName, uint8_t &clearRgOffsets) override;  // 0: no chip name
  void InitCpu(CpuRecord &cpu, uint32_t &clearRgOffsets) override;                  // nothing
  int ConvertAssembly(ConvertAssemblyInput &input, ConvertAssemblyOutput &output) override;

  // ConvertAssembly once the chip name is known: 1 when the text was assembled (and, at a valid
  // address, written), else 0.
  int runAssembler(const char *chipName, const ConvertAssemblyInput &input, ConvertAssemblyOutput &output);
  // The length of the instruction at adr: InstLenFAdr, else PrintInstruction of the word read
  // there; -100 when it cannot be told.
  int instructionSizeAt(gadr adr);
  // Whether code is assembled big-endian ("-b1"), answered as fDefaultOutputIsBigEndian: the
  // target's byte order from the last GetCpuInfo. A service whose code order differs overrides it.
  virtual uint8_t codeIsBigEndian();
};
