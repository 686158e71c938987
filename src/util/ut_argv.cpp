// Argument vectors, command-line splitting, quote conversion and shell command lines.
#include "util/ut_argv.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "general/gen_format.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "general/gen_tempname.h"
#include "util/ut_list.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One word of a command line from p; p ends after it.
std::string next_word(const char *&p, bool decode) {
  std::string word;
  char quote = 0;
  while (*p && (quote || !is_blank(*p))) {
    if (*p == '\\') {
      if (p[1] == '\0') {  // a final backslash stays as it is
        word += *p++;
      } else if (decode) {
        word += gen_unescape_char(&p);
      } else {
        word.append(p, 2);
        p += 2;
      }
    } else if (quote ? *p == quote : (*p == '"' || *p == '\'')) {
      quote = quote ? 0 : *p;
      ++p;
    } else if (decode) {
      word += gen_unescape_char(&p);
    } else {
      word += *p++;
    }
  }
  return word;
}

std::vector<std::string> split_words(const char *text, bool dash, bool decode) {
  std::vector<std::string> words;
  const char *p = text ? text : "";
  for (;;) {
    while (is_blank(*p))
      ++p;
    if (!*p)
      break;
    words.push_back(next_word(p, decode));
  }
  if (dash && !words.empty())
    words[0].insert(0, "-");
  return words;
}

char **argv_of(size_t n) { return gen_new_array<char *>(n + 1); }

int count_of(char *const *items) {
  int n = 0;
  while (items && items[n])
    ++n;
  return n;
}

}  // namespace

char **ut_split_command_line(const char *text, int *count, bool dash, bool decode) {
  std::vector<std::string> words = split_words(text, dash, decode);
  if (count)
    *count = static_cast<int>(words.size());
  if (words.empty())
    return nullptr;
  char **argv = argv_of(words.size());
  for (size_t i = 0; i < words.size(); ++i)
    argv[i] = gen_strndup(words[i].data(), words[i].size());
  return argv;
}

UTStringList *ut_split_command_line_to_list(const char *text, bool dash) {
  std::vector<std::string> words = split_words(text, dash, true);
  if (words.empty())
    return nullptr;
  UTStringList *list = new UTStringList();
  for (const std::string &word : words)
    list->append(UTString(word.data(), static_cast<int>(word.size())));
  return list;
}

char **ut_dup_argv(char *const *items, int n) {
  if (n < 0)
    n = count_of(items);
  char **argv = argv_of(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    argv[i] = gen_strdup(items[i]);
  return argv;
}

void ut_free_argv(char **argv) {
  if (!argv)
    return;
  for (char **item = argv; *item; ++item)
    gen_free_fn(*item);
  gen_free_fn(argv);
}

void ut_argv_insert_argv(char ***argv, int *count, int position, char *const *items) {
  int added = count_of(items);
  if (added == 0 || position < 0 || position > *count)
    return;
  char **grown = argv_of(static_cast<size_t>(*count) + static_cast<size_t>(added));
  for (int i = 0; i < position; ++i)
    grown[i] = (*argv)[i];
  for (int i = 0; i < added; ++i)
    grown[position + i] = gen_strdup(items[i]);
  for (int i = position; i < *count; ++i)
    grown[i + added] = (*argv)[i];
  gen_free_fn(*argv);
  *argv = grown;
  *count += added;
}

void ut_argv_insert(char ***argv, int *count, int position, const char *text) {
  char *one[] = {const_cast<char *>(text ? text : ""), nullptr};
  ut_argv_insert_argv(argv, count, position, one);
}

void ut_argv_remove_at(char ***argv, int *count, int position) {
  if (!*argv || position < 0 || position >= *count)
    return;
  memmove(*argv + position, *argv + position + 1, sizeof(char *) * static_cast<size_t>(*count - position));
  --*count;
}

void ut_argv_dash_item(char **item) {
  if (!*item)
    return;
  char *dashed = gen_asprintf("-%s", *item);
  gen_free_fn(*item);
  *item = dashed;
}

bool ut_argv_remove(char ***argv, int *count, const char *text) {
  if (!text || !*argv)
    return false;
  for (int i = 0; i < *count; ++i) {
    if (strcmp((*argv)[i], text) == 0) {
      ut_argv_remove_at(argv, count, i);
      return true;
    }
  }
  return false;
}

char *ut_argv_take_option(char ***argv, int *count, const char *name) {
  if (!name || !*argv)
    return nullptr;
  for (int i = 0; i + 1 < *count; ++i) {
    if (strcmp((*argv)[i], name) == 0) {
      char *value = gen_strdup((*argv)[i + 1]);
      ut_argv_remove_at(argv, count, i);
      ut_argv_remove_at(argv, count, i);
      return value;
    }
  }
  return nullptr;
}

char *gen_convert_quotes(const char *text) {
  if (!text)
    return nullptr;
  std::string out;
  bool in_single = false, in_double = false;
  for (const char *p = text; *p; ++p) {
    if (*p == '\\' && p[1]) {
      out.append(p, 2);
      ++p;
    } else if (*p == '\'' && !in_double) {
      in_single = !in_single;
      out += '"';
    } else if (*p == '"' && in_single) {
      out += "\\\"";
    } else if (*p == '"') {
      in_double = !in_double;
      out += '"';
    } else {
      out += *p;
    }
  }
  return gen_strndup(out.data(), out.size());
}

int gen_count_quotes(const char *text) {
  int n = 0;
  for (const char *p = text; p && *p; ++p)
    n += *p == '"';
  return n;
}

char *ut_make_cmd_exe_command(const char *command) {
  char *word = gen_quote_arg(command ? command : "");
  char *line = gen_strcat2("/bin/sh -c ", word);
  gen_free_fn(word);
  return line;
}

char *ut_write_cmd_script(const char *text, char **command_line) {
  if (command_line)
    *command_line = nullptr;
  char *path = nullptr;
  int fd = gen_create_temp_file_in(nullptr, "cmd", &path);
  if (fd < 0)
    return nullptr;
  size_t n = text ? strlen(text) : 0;
  bool written = fchmod(fd, 0700) == 0 && write(fd, text ? text : "", n) == static_cast<ssize_t>(n);
  written = close(fd) == 0 && written;
  if (!written) {
    unlink(path);
    gen_free_fn(path);
    return nullptr;
  }
  if (command_line) {
    // The path is one shell word, so that a blank or quote in it cannot split it.
    char *word = gen_quote_if_needed(path, false);
    *command_line = ut_make_cmd_exe_command(word);
    gen_free_fn(word);
  }
  return path;
}

bool ut_command_line_too_long(const char *text) { return text && strlen(text) >= 32000; }
