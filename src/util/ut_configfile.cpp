// Configuration files: the predefined macros, the statement grammar and the value forms.
#include "util/ut_configfile.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_installdir.h"
#include "general/gen_msg.h"
#include "general/gen_number.h"
#include "general/gen_string.h"
#include "util/ut_pp_lex.h"
#include "util/ut_pp_reader.h"

ConfigFile::ConfigFile(const char *description, ut_pp_callbacks *callbacks, bool ownsCallbacks)
    : m_description(gen_strdup(description)), m_callbacks(callbacks), m_ownsCallbacks(ownsCallbacks) {
  setFlags(flags() | FLAG_FILE_ROOT);
  m_macros.define("_TALVO_DIR", gen_getinstalldir(GEN_INSTALL_TALVO));
  m_macros.define("__TALVO_DIR__", gen_getinstalldir(GEN_INSTALL_TALVO));
  m_macros.define("__TALVO_DEFAULTS_DIR__", gen_getdefaultconfigdir(GEN_INSTALL_TALVO));
  m_macros.define("__TALVO_TARGET_DIR__", gen_gettargetdir());
  m_macros.define("__TOOLS_DIR__", gen_getinstalldir(GEN_INSTALL_TOOLS));
  m_macros.define("__TARGET_DIR__", gen_gettargetdir());
  m_macros.define("__TOOLS_DEFAULTS_DIR__", gen_getdefaultconfigdir(GEN_INSTALL_TOOLS));
  m_macros.define("__TALVO_HOST__", gen_host_platform());
  if (gen_is_source_tree())
    m_macros.define("__TALVO_WIN32_DEV_HOST__", "1");
}

ConfigFile::~ConfigFile() {
  if (m_ownsCallbacks)
    delete m_callbacks;
  gen_free_fn(m_description);
}

// ---- Macros

void ConfigFile::defineAssignment(const char *text) {
  if (!text)
    return;
  const char *equals = strchr(text, '=');
  if (!equals) {
    m_macros.define(text, nullptr);
    return;
  }
  m_macros.define(text, static_cast<int>(equals - text), equals + 1, -1);
}

void ConfigFile::defineInt(const char *name, int32_t value) {
  char text[16];
  gen_snprintf(text, sizeof text, "%d", value);
  m_macros.define(name, text);
}

void ConfigFile::defineAttributes(const ConfigNode *node) {
  for (ConfigAttr *attr = node->firstAttribute(); attr; attr = node->nextAttribute(attr))
    m_macros.define(attr->name, attr->type == CONFIG_ATTR_STR ? attr->value.str : nullptr);
}

const char *ConfigFile::lookupMacro(const char *name, bool warn) {
  const char *value = m_macros.lookup(name);
  if (!value && warn)
    gen_warning("macro not defined(%s) ...", name ? name : "");
  return value;
}

// ---- Parsing

bool ConfigFile::parseFileInto(const char *path, ConfigNode *node) {
  if (m_callbacks && !ut_pp_callbacks::include_filter(m_callbacks, nullptr, path, 0))
    return true;
  m_reader = new ut_pp_reader(false, true, &m_macros, m_callbacks);
  if (!m_reader->open_top(path)) {
    m_openFailed = true;
    delete m_reader;
    m_reader = nullptr;
    return false;
  }
  bool ok = parseStatements(node);
  m_filesRead.appendAll(m_reader->opened_files());
  if (m_importMacros)
    m_macros.importAll(*m_reader->macro_table());
  if (m_reader->had_errors()) {
    m_parseError = true;
    ok = false;
  }
  delete m_reader;
  m_reader = nullptr;
  return ok;
}

bool ConfigFile::parseError(const char *message) {
  gen_error("%s: parse error: %s", m_reader->location(), message);
  m_parseError = true;
  return false;
}

bool ConfigFile::parseStatements(ConfigNode *node) {
  ConfigNode *block = node;
  ConfigNode *current = node;
  for (;;) {
    if (m_reader->at_line_end())
      current = block;
    const char *token = m_reader->next_token();
    if (!token)
      return block == node ? true : parseError("expected '}'");
    if (strcmp(token, ";") == 0)
      continue;
    if (!*token)
      return parseError("");
    UTString name("");
    const char *op = token;
    if (ut_is_path_word_start(static_cast<unsigned char>(*token))) {
      name = *token == '"' ? UTString(m_reader->unquote_token(token)) : UTString(token);
      if (m_reader->at_line_end())
        return parseError("unexpected end of line");
      op = m_reader->next_token();
      if (!op)
        return parseError("unexpected end of line");
    }
    switch (*op) {
      case '.':
        current = current->findOrAddChild(name);
        current->setFlags(current->flags() & ~FLAG_OPEN);
        break;
      case '{':
        current = current->findOrAddChild(name);
        current->setFlags(current->flags() | FLAG_OPEN);
        block = current;
        break;
      case '}': {
        // The walk never climbs above the node parsed into.
        if (block == node)
          return parseError("unexpected '}'");
        block->setFlags(block->flags() & ~FLAG_OPEN);
        ConfigNode *up = block->parent();
        while (up != node && !(up->flags() & FLAG_OPEN))
          up = up->parent();
        block = current = up;
        break;
      }
      default:
        if (strcmp(op, "=") == 0 || strcmp(op, "+=") == 0) {
          if (!parseValue(current, name, *op == '+'))
            return false;
          break;
        }
        char message[40];
        gen_snprintf(message, sizeof message, "unknown operator sequence \"%.2s\" ", op);
        return parseError(message);
    }
  }
}

namespace {

// Truth words: 0 or 1, or -1 when the word is none of them.
int truth_of(const char *word) {
  switch (*word | 0x20) {
    case 'n':
    case 'f':
    case 'o':
    case 't':
    case 'y':
      break;
    default:
      return -1;
  }
  if (gen_strcaseprefix(word, "no") || gen_strequal(word, "false"))
    return 0;
  if (gen_strcaseprefix(word, "on"))
    return 1;
  if (gen_strcaseprefix(word, "off"))
    return 0;
  if (gen_strcaseprefix(word, "true") || gen_strcaseprefix(word, "yes"))
    return 1;
  return -1;
}

}  // namespace

bool ConfigFile::parseValue(ConfigNode *current, const char *name, bool append) {
  if (!*name)
    return parseError("empty attribute name");
  const char *token = m_reader->next_token();
  if (!token)
    return parseError("empty attribute value");
  if (*token == '"' || (m_raw && *token)) {
    UTString text = *token == '"' ? UTString(m_reader->unquote_token(token)) : UTString(token);
    if (append)
      current->appendStr(name, text);
    else
      current->setStr(name, text);
    return true;
  }
  if (strcmp(token, "{") == 0)
    return parseList(current, name, append);
  int truth = truth_of(token);
  if (truth >= 0) {
    if (append)
      current->addInt32(name, truth);
    else
      current->setInt32(name, truth);
    return true;
  }
  return parseInteger(current, name, token, append);
}

bool ConfigFile::parseInteger(ConfigNode *current, const char *name, const char *token, bool append) {
  bool negative = strcmp(token, "-") == 0;
  if (negative) {
    if (m_reader->at_line_end())
      return parseError("unexpected end of line");
    token = m_reader->next_token();
  }
  char *end32 = nullptr;
  char *end64 = nullptr;
  uint64_t narrow = gen_strtoul_checked(token, &end32, 0);
  uint64_t wide = gen_parse_uint64(token, &end64, 0);
  if (!ut_is_digit(static_cast<unsigned char>(*token)) || end64 == token)
    return parseError("");
  if (m_allowKM) {
    int shift = (*end64 | 0x20) == 'k' ? 10 : (*end64 | 0x20) == 'm' ? 20 : 0;
    if (shift) {
      narrow = static_cast<uint32_t>(narrow << shift);
      wide <<= shift;
    }
  }
  // The width follows the magnitude: a negative value is 32-bit only down to -2^31.
  bool fits = narrow == wide && (!negative || wide <= 0x80000000u);
  uint64_t value = negative ? 0 - wide : wide;
  if (fits) {
    if (append)
      current->addInt32(name, static_cast<int32_t>(static_cast<uint32_t>(value)));
    else
      current->setInt32(name, static_cast<int32_t>(static_cast<uint32_t>(value)));
  } else if (append) {
    current->addInt64(name, static_cast<int64_t>(value));
  } else {
    current->setInt64(name, static_cast<int64_t>(value));
  }
  return true;
}

bool ConfigFile::parseList(ConfigNode *current, const char *name, bool append) {
  if (m_reader->at_line_end())
    return parseError("unexpected end of line");
  const char *token = m_reader->next_token();
  bool strings = !m_intLists || (token && *token == '"');
  for (bool first = true;; first = false) {
    if (!token)
      return parseError(strings ? "expected a string" : "expected an integer");
    if (strings) {
      if (*token != '"')
        return parseError("expected a string");
      UTString item(m_reader->unquote_token(token));
      if (first && !append)
        current->setStrList(name, item);
      else
        current->appendStrList(name, item);
    } else {
      bool negative = first && strcmp(token, "-") == 0;
      if (negative)
        token = m_reader->next_token();
      if (!token || !ut_is_digit(static_cast<unsigned char>(*token)))
        return parseError(first ? "expected an integer or string" : "expected an integer");
      uint32_t value = gen_strtoul_checked(token, nullptr, 0);
      int32_t item = static_cast<int32_t>(negative ? 0u - value : value);
      if (first && !append)
        current->setInt32List(name, item);
      else
        current->appendInt32List(name, item);
    }
    const char *separator = m_reader->next_token();
    if (separator && strcmp(separator, "}") == 0)
      return true;
    if (!separator || strcmp(separator, ",") != 0)
      return parseError("expected '}'");
    if (m_reader->at_line_end())
      return parseError("unexpected end of line");
    token = m_reader->next_token();
  }
}
