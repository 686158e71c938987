// Process-wide state shared by the transport's source files: the registry, the delivery-gate
// counters and the causality-context stack. Private to src/stp.
#pragma once
#include <stdint.h>

#include <vector>

#include "stp/stp_transport.h"

struct STPProcessState {
  // Live transports in construction order, which is the order of their ids: the registry,
  // searched by id. Exists while a transport does.
  std::vector<STPTransport *> *all = nullptr;
  intptr_t lastId = 0;
  int messageDepth = 0;
  int blockingSends = 0;
  int holds = 0;
  STPMessageContext *stack = nullptr;
  STPMessageContext *freeList = nullptr;
  STPMessageContext root = {};
  uint16_t chainCounter = 0;
};

// Constant-initialised, so it is there before any static constructor that sends.
extern STPProcessState stp_process_state;
inline STPProcessState &stp_state() { return stp_process_state; }
// Frees every context record (stack and free list); the root stays.
void stp_free_contexts();

// Texts of the Windows Sockets error codes, for a failed write and a failed read.
const char *stp_socket_write_text(int wsaCode);
const char *stp_socket_read_text(int wsaCode);
