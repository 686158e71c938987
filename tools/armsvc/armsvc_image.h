// The code of a 32-bit ARM ELF object or executable as `armsvc disasm` lists it: its sections with
// their bytes, and its symbols with the ARM mapping symbols that tell A32, Thumb and data apart.
//
// Addresses are the sections' own (0 for the sections of an object); a symbol's section is its
// index in the section table. Everything is copied out of the file; nothing is kept open.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace armsvc {

struct ImageSection {
  std::string name;
  uint32_t addr = 0;
  bool code = false;           // SHF_EXECINSTR
  std::vector<uint8_t> bytes;  // read for code sections only
};

struct ImageSymbol {
  std::string name;
  uint32_t value = 0;  // as in the file: a Thumb function has bit 0 set
  uint32_t size = 0;
  uint8_t type = 0;  // STT_ value
  uint32_t section = 0;
};

// What a mapping symbol ("$a", "$t", "$d", or one of them followed by '.' and more) says.
enum class Mapping { None, Arm, Thumb, Data };
Mapping mappingOf(const std::string &name);

struct Image {
  bool bigEndian = false;
  std::vector<ImageSection> sections;  // in table order
  std::vector<ImageSymbol> symbols;    // in table order

  // The word of the bytes at address of section s in the file's byte order; bytes past the end are 0.
  uint32_t word(const ImageSection &s, uint32_t address, uint32_t bytes) const;
  bool contains(const ImageSection &s, uint32_t address, uint32_t bytes) const;
};

// Reads path; false with a one-line error when it is not a readable 32-bit ARM ELF file.
bool loadImage(const std::string &path, Image *image, std::string *error);

}  // namespace armsvc
