// The debugger call-backs of the CPU service as a hook makes them, one row per call of the
// group, with arguments from the fuzz input. A row tells what the call answered, so that the
// target can hold it against the reply the debugger gave.
#pragma once
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>

class CPUService_Server;

struct CallOutcome {
  bool failure = false;  // the answer of a failed call: 0, false, null or the invalid address
  bool hasRet = false;   // `ret` is the reply's ret field as the call returns it
  uint64_t ret = 0;
  bool overran = false;  // bytes were written past the room the caller gave
};

struct CallRow {
  const char *name;
  CallOutcome (*call)(CPUService_Server &server, FuzzedDataProvider &in);
};

extern const CallRow kCallRows[];
extern const size_t kCallRowCount;
