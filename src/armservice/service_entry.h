/* The four service entry points of the loadable library: the host creates a named service on an
 * in-process transport pair, completes its negotiation, pumps it and shuts it down. All four run
 * on the host's thread and forward to the one process-wide table of hosted services, which exists
 * only while services do (handles start at 1 again in a new table). They may be re-entered from
 * the host's call-backs; a table that a shutdown left empty is deleted when the outermost entry
 * point returns.
 *
 * Pointers handed out through the out-arguments belong to the library and stay valid until the
 * service is shut down; they must not be used after a result of -1. Unknown handles get the quiet
 * answer: negotiate 0, driveIdle and shutdownService nothing. */
#ifndef SERVICE_ENTRY_H
#define SERVICE_ENTRY_H

#include <stdint.h>

#include "stp/stp_inproc.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SERVICE_EXPORT __attribute__((visibility("default")))

/* The new handle (1 or more), or -1. */
SERVICE_EXPORT int initializeService(const char *name, uint32_t *start, uint32_t *used, uint32_t *capacity,
                                     uint8_t **data, STPPeerReadFn read, intptr_t transport_id,
                                     uint32_t **out_start, uint32_t **out_used, uint32_t **out_capacity,
                                     uint8_t ***out_data, STPPeerReadFn *out_read, intptr_t *out_transport_id,
                                     STPHostDriveFn drive, intptr_t host_id, const char *library_path);
/* Whether the handle's group is negotiated when the call ends. */
SERVICE_EXPORT unsigned char negotiate(int handle);
SERVICE_EXPORT void driveIdle(int handle);
SERVICE_EXPORT void shutdownService(int handle);

#ifdef __cplusplus
}

/* Set by the first load-time object of the library; initializeService refuses to work without it. */
extern int sharedObjectInitialized;
class SharedObjectServiceTable;
/* The process-wide table, null while no service exists. */
extern SharedObjectServiceTable *theSharedObjectServiceTable;
/* How long negotiate waits for the host's announcement (ms). */
enum { SERVICE_NEGOTIATE_TIMEOUT_MS = 10000, SERVICE_NEGOTIATE_POLL_MS = 500 };
#endif

#endif /* SERVICE_ENTRY_H */
