// The CPU service's record decoders on a message body of fuzz bytes, read through a tag map as
// negotiation makes one (the same tags, shifted tags with one name missing, or none). A decoded
// record is logged, written again and read back: the second reading logs the same text.
//   byte 0: the record type; byte 1: the tag map; the rest: the message body.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "cpuservice/cpusvc_records.h"
#include "fuzz_messages.h"
#include "fuzz_support.h"
#include "stp/stp_log.h"

namespace {

// The trailing return type removes this overload when no proto_free accepts the record. Callers
// pass 0, an int, so where both overloads remain this one wins by exact match.
template <typename R> auto dispose(R &record, int) -> decltype(proto_free(record), void()) {
  proto_free(record);
}
// Chosen by the int to long conversion for records without a proto_free. With the same parameter
// type in both, a call on a record that has one would be ambiguous.
template <typename R> void dispose(R &, long) {}

// The log text stands in for the record's value when two readings are compared, so record types
// need no equality operator.
template <typename R> std::string log_of(const R &record) {
  STPLog log;
  log.setGrowable(true);
  proto_log(record, log);
  return log.text();
}

// Kind, id 3 and the reply flag agree with the body that the entry point builds, so the second
// reading sees the same sort of message as the first.
std::unique_ptr<STPMessage> new_body() {
  return std::make_unique<STPMessage>(1, 2, STP_KIND_BINARY, 3, 0, STP_FLAG_REPLY_WANTED, 0x10001, 1);
}

// The packet of a built message, received again.
std::unique_ptr<STPMessage> received(STPMessage &built) {
  built.setSequence(2);
  uint32_t header = 0, body = 0;
  const uint8_t *packet = built.getPacket(&header, &body);
  return std::unique_ptr<STPMessage>(STPMessage::fromBytes(packet, header, body));
}

// Only the first reading goes through the tag map. The copy is written with the plain tags, so it
// is read back with no map; using tagMap again would shift the tags a second time.
template <typename R> void read_record(STPMessage &message, const int32_t *tagMap) {
  R first;
  proto_read(first, message, tagMap);
  std::string text = log_of(first);
  auto again = new_body();
  proto_write(first, *again);
  auto back = received(*again);
  R second;
  proto_read(second, *back, nullptr);
  std::string text2 = log_of(second);
  FUZZ_CHECK(text == text2, "read back differs:\n%s\n%s", text.c_str(), text2.c_str());
  // Freed last, because the logs and proto_write read what the records hold. Each reading filled
  // its own record, so each is disposed of once.
  dispose(first, 0);
  dispose(second, 0);
}

typedef void (*Reader)(STPMessage &, const int32_t *);
// The position in this table decides which type a first byte selects, so inserting or moving a row
// changes what saved inputs exercise.
const Reader kReaders[] = {
    read_record<CntxRecord>,
    read_record<DoRegChipSpecificInput>,
    read_record<DoRegChipSpecificOutput>,
    read_record<RegSaveInfo>,
    read_record<MemModelRecord>,
    read_record<CpuRecord>,
    read_record<FunctionTable>,
    read_record<CoreInfo>,
    read_record<CpuInfoOutput>,
    read_record<StackOffsetEntry>,
    read_record<ProcInfoRecord>,
    read_record<SectionInfoRecord>,
    read_record<SectionInfoList>,
    read_record<SpecialAdrs>,
    read_record<VarTypeInfo>,
    read_record<ArgTypeInfo>,
    read_record<CallProcInput>,
    read_record<ArgLocation>,
    read_record<CallProcOutput>,
    read_record<CharBuffer>,
    read_record<ValueBlock>,
    read_record<RegisterListEntry>,
    read_record<RegisterList>,
    read_record<StructReturnInput>,
    read_record<StructReturnOutput>,
    read_record<FPReturnInfoOutput>,
    read_record<ConvertFloatInput>,
    read_record<ConvertFloatOutput>,
    read_record<RegInfo>,
    read_record<GenericRegValue>,
    read_record<GenericRegList>,
    read_record<InstListEntry>,
    read_record<InstList>,
    read_record<DisassembleInput>,
    read_record<DisassembleOutput>,
    read_record<ConvertAssemblyInput>,
    read_record<ConvertAssemblyOutput>,
    read_record<AsmMode>,
    read_record<AsmModeList>,
    read_record<MemSpaceInfo>,
    read_record<MemSpaceInfoList>,
    read_record<ReadMemoryInput>,
    read_record<ReadMemoryOutput>,
    read_record<ReadBlockInput>,
    read_record<ReadBlockOutput>,
    read_record<MemoryFormatsInput>,
    read_record<MemoryFormatsOutput>,
    read_record<FormatMemoryInput>,
    read_record<FormatMemoryOutput>,
    read_record<AttrItem>,
    read_record<AttrList>,
    read_record<ExchangeAttrsInput>,
    read_record<ExchangeAttrsOutput>,
};
constexpr size_t kReaderCount = sizeof kReaders / sizeof kReaders[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  Reader reader = kReaders[data[0] % kReaderCount];
  uint8_t mode = data[1];
  std::vector<int32_t> tagMap(CPUService_TAG_COUNT);
  // With an odd mode the tags rotate: for mode 3, index 0 holds tag 3 and index 1 holds tag 4, and
  // index 3 is then overwritten with -1.
  for (int32_t i = 0; i < CPUService_TAG_COUNT; ++i)
    tagMap[i] = mode % 2 ? (i + mode) % CPUService_TAG_COUNT : i;
  if (mode % 2)
    tagMap[mode % CPUService_TAG_COUNT] = -1;  // a name the peer lacks
  auto message = fuzz_received_body(3, STP_FLAG_REPLY_WANTED, data + 2, size - 2);
  if (!message)
    return 0;
  // Mode 0 gives the identity map, an odd mode the shifted one, and any other even mode no map at
  // all.
  reader(*message, mode && mode % 2 == 0 ? nullptr : tagMap.data());
  return 0;
}
