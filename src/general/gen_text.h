// Text lines from streams, whole files, word lists, stream copies and archive headers.
//
// A growable line buffer is a character pointer and an int capacity kept by the caller and passed by
// address; the readers grow it through gen_realloc_fn and the caller frees it once at the end.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include "general/gen_core.h"

// One line ended by LF, CR or CR LF (the end not stored); null at the end of the stream when nothing
// was read. The buffer grows to 248, then to twice its capacity plus 8.
char *gen_getline(FILE *stream, char **buffer, int *capacity);
// Lines with leading and trailing blanks removed, optionally without '#' comments and empty lines;
// a pointer into the buffer, or null at the end of the stream.
char *gen_read_clean_line(FILE *stream, char **buffer, int *capacity, bool skip_empty, bool strip_comments);
// The next blank-separated word (the ending blank is consumed); null when the stream ends first.
char *gen_read_word(FILE *stream, char **buffer, int *capacity);
// A new buffer with the next line and its newline; at the end of the stream what was read.
char *gen_fgets_alloc(FILE *stream);

// Files by name.
char *gen_read_first_line(const char *path);
char *gen_read_first_line_in(const char *directory, const char *subdirectory, const char *name,
                             const char *default_value);
int gen_count_lines(const char *path);
// At most n bytes of the file's start; the count read, or a negative result of the open.
ssize_t gen_read_file_head(const char *path, void *buffer, size_t n);
// The whole file as a NUL-terminated string; stops the process when it cannot be read or is empty.
char *gen_read_file(const char *path);
// The whole file in a new buffer of size + 1 bytes ending in NUL: 0, or -1 with null and 0 outputs.
int gen_read_file_ex(const char *path, char **out_buffer, size_t *out_length);
char **gen_read_file_words(const char *path, int *out_count);
// Words separated by isspace characters: an array of owned strings with a null entry after the last;
// null with count 0 for a null or empty text.
char **gen_split_words(const char *text, int *out_count);
void gen_free_words(char **list, int count);

int gen_append_printf(const char *path, const char *format, ...) GEN_PRINTF(2, 3);
// 0, or -1 when the file cannot be opened or read (a directory) or the stream cannot be written.
int gen_copy_file_to_stream(const char *path, FILE *stream);
// As gen_copy_file_to_stream, with CR LF read as LF.
int gen_copy_text_file_to_stream(const char *path, FILE *stream);
// Copies count bytes (negative: to the end); -1 when the input ends early or cannot be read, -2 on
// a short write.
// After a positive odd count the padding byte that follows is read and dropped.
int gen_copy_stream_n(FILE *input, FILE *output, int64_t count);

// Archive headers; the stream position is unchanged afterwards.
enum {
  GEN_ARCHIVE_UNKNOWN = 0,  // starts like an archive header but is none of the known ones
  GEN_ARCHIVE_NONE = 1,     // no stream, or no archive header
  GEN_ARCHIVE_AR = 2,       // "!<arch>\n"
  GEN_ARCHIVE_AIAFF = 3,    // "<aiaff>\n"
  GEN_ARCHIVE_ELFA = 4,     // "!<elfa>\n"
  GEN_ARCHIVE_AR64 = 5,     // "!<arch64>\n"
  GEN_ARCHIVE_CRLF = 6,     // a known header damaged by line-end conversion
};
int gen_archive_type(FILE *stream, const char *name);
bool gen_is_elf_stream(FILE *stream);
