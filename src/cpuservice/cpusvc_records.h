// The records of the "CPUService" group with their codecs, and the read-only accessors of the
// records that extend a 32-bit field by a 64-bit one.
//
// The structures, codecs and tables are generated from protocols/cpuservice.msgs. Every member
// starts at zero; the constructors (cpusvc_record_classes.cpp) set the other starting values,
// addresses mostly to the invalid address. A record owns its texts (gen_ heap) and arrays: a
// record with a destructor frees them itself and cannot be copied; the others are freed with
// proto_free. Count fields equal the number of elements of the arrays they count.
#pragma once
#include <stdint.h>

#include "protocols/cpuservice_catalogue.h"
#include "protocols/cpuservice_codecs.h"
#include "protocols/cpuservice_records.h"

// The 64-bit field when it is nonzero, else the 32-bit one widened (sign- or zero-extended as
// the name says).
int64_t RSO64(const ProcInfoRecord &record);                 // RSO sign-extended
uint64_t frameSize64(const ProcInfoRecord &record);          // frameSize zero-extended
int64_t frameSize64Signed(const ProcInfoRecord &record);     // frameSize sign-extended
int64_t byteSize64(const VarTypeInfo &info);                 // byteSize sign-extended
int64_t RSO64(const DoRegChipSpecificInput &input);          // RSO sign-extended
uint64_t FRAME_SIZE64(const DoRegChipSpecificInput &input);  // FRAME_SIZE zero-extended
