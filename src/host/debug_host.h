// The debugger side of the service library boundary: it loads a service library the way a
// debugger does and talks to one service over the in-process pair, with its own STP wire code
// (host_wire.h), which shares nothing with the library's codec.
//
//   ServiceLibrary lib;                 // dlopen(absolute path), the five entry points resolved
//   lib.load(path); lib.registerSwitches("host", {});
//   HostConnection host(&lib, hostGroup);  // hostGroup: the host's tags and receive table
//   host.create("Name");                // initializeService; the handle, or -1
//   host.announce(); host.negotiate();  // the host's NEGOTIATE, then the library's negotiate
//   uint32_t seq = host.request("Msg", body, flags);   // a binary request; replies are kept
//   host.drive();                        // driveIdle
//   host.shutdown();                     // shutdownService
//
// Requests that the service sends to the host go to `onRequest`, which either answers at once
// (inside the host's read function) or queues the answer for the host's drive callback, which the
// library calls from driveIdle and from inside its own waits; without `onRequest` the host
// answers each one at once with an empty body. Every received packet is kept in `received` in
// arrival order.
//
// Ownership: the library stays loaded for the life of the process; a connection keeps a pointer
// to its ServiceLibrary, which must outlive it. The connection owns its buffers; the pointers it
// hands the library stay valid until it is destroyed, which shuts the service down first when it
// is still up. Null: replyTo gives null when no reply arrived; an unset callback does nothing.
// Sizes are in bytes; a handle is the library's, -1 when there is none. One thread.
#pragma once
#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/host_wire.h"
#include "stp/stp_inproc.h"

namespace debughost {

class ServiceLibrary {
public:
  typedef int (*InitializeFn)(const char *, uint32_t *, uint32_t *, uint32_t *, uint8_t **, STPPeerReadFn,
                              intptr_t, uint32_t **, uint32_t **, uint32_t **, uint8_t ***, STPPeerReadFn *,
                              intptr_t *, STPHostDriveFn, intptr_t, const char *);
  typedef unsigned char (*NegotiateFn)(int);
  typedef void (*HandleFn)(int);
  typedef void (*SwitchFn)(const char *, int, char **);

  // False with `error` set when the library or one of its entry points is missing.
  bool load(const std::string &path);
  // Hands the host's switch arguments to the library.
  void registerSwitches(const char *programName, std::vector<std::string> args);

  std::string path;
  std::string error;
  InitializeFn initializeService = nullptr;
  NegotiateFn negotiate = nullptr;
  HandleFn driveIdle = nullptr;
  HandleFn shutdownService = nullptr;
  SwitchFn switchRegistration = nullptr;
};

// What the host tells the service in its NEGOTIATE.
struct HostGroup {
  std::vector<std::string> tags;  // ascending byte order
  std::vector<PeerMessage> receives;
  // Texts of tags that callers pass as these very pointers (they must not change): found by
  // their address, on both sides.
  std::vector<const char *> knownNames = {};
};

// The host's answer to a request of the service: a body, given now or later.
struct HostAnswer {
  enum When { NOW, LATER, NEVER } when = NOW;
  std::vector<uint8_t> body;
};

class HostConnection {
public:
  HostConnection(ServiceLibrary *library, HostGroup group);
  ~HostConnection();
  HostConnection(const HostConnection &) = delete;
  HostConnection &operator=(const HostConnection &) = delete;

  // initializeService for the named service; the handle (also kept), or -1.
  int create(const char *serviceName);
  // Sends the host's NEGOTIATE (the library handles it before this returns).
  void announce();
  // The library's negotiate; also reads the service's NEGOTIATE into `peer`.
  bool negotiate();
  void drive();
  void shutdown();

  // Field number of a host tag / of a service tag, -1 when the side lacks it.
  int hostField(const char *name) const { return m_hostTags.find(name); }
  int serviceField(const char *name) const { return m_serviceTags.find(name); }
  int hostField(const std::string &name) const { return hostField(name.c_str()); }
  int serviceField(const std::string &name) const { return serviceField(name.c_str()); }
  // The service's id of a message it receives, -1 when it does not list it.
  int32_t serviceMessageId(const std::string &name) const;

  // A binary request to the service on a new causal chain (or on `chain` when not 0); its
  // sequence number. Ids come from the service's NEGOTIATE; `rawId` sends an id as it is.
  uint32_t request(const std::string &name, const BodyWriter &body, uint32_t flags, uint16_t chain = 0);
  uint32_t requestId(int32_t id, const BodyWriter &body, uint32_t flags, uint16_t chain = 0);
  // A request made while the service waits for the answer to `call`: in the call's causal chain,
  // one level deeper than the call, so that the service handles it during its wait.
  uint32_t requestWithin(const Packet &call, const std::string &name, const BodyWriter &body, uint32_t flags);
  // Writes bytes as they are and lets the library read them.
  void writeRaw(const std::vector<uint8_t> &bytes);

  // Empties `received`, keeping the room of the packets' bodies for the next ones.
  void clearReceived();

  // An empty buffer that keeps the room of bodies answered before, for onRequest to write its
  // answer into: the connection takes an answer's body back once it is sent.
  std::vector<uint8_t> answerBuffer();

  // The reply to a sequence number, null when none arrived.
  const Packet *replyTo(uint32_t sequence) const;
  // Packets from the service that are requests, in arrival order.
  std::vector<Packet> requestsFromService() const;

  int handle = -1;
  Negotiation peer;  // the service's announcement
  bool peerAnnounced = false;
  bool badInput = false;  // the service sent bytes that are not a packet
  std::vector<Packet> received;
  std::function<HostAnswer(const Packet &)> onRequest;
  std::function<void()> onDrive;  // runs inside each drive callback, before queued answers go
  int driveCalls = 0;

private:
  static void readFromService(intptr_t self);
  static void driveFromService(intptr_t self);
  void takeServiceBytes();
  void handlePacket(const Packet &packet);
  void answer(const Packet &request, const std::vector<uint8_t> &body, bool letServiceRead);
  // A header from the host to the service with the next sequence number and depth 1.
  Header nextHeader();
  // The causality of a host-started chain: `chain`, or a new one for 0.
  uint32_t hostCausality(uint16_t chain);
  // Room for `bytes` more at the end of the write buffer, counted as written.
  uint8_t *outputSpace(size_t bytes);
  void appendPacket(const Header &header, const std::vector<uint8_t> &body);
  // Keeps a buffer whose room a later packet or answer uses again.
  void recycle(std::vector<uint8_t> &&buffer);
  void letServiceRead();

  ServiceLibrary *m_library;
  HostGroup m_group;
  TagIndex m_hostTags;     // of m_group.tags
  TagIndex m_serviceTags;  // of peer.tags, as the service announced them
  // The host's write buffer, as the library sees it through the six words.
  uint32_t m_start = 0;
  uint32_t m_used = 0;
  uint32_t m_capacity = 0;
  uint8_t *m_data = nullptr;
  std::vector<uint8_t> m_storage;
  std::vector<uint8_t> m_input;  // bytes taken from the library, not yet cut
  // The library's six words.
  LoopbackPairWords m_service = {};
  uint32_t m_sequence = 1;
  uint16_t m_chain = 0;
  std::deque<std::pair<Packet, std::vector<uint8_t>>> m_later;
  // Buffers of packets handled and answers sent, for the next ones: calls nest, so each level of
  // nesting takes one of its own, and a request's packets are kept until the caller clears them.
  std::vector<std::vector<uint8_t>> m_spare;
};

}  // namespace debughost
