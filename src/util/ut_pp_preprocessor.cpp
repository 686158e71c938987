// The directive preprocessor: conditionals, definitions, includes, messages and functions.
#include "util/ut_pp_preprocessor.h"

#include <string.h>

#include <iterator>
#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_format.h"
#include "general/gen_installdir.h"
#include "general/gen_msg.h"
#include "general/gen_number.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"
#include "util/ut_pp_lex.h"
#include "util/ut_stringbuilder.h"

simple_preprocessor *simple_preprocessor::create(char directiveChar, ut_macro_table *predefined,
                                                 const ut_pp_callbacks *callbacks) {
  return new simple_preprocessor(directiveChar, predefined, callbacks);
}

simple_preprocessor::simple_preprocessor(char directiveChar, ut_macro_table *predefined,
                                         const ut_pp_callbacks *callbacks)
    : m_char(directiveChar), m_eval(this), m_callbacks(callbacks), m_predefined(predefined) {}

simple_preprocessor::~simple_preprocessor() {
  if (m_cond)
    gen_error("unclosed if or ifdef, opened on line:\n\t\"%s\".", m_cond->line.c_str());
  while (m_cond) {
    ut_pp_cond *outer = m_cond->outer;
    delete m_cond;
    m_cond = outer;
  }
  gen_free_fn(m_includeName);
}

const char *simple_preprocessor::lookup(const char *name, bool warn) {
  if (const char *value = m_own.lookup(name))
    return value;
  if (m_predefined)
    if (const char *value = m_predefined->lookup(name))
      return value;
  if (ut_pp_callbacks::has_var(m_callbacks, name))
    return ut_pp_callbacks::get_var(m_callbacks, name);
  if (warn)
    gen_error("macro not defined(%s) ...", name);
  return nullptr;
}

// ---- Conditionals

void simple_preprocessor::set_frame(ut_pp_cond *frame, bool value) {
  frame->active = value;
  frame->effective = value && (!frame->outer || frame->outer->effective);
  if (value)
    frame->taken = true;
}

void simple_preprocessor::push_frame(bool value, const char *line) {
  ut_pp_cond *frame = new ut_pp_cond;
  frame->outer = m_cond;
  frame->line = line;
  m_cond = frame;
  set_frame(frame, value);
}

// ---- Directives

namespace {

enum Directive {
  D_INCLUDE,
  D_INCLUDE_MANY,
  D_IF,
  D_IFDEF,
  D_ELIF,
  D_ELSE,
  D_ENDIF,
  D_DEFINE,
  D_EVAL,
  D_UNDEF,
  D_INFO,
  D_WARNING,
  D_ERROR,
  D_UNKNOWN,
};

const struct {
  const char *name;
  Directive directive;
} kDirectives[] = {
    {"include", D_INCLUDE}, {"include_many", D_INCLUDE_MANY},
    {"if", D_IF},           {"ifdef", D_IFDEF},
    {"elif", D_ELIF},       {"elsif", D_ELIF},
    {"elseif", D_ELIF},     {"else", D_ELSE},
    {"endif", D_ENDIF},     {"define", D_DEFINE},
    {"eval", D_EVAL},       {"undef", D_UNDEF},
    {"info", D_INFO},       {"echo", D_INFO},
    {"warning", D_WARNING}, {"error", D_ERROR},
};

Directive directive_of(const char *name, size_t length) {
  for (const auto &row : kDirectives)
    if (strlen(row.name) == length && strncmp(row.name, name, length) == 0)
      return row.directive;
  return D_UNKNOWN;
}

}  // namespace

bool simple_preprocessor::process_directive(const char *line) {
  if (!line || *line != m_char) {
    gen_error("illegal directive: \"%s\"", line ? line : "");
    return false;
  }
  const char *nameStart = ut_skip_blanks(line + 1);
  const char *nameEnd = ut_scan_ident(nameStart);
  UTString text(nameEnd, static_cast<int>(ut_trim_end(nameEnd) - nameEnd));
  m_includePending = false;
  m_includeMany = false;
  bool skipping = is_skipping();
  switch (directive_of(nameStart, static_cast<size_t>(nameEnd - nameStart))) {
    case D_INCLUDE:
    case D_INCLUDE_MANY:
      if (include_directive(text, nameEnd - nameStart == 12))
        return true;
      break;
    case D_IF:
      push_frame(m_eval.evaluate(text, skipping) != 0, line);
      return true;
    case D_IFDEF: {
      const char *p = ut_skip_blanks(text);
      const char *end = ut_scan_ident(p);
      UTString name(p, static_cast<int>(end - p));
      const char *rest = ut_skip_blanks(end);
      if (*rest)
        gen_error("Unexpected token(s): %s\n", rest);
      push_frame(lookup(name, false) != nullptr, line);
      return true;
    }
    case D_ELIF:
      if (!m_cond) {
        gen_error("unexpected directive: elif");
        return true;
      } else {
        bool outerEffective = !m_cond->outer || m_cond->outer->effective;
        bool value = m_eval.evaluate(text, !outerEffective || m_cond->taken) != 0;
        set_frame(m_cond, value && !m_cond->taken);
        return true;
      }
    case D_ELSE:
      if (!m_cond || m_cond->elseSeen) {
        gen_error("unexpected directive: else");
        return true;
      }
      set_frame(m_cond, !m_cond->taken);
      m_cond->elseSeen = true;
      return true;
    case D_ENDIF:
      if (!m_cond) {
        gen_error("unexpected directive: endif");
      } else {
        ut_pp_cond *outer = m_cond->outer;
        delete m_cond;
        m_cond = outer;
      }
      return true;
    case D_DEFINE:
    case D_EVAL:
      if (!skipping)
        define_directive(text, *nameStart == 'e');
      return true;
    case D_UNDEF:
      if (!skipping) {
        const char *p = ut_skip_blanks(text);
        const char *end = ut_scan_ident(p);
        m_own.undefine(p, static_cast<int>(end - p));
        if (*ut_skip_blanks(end))
          gen_error("Unexpected token(s): %s\n", ut_skip_blanks(end));
      }
      return true;
    case D_INFO:
      if (!skipping)
        gen_info("%s", text.c_str());
      return true;
    case D_WARNING:
      if (!skipping)
        gen_warning("%s", text.c_str());
      return true;
    case D_ERROR:
      if (!skipping)
        gen_error("%s", text.c_str());
      return true;
    case D_UNKNOWN:
      break;
  }
  gen_error("illegal directive: \"%s\"", line);
  return false;
}

bool simple_preprocessor::include_directive(const char *text, bool many) {
  const char *open = strchr(text, '"');
  const char *close = open ? strchr(open + 1, '"') : nullptr;
  if (!close) {
    open = strchr(text, '<');
    close = open ? strchr(open + 1, '>') : nullptr;
  }
  if (!close || close == open + 1)  // no name, or an empty one
    return false;
  char *name = gen_strndup(open + 1, static_cast<size_t>(close - open - 1));
  gen_free_fn(m_includeName);
  m_includeName = substitute_paths(name);
  gen_free_fn(name);
  m_includePending = true;
  m_includeMany = many;
  return true;
}

void simple_preprocessor::define_directive(const char *text, bool evaluate) {
  const char *end = ut_strip_comment(text);
  UTString body(text, static_cast<int>(end - text));
  const char *p = ut_skip_blanks(body);
  const char *nameEnd = ut_scan_ident(p);
  UTString name(p, static_cast<int>(nameEnd - p));
  const char *value = ut_skip_blanks(nameEnd);
  if (!evaluate) {
    m_own.define(name.c_str(), value);
    return;
  }
  char hex[24];
  gen_snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(m_eval.evaluate(value, false)));
  m_own.define(name.c_str(), hex);
}

// ---- Functions

namespace {

uint64_t number_of(const char *text) { return text ? gen_parse_uint64(text, nullptr, 0) : 0; }

enum Function {
  F_DEFINED,
  F_DEFINED_TO_VAL,
  F_ENV,
  F_EVAL_CMD,
  F_FILE_EXISTS,
  F_IS_TRUE,
  F_NOT_EMPTY,
  F_STREQ,
  F_STRPREF
};

const struct {
  const char *name;
  Function function;
  int count;  // 0: two or more
} kFunctions[] = {
    {"defined", F_DEFINED, 1},
    {"definedtoval", F_DEFINED_TO_VAL, 2},
    {"defined_to_val", F_DEFINED_TO_VAL, 2},
    {"env", F_ENV, 1},
    {"eval_cmd", F_EVAL_CMD, 1},
    {"fileexists", F_FILE_EXISTS, 1},
    {"file_exists", F_FILE_EXISTS, 1},
    {"istrue", F_IS_TRUE, 1},
    {"is_true", F_IS_TRUE, 1},
    {"notempty", F_NOT_EMPTY, 1},
    {"streq", F_STREQ, 0},
    {"strpref", F_STRPREF, 0},
    {"strprefix", F_STRPREF, 0},
};

}  // namespace

int64_t simple_preprocessor::call(const char *name, int count, const char *const *args, bool skip) {
  const auto *row = &kFunctions[0];
  for (; row != std::end(kFunctions) && strcmp(row->name, name) != 0; ++row) {
  }
  if (row == std::end(kFunctions)) {
    gen_error("unknown function: %s", name);
    return 0;
  }
  if (row->count && count != row->count) {
    gen_error("too many arguments %s", name);
    return 0;
  }
  if (!row->count && count < 2) {
    gen_error("too few arguments %s", name);
    return 0;
  }
  switch (row->function) {
    case F_DEFINED:
      return lookup(args[0], false) != nullptr;
    case F_DEFINED_TO_VAL: {
      const char *value = lookup(args[0], false);
      return value && number_of(value) == number_of(args[1]);
    }
    case F_ENV:
      return static_cast<int64_t>(number_of(ut_pp_callbacks::get_var(m_callbacks, args[0])));
    case F_EVAL_CMD: {
      char *output = ut_pp_callbacks::eval_cmd(m_callbacks, args[0]);
      int64_t value = static_cast<int64_t>(number_of(output));
      gen_free_fn(output);
      return value;
    }
    case F_FILE_EXISTS: {
      char *path = substitute_paths(args[0]);
      bool exists = gen_vp_access(path, R_OK) == 0;
      gen_free_fn(path);
      return exists;
    }
    case F_IS_TRUE: {
      const char *value = lookup(args[0], false);
      return value && number_of(value) != 0;
    }
    case F_NOT_EMPTY: {
      const char *value = lookup(args[0], false);
      return value && *value;
    }
    case F_STREQ:
    case F_STRPREF: {
      const char *value = lookup(args[0], !skip);
      if (!value)
        return 0;
      UTString held(value);
      for (int i = 1; i < count; ++i) {
        const char *other = lookup(args[i], false);
        if (!other)
          other = args[i];
        bool match = row->function == F_STREQ ? strcmp(held, other) == 0 : gen_strprefix(held, other);
        if (match)
          return 1;
      }
      return 0;
    }
  }
  return 0;
}

// ---- Path substitution

char *ut_replace_all(const char *text, const char *pattern, const char *replacement) {
  if (!text)
    return nullptr;
  if (!pattern || !*pattern || !replacement)
    return gen_strdup(text);
  UTStringBuilder result;
  size_t n = strlen(pattern);
  for (const char *p = text;;) {
    const char *hit = strstr(p, pattern);
    if (!hit) {
      result.append(p);
      break;
    }
    result.append(p, static_cast<int>(hit - p));
    result.append(replacement);
    p = hit + n;
  }
  return gen_strdup(result.c_str());
}

namespace {

void replace_in(char **text, const char *pattern, const char *replacement) {
  if (!replacement || !strstr(*text, pattern))
    return;
  char *next = ut_replace_all(*text, pattern, replacement);
  gen_free_fn(*text);
  *text = next;
}

// The macro's value, else the directory the installation gives; asked only when the pattern is
// in the text, so that no directory is looked up for nothing.
void replace_dir(char **text, const char *pattern, const char *value, const char *(*directory)(void)) {
  if (strstr(*text, pattern))
    replace_in(text, pattern, value ? value : directory());
}

const char *tools_defaults_dir() { return gen_getdefaultconfigdir(GEN_INSTALL_TOOLS); }
const char *tools_dir() { return gen_getinstalldir(GEN_INSTALL_TOOLS); }

}  // namespace

char *simple_preprocessor::substitute_paths(const char *text) {
  static const char kDefaultsPoison[] = "MACRO_TALVO_DEFAULTS_DIR_WAS_USED_THIS_IS_BAD_DO_NOT_USE_THIS";
  static const char kDirPoison[] = "TALVO_DIR_WAS_USED_THIS_IS_BAD_DO_NOT_USE_THIS";
  char *result = gen_strdup(text ? text : "");
  if (strstr(result, "_DIR")) {
    replace_dir(&result, "${__DIR__}", lookup("__DIR__", false), gen_getcwd);
    replace_in(&result, "${__OS_DIR__}", lookup("__OS_DIR__", false));
    if (strstr(result, "_TALVO")) {
      replace_dir(&result, "${__TALVO_TARGET_DIR__}", lookup("__TALVO_TARGET_DIR__", false),
                  gen_gettargetdir);
      replace_in(&result, "${__TALVO_DEFAULTS_DIR__}", kDefaultsPoison);
      replace_in(&result, "${__TALVO_DIR__}", kDirPoison);
      replace_in(&result, "${_TALVO_DIR}", kDirPoison);
      replace_in(&result, "_TALVO_DIR", kDirPoison);
    } else if (strstr(result, "_TOOLS")) {
      replace_dir(&result, "${__TOOLS_DEFAULTS_DIR__}", lookup("__TOOLS_DEFAULTS_DIR__", false),
                  tools_defaults_dir);
      replace_dir(&result, "${__TOOLS_DIR__}", lookup("__TOOLS_DIR__", false), tools_dir);
    }
    replace_in(&result, "${__TARGET_DIR__}", lookup("__TARGET_DIR__", false));
  }
  UTStringList expanding;
  bool exceeded = false;
  char *substituted = substitute_names(result, &expanding, &exceeded);
  gen_free_fn(result);
  return substituted;
}

// Replaces every defined ${NAME}, its value substituted first. A name met again inside its own
// expansion is reported and dropped, and no text may grow past the budget, so that
// no text can make this repeat or grow without end.
char *simple_preprocessor::substitute_names(const char *text, UTStringList *expanding, bool *exceeded) {
  char *result = gen_strdup(text);
  const char *from = result;
  while (const char *open = strstr(from, "${")) {
    const char *close = strchr(open + 2, '}');
    if (!close)
      break;
    UTString name(open + 2, static_cast<int>(close - open - 2));
    UTString form(open, static_cast<int>(close - open + 1));
    const char *value = lookup(name, false);
    if (!value) {
      from = close + 1;
      continue;
    }
    char *replacement;
    if (expanding->find(name) || expanding->count >= 256) {  // a cycle, or a chain too deep to follow
      gen_error("macro recursion detected for: \"%s\"", name.c_str());
      replacement = gen_strdup("");
    } else {
      expanding->append(name);
      replacement = substitute_names(value, expanding, exceeded);
      expanding->removeLast();
    }
    char *next = *exceeded ? nullptr : ut_replace_all(result, form, replacement);
    gen_free_fn(replacement);
    if (!next || strlen(next) > kExpansionBudget) {
      if (!*exceeded)
        gen_error("macro expansion too large");
      *exceeded = true;
      gen_free_fn(next);
      break;
    }
    gen_free_fn(result);
    result = next;
    from = result;  // start again from the beginning
  }
  return result;
}
