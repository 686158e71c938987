// `armsvc disasm`: lists the code of a 32-bit ARM ELF file through the service's
// PrintInstruction, the host playing the debugger from the file.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace armsvc {

struct DisasmOptions {
  std::string library, service;
  uint32_t cpu = 48;                  // the processor number the debugger reports ("cortexa9")
  std::vector<std::string> switches;  // "-ZEB..." words for the library
  std::string file;
};

// Exit status: 0, 1 when a request failed or the service could not be opened, 2 when the file
// is not a 32-bit ARM ELF file.
int runDisasm(const DisasmOptions &options, FILE *out, FILE *err);

}  // namespace armsvc
