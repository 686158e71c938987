// STPTransport TCP side: socket reads and writes, connecting, listening and accepting, address
// texts, and the wait loops over one transport or several. Sockets are IPv4 TCP, non-blocking
// after set-up and close-on-exec; writes use MSG_NOSIGNAL so a closed peer cannot raise SIGPIPE.
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "general/gen_dirs.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/gen_select.h"
#include "general/gen_string.h"
#include "platform/platform_socket.h"
#include "stp/stp_transport_internal.h"
#include "util/ut_retryhandler.h"

namespace {

#define STP_SOCKET_ROW(code, words)                                                                          \
  { code, "[handleWrite]: " words, "[handleRead] read failed, closing connection, caused by: " words }

struct SocketErrorRow {
  int code;
  const char *writeText;
  const char *readText;
};

const SocketErrorRow kSocketErrors[] = {
    STP_SOCKET_ROW(10004, "Call cancelled"),
    STP_SOCKET_ROW(10013, "Cannot broadcast"),
    STP_SOCKET_ROW(10014, "Page fault"),
    STP_SOCKET_ROW(10022, "Socket is not bound"),
    STP_SOCKET_ROW(10036, "Call in progress"),
    STP_SOCKET_ROW(10038, "Not a valid socket"),
    STP_SOCKET_ROW(10040, "Too big for message-type socket"),
    STP_SOCKET_ROW(10045, "Operation not supported"),
    STP_SOCKET_ROW(10050, "Network subsystem has failed"),
    STP_SOCKET_ROW(10052, "Keep-alive failed"),
    STP_SOCKET_ROW(10053, "Virtual circuit terminated"),
    STP_SOCKET_ROW(10054, "Virtual circuit reset"),
    STP_SOCKET_ROW(10055, "No buffer space is available"),
    STP_SOCKET_ROW(10057, "Not connected"),
    STP_SOCKET_ROW(10058, "The socket has been shut down"),
    STP_SOCKET_ROW(10060, "Low-level timeout failure"),
    STP_SOCKET_ROW(10065, "Host unreachable"),
    STP_SOCKET_ROW(10093, "WSA not initialized"),
};

const SocketErrorRow *find_row(int code) {
  for (const SocketErrorRow &row : kSocketErrors)
    if (row.code == code)
      return &row;
  return nullptr;
}

// Shutdown failures that say only that the connection is gone already.
bool quiet_shutdown_error(int code) {
  return code == 10057 || code == 10054 || code == 10053 || code == 10052 || code == 10022;
}

void set_flag_option(int fd, int level, int option) {
  int on = 1;
  setsockopt(fd, level, option, &on, sizeof on);
}

int new_stream_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// Dotted IPv4 text of an address, or false.
bool dotted(const sockaddr_in &address, char *text, size_t size) {
  return inet_ntop(AF_INET, &address.sin_addr, text, static_cast<socklen_t>(size)) != nullptr;
}

// Three dots, four decimal parts of at most 255, not ending with a dot.
bool is_dotted_ipv4(const char *text) {
  int parts = 0;
  const char *p = text;
  for (;;) {
    int value = 0, digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits)
      if ((value = value * 10 + (*p - '0')) > 255)
        return false;
    if (digits == 0)
      return false;
    ++parts;
    if (*p == 0)
      return parts == 4;
    if (*p != '.' || parts == 4)
      return false;
    ++p;
  }
}

bool resolve_first(const char *host, in_addr *out) {
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
    return false;
  *out = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

void copy_text(char *to, const char *from, size_t size) { gen_snprintf(to, size, "%s", from); }

// A diagnostic with the program name in front and no kind word.
void plain_message(const char *format, ...) GEN_PRINTF(1, 2);
void plain_message(const char *format, ...) {
  va_list args;
  va_start(args, format);
  gen_domessage(GEN_MSG_PLAIN, format, args);
  va_end(args);
}

}  // namespace

const char *stp_socket_write_text(int wsaCode) {
  const SocketErrorRow *row = find_row(wsaCode);
  return row ? row->writeText : "[handleWrite]: write failed";
}

const char *stp_socket_read_text(int wsaCode) {
  const SocketErrorRow *row = find_row(wsaCode);
  return row ? row->readText : "[handleRead] read failed, closing connection, caused by: Unknown error type";
}

// ---- reading and writing ----

void STPTransport::handleWrite(STPError *error) {
  if (hasOutput())
    writeSocket();
  stp_error_copy(error, &m_error);
}

void STPTransport::writeSocket() {
  uint32_t n = writeBuffer.used < MAX_SOCKET_WRITE ? writeBuffer.used : MAX_SOCKET_WRITE;
  ssize_t written = ::send(socket, writeBuffer.data + writeBuffer.start, n, MSG_NOSIGNAL);
  if (written < 0) {
    int code = platform_wsa_error(errno);
    if (code != PLATFORM_WSAEWOULDBLOCK)
      closeWith(STP_ERROR_IO, stp_socket_write_text(code));
  } else if (written == 0) {
    closeWith(STP_ERROR_DOWN, "[handleWrite]: peer has closed connection");
  } else {
    uint32_t count = static_cast<uint32_t>(written);
    if (count >= writeBuffer.used) {
      writeBuffer.used = 0;
      resetEmpty(&writeBuffer);
    } else {
      writeBuffer.start += count;
      writeBuffer.used -= count;
    }
    stp_error_clear(&m_error);
  }
  if (writeBuffer.used < FORWARD_BLOCK_THRESHOLD && !_forwarding_blocking_set.empty()) {
    for (STPTransport *t : _forwarding_blocking_set)
      t->_forwarding_blocked_by_set.erase(this);
    _forwarding_blocking_set.clear();
  }
}

void STPTransport::readSocket() {
  uint8_t *room = readBuffer.data + readBuffer.start + readBuffer.used;
  size_t free = readBuffer.capacity - readBuffer.start - readBuffer.used;
  ssize_t got = ::recv(socket, room, free, 0);
  if (got < 0) {
    int code = platform_wsa_error(errno);
    if (code != PLATFORM_WSAEWOULDBLOCK)
      closeWith(STP_ERROR_IO, stp_socket_read_text(code));
  } else if (got == 0) {
    closeWith(STP_ERROR_DOWN, "[handleRead]: peer has closed connection");
  } else {
    readIncomplete = false;
    readBuffer.used += static_cast<uint32_t>(got);
  }
}

// ---- socket functions ----

void STPTransport::applySocketSettings(int fd) {
  platform_socket_nonblocking(fd);
  platform_socket_cloexec(fd);
  set_flag_option(fd, SOL_SOCKET, SO_REUSEADDR);
  set_flag_option(fd, IPPROTO_TCP, TCP_NODELAY);
}

int STPTransport::connectToServer(const char *host, int port, STPError *error) {
  stp_error_clear(error);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (!host ||
      (inet_pton(AF_INET, host, &address.sin_addr) != 1 && !resolve_first(host, &address.sin_addr))) {
    stp_error_set(error, STP_ERROR_IO, "[connectToServer]: Unable to resolve host");
    return -1;
  }
  int fd = new_stream_socket();
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    int code = platform_wsa_error(errno);
    if (fd >= 0)
      ::close(fd);
    stp_error_set(error, STP_ERROR_IO,
                  code == 10048   ? "[ConnectToServer]: address in use"
                  : code == 10061 ? "[ConnectToServer]: connection refused"
                  : code == 10093 ? "[ConnectToServer]: WSA not initialized"
                                  : "[ConnectToServer]: connection failed");
    return -1;
  }
  applySocketSettings(fd);
  return fd;
}

int STPTransport::getListenSocket(int port, STPError *error, bool loopbackOnly) {
  stp_error_clear(error);
  int fd = new_stream_socket();
  if (fd < 0) {
    stp_error_set(error, STP_ERROR_IO, "[STPTransport::getListenSocket]: Could not create listen socket");
    return -1;
  }
  set_flag_option(fd, SOL_SOCKET, SO_REUSEADDR);
  set_flag_option(fd, IPPROTO_TCP, TCP_NODELAY);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    ::close(fd);
    stp_error_set(error, STP_ERROR_IO, "[STPTransport::getListenSocket]: Could not bind to port.");
    return -1;
  }
  if (::listen(fd, 5) != 0) {
    ::close(fd);
    stp_error_set(error, STP_ERROR_IO, "[STPTransport::getListenSocket]: Could not listen on socket");
    return -1;
  }
  return fd;
}

int STPTransport::getListenSocketAnyPort(int *port, STPError *error, bool loopbackOnly) {
  int fd = getListenSocket(0, error, loopbackOnly);
  if (fd < 0)
    return -1;
  sockaddr_in address = {};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
    ::close(fd);
    stp_error_set(error, STP_ERROR_IO, "[STPTransport::getListenSocket] Failed to getsockname.");
    return -1;
  }
  if (port)
    *port = ntohs(address.sin_port);
  return fd;
}

int STPTransport::acceptClient(int listenSocket, bool closeListen, STPError *error) {
  stp_error_clear(error);
  int fd = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0)
    applySocketSettings(fd);
  if (closeListen)
    ::close(listenSocket);
  if (fd < 0)
    stp_error_set(error, STP_ERROR_IO, "[acceptClient]: Could not accept");
  return fd;
}

void STPTransport::closeSocket(int fd, bool ownedElsewhere) {
  if (!ownedElsewhere && ::shutdown(fd, SHUT_RDWR) != 0) {
    int code = platform_wsa_error(errno);
    if (!quiet_shutdown_error(code))
      plain_message("shutdown of socket %d failed with error: %d\n", fd, code);
  }
  if (::close(fd) != 0)
    plain_message("close of socket %d failed with error: %d\n", fd, platform_wsa_error(errno));
}

void STPTransport::closeListenSocket(int fd, STPError *error) {
  stp_error_clear(error);
  ::close(fd);
}

// ---- transport operations ----

void STPTransport::connect(const char *host, int port, STPError *error) {
  stp_error_clear(&m_error);
  if (connected) {
    fail(STP_ERROR_STATE, "[connect]: Already connected");
  } else if (listening) {
    fail(STP_ERROR_STATE, "[connect]: Already listening as server");
  } else {
    int fd = connectToServer(host, port, &m_error);
    if (fd >= 0) {
      socket = fd;
      connected = true;
    }
  }
  stp_error_copy(error, &m_error);
}

void STPTransport::startListenOnFD(int fd, STPError *error) {
  stp_error_clear(&m_error);
  if (connected) {
    fail(STP_ERROR_STATE, "[startListenOnFD]: Already connected");
  } else if (listening) {
    fail(STP_ERROR_STATE, "[startListenOnFD]: Already listening as server");
  } else {
    listening = true;
    listenSocket = fd;
    acceptPending = false;
  }
  stp_error_copy(error, &m_error);
}

bool STPTransport::tryAccept(bool closeListen, STPError *error) {
  stp_error_clear(&m_error);
  bool bound = false;
  if (connected) {
    fail(STP_ERROR_STATE, "[tryAccept]: Already connected");
  } else if (!listening) {
    fail(STP_ERROR_STATE, "[tryAccept]: Not listening as server");
  } else if (acceptPending) {
    int fd = acceptClient(listenSocket, closeListen, &m_error);
    listening = false;
    acceptPending = false;
    if (closeListen)
      listenSocket = -1;
    if (fd >= 0) {
      bindFD(fd, &m_error);
      bound = connected;
    }
  }
  stp_error_copy(error, &m_error);
  return bound;
}

void STPTransport::bindFD(int fd, STPError *error) {
  stp_error_clear(&m_error);
  if (connected) {
    fail(STP_ERROR_STATE, "[bindFD]: Already bound");
  } else if (listening) {
    fail(STP_ERROR_STATE, "[bindFD]: Already listening");
  } else {
    socket = fd;
    connected = true;
  }
  stp_error_copy(error, &m_error);
}

void STPTransport::listenOnFD(int fd, bool closeListen, RetryHandler *retry, STPError *error) {
  startListenOnFD(fd, nullptr);
  if (m_error.code != 0) {
    stp_error_copy(error, &m_error);
    return;
  }
  if (retry)
    retry->start();
  bool accepted = false;
  for (;;) {
    waitStep(retry);
    if (m_error.code == 0)
      accepted = tryAccept(closeListen, nullptr);
    if (accepted || m_error.code != 0)
      break;
    if (retry && !retry->retryOp())
      break;
  }
  if (retry)
    retry->finish();
  if (!accepted && m_error.code == 0)
    fail(STP_ERROR_TIMEOUT, "[listenOnFD]: timed out waiting for client");
  stp_error_copy(error, &m_error);
}

void STPTransport::listen(int port, RetryHandler *retry, STPError *error, bool loopbackOnly) {
  stp_error_clear(&m_error);
  if (connected) {
    fail(STP_ERROR_STATE, "[listen]: Already connected");
  } else if (listening) {
    fail(STP_ERROR_STATE, "[listen]: Already listening as server");
  } else {
    int fd = getListenSocket(port, &m_error, loopbackOnly);
    if (fd >= 0)
      listenOnFD(fd, true, retry, nullptr);
  }
  stp_error_copy(error, &m_error);
}

void STPTransport::listenAndWait(int port, STPError *error) {
  listen(port, nullptr, nullptr);
  while (!connected && m_error.code == 0)
    serviceOnce(SERVICE_TIMEOUT_MS, nullptr);
  stp_error_copy(error, &m_error);
}

int STPTransport::getFD() const {
  if (connected && !inProcess)
    return socket;
  return listening ? listenSocket : -1;
}

// ---- address texts ----

// The dotted address of one end of the connection, cached in `cache`.
static const char *socket_address(int fd, bool peerEnd, bool useCache, char *cache, size_t size) {
  if (useCache && cache[0])
    return cache;
  sockaddr_in address = {};
  socklen_t length = sizeof address;
  int got = peerEnd ? getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length)
                    : getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
  if (got != 0 || !dotted(address, cache, size))
    cache[0] = 0;
  return cache;
}

const char *STPTransport::getPeerAddress(bool useCache) {
  if (!connected || inProcess)
    return nullptr;
  return socket_address(socket, true, useCache, peerAddress, sizeof peerAddress);
}

const char *STPTransport::getLocalAddress(bool useCache) {
  if (!connected || inProcess)
    return nullptr;
  return socket_address(socket, false, useCache, localAddress, sizeof localAddress);
}

const char *STPTransport::getPeerHostAddress(bool useCache) {
  if (!connected || inProcess)
    return nullptr;
  if (useCache && peerHostAddress[0])
    return peerHostAddress;
  const char *peerText = getPeerAddress(useCache);
  if (!peerText)
    return nullptr;
  if (strcmp(peerText, "127.0.0.1") != 0 && gen_strcasecmp(peerText, "localhost") != 0) {
    copy_text(peerHostAddress, peerText, sizeof peerHostAddress);
    return peerHostAddress;
  }
  const char *host = gen_hostname(useCache);
  if (!host || !*host) {
    copy_text(peerHostAddress, peerText, sizeof peerHostAddress);
    return peerHostAddress;
  }
  if (is_dotted_ipv4(host))
    return host;
  in_addr resolved;
  char text[INET_ADDRSTRLEN];
  if (!resolve_first(host, &resolved) || !inet_ntop(AF_INET, &resolved, text, sizeof text))
    return host;
  copy_text(peerHostAddress, text, sizeof peerHostAddress);
  return peerHostAddress;
}

// ---- wait loops ----

void STPTransport::serviceOnce(int timeoutMs, STPError *error) {
  stp_error_clear(&m_error);
  if (!connected && !listening) {
    close();
    fail(STP_ERROR_IO, "[serviceOnce]: not bound and not listening.");
  } else if (inProcess && connected) {
    handleRead(nullptr);
  } else {
    pollfd entry = {};
    entry.fd = connected ? socket : listenSocket;
    entry.events = POLLIN;
    if (connected && writeBuffer.used > 0)
      entry.events |= POLLOUT;
    int timeout = timeoutMs;
    if (stp_state().blockingSends == 0 && hasDeliverableInput()) {
      processInput(nullptr);
      timeout = 0;
    }
    int ready = ::poll(&entry, 1, timeout);
    if (ready < 0 && errno != EINTR) {
      closeWith(STP_ERROR_IO, "[serviceOnce]: select error, closing connection");
    } else if (ready > 0) {
      if (entry.revents & POLLOUT)
        handleWrite(nullptr);
      if (entry.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
        handleRead(nullptr);
    }
  }
  stp_error_copy(error, &m_error);
}

namespace {

// A wait's own descriptor set: a handler run by the wait may start another one.
struct LocalSelectSet {
  gen_select_set set = {};
  LocalSelectSet() = default;
  ~LocalSelectSet() { gen_select_free(&set); }
  LocalSelectSet(const LocalSelectSet &) = delete;
  LocalSelectSet &operator=(const LocalSelectSet &) = delete;
};

}  // namespace

void STPTransport::serviceFirst(int timeoutMs, const std::vector<STPTransport *> &transports,
                                STPError *error) {
  LocalSelectSet local;
  gen_select_set &set = local.set;
  stp_error_clear(error);
  gen_select_reset(&set);
  int timeout = timeoutMs;
  for (STPTransport *t : transports) {
    if (t->isDown()) {
      stp_error_set(error, STP_ERROR_IO, "[serviceFirst]: not bound and not listening.");
      return;
    }
    if (t->hasDeliverableInput()) {
      t->processInput(nullptr);
      timeout = 0;
    }
    int fd = t->getFD();
    if (fd < 0)
      continue;
    if (t->connected && t->writeBuffer.used > 0)
      gen_select_add(fd, &set, GEN_SELECT_WRITE);
    if (t->wantsRead())
      gen_select_add(fd, &set, GEN_SELECT_READ);
  }
  timeval wait = {timeout / 1000, (timeout % 1000) * 1000};
  int ready = gen_select_wait(&set, timeout < 0 ? nullptr : &wait);
  if (ready < 0) {
    if (errno != EINTR)
      stp_error_set(error, STP_ERROR_IO, "[serviceFirst]: select error");
    return;
  }
  for (STPTransport *t : transports) {
    int fd = t->getFD();
    if (t->isDown() || fd < 0)
      continue;
    if (gen_select_isset(fd, &set, GEN_SELECT_WRITE))
      t->handleWrite(nullptr);
    if (gen_select_isset(fd, &set, GEN_SELECT_READ))
      t->handleRead(nullptr);
  }
}
