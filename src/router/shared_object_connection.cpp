/*
 * Connects a group to a service that runs inside this process, in a shared library. Loading finds
 * the library's four entry points, exchanges the buffer addresses and read functions of both
 * transports, and then negotiates as with a remote peer. The service gets a numeric id and a
 * callback instead of a pointer to the connection; the callback finds the connection in a global
 * registry, so a call for a connection already destroyed does nothing.
 */
#include "router/shared_object_connection.h"

#include <map>

#include "general/gen_core.h"
#include "general/gen_msg.h"
#include "general/gen_shlib.h"
#include "general/gen_string.h"
#include "stp/stp_specclass.h"
#include "stp/stp_transport.h"

namespace {
int g_next_connection_id = 0;
std::map<int, SharedObjectConnection *> *g_connections = nullptr;

// For "foo" this tries "foo", "foo.dll" and "foo.so" in turn. The path that worked passes to the
// caller through loadedPath; failed ones are freed here.
void *open_with_suffixes(const char *name, char **loadedPath) {
  static const char *const kSuffixes[] = {"", ".dll", ".so"};
  for (const char *suffix : kSuffixes) {
    char *path = gen_strcat2(name, suffix);
    if (void *module = zeb_open_shared_library(path)) {
      *loadedPath = path;
      return module;
    }
    gen_free_fn(path);
  }
  return nullptr;
}

// The entry point, or null after the message.
void *resolve(void *module, const char *name, const char *message) {
  void *address = zeb_get_shared_library_func_ptr(module, name);
  if (!address)
    gen_error("%s", message);
  return address;
}
}  // namespace

// The map is made on first use and does not own the connections; registering an id again replaces
// its entry.
void registerSharedObjectConnection(int id, SharedObjectConnection *connection) {
  if (!g_connections)
    g_connections = new std::map<int, SharedObjectConnection *>();
  (*g_connections)[id] = connection;
}

void unregisterSharedObjectConnection(int id) {
  if (g_connections)
    g_connections->erase(id);
}

SharedObjectConnection *findSharedObjectConnection(int id) {
  if (!g_connections)
    return nullptr;
  auto it = g_connections->find(id);
  return it == g_connections->end() ? nullptr : it->second;
}

void driveSharedObjectTransport(intptr_t id) {
  SharedObjectConnection *connection = findSharedObjectConnection(static_cast<int>(id));
  STPTransport *transport = connection ? connection->getTransport() : nullptr;
  if (!transport || !transport->wantsRead())
    return;
  // The extra reference keeps the transport alive if handling the input makes the connection drop
  // its own.
  transport->addRef();
  transport->handleRead(nullptr);
  transport->release();
}

SharedObjectConnection::~SharedObjectConnection() {
  // Taken out of the registry first, so that a callback during the shutdown below cannot find a
  // half-destroyed object.
  unregisterSharedObjectConnection(m_id);
  gen_free_fn(m_libraryPath);
  // The service is shut down before the transport is released, because it holds the addresses of
  // that transport's buffer fields. A handle of -1 from a failed start is skipped.
  if (m_shutdownService && m_handle > 0)
    m_shutdownService(m_handle);
  if (m_group)
    m_group->release();
  if (m_transport)
    m_transport->release();
}

// Works once per object: m_group is set at the first attempt, so another call returns false even
// if that attempt failed. A failure undoes nothing here; the destructor releases what was
// acquired.
bool SharedObjectConnection::load(const char *libraryName, const char *serviceName, STPSpecClass *group) {
  if (!group || m_group)
    return false;
  group->addRef();
  m_group = group;
  m_module = open_with_suffixes(libraryName, &m_libraryPath);
  if (!m_module)
    return false;
  m_initializeService = reinterpret_cast<SharedObjectInitializeFn>(
      resolve(m_module, "initializeService", "Failed to get pointer to initialize function.\n"));
  if (!m_initializeService)
    return false;
  m_shutdownService = reinterpret_cast<SharedObjectHandleFn>(
      resolve(m_module, "shutdownService", "Failed to get pointer to shutdownService function.\n"));
  if (!m_shutdownService)
    return false;
  m_negotiate = reinterpret_cast<SharedObjectNegotiateFn>(
      resolve(m_module, "negotiate", "Failed to get pointer to negotiate function.\n"));
  if (!m_negotiate)
    return false;
  m_driveIdle = reinterpret_cast<SharedObjectHandleFn>(
      resolve(m_module, "driveIdle", "Failed to get pointer to driveIdle function.\n"));
  if (!m_driveIdle)
    return false;

  m_transport = new STPTransport(STPTransport::INITIAL_BUFFER_SIZE);
  m_id = ++g_next_connection_id;
  uint32_t *start, *used, *capacity;
  uint8_t **data;
  STPPeerReadFn read;
  intptr_t transportId;
  m_transport->getWriteBufferFields(&start, &used, &capacity, &data);
  if (!m_transport->getReadFunction(&read, &transportId))
    return false;
  // Filled by the service with its own transport's fields, which pairWithPeer then joins to ours.
  LoopbackPairWords service = {};
  m_handle = m_initializeService(serviceName, start, used, capacity, data, read, transportId, &service.start,
                                 &service.used, &service.capacity, &service.data, &service.read,
                                 &service.transport_id, driveSharedObjectTransport, m_id, m_libraryPath);
  // Registered only after initializeService returns, so a callback made during that call finds no
  // connection and has no effect.
  registerSharedObjectConnection(m_id, this);
  if (m_handle == -1) {
    gen_error("Unable to get handle to shared object transport.\n");
    return false;
  }
  if (!m_transport->pairWithPeer(0, service)) {
    gen_error("Unable to initialize loopback pair.\n");
    return false;
  }
  STPError error;
  group->attach(m_transport, 1, 2, 0);
  // Our side's negotiation is sent before the service is told to negotiate, so it is already there
  // to be read; only then are the service's tags awaited.
  group->sendNegotiate(true, nullptr, &error);
  if (error.code != 0) {
    gen_warning("failed to negotiate - %s\n", error.text);
    return false;
  }
  if (!m_negotiate(m_handle))
    return false;
  group->awaitTags(nullptr, &error);
  return true;
}
