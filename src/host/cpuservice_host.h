// The debugger side of the "CPUService" group: the host's field names (the catalogue's), its
// receive table of the service's calls under the host's own ids, and body code for the field types
// that group uses (numbers of every width, strings, addresses, structures, byte arrays, element
// lists), written from the wire rules like the rest of the host; only the names come from the
// catalogue.
//
// Ownership: writers and readers own copies of their bytes; a reader of a structure or list
// element is a copy too. Null: a missing field reads as 0, "" or an empty reader. Offsets and
// sizes are in bytes; a field list's alignment counts from the first byte of its packet.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "host/debug_host.h"
#include "host/host_wire.h"

namespace debughost {

// The group as a debugger announces it: every field name of the catalogue and every call of the
// service, numbered from 1 in the catalogue's order.
HostGroup cpuServiceHostGroup();

// A body with nested structures; field numbers are the caller's.
class CpuBodyWriter : public BodyWriter {
public:
  void putU1(int field, uint8_t value);
  void putU2(int field, uint16_t value);
  void putAddress(int field, uint32_t low, uint32_t high = 0);
  void beginStruct(int field);
  void endStruct();

private:
  std::vector<size_t> m_open;  // offsets of the length words of open structures
};

// Reads fields of one field list (a body, or the payload of a structure).
class CpuBodyReader {
public:
  explicit CpuBodyReader(std::vector<uint8_t> bytes, size_t base = 0)
      : m_bytes(std::move(bytes)), m_base(base), m_items(bodyFields(m_bytes, m_base)) {}
  bool has(int field) const;
  uint32_t getU(int field) const;  // u1, u2, u4 or the low word of a u8; 0 when absent
  std::string getString(int field, bool *isNull = nullptr) const;
  // An address's two words (0 when absent).
  void getAddress(int field, uint32_t *low, uint32_t *high) const;
  // The payload of a structure (empty when absent); offsets stay aligned to the packet.
  CpuBodyReader getStruct(int field) const;
  // The element bytes of an array field.
  std::vector<uint8_t> getArrayBytes(int field) const;
  // The payloads of the list elements (field 23), in order.
  std::vector<CpuBodyReader> elements() const;
  bool empty() const;

private:
  using Item = BodyField;
  const std::vector<Item> &items() const { return m_items; }
  bool find(int field, Item *out) const;
  uint32_t wordAt(size_t at) const;
  std::vector<uint8_t> m_bytes;
  size_t m_base;              // packet offset of m_bytes[0] minus 44, modulo 4
  std::vector<Item> m_items;  // the fields, read once: a reply is asked for each of them
};

// Sends a request with the body and waits for nothing more: the reply's body, or an empty reader
// with *answered false (may be null) when no reply arrived.
CpuBodyReader askService(HostConnection &host, const char *name, const CpuBodyWriter &body = CpuBodyWriter(),
                         bool *answered = nullptr);

}  // namespace debughost
