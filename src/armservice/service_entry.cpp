#include "armservice/service_entry.h"

#include "general/gen_init.h"
#include "general/gen_msg.h"
#include "router/hosted_services.h"
#include "stp/stp_idle_retry.h"
#include "stp/stp_specclass.h"

int sharedObjectInitialized = 0;
SharedObjectServiceTable *theSharedObjectServiceTable = nullptr;

namespace {

// A host call-back run inside an entry point (the drive callback of a wait, the host's read
// function) may call another entry point, even shut the last service down. The table is in use
// until the outermost entry point returns, so the one a shutdown left empty goes only then.
int activeEntryPoints = 0;
bool emptyTableDue = false;

class EntryPointScope {
public:
  EntryPointScope() { ++activeEntryPoints; }
  ~EntryPointScope() {
    if (--activeEntryPoints > 0 || !emptyTableDue)
      return;
    emptyTableDue = false;
    if (theSharedObjectServiceTable && theSharedObjectServiceTable->count() == 0) {
      delete theSharedObjectServiceTable;
      theSharedObjectServiceTable = nullptr;
    }
  }
  EntryPointScope(const EntryPointScope &) = delete;
  EntryPointScope &operator=(const EntryPointScope &) = delete;
};

}  // namespace

extern "C" int initializeService(const char *name, uint32_t *start, uint32_t *used, uint32_t *capacity,
                                 uint8_t **data, STPPeerReadFn read, intptr_t transport_id,
                                 uint32_t **out_start, uint32_t **out_used, uint32_t **out_capacity,
                                 uint8_t ***out_data, STPPeerReadFn *out_read, intptr_t *out_transport_id,
                                 STPHostDriveFn drive, intptr_t host_id, const char *library_path) {
  EntryPointScope scope;
  if (!sharedObjectInitialized) {
    gen_error("_init not called in shared object.\n");
    return -1;
  }
  gen_log_started = 1;
  gen_init_service(library_path, 0, GEN_VP_FAST);
  if (!theSharedObjectServiceTable)
    theSharedObjectServiceTable = new SharedObjectServiceTable();
  return theSharedObjectServiceTable->addService(name, start, used, capacity, data, read, transport_id,
                                                 out_start, out_used, out_capacity, out_data, out_read,
                                                 out_transport_id, drive, host_id);
}

// The wait for the host's announcement is bounded: a host that has not sent it would otherwise
// keep its only thread here for ever. Each step runs the event loop, which drives the host.
extern "C" unsigned char negotiate(int handle) {
  EntryPointScope scope;
  STPSpecClass *group =
      theSharedObjectServiceTable ? theSharedObjectServiceTable->findConnection(handle) : nullptr;
  if (!group)
    return 0;
  group->addRef();
  STPError error;
  group->sendNegotiate(true, nullptr, &error);
  if (error.code == 0) {
    IdleConnRetryHandler retry(group, SERVICE_NEGOTIATE_TIMEOUT_MS, 0, SERVICE_NEGOTIATE_POLL_MS, 0);
    group->awaitTags(&retry, &error);
  }
  unsigned char negotiated = group->isNegotiated() ? 1 : 0;
  group->release();
  return negotiated;
}

extern "C" void driveIdle(int handle) {
  EntryPointScope scope;
  if (theSharedObjectServiceTable)
    theSharedObjectServiceTable->driveIdle(handle);
}

extern "C" void shutdownService(int handle) {
  EntryPointScope scope;
  if (!theSharedObjectServiceTable)
    return;
  theSharedObjectServiceTable->removeService(handle);
  if (theSharedObjectServiceTable->count() == 0)
    emptyTableDue = true;
}
