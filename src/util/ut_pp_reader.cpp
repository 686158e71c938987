// The preprocessing line reader: files, logical lines, directives and includes.
#include "util/ut_pp_reader.h"

#include <stdarg.h>
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_dir.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "util/ut_pp_lex.h"
#include "util/ut_pp_preprocessor.h"

ut_pp_reader::ut_pp_reader(bool fatal, bool pathWords, ut_macro_table *predefined,
                           const ut_pp_callbacks *callbacks)
    : m_fatal(fatal), m_pathWords(pathWords), m_pp(simple_preprocessor::create('%', predefined, callbacks)),
      m_callbacks(callbacks) {}

ut_pp_reader::~ut_pp_reader() {
  end_input();
  while (m_freeTexts) {
    ut_pp_text_frame *next = m_freeTexts->outer;
    delete m_freeTexts;
    m_freeTexts = next;
  }
  keep(nullptr, 0);  // frees the token blocks
  delete m_pp;
  gen_free_fn(m_topPath);
  gen_free_fn(m_location);
}

ut_macro_table *ut_pp_reader::macro_table() { return m_pp->macros(); }

// ---- Files

bool ut_pp_reader::open_top(const char *path) {
  if (m_opened_top || m_files || !path)
    return false;
  m_opened_top = true;
  m_topPath = gen_strdup(path);
  return open_file(path, true);
}

bool ut_pp_reader::open_file(const char *path, bool quiet) {
  if (m_openFiles >= kMaxOpenFiles) {
    error("include nesting deeper than %d: \"%s\"", kMaxOpenFiles, path);
    end_input();
    return false;
  }
  FILE *stream = ut_pp_callbacks::open(m_callbacks, path, "rt");
  if (!stream) {
    if (!quiet)
      error("could not open \"%s\" ", path);
    return false;
  }
  m_opened.append(path);
  ut_pp_file_frame *frame = new ut_pp_file_frame;
  frame->path = gen_strdup(path);
  frame->dir = gen_basename(path) != path ? gen_dirname(path) : nullptr;
  frame->stream = stream;
  frame->outer = m_files;
  m_files = frame;
  ++m_openFiles;
  define_dir();
  return true;
}

// __DIR__ names the directory of the innermost file; without one, path substitution falls back
// to the working directory.
void ut_pp_reader::define_dir() {
  for (ut_pp_file_frame *frame = m_files; frame; frame = frame->outer) {
    if (!frame->stream)
      continue;
    if (frame->dir)
      m_pp->define("__DIR__", frame->dir);
    else
      m_pp->undefine("__DIR__");
    return;
  }
}

void ut_pp_reader::finish_frame() {
  ut_pp_file_frame *frame = m_files;
  m_files = frame->outer;
  --m_openFiles;
  fclose(frame->stream);
  gen_free_fn(frame->path);
  gen_free_fn(frame->dir);
  delete frame;
  ut_pp_file_frame *group = m_files;
  if (group && group->pending) {
    UTString next = group->pending->first->item;
    group->pending->removeFirst();
    if (!group->pending->first) {
      m_files = group->outer;
      delete group->pending;
      delete group;
    }
    if (!open_file(next, false)) {
      end_input();
      return;
    }
  }
  define_dir();
}

void ut_pp_reader::end_input() {
  m_ended = true;
  drain();
  while (m_files) {
    ut_pp_file_frame *frame = m_files;
    m_files = frame->outer;
    if (frame->stream)
      fclose(frame->stream);
    gen_free_fn(frame->path);
    gen_free_fn(frame->dir);
    delete frame->pending;
    delete frame;
  }
  m_openFiles = 0;
}

void ut_pp_reader::perform_include() {
  const char *name = m_pp->include_name();
  const char *dir = nullptr;
  const char *including = nullptr;
  for (ut_pp_file_frame *frame = m_files; frame && !including; frame = frame->outer)
    if (frame->stream) {
      dir = frame->dir;
      including = frame->path;
    }
  char *resolved = dir && !gen_path_is_absolute(name) ? gen_path_join(dir, name) : gen_strdup(name);
  bool ok;
  if (m_pp->include_is_many())
    ok = include_many(resolved);
  else if (!ut_pp_callbacks::include_filter(m_callbacks, including, resolved, m_openFiles))
    ok = true;
  else
    ok = open_file(resolved, false);
  gen_free_fn(resolved);
  if (!ok)
    end_input();
}

bool ut_pp_reader::include_many(const char *resolved) {
  const char *pattern = gen_basename(resolved);
  if (pattern[0] != '*' || pattern[1] != '.') {
    error("Unsupported format for include_multi");
    return false;
  }
  char *dir =
      pattern != resolved ? gen_strndup(resolved, static_cast<size_t>(pattern - resolved)) : gen_strdup(".");
  gen_dir_iter iter;
  bool readable = gen_dir_open(&iter, dir);
  if (!readable) {
    error("could not open directory \"%s\" ", dir);
    gen_free_fn(dir);
    return false;
  }
  gen_dir_set_filter(&iter, false, pattern + 1);
  gen_dir_set_options(&iter, true, true, true);
  UTStringList names;
  while (gen_dir_next(&iter))
    names.append(iter.name);
  gen_dir_close(&iter);
  names.sort(false, false, nullptr);
  bool ok = true;
  if (names.first) {
    ut_pp_file_frame *group = new ut_pp_file_frame;
    group->pending = new UTStringList;
    for (UTStringListNode *node = names.first; node; node = node->next) {
      char *path = gen_path_join(dir, node->item);
      group->pending->append(path);
      gen_free_fn(path);
    }
    group->outer = m_files;
    m_files = group;
    UTString first = group->pending->first->item;
    group->pending->removeFirst();
    if (!group->pending->first) {
      m_files = group->outer;
      delete group->pending;
      delete group;
    }
    ok = open_file(first, false);
  }
  gen_free_fn(dir);
  return ok;
}

// ---- Lines

int ut_pp_reader::read_physical_lines(ut_pp_file_frame *frame) {
  m_line.clear();
  int ends = 0;
  bool any = false;
  for (;;) {
    int c = getc(frame->stream);
    if (c == EOF)
      return any ? ends + 1 : ends;
    if (c != '\n' && c != '\r') {
      any = true;
      m_line.appendChar(static_cast<char>(c));
      continue;
    }
    if (c == '\r') {
      int after = getc(frame->stream);
      if (after != '\n' && after != EOF)
        ungetc(after, frame->stream);
    }
    ++ends;
    any = false;
    if (m_line.lastChar() != '\\')
      return ends;
    m_line.chop();
  }
}

bool ut_pp_reader::next_line() {
  for (;;) {
    if (m_ended || !m_files)
      return false;
    ut_pp_file_frame *frame = m_files;
    int count = read_physical_lines(frame);
    if (count == 0) {
      finish_frame();
      continue;
    }
    frame->firstLine = frame->nextLine;
    frame->nextLine += count;
    const char *p = m_line.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n')
      ++p;
    if (*p != '%') {
      if (m_pp->is_skipping())
        continue;
      keep(nullptr, 0);
      m_spent = 0;
      push_text(UTString(), nullptr);
      m_texts->cursor = p;
      return true;
    }
    m_pp->process_directive(p);
    if (!m_pp->is_skipping() && m_pp->include_pending())
      perform_include();
  }
}

// ---- Text frames and token storage

void ut_pp_reader::push_text(const UTString &macro, const char *value) {
  ut_pp_text_frame *frame = m_freeTexts;
  if (frame)
    m_freeTexts = frame->outer;
  else
    frame = new ut_pp_text_frame;
  frame->macro = macro;
  frame->text = value;
  frame->cursor = frame->text.c_str();
  frame->outer = m_texts;
  m_texts = frame;
  if (!macro.isNull())
    ++m_macroDepth;
}

void ut_pp_reader::pop_text() {
  ut_pp_text_frame *frame = m_texts;
  m_texts = frame->outer;
  if (!frame->macro.isNull())
    --m_macroDepth;
  frame->macro = UTString();
  frame->text = UTString();
  frame->outer = m_freeTexts;
  m_freeTexts = frame;
}

bool ut_pp_reader::macro_active(const UTString &name) const {
  for (ut_pp_text_frame *frame = m_texts; frame; frame = frame->outer)
    if (!frame->macro.isNull() && frame->macro == name)
      return true;
  return false;
}

// Counts expanded text against the line's budget; past it the rest of the line is dropped.
bool ut_pp_reader::charge(size_t bytes) {
  m_spent += bytes;
  if (m_spent <= kExpansionBudget)
    return true;
  error("macro expansion too large");
  drain();
  return false;
}

// Copies a token into the line's storage; a null text frees every block.
const char *ut_pp_reader::keep(const char *text, size_t length) {
  if (!text) {
    while (m_blocks) {
      Block *next = m_blocks->next;
      gen_free_fn(m_blocks);
      m_blocks = next;
    }
    return nullptr;
  }
  if (!m_blocks || m_blocks->size - m_blocks->used < length + 1) {
    size_t size = length + 1 > 16000 ? length + 1 : 16000;
    Block *block = static_cast<Block *>(gen_checked_calloc(1, sizeof(Block) + size));
    block->size = size;
    block->next = m_blocks;
    m_blocks = block;
  }
  char *token = m_blocks->bytes + m_blocks->used;
  memcpy(token, text, length);
  token[length] = 0;
  m_blocks->used += length + 1;
  m_lastToken = token;
  return token;
}

bool ut_pp_reader::fill(bool lineOnly) {
  for (;;) {
    if (m_texts) {
      const char *p = ut_skip_blanks(m_texts->cursor);
      m_texts->cursor = p;
      if (*p && *p != '#')
        return true;
      pop_text();
      continue;
    }
    if (lineOnly || !next_line())
      return false;
  }
}

void ut_pp_reader::drain() {
  while (m_texts)
    pop_text();
}

bool ut_pp_reader::at_line_end() { return !fill(true); }

bool ut_pp_reader::at_end() { return !fill(false); }

// ---- Location and messages

const char *ut_pp_reader::location() {
  gen_free_fn(m_location);
  m_location = nullptr;
  for (ut_pp_file_frame *frame = m_files; frame; frame = frame->outer)
    if (frame->stream) {
      m_location = gen_asprintf("\"%s\", line %d", frame->path, frame->firstLine);
      return m_location;
    }
  if (m_topPath && m_opened_top && (m_ended || !m_files))
    m_location = gen_asprintf("\"%s\", At end of source", m_topPath);
  return m_location ? m_location : "";
}

void ut_pp_reader::report(const char *kind, const char *format, va_list args) {
  char *text = gen_vasprintf(format, args);
  const char *where = location();
  if (m_fatal)
    gen_raw_message("%s: %s: %s\n", where, kind, text);
  else if (kind[0] == 'e')
    gen_error("%s: %s: %s", where, kind, text);
  else
    gen_warning("%s: %s: %s", where, kind, text);
  gen_free_fn(text);
}

void ut_pp_reader::error(const char *format, ...) {
  m_hadErrors = true;
  va_list args;
  va_start(args, format);
  report("error", format, args);
  va_end(args);
  if (m_fatal)
    gen_exit_fn(1);
}

void ut_pp_reader::warning(const char *format, ...) {
  va_list args;
  va_start(args, format);
  report("warning", format, args);
  va_end(args);
}
