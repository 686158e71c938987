// Configuration files: the nested and flat writers.
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "general/gen_msg.h"
#include "general/gen_viewpath.h"
#include "util/ut_configfile.h"
#include "util/ut_pp_lex.h"
#include "util/ut_stringbuilder.h"

namespace {

// Writes a configuration tree as text in one of two layouts: nested, indented blocks, or flat
// lines that each carry a full dotted path. Control runs from writeFile, which opens and closes
// the stream, through write, which picks the layout from m_raw, to writeNode, which prints a
// node's attributes and then recurses into its children. The put_ helpers format single names and
// values, and quoted texts are new memory that is freed once printed.
bool is_bare_name(const char *name) {
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
    if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_'))
      return false;
  return true;
}

// Writes a quoted text, which it frees, with '$' escaped too, so that no macro expands when the
// file is read again.
void put_with_dollars_escaped(FILE *stream, char *quoted) {
  for (const char *p = quoted; *p; ++p) {
    // The backslash goes out ahead of the dollar sign, so a$b becomes a\$b.
    if (*p == '$')
      fputc('\\', stream);
    fputc(*p, stream);
  }
  gen_free_fn(quoted);
}

void put_literal(FILE *stream, const char *text) {
  put_with_dollars_escaped(stream, ut_quote_c_string(text ? text : ""));
}

// A dot, a space or a byte above 0x7F in the name is enough to have it written in quotes.
void put_name(FILE *stream, const char *name) {
  if (is_bare_name(name))
    fputs(name, stream);
  else
    put_with_dollars_escaped(stream, gen_escape_string(name, '"', true));
}

// Both layouts write integers alike: 32-bit ones in decimal, 64-bit ones in hexadecimal.
void put_integer(FILE *stream, const ConfigAttr *attr) {
  // Anything that is not an int32 is read through the 64-bit member, so callers pass integer
  // attributes only. The value 255 is written as 255 from an int32 and as 0xff from an int64.
  if (attr->type == CONFIG_ATTR_INT32)
    fprintf(stream, "%d\n", attr->value.i32);
  else
    fprintf(stream, "0x%llx\n", static_cast<unsigned long long>(attr->value.i64));
}

void put_nested_value(FILE *stream, const ConfigAttr *attr) {
  switch (attr->type) {
    case CONFIG_ATTR_STR:
      if (attr->value.str)
        put_literal(stream, attr->value.str);
      else
        fputs("\"\"", stream);
      fputc('\n', stream);
      break;
    case CONFIG_ATTR_INT32:
    case CONFIG_ATTR_INT64:
      put_integer(stream, attr);
      break;
    case CONFIG_ATTR_STR_LIST:
      fputs("{ ", stream);
      for (ConfigStrItem *item = attr->value.strs.first; item; item = item->next) {
        if (item != attr->value.strs.first)
          fputs(", ", stream);
        put_literal(stream, item->text);
      }
      fputs(" }\n", stream);
      break;
    case CONFIG_ATTR_INT32_LIST:
      // The reader takes a sign only on the first item, so later ones are written unsigned.
      fputs("{ ", stream);
      // The cast keeps the 32 bits as they are: a list of -1 and -1 is written as { -1, 4294967295
      // }.
      for (ConfigIntItem *item = attr->value.ints.first; item; item = item->next) {
        if (item == attr->value.ints.first)
          fprintf(stream, "%d", item->value);
        else
          fprintf(stream, ", %u", static_cast<uint32_t>(item->value));
      }
      fputs(" }\n", stream);
      break;
    default:
      fputs("...\n", stream);
      break;
  }
}

void put_flat_value(FILE *stream, const ConfigAttr *attr) {
  switch (attr->type) {
    case CONFIG_ATTR_STR: {
      // Unlike the nested layout, this one leaves a '$' as it is.
      char *quoted = gen_escape_string(attr->value.str ? attr->value.str : "", '"', true);
      fprintf(stream, "%s\n", quoted);
      gen_free_fn(quoted);
      break;
    }
    case CONFIG_ATTR_INT32:
    case CONFIG_ATTR_INT64:
      put_integer(stream, attr);
      break;
    default:
      // Both list types end up here, since the flat layout has no form for them.
      fputs("...\n", stream);
      break;
  }
}

}  // namespace

void ConfigFile::writeNode(const ConfigNode *node, FILE *stream, const char *prefix, bool flat,
                           const ut_pp_callbacks *callbacks) {
  ut_pp_callbacks::node_written(callbacks);
  if (flat) {
    UTStringBuilder path;
    // With prefix "a", node "b" and attribute "c", the line starts with a.b.c=; an empty prefix
    // adds no leading dot.
    if (prefix && *prefix) {
      path.append(prefix);
      path.appendChar('.');
    }
    path.append(node->name());
    for (ConfigAttr *attr = node->firstAttribute(); attr; attr = node->nextAttribute(attr)) {
      if (path.length())
        fprintf(stream, "%s.%s=", path.c_str(), attr->name);
      else
        fprintf(stream, "%s=", attr->name);
      put_flat_value(stream, attr);
    }
    // Passing false includes hidden children. The path buffer belongs to this call and outlives
    // the recursion that reads it.
    for (ConfigNode *child = node->firstChild(false); child; child = child->nextSibling(false))
      writeNode(child, stream, path.c_str(), true, callbacks);
    return;
  }
  // Only a null prefix marks the root, which gets no name line and no braces. Its children receive
  // an empty but non-null indent, so they are written as blocks starting at column 0.
  bool isRoot = prefix == nullptr;
  UTStringBuilder indent;
  if (!isRoot) {
    fputs(prefix, stream);
    put_name(stream, node->name());
    fputs(" {\n", stream);
    indent.append(prefix);
    indent.append("    ");
  }
  for (ConfigAttr *attr = node->firstAttribute(); attr; attr = node->nextAttribute(attr)) {
    fputs(indent.c_str(), stream);
    put_name(stream, attr->name);
    fputs(" = ", stream);
    put_nested_value(stream, attr);
  }
  for (ConfigNode *child = node->firstChild(false); child; child = child->nextSibling(false))
    writeNode(child, stream, indent.c_str(), false, callbacks);
  if (!isRoot)
    fprintf(stream, "%s}\n", prefix);
}

bool ConfigFile::write(FILE *stream) {
  writeNode(this, stream, m_raw ? "" : nullptr, m_raw, m_callbacks);
  // The stream's error flag stays set once raised, so one test at the end covers all earlier
  // output. The stream is left open for the caller.
  return !ferror(stream);
}

bool ConfigFile::writeFile(const char *path) {
  FILE *stream = ut_pp_callbacks::open(m_callbacks, path, "wt");
  if (!stream)
    return false;
  bool written = write(stream);
  // Closing flushes buffered output and can fail by itself, so its result counts too. It is a
  // separate statement so that the stream is closed even after a failed write.
  bool closed = fclose(stream) == 0;
  if (written && closed)
    return true;
  gen_error("failed when writing %s", path);
  return false;
}
