// Record families beyond headers and section headers: program headers, symbols (with extended
// section indices), REL and RELA relocations, dynamic entries and line-fix records; each read from
// either class into its generic form and written back in either class. Also header, section-table
// and section-content writing.
//
// Readers take (stream, optional buffer, count, offset, [entry size]): they seek to offset unless it
// is -1, read count records field by field (an entry size of 0 means the record size; the bytes of a
// larger entry beyond the record are skipped) and return the buffer, or a new array the caller frees
// with gen_free_fn; null on failure, having freed what they allocated. Widening fills a buffer or a
// new array; narrowing reports "ELF file overflow" for each 64-bit value that does not fit and keeps
// its low word. Writers return 1 on success and 0 on failure and write in the current byte order.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "cpuservice/elf/elf_core.h"
#include "cpuservice/elf/elf_types.h"

// ---- Program headers (an entry size below the record: "elf_readprogheader(): phentsize") ----
elf32_phdr *elf_readprogheader(FILE *stream, elf32_phdr *buffer, uint64_t count, int64_t offset,
                               uint64_t entry);
elf64_phdr *elf64_readprogheader(FILE *stream, elf64_phdr *buffer, uint64_t count, int64_t offset,
                                 uint64_t entry);
elf64_phdr *genelf_readXprogheaders(FILE *stream, elf64_phdr *buffer, uint64_t count, int64_t offset,
                                    uint64_t entry, int elf_class);
elf64_phdr *elf_progheaders_to_64(elf64_phdr *buffer, const elf32_phdr *in, uint64_t count);
elf32_phdr *elf_progheaders_to_32(elf32_phdr *buffer, const elf64_phdr *in, uint64_t count);
int elf_writeprogheader(FILE *stream, const elf32_phdr *records, uint64_t count);
int elf64_writeprogheader(FILE *stream, const elf64_phdr *records, uint64_t count);
int genelf_writeXprogheaders(FILE *stream, const elf64_phdr *records, uint64_t count, int elf_class);

// ---- Symbols (an entry size below the record gives null without a message) ----
// A symbol with st_shndx SHN_XINDEX fails: "elf_readsymbol: symbol requires SYMTAB_SHNDX section"
// (elf64_: likewise).
elf32_sym *elf_readsymbol(FILE *stream, elf32_sym *buffer, uint64_t count, int64_t offset, uint64_t entry);
elf64_sym *elf64_readsymbol(FILE *stream, elf64_sym *buffer, uint64_t count, int64_t offset, uint64_t entry);
// One symbol at the current position, then the rest of its entry skipped.
bool elf_readsymbol_raw(FILE *stream, elf32_sym *record, uint64_t entry);
bool elf64_readsymbol_raw(FILE *stream, elf64_sym *record, uint64_t entry);
// Another class gives null silently.
elf64_sym *genelf_readXsymbols(FILE *stream, elf64_sym *buffer, uint64_t count, int64_t offset,
                               uint64_t entry, int elf_class);
elf64_sym *elf_symbols_to_64(elf64_sym *buffer, const elf32_sym *in, uint64_t count);
// Drops the high words of st_value and st_size without a report.
elf32_sym *elf_symbols_to_32(elf32_sym *buffer, const elf64_sym *in, uint64_t count);
int elf_writesymbols(FILE *stream, const elf32_sym *records, uint64_t count);
// Generic symbols written as 32-bit records.
int elf_writesymbols_n(FILE *stream, const elf64_sym *records, uint64_t count);
int elf64_writesymbols(FILE *stream, const elf64_sym *records, uint64_t count);
int genelf_writeXsymbols(FILE *stream, const elf64_sym *records, uint64_t count, int elf_class);

// One symbol with its section index resolved (reserved values negative); SHN_XINDEX takes
// shndx_word, which must be 0xff00 or above ("symbol requires SYMTAB_SHNDX mapping"). Entry 0 means
// 16 or 24.
genelf_xsym *genelf_readXsymbol(FILE *stream, genelf_xsym *record, uint64_t entry, int elf_class,
                                uint32_t shndx_word);
// The SYMTAB_SHNDX words of symbol-table section symtab (first such section linked to it), *count
// words; null when there is none. The stream position is restored.
uint32_t *elf_read_symtab_shndx(const char *path, FILE *stream, int64_t base, const genelf_header *header,
                                const elf64_shdr *sections, uint32_t symtab, uint64_t *count);
// The symbol table of section symtab, *count symbols with their section indices resolved. A table
// with SHN_XINDEX symbols needs a SYMTAB_SHNDX section with a word for every symbol.
genelf_xsym *genelf_readXsymtab(const char *path, FILE *stream, int64_t base, genelf_xsym *buffer,
                                const genelf_header *header, const elf64_shdr *sections, uint32_t symtab,
                                int elf_class, uint64_t *count);
// Back to file form: reserved indices get their file value (word 0), true indices of 0xff00 and
// above become SHN_XINDEX with the index as word (which needs shndx_words: "symbol requires
// SYMTAB_SHNDX section").
elf64_sym *genelf_symbols_to_elf64(elf64_sym *buffer, const genelf_xsym *in, uint64_t count,
                                   uint32_t *shndx_words);

// ---- Relocations ----
// A 32-bit r_info: symbol = info >> 8, type = its low byte. The generic r_info holds the symbol in
// its high word and the type in its low word.
void elf_r_info_split(uint32_t info, uint32_t *symbol, uint32_t *type);
// type + symbol * 256; a symbol above 0xffffff or a type above 255 reports "ELF file overflow".
uint32_t elf_r_info_make(uint64_t symbol, uint64_t type);
elf32_rel *elf_readrel(FILE *stream, elf32_rel *buffer, uint64_t count, int64_t offset);
elf64_rel *elf64_readrel(FILE *stream, elf64_rel *buffer, uint64_t count, int64_t offset);
elf64_rel *genelf_readXrels(FILE *stream, elf64_rel *buffer, uint64_t count, int64_t offset, int elf_class);
elf64_rel *elf_rels_to_64(elf64_rel *buffer, const elf32_rel *in, uint64_t count);
elf32_rel *elf_rels_to_32(elf32_rel *buffer, const elf64_rel *in, uint64_t count);
int elf_writerel(FILE *stream, const elf32_rel *records, uint64_t count);
int elf64_writerel(FILE *stream, const elf64_rel *records, uint64_t count);
int genelf_writeXrels(FILE *stream, const elf64_rel *records, uint64_t count, int elf_class);
elf32_rela *elf_readrela(FILE *stream, elf32_rela *buffer, uint64_t count, int64_t offset);
elf64_rela *elf64_readrela(FILE *stream, elf64_rela *buffer, uint64_t count, int64_t offset);
elf64_rela *genelf_readXrelas(FILE *stream, elf64_rela *buffer, uint64_t count, int64_t offset,
                              int elf_class);
elf64_rela *elf_relas_to_64(elf64_rela *buffer, const elf32_rela *in, uint64_t count);
// An addend that is not the sign extension of its low word is an overflow.
elf32_rela *elf_relas_to_32(elf32_rela *buffer, const elf64_rela *in, uint64_t count);
int elf_writerela(FILE *stream, const elf32_rela *records, uint64_t count);
int elf64_writerela(FILE *stream, const elf64_rela *records, uint64_t count);
int genelf_writeXrelas(FILE *stream, const elf64_rela *records, uint64_t count, int elf_class);

// ---- Dynamic entries (a 32-bit tag is sign-extended; another class gives null silently) ----
elf32_dyn *elf_readdyn(FILE *stream, elf32_dyn *buffer, uint64_t count, int64_t offset);
elf64_dyn *elf64_readdyn(FILE *stream, elf64_dyn *buffer, uint64_t count, int64_t offset);
elf64_dyn *genelf_readXdyns(FILE *stream, elf64_dyn *buffer, uint64_t count, int64_t offset, int elf_class);
elf64_dyn *elf_dyns_to_64(elf64_dyn *buffer, const elf32_dyn *in, uint64_t count);

// ---- Line-fix records (20 or 32 bytes) ----
elf32_linefix *elf_readlinefix(FILE *stream, elf32_linefix *buffer, uint64_t count, int64_t offset);
elf64_linefix *elf64_readlinefix(FILE *stream, elf64_linefix *buffer, uint64_t count, int64_t offset);
elf64_linefix *genelf_readXlinefixes(FILE *stream, elf64_linefix *buffer, uint64_t count, int64_t offset,
                                     int elf_class);
elf64_linefix *elf_linefixes_to_64(elf64_linefix *buffer, const elf32_linefix *in, uint64_t count);
// The text of the master record (type 6 or 7) at offset, or after its type word when offset is -1:
// 16 (class 32) or 28 (class 64) bytes in one process-wide buffer, valid until the next call; "" for
// another type ("genelf_read_master_linefix: unexpected type").
const char *genelf_read_master_linefix(FILE *stream, int64_t offset, int elf_class);

// ---- Headers ----
// Writing a header sets the byte order from its e_ident[EI_DATA].
int elf_writeheader(FILE *stream, const elf32_ehdr *header);
int elf64_writeheader(FILE *stream, const elf64_ehdr *header);
// Class 32 narrows, class 64 writes as it is.
int elf_write_any_header(FILE *stream, const elf64_ehdr *header, int elf_class);
// Counts of 0xff00 and above go into section 0 (its sh_size and sh_link), which the caller writes
// with the section headers afterwards; without section0 such a header is refused ("genelf_writeXheader:
// Unable to write ELF header").
int genelf_writeXheader(FILE *stream, const genelf_header *header, elf64_shdr *section0, int elf_class);

// ---- Section headers ----
int elf_writesections(FILE *stream, const elf32_shdr *records, uint64_t count);
int elf64_writesections(FILE *stream, const elf64_shdr *records, uint64_t count);
int genelf_writeXsections(FILE *stream, const elf64_shdr *records, uint64_t count, int elf_class);

// ---- Section contents ----
// Pads *offset to sh_addralign with zero bytes, sets sh_offset (0 for an empty section), writes the
// data by sh_type (raw bytes, or symbols, REL, RELA records or SHT_SYMTAB_SHNDX words of the header's
// class, sh_size / sh_entsize of them; a zero sh_entsize fails) and advances *offset past it (not for
// SHT_NOBITS).
int elf_writesection(FILE *stream, elf32_shdr *header, const void *data, uint32_t *offset);
int elf64_writesection(FILE *stream, elf64_shdr *header, const void *data, uint64_t *offset);
// The generic header's sh_offset (and, for a class-32 symbol table of generic symbols, sh_entsize
// and sh_size) are updated in place.
int genelf_writeXsection(FILE *stream, elf64_shdr *header, const void *data, uint64_t *offset, int elf_class);
