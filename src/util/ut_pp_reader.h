// The preprocessing line reader of configuration files: reads a top-level file and the files it
// includes, joins continued lines, hands '%' lines to the directive preprocessor, drops lines of
// false conditionals and cuts the rest into tokens, expanding ${NAME} macros.
//
// Ownership: the reader owns its files, frames and token storage; the predefined macro table and
// the callbacks belong to the caller and must outlive the reader. A token returned by any of the
// token functions stays valid, and does not move, until the reader reads its next line.
//
// Bounds: at most kMaxOpenFiles files are open at once; one logical line may expand to at most
// kExpansionBudget bytes of macro text, after which the rest of that line is dropped. Errors are
// printed with the current location; in fatal mode an error stops the process with exit code 1.
#pragma once
#include <stdio.h>

#include "util/ut_list.h"
#include "util/ut_pp_macros.h"
#include "util/ut_stringbuilder.h"

class simple_preprocessor;

struct ut_pp_file_frame {
  char *path = nullptr;             // null for the frame of an include_many group
  UTStringList *pending = nullptr;  // the group's files still to read
  char *dir = nullptr;              // directory part of path; null when it has none
  FILE *stream = nullptr;
  ut_pp_file_frame *outer = nullptr;
  int firstLine = 0;  // first physical line of the current logical line
  int nextLine = 1;
};

struct ut_pp_text_frame {
  UTString macro;  // null for the frame of a line
  UTString text;   // a macro's value (the line's text lives in the line builder)
  const char *cursor = nullptr;
  ut_pp_text_frame *outer = nullptr;
};

class ut_pp_reader {
public:
  static constexpr int kMaxOpenFiles = 64;
  static constexpr size_t kExpansionBudget = 1 << 20;
  static constexpr int kMaxMacroNesting = 256;

  ut_pp_reader(bool fatal, bool pathWords, ut_macro_table *predefined, const ut_pp_callbacks *callbacks);
  ~ut_pp_reader();
  ut_pp_reader(const ut_pp_reader &) = delete;
  ut_pp_reader &operator=(const ut_pp_reader &) = delete;

  bool open_top(const char *path);
  const char *next_token();
  bool at_line_end();
  bool at_end();
  bool match(const char *literal);
  int match_either(const char *a, const char *b);
  bool expect(const char *literal);
  uint64_t expect_number();
  const char *next_token_unless(const char *literal);
  const char *next_token_unless_either(const char *a, const char *b);
  const char *next_token_until(const char *delimiter);
  const char *next_token_until_unless(const char *delimiter, const char *literal);
  const char *rest_of_line();
  char *unquote_token(const char *token);
  void drain();
  const char *location();
  void error(const char *format, ...) GEN_PRINTF(2, 3);
  void warning(const char *format, ...) GEN_PRINTF(2, 3);
  int include_depth() const { return m_openFiles; }
  const UTStringList *opened_files() const { return &m_opened; }
  ut_macro_table *macro_table();
  // Whether an error was reported (a failed include, a recursion, an expansion too large, ...).
  bool had_errors() const { return m_hadErrors; }

private:
  bool fill(bool lineOnly);
  bool next_line();
  int read_physical_lines(ut_pp_file_frame *frame);
  void perform_include();
  bool include_many(const char *resolved);
  bool open_file(const char *path, bool quiet);
  void finish_frame();
  void define_dir();
  void end_input();
  void push_text(const UTString &macro, const char *value);
  void pop_text();
  bool macro_active(const UTString &name) const;
  bool charge(size_t bytes);
  const char *keep(const char *text, size_t length);
  const char *scan_token();
  void scan_string(const char **cursor);
  bool expand_in_string(const UTString &name, const char *value);
  void report(const char *kind, const char *format, va_list args);

  bool m_fatal;
  bool m_pathWords;
  bool m_hadErrors = false;
  bool m_ended = false;  // an include failed: no further line is read
  bool m_opened_top = false;
  char *m_topPath = nullptr;
  char *m_location = nullptr;
  UTStringList m_opened;
  ut_pp_file_frame *m_files = nullptr;
  int m_openFiles = 0;
  ut_pp_text_frame *m_texts = nullptr;
  ut_pp_text_frame *m_freeTexts = nullptr;
  int m_macroDepth = 0;
  UTStringBuilder m_line;
  UTStringBuilder m_scratch;  // the token being built
  // Token storage of the current line: blocks that never move, freed when the next line is read.
  struct Block {
    Block *next;
    size_t size, used;
    char bytes[1];
  };
  Block *m_blocks = nullptr;
  size_t m_spent = 0;  // macro text expanded on the current line
  const char *m_lastToken = nullptr;
  simple_preprocessor *m_pp;
  const ut_pp_callbacks *m_callbacks;
};
