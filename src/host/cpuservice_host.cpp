#include "host/cpuservice_host.h"

#include <algorithm>

#include "protocols/cpuservice_catalogue.h"

namespace debughost {

HostGroup cpuServiceHostGroup() {
  HostGroup g;
  g.tags.assign(CPUService_fieldNames, CPUService_fieldNames + CPUService_TAG_COUNT);
  g.knownNames.assign(CPUService_fieldNames, CPUService_fieldNames + CPUService_TAG_COUNT);
  std::sort(g.tags.begin(), g.tags.end());  // a NEGOTIATE lists its tags in ascending order
  for (int32_t i = 0; i < CPUService_CALL_COUNT; ++i)
    g.receives.push_back({static_cast<uint32_t>(i + 1), CPUService_sendTable[i].name, 1});
  return g;
}

void CpuBodyWriter::putU1(int field, uint8_t value) {
  words({static_cast<uint32_t>(field) << 8 | 0x21}, &value, 1);
}

void CpuBodyWriter::putU2(int field, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  words({static_cast<uint32_t>(field) << 8 | 0x22}, bytes, 2);
}

void CpuBodyWriter::putAddress(int field, uint32_t low, uint32_t high) {
  words({static_cast<uint32_t>(field) << 8 | 0x40, 8, low, high});
}

void CpuBodyWriter::beginStruct(int field) {
  words({static_cast<uint32_t>(field) << 8 | 0x40, 0});
  m_open.push_back(m_bytes.size() - 4);
}

void CpuBodyWriter::endStruct() {
  size_t at = m_open.back();
  m_open.pop_back();
  patchWord(at, static_cast<uint32_t>(m_bytes.size() - at - 4));
}

bool CpuFieldView::find(int field, BodyField *out) const {
  if (!m_items)
    return m_list.find(field, out);
  for (const BodyField &item : *m_items)
    if (item.field == field) {
      *out = item;
      return true;
    }
  return false;
}

bool CpuFieldView::has(int field) const {
  BodyField item;
  return find(field, &item);
}

bool CpuFieldView::empty() const {
  size_t at = m_list.start();
  BodyField item;
  return !m_list.next(&at, &item);
}

uint32_t CpuFieldView::getU(int field) const {
  BodyField item;
  if (!find(field, &item))
    return 0;
  const uint8_t *p = m_list.bytes + item.payload;
  switch (item.type) {
    case 0x21:
      return p[0];
    case 0x22:
      return static_cast<uint32_t>(p[0] | p[1] << 8);
    case 0x24:
      return m_list.wordAt(item.payload);
    case 0x28:
      return m_list.wordAt(item.payload + 4);  // a u8's low word: the service writes the high word first
    default:
      return 0;
  }
}

std::string CpuFieldView::getString(int field, bool *isNull) const {
  BodyField item;
  bool found = find(field, &item) && item.type == 0x10 && item.size > 0;
  if (isNull)
    *isNull = !found;
  if (!found)
    return "";
  return std::string(reinterpret_cast<const char *>(m_list.bytes + item.payload), item.size - 1);
}

CpuFieldView CpuFieldView::getStruct(int field) const {
  BodyField item;
  if (!find(field, &item) || item.type != 0x40)
    return CpuFieldView();
  return CpuFieldView(m_list.payload(item));
}

void CpuFieldView::getAddress(int field, uint32_t *low, uint32_t *high) const {
  FieldList s = getStruct(field).list();
  *low = s.wordAt(0);
  *high = s.wordAt(4);
}

std::vector<uint8_t> CpuFieldView::getArrayBytes(int field) const {
  BodyField item;
  if (!find(field, &item) || item.type != 0x50)
    return {};
  return std::vector<uint8_t>(m_list.bytes + item.payload, m_list.bytes + item.payload + item.size);
}

std::vector<CpuFieldView> CpuFieldView::elements() const {
  std::vector<CpuFieldView> out;
  size_t at = m_list.start();
  BodyField item;
  while (m_list.next(&at, &item))
    if (item.field == 23 && item.type == 0x40)
      out.push_back(CpuFieldView(m_list.payload(item)));
  return out;
}

std::vector<CpuBodyReader> CpuBodyReader::elements() const {
  std::vector<CpuBodyReader> out;
  for (const CpuFieldView &e : view().elements())
    out.push_back(CpuBodyReader(e));
  return out;
}

CpuBodyReader askService(HostConnection &host, const char *name, const CpuBodyWriter &body, bool *answered) {
  const Packet *reply = host.replyTo(host.request(name, body, FLAG_REPLY_WANTED));
  if (answered)
    *answered = reply != nullptr;
  return CpuBodyReader(reply ? reply->body : std::vector<uint8_t>());
}

}  // namespace debughost
