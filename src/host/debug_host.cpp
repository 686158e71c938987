#include "host/debug_host.h"

#include <algorithm>
#include <dlfcn.h>
#include <string.h>

namespace debughost {

namespace {
const uint32_t kHostRN = 1;
const uint32_t kServiceRN = 2;
const uint16_t kHostOrigin = 0x77;
}  // namespace

// ---- the library ----

bool ServiceLibrary::load(const std::string &libraryPath) {
  path = libraryPath;
  void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char *text = dlerror();
    error = text ? text : "dlopen failed";
    return false;
  }
  struct Entry {
    const char *name;
    void **slot;
  };
  const Entry entries[] = {
      {"initializeService", reinterpret_cast<void **>(&initializeService)},
      {"negotiate", reinterpret_cast<void **>(&negotiate)},
      {"driveIdle", reinterpret_cast<void **>(&driveIdle)},
      {"shutdownService", reinterpret_cast<void **>(&shutdownService)},
      {"ZSwitch_SORegistrationCallback", reinterpret_cast<void **>(&switchRegistration)},
  };
  for (const Entry &entry : entries) {
    *entry.slot = dlsym(module, entry.name);
    if (!*entry.slot) {
      error = std::string("missing export ") + entry.name;
      return false;
    }
  }
  return true;
}

void ServiceLibrary::registerSwitches(const char *programName, std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  switchRegistration(programName, static_cast<int>(args.size()), argv.data());
}

// ---- the connection ----

HostConnection::HostConnection(ServiceLibrary *library, HostGroup group)
    : m_library(library), m_group(std::move(group)), m_hostTags(m_group.tags, m_group.knownNames) {
  m_storage.resize(4096);
  m_data = m_storage.data();
  m_capacity = static_cast<uint32_t>(m_storage.size());
}

HostConnection::~HostConnection() { shutdown(); }

int HostConnection::create(const char *serviceName) {
  handle = m_library->initializeService(
      serviceName, &m_start, &m_used, &m_capacity, &m_data, readFromService, reinterpret_cast<intptr_t>(this),
      &m_service.start, &m_service.used, &m_service.capacity, &m_service.data, &m_service.read,
      &m_service.transport_id, driveFromService, reinterpret_cast<intptr_t>(this), m_library->path.c_str());
  if (handle == -1)
    m_service = LoopbackPairWords();
  return handle;
}

void HostConnection::announce() {
  Negotiation n;
  n.role = "debugger";
  n.vstamp = "1";
  n.tags = m_group.tags;
  n.msgs = m_group.receives;
  Header h = nextHeader();
  h.kind = KIND_CONTROL;
  h.id = CONTROL_NEGOTIATE;
  h.flags = FLAG_ONE_WAY;
  h.causality = hostCausality(0);
  appendPacket(h, encodeNegotiate(n));
  letServiceRead();
}

bool HostConnection::negotiate() { return m_library->negotiate(handle) != 0; }

void HostConnection::drive() { m_library->driveIdle(handle); }

void HostConnection::shutdown() {
  if (handle > 0)
    m_library->shutdownService(handle);
  handle = -1;
  m_service = LoopbackPairWords();
}

int32_t HostConnection::serviceMessageId(const std::string &name) const {
  for (const PeerMessage &m : peer.msgs)
    if (m.name == name)
      return static_cast<int32_t>(m.id);
  return -1;
}

uint32_t HostConnection::request(const std::string &name, const BodyWriter &body, uint32_t flags,
                                 uint16_t chain) {
  return requestId(serviceMessageId(name), body, flags, chain);
}

uint32_t HostConnection::requestId(int32_t id, const BodyWriter &body, uint32_t flags, uint16_t chain) {
  Header h = nextHeader();
  h.kind = KIND_BINARY;
  h.id = id;
  h.flags = flags;
  h.causality = hostCausality(chain);
  appendPacket(h, body.bytes());
  letServiceRead();
  return h.sequence;
}

uint32_t HostConnection::requestWithin(const Packet &call, const std::string &name, const BodyWriter &body,
                                       uint32_t flags) {
  Header h = nextHeader();
  h.kind = KIND_BINARY;
  h.id = serviceMessageId(name);
  h.flags = flags;
  h.causality = call.header.causality;
  h.depth = call.header.depth + 1;
  appendPacket(h, body.bytes());
  letServiceRead();
  return h.sequence;
}

void HostConnection::writeRaw(const std::vector<uint8_t> &bytes) {
  if (!bytes.empty())
    memcpy(outputSpace(bytes.size()), bytes.data(), bytes.size());
  letServiceRead();
}

const Packet *HostConnection::replyTo(uint32_t sequence) const {
  for (const Packet &p : received)
    if (p.header.kind == KIND_REPLY && p.header.inReplyTo == static_cast<int32_t>(sequence))
      return &p;
  return nullptr;
}

std::vector<Packet> HostConnection::requestsFromService() const {
  std::vector<Packet> out;
  for (const Packet &p : received)
    if (p.header.kind == KIND_BINARY)
      out.push_back(p);
  return out;
}

uint8_t *HostConnection::outputSpace(size_t bytes) {
  size_t needed = static_cast<size_t>(m_start) + m_used + bytes;
  if (needed > m_storage.size()) {
    // New storage: the unconsumed bytes move to its front.
    std::vector<uint8_t> grown(std::max(needed * 2, m_storage.size() * 2));
    memcpy(grown.data(), m_storage.data() + m_start, m_used);
    m_storage.swap(grown);
    m_start = 0;
    m_data = m_storage.data();
    m_capacity = static_cast<uint32_t>(m_storage.size());
  }
  uint8_t *at = m_storage.data() + m_start + m_used;
  m_used += static_cast<uint32_t>(bytes);
  return at;
}

void HostConnection::appendPacket(const Header &h, const std::vector<uint8_t> &body) {
  writePacket(h, body.data(), body.size(), outputSpace(packetSize(body.size())));
}

void HostConnection::letServiceRead() {
  if (m_service.read)
    m_service.read(m_service.transport_id);
}

void HostConnection::takeServiceBytes() {
  if (!m_service.used || !*m_service.used)
    return;
  const uint8_t *from = *m_service.data + *m_service.start;
  m_input.insert(m_input.end(), from, from + *m_service.used);
  *m_service.used = 0;
  *m_service.start = 0;
}

void HostConnection::readFromService(intptr_t self) {
  HostConnection *host = reinterpret_cast<HostConnection *>(self);
  host->takeServiceBytes();
  Packet packet;
  packet.body = host->answerBuffer();
  bool bad = false;
  while (cutPacket(&host->m_input, &packet, &bad))
    host->handlePacket(packet);
  host->recycle(std::move(packet.body));
  if (bad)
    host->badInput = true;
}

std::vector<uint8_t> HostConnection::answerBuffer() {
  if (m_spare.empty())
    return {};
  std::vector<uint8_t> buffer = std::move(m_spare.back());
  m_spare.pop_back();
  buffer.clear();
  return buffer;
}

void HostConnection::recycle(std::vector<uint8_t> &&buffer) {
  if (m_spare.size() < 64)  // more than a request's packets and its nesting; the rest go
    m_spare.push_back(std::move(buffer));
}

void HostConnection::clearReceived() {
  for (Packet &p : received)
    recycle(std::move(p.body));
  received.clear();
}

void HostConnection::driveFromService(intptr_t self) {
  HostConnection *host = reinterpret_cast<HostConnection *>(self);
  ++host->driveCalls;
  readFromService(self);
  if (host->onDrive)
    host->onDrive();
  while (!host->m_later.empty()) {
    auto item = std::move(host->m_later.front());
    host->m_later.pop_front();
    // The library reads it after this callback returns.
    host->answer(item.first, item.second, false);
    host->recycle(std::move(item.second));
  }
}

void HostConnection::handlePacket(const Packet &packet) {
  received.push_back({packet.header, answerBuffer()});
  received.back().body.assign(packet.body.begin(), packet.body.end());
  if (packet.header.kind == KIND_CONTROL && packet.header.id == CONTROL_NEGOTIATE) {
    peerAnnounced = parseNegotiate(packet.body, &peer);
    m_serviceTags = TagIndex(peer.tags, m_group.knownNames);
    return;
  }
  if (packet.header.kind != KIND_BINARY || !(packet.header.flags & FLAG_REPLY_WANTED))
    return;
  HostAnswer a = onRequest ? onRequest(packet) : HostAnswer();
  if (a.when == HostAnswer::NOW) {
    answer(packet, a.body, true);
    recycle(std::move(a.body));
  } else if (a.when == HostAnswer::LATER)
    m_later.emplace_back(packet, std::move(a.body));
}

void HostConnection::answer(const Packet &request, const std::vector<uint8_t> &body, bool read) {
  Header h = nextHeader();
  h.inReplyTo = static_cast<int32_t>(request.header.sequence);
  h.kind = KIND_REPLY;
  h.id = -1;
  h.causality = request.header.causality;
  h.depth = request.header.depth;
  appendPacket(h, body);
  if (read)
    letServiceRead();
}

Header HostConnection::nextHeader() {
  Header h;
  h.sourceRN = kHostRN;
  h.destinationRN = kServiceRN;
  h.sequence = ++m_sequence;
  h.depth = 1;
  return h;
}

uint32_t HostConnection::hostCausality(uint16_t chain) {
  return static_cast<uint32_t>(kHostOrigin) << 16 | (chain ? chain : ++m_chain);
}

}  // namespace debughost
