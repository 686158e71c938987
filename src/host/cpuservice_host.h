// The debugger side of the "CPUService" group: the host's field names (the catalogue's), its
// receive table of the service's calls under the host's own ids, and body code for the field types
// that group uses (numbers of every width, strings, addresses, structures, byte arrays, element
// lists), written from the wire rules like the rest of the host; only the names come from the
// catalogue.
//
// Ownership: writers and readers own copies of their bytes; a reader of a structure or list
// element is a copy too. A field view owns nothing: it reads bytes that must outlive it, and so
// do the views of its structures and elements. Null: a missing field reads as 0, "" or an empty
// reader. Offsets and
// sizes are in bytes; a field list's alignment counts from the first byte of its packet.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "host/debug_host.h"
#include "host/host_wire.h"
#include "protocols/cpuservice_catalogue.h"

namespace debughost {

// The group as a debugger announces it: every field name of the catalogue and every call of the
// service, numbered from 1 in the catalogue's order. The catalogue's table of field names is the
// group's known names: a caller that names a field by its entry (CPU_FIELD) gets the field's
// number without its text being read.
HostGroup cpuServiceHostGroup();
#define CPU_FIELD(name) (CPUService_fieldNames[CPUService_TAG_##name])

// A body with nested structures; field numbers are the caller's.
class CpuBodyWriter : public BodyWriter {
public:
  using BodyWriter::BodyWriter;
  void putU1(int field, uint8_t value);
  void putU2(int field, uint16_t value);
  void putAddress(int field, uint32_t low, uint32_t high = 0);
  void beginStruct(int field);
  void endStruct();

private:
  std::vector<size_t> m_open;  // offsets of the length words of open structures
};

// Reads fields of one field list (a body, or the payload of a structure) in bytes that someone
// else owns, which must outlive the view and every view taken from it: the model reads a call in
// the received packet, without copies.
class CpuFieldView {
public:
  // `items`, when given, are the list's fields as bodyFields reads them (which must outlive the
  // view too): a list asked for many of its fields is walked once.
  explicit CpuFieldView(FieldList list = FieldList(), const std::vector<BodyField> *items = nullptr)
      : m_list(list), m_items(items) {}
  bool has(int field) const;
  uint32_t getU(int field) const;  // u1, u2, u4 or the low word of a u8; 0 when absent
  std::string getString(int field, bool *isNull = nullptr) const;
  // An address's two words (0 when absent).
  void getAddress(int field, uint32_t *low, uint32_t *high) const;
  // The payload of a structure (empty when absent); offsets stay aligned to the packet.
  CpuFieldView getStruct(int field) const;
  // The element bytes of an array field.
  std::vector<uint8_t> getArrayBytes(int field) const;
  // The payloads of the list elements (field 23), in order.
  std::vector<CpuFieldView> elements() const;
  bool empty() const;
  const FieldList &list() const { return m_list; }

private:
  bool find(int field, BodyField *out) const;
  FieldList m_list;
  const std::vector<BodyField> *m_items;
};

// The same reads of a field list that the reader owns a copy of.
class CpuBodyReader {
public:
  explicit CpuBodyReader(std::vector<uint8_t> bytes, size_t base = 0)
      : m_bytes(std::move(bytes)), m_base(base), m_items(bodyFields(m_bytes, m_base)) {}
  explicit CpuBodyReader(const CpuFieldView &view)
      : CpuBodyReader(std::vector<uint8_t>(view.list().bytes, view.list().bytes + view.list().size),
                      view.list().base) {}
  bool has(int field) const { return view().has(field); }
  uint32_t getU(int field) const { return view().getU(field); }
  std::string getString(int field, bool *isNull = nullptr) const { return view().getString(field, isNull); }
  void getAddress(int field, uint32_t *low, uint32_t *high) const { view().getAddress(field, low, high); }
  CpuBodyReader getStruct(int field) const { return CpuBodyReader(view().getStruct(field)); }
  std::vector<uint8_t> getArrayBytes(int field) const { return view().getArrayBytes(field); }
  std::vector<CpuBodyReader> elements() const;
  bool empty() const { return view().empty(); }
  // Valid while the reader lives and is not moved.
  CpuFieldView view() const { return CpuFieldView({m_bytes.data(), m_bytes.size(), m_base}, &m_items); }

private:
  std::vector<uint8_t> m_bytes;
  size_t m_base;                   // packet offset of m_bytes[0] minus 44, modulo 4
  std::vector<BodyField> m_items;  // the fields, read once: a reply is asked for each of them
};

// Sends a request with the body and waits for nothing more: the reply's body, or an empty reader
// with *answered false (may be null) when no reply arrived.
CpuBodyReader askService(HostConnection &host, const char *name, const CpuBodyWriter &body = CpuBodyWriter(),
                         bool *answered = nullptr);

}  // namespace debughost
