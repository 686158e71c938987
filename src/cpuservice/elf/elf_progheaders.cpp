// Program headers: raw readers and writers of both classes, widening, narrowing and class dispatch.
#include "cpuservice/elf/elf_family_internal.h"
#include "cpuservice/elf/elf_records.h"

using namespace elf_family;

namespace {
const size_t phdr32_size = 32, phdr64_size = 56;

bool dec_phdr32(elf_cursor &c, elf32_phdr &p) {
  p.p_type = c.u32();
  p.p_offset = c.u32();
  p.p_vaddr = c.u32();
  p.p_paddr = c.u32();
  p.p_filesz = c.u32();
  p.p_memsz = c.u32();
  p.p_flags = c.u32();
  p.p_align = c.u32();
  return true;
}
void enc_phdr32(elf_writer &w, const elf32_phdr &p) {
  w.u32(p.p_type);
  w.u32(p.p_offset);
  w.u32(p.p_vaddr);
  w.u32(p.p_paddr);
  w.u32(p.p_filesz);
  w.u32(p.p_memsz);
  w.u32(p.p_flags);
  w.u32(p.p_align);
}
bool dec_phdr64(elf_cursor &c, elf64_phdr &p) {
  p.p_type = c.u32();
  p.p_flags = c.u32();
  p.p_offset = c.u64();
  p.p_vaddr = c.u64();
  p.p_paddr = c.u64();
  p.p_filesz = c.u64();
  p.p_memsz = c.u64();
  p.p_align = c.u64();
  return true;
}
void enc_phdr64(elf_writer &w, const elf64_phdr &p) {
  w.u32(p.p_type);
  w.u32(p.p_flags);
  w.u64(p.p_offset);
  w.u64(p.p_vaddr);
  w.u64(p.p_paddr);
  w.u64(p.p_filesz);
  w.u64(p.p_memsz);
  w.u64(p.p_align);
}

}  // namespace

elf32_phdr *elf_readprogheader(FILE *stream, elf32_phdr *buffer, uint64_t count, int64_t offset,
                               uint64_t entry) {
  if (entry != 0 && entry < phdr32_size) {
    elf_error("elf_readprogheader(): phentsize");
    return nullptr;
  }
  return elf_read_records(stream, buffer, count, offset, entry, phdr32_size, dec_phdr32);
}

elf64_phdr *elf64_readprogheader(FILE *stream, elf64_phdr *buffer, uint64_t count, int64_t offset,
                                 uint64_t entry) {
  if (entry != 0 && entry < phdr64_size) {
    elf_error("elf64_readprogheader(): phentsize");
    return nullptr;
  }
  return elf_read_records(stream, buffer, count, offset, entry, phdr64_size, dec_phdr64);
}

elf64_phdr *genelf_readXprogheaders(FILE *stream, elf64_phdr *buffer, uint64_t count, int64_t offset,
                                    uint64_t entry, int elf_class) {
  return read_either<elf64_phdr, elf32_phdr>(
      buffer, elf_class, true, [&] { return elf_readprogheader(stream, nullptr, count, offset, entry); },
      [&](elf64_phdr *b) { return elf64_readprogheader(stream, b, count, offset, entry); },
      elf_progheaders_to_64, count);
}

elf64_phdr *elf_progheaders_to_64(elf64_phdr *buffer, const elf32_phdr *in, uint64_t count) {
  return convert(buffer, in, count, [](const elf32_phdr &a, elf64_phdr &b) {
    b = {a.p_type, a.p_flags, a.p_offset, a.p_vaddr, a.p_paddr, a.p_filesz, a.p_memsz, a.p_align};
  });
}

elf32_phdr *elf_progheaders_to_32(elf32_phdr *buffer, const elf64_phdr *in, uint64_t count) {
  return convert(buffer, in, count, [](const elf64_phdr &a, elf32_phdr &b) {
    b.p_type = a.p_type;
    b.p_offset = elf_narrow(a.p_offset);
    b.p_vaddr = elf_narrow(a.p_vaddr);
    b.p_paddr = elf_narrow(a.p_paddr);
    b.p_filesz = elf_narrow(a.p_filesz);
    b.p_memsz = elf_narrow(a.p_memsz);
    b.p_flags = a.p_flags;
    b.p_align = elf_narrow(a.p_align);
  });
}

int elf_writeprogheader(FILE *stream, const elf32_phdr *records, uint64_t count) {
  return elf_write_records(stream, records, count, phdr32_size, enc_phdr32);
}
int elf64_writeprogheader(FILE *stream, const elf64_phdr *records, uint64_t count) {
  return elf_write_records(stream, records, count, phdr64_size, enc_phdr64);
}
int genelf_writeXprogheaders(FILE *stream, const elf64_phdr *records, uint64_t count, int elf_class) {
  return write_either<elf32_phdr>(
      records, count, elf_class, elf_progheaders_to_32,
      [&](const elf32_phdr *raw) { return elf_writeprogheader(stream, raw, count); },
      [&] { return elf64_writeprogheader(stream, records, count); });
}
