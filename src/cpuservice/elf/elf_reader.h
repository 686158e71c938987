// Object-file reader: file kinds, file headers, section-header tables, section names and sections
// found by name.
//
// Streams are the caller's and stay open; a function that takes a stream or a path uses the stream
// when it is not null, else opens the path for reading and closes it again. Every record, table and
// name returned is a new block from the allocation hooks, freed by the caller with gen_free_fn;
// where an optional buffer is taken and given, it is filled instead and returned. Name tables
// handed out carry one NUL after their last byte. "Class" is 32 or 64 (-1 for neither). Base offsets
// are the file position where an object starts (an archive member's data, or 0).
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "cpuservice/elf/elf_core.h"
#include "cpuservice/elf/elf_types.h"

// ---- File kinds (a stream's position is restored) ----
// The first four bytes at the current position are 0x7F 'E' 'L' 'F'.
bool elf_is_object_file(FILE *stream, const char *path);
// 32, 64 or -1 from the identification bytes at offset (a named file: at its start).
int elf_get_class(FILE *stream, int64_t offset, const char *path);
// e_ident[EI_DATA] at offset 0 is 2.
bool elf_is_big_endian(FILE *stream, const char *path);
// An ar archive ("!<arch>\n" or "!<arch64>\n") whose first ordinary member is an ELF object.
bool elf_is_archive_file(FILE *stream, const char *path);
// A member header's decimal size field of length bytes; -1 after "Invalid argument %s".
int64_t elf_ar_member_size(const char *field, size_t length);

// ---- File headers, read from the current position ----
// Reads e_ident, checks the magic ("bad elf magic number"), sets the byte order, reads the rest.
bool elf_readheader_raw(FILE *stream, elf32_ehdr *record);
bool elf64_readheader_raw(FILE *stream, elf64_ehdr *record);
// As the raw readers; e_shnum 0 with e_shoff set is reported as "Too many ELF sections" and the
// header is still returned.
elf32_ehdr *elf_readheader(FILE *stream, elf32_ehdr *record);
elf64_ehdr *elf64_readheader(FILE *stream, elf64_ehdr *record);
// Class 32 widened, class 64 as read; another class gives null silently.
elf64_ehdr *elf_readheader_as64(FILE *stream, elf64_ehdr *record, int elf_class);
// The header of the object at base, extended numbering resolved through section 0.
genelf_header *genelf_readXheader(FILE *stream, int64_t base, genelf_header *record, int elf_class);
void elf_header_to_64(const elf32_ehdr *in, elf64_ehdr *out);
// Reports "ELF file overflow" for a 64-bit field with a high word and keeps the low word.
void elf_header_to_32(const elf64_ehdr *in, elf32_ehdr *out);

// ---- Section-header tables ----
// count headers at offset (-1: the current position); entry 0 means the record size (40 or 64); a
// smaller entry gives null; the bytes of a larger one beyond the record are skipped.
elf32_shdr *elf_readsections(FILE *stream, elf32_shdr *buffer, uint64_t count, int64_t offset,
                             uint64_t entry);
elf64_shdr *elf64_readsections(FILE *stream, elf64_shdr *buffer, uint64_t count, int64_t offset,
                               uint64_t entry);
elf64_shdr *genelf_readXsections(FILE *stream, elf64_shdr *buffer, uint64_t count, int64_t offset,
                                 uint64_t entry, int elf_class);
elf64_shdr *elf_sections_to_64(elf64_shdr *buffer, const elf32_shdr *in, uint64_t count);
// Reports "ELF file overflow" for every 64-bit field with a high word and keeps the low word.
elf32_shdr *elf_sections_to_32(elf32_shdr *buffer, const elf64_shdr *in, uint64_t count);

// The object starts at the stream's position. Section count, or 0 with both outputs null.
uint32_t elf_read_section_headers_and_names(FILE *stream, elf64_shdr **headers, char **names);
uint32_t elf_read_section_table(FILE *stream, elf_section_rec **records, char **names);
// The name of section index from the name-table section strndx, both below count; null when an
// index is out of range or the name runs to the end of its table or of the file.
char *elf_read_section_name_at(FILE *stream, uint32_t count, uint32_t strndx, const elf64_shdr *headers,
                               uint32_t index, int64_t base);
char *elf_read_section_name(FILE *stream, uint32_t count, uint32_t strndx, const elf64_shdr *headers,
                            uint32_t index);
// A copy of the header of the first section named name, or null.
elf64_shdr *elf_find_section_header_at(FILE *stream, const char *name, int64_t base);
elf64_shdr *elf_find_section_header(FILE *stream, const char *name);
elf64_shdr *elf_find_section_header_in_file(const char *path, const char *name);
// 0 with *data and *size set; -1 unreadable object or section, -2 no such section (section 0 is
// not looked at), -3 a size that does not fit 32 bits. *data is null on failure; *size is the
// section's sh_size once it was found, else 0.
int elf_read_named_section(FILE *stream, const char *name, int64_t base, uint64_t *size, void **data);

// ---- Section indices ----
// A file value: below 0xff00 unchanged, 0xff00..0xffff as -256..-1; above 0xffff "Invalid section"
// and 0.
int32_t elf_shndx_from_file(uint32_t value);
// -65536..-1 gain 0x10000; every other value unchanged.
uint32_t elf_shndx_to_file(int32_t value);
