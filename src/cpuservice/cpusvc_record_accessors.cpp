#include "cpuservice/cpusvc_records.h"

namespace {

int64_t sign_extended(uint32_t value) { return static_cast<int32_t>(value); }

}  // namespace

int64_t RSO64(const ProcInfoRecord &record) {
  return record.RSO64 ? static_cast<int64_t>(record.RSO64) : sign_extended(record.RSO);
}

uint64_t frameSize64(const ProcInfoRecord &record) {
  return record.frameSize64 ? record.frameSize64 : record.frameSize;
}

int64_t frameSize64Signed(const ProcInfoRecord &record) {
  return record.frameSize64 ? static_cast<int64_t>(record.frameSize64) : sign_extended(record.frameSize);
}

int64_t byteSize64(const VarTypeInfo &info) {
  return info.byteSize64 ? static_cast<int64_t>(info.byteSize64) : sign_extended(info.byteSize);
}

int64_t RSO64(const DoRegChipSpecificInput &input) {
  return input.RSO64 ? static_cast<int64_t>(input.RSO64) : sign_extended(input.RSO);
}

uint64_t FRAME_SIZE64(const DoRegChipSpecificInput &input) {
  return input.FRAME_SIZE64 ? input.FRAME_SIZE64 : input.FRAME_SIZE;
}
