// Private whole-object access shared by the section, symbol-table and symbol-name readers: an
// object's header, section headers and name table read and checked once.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "cpuservice/elf/elf_internal.h"
#include "cpuservice/elf/elf_types.h"

// An object's header and section headers, and optionally its section-name table, read from base.
struct elf_object {
  int elf_class = -1;
  int64_t base = 0;
  genelf_header header{};
  elf64_shdr *sections = nullptr;  // header.e_shnum entries
  char *names = nullptr;           // names_size bytes and a NUL
  uint64_t names_size = 0;
  elf_object() = default;
  elf_object(const elf_object &) = delete;
  elf_object &operator=(const elf_object &) = delete;
  ~elf_object();
  // Hands the section headers and the name table to the caller.
  void release(elf64_shdr **headers, char **table);
};
// Reads the object at base. False (nothing kept) when it has no readable section table; with names,
// also when the name table is missing, empty ("ELF section string table is empty") or a section's
// sh_name lies outside it.
bool elf_load_object(FILE *stream, int64_t base, bool with_names, elf_object *object);
// elf_load_object with names for the object that starts at the stream's position.
bool elf_load_object_here(FILE *stream, elf_object *object);
// The first section from index first upward named name (the object has its names); -1 when none.
int64_t elf_find_named_section(const elf_object &object, const char *name, uint32_t first);
// A string table section of the object (index checked: "Invalid section"), NUL appended; *size gets
// its size.
char *elf_read_linked_strtab(FILE *stream, const elf_object &object, uint32_t index, uint64_t *size);
// The NUL-terminated name at offset of a table of size bytes (plus NUL); null with an error when the
// offset is outside it.
const char *elf_name_in(const char *table, uint64_t size, uint64_t offset);
