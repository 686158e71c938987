/*
 * Copies an ELF file's sections and symbols into an Image and reads words out of the copied bytes.
 * loadImage checks the file's class and machine first, then reads the section table with the code
 * bytes, and the symbols last. The error text is set ahead of the steps it covers, so their plain
 * false returns already carry it, and success clears it.
 */
#include "armsvc_image.h"

#include <stdio.h>
#include <sys/stat.h>

#include <memory>

#include "cpuservice/elf/elf_core.h"
#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/elf/elf_symnames.h"
#include "general/gen_core.h"

namespace armsvc {

namespace {

constexpr uint16_t kMachineArm = 40;
constexpr uint64_t kShfExecInstr = 0x4;
constexpr uint8_t kDataMsb = 2;

// Frees a buffer from the ELF readers on whichever path leaves the scope. It must not be copied,
// since both copies would free the same pointer.
template <typename T> struct Block {
  T *p = nullptr;
  ~Block() { gen_free_fn(p); }
};

// A code section's bytes must lie inside the file.
bool readSection(FILE *file, uint64_t fileSize, const elf64_shdr &h, ImageSection *s) {
  s->addr = static_cast<uint32_t>(h.sh_addr);
  // A NOBITS section has no bytes in the file, so it is not listed as code even when marked
  // executable.
  s->code = (h.sh_flags & kShfExecInstr) && h.sh_type != ELF_SHT_NOBITS;
  if (!s->code || h.sh_size == 0)
    return true;
  // Comparing the size with what remains after the offset avoids the sum of the two, which could
  // wrap around and pass.
  if (h.sh_offset > fileSize || h.sh_size > fileSize - h.sh_offset)
    return false;
  s->bytes.resize(static_cast<size_t>(h.sh_size));
  return fseeko(file, static_cast<off_t>(h.sh_offset), SEEK_SET) == 0 &&
         elf_read_bytes(file, s->bytes.data(), h.sh_size) != nullptr;
}

}  // namespace

Mapping mappingOf(const std::string &name) {
  // "$t" and "$t.1" are mapping symbols, while "$tx" is an ordinary name.
  if (name.size() < 2 || name[0] != '$' || (name.size() > 2 && name[2] != '.'))
    return Mapping::None;
  switch (name[1]) {
    case 'a':
      return Mapping::Arm;
    case 't':
      return Mapping::Thumb;
    case 'd':
      return Mapping::Data;
    default:
      return Mapping::None;
  }
}

uint32_t Image::word(const ImageSection &s, uint32_t address, uint32_t bytes) const {
  uint32_t value = 0;
  for (uint32_t i = 0; i < bytes; ++i) {
    uint32_t at = address - s.addr + i;
    uint32_t byte = at < s.bytes.size() ? s.bytes[at] : 0;
    // For the bytes 0x12 0x34, little-endian order gives 0x3412 and big-endian 0x1234.
    value |= byte << (8 * (bigEndian ? bytes - 1 - i : i));
  }
  return value;
}

bool Image::contains(const ImageSection &s, uint32_t address, uint32_t bytes) const {
  // Each test guards the subtraction in the next, so none goes below zero.
  return address >= s.addr && address - s.addr <= s.bytes.size() &&
         bytes <= s.bytes.size() - (address - s.addr);
}

bool loadImage(const std::string &path, Image *image, std::string *error) {
  std::unique_ptr<FILE, decltype(&fclose)> opened(fopen(path.c_str(), "rb"), &fclose);
  FILE *file = opened.get();
  if (!file) {
    *error = "cannot open " + path;
    return false;
  }
  ElfStateGuard reading;  // a damaged file gives errors here, not the end of the process
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
    *error = path + ": not a regular file";
    return false;
  }
  uint64_t fileSize = static_cast<uint64_t>(status.st_size);
  genelf_header header;
  *error = path + ": not a 32-bit ARM ELF file";
  if (elf_get_class(file, 0, nullptr) != 32 || fseeko(file, 0, SEEK_SET) != 0 ||
      !genelf_readXheader(file, 0, &header, 32) || header.e_machine != kMachineArm)
    return false;
  image->bigEndian = header.e_ident[ELF_EI_DATA] == kDataMsb;

  *error = path + ": damaged section table";
  Block<elf64_shdr> headers;
  Block<char> names;
  if (fseeko(file, 0, SEEK_SET) != 0)
    return false;
  uint32_t count = elf_read_section_headers_and_names(file, &headers.p, &names.p);
  if (reading.failed() || (count && !headers.p))
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    ImageSection s;
    Block<char> name;
    name.p = elf_read_section_name(file, count, header.e_shstrndx, headers.p, i);
    s.name = name.p ? name.p : "";
    if (!readSection(file, fileSize, headers.p[i], &s))
      return false;
    // Sections without code are stored too, so that a position in the vector stays equal to the
    // section index held by the symbols.
    image->sections.push_back(std::move(s));
  }

  Block<elf64_sym> symbols;
  Block<char> strings;
  if (fseeko(file, 0, SEEK_SET) != 0)
    return false;
  uint64_t nsym = genelf_read_symtab_and_strings(file, &symbols.p, &strings.p);
  for (uint64_t i = 0; i < nsym; ++i) {
    const elf64_sym &e = symbols.p[i];
    ImageSymbol sym;
    sym.name = strings.p + e.st_name;
    sym.value = static_cast<uint32_t>(e.st_value);
    sym.size = static_cast<uint32_t>(e.st_size);
    sym.type = e.st_info & 0xf;
    sym.section = e.st_shndx;
    image->symbols.push_back(std::move(sym));
  }
  error->clear();
  return true;
}

}  // namespace armsvc
