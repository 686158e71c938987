// Configuration files: text read through the preprocessing reader into a ConfigNode tree, and
// such a tree written back as text (nested blocks, or flat "path.name=value" lines in raw mode).
//
// A ConfigFile is the root node of its tree. It owns its description, its macro table (the
// predefined directory macros and what the program defines), the list of every file read, and
// the callbacks when constructed with ownsCallbacks. Any number of files may be parsed into one
// ConfigFile; each adds to the same tree and list. Errors are printed as
// "<location>: parse error: <message>"; the first ends the parse and the tree keeps what was read.
#pragma once
#include <stdio.h>

#include "util/ut_confignode.h"
#include "util/ut_list.h"
#include "util/ut_pp_macros.h"

class ut_pp_reader;

class ConfigFile : public ConfigNode {
public:
  ConfigFile(const char *description, ut_pp_callbacks *callbacks, bool ownsCallbacks);
  ~ConfigFile() override;

  void setRawMode(bool on) { m_raw = on; }
  void setAllowKMSuffix(bool on) { m_allowKM = on; }
  void setIntLists(bool on) { m_intLists = on; }
  void setImportMacros(bool on) { m_importMacros = on; }

  ConfigNode *root() { return this; }
  const UTStringList *filesRead() const { return &m_filesRead; }
  const char *description() const { return m_description; }

  bool parseFile(const char *path) { return parseFileInto(path, this); }
  bool parseFileInto(const char *path, ConfigNode *node);
  // A top-level file that did not open, a parse error, or an error of the reader.
  bool hadErrors() const { return m_openFailed || m_parseError; }

  bool write(FILE *stream);
  bool writeFile(const char *path);
  static void writeNode(const ConfigNode *node, FILE *stream, const char *prefix, bool flat,
                        const ut_pp_callbacks *callbacks);

  void define(const char *name, const char *value) { m_macros.define(name, value); }
  void defineAssignment(const char *text);
  void defineInt(const char *name, int32_t value);
  void defineAttributes(const ConfigNode *node);
  void importMacros(ConfigFile *other) { m_macros.importAll(other->m_macros); }
  const char *lookupMacro(const char *name, bool warn);

protected:
  const UTStringList *rootFiles() const override { return &m_filesRead; }

private:
  bool parseStatements(ConfigNode *node);
  bool parseValue(ConfigNode *current, const char *name, bool append);
  bool parseList(ConfigNode *current, const char *name, bool append);
  bool parseInteger(ConfigNode *current, const char *name, const char *token, bool append);
  bool parseError(const char *message);

  char *m_description;
  ut_macro_table m_macros;
  ut_pp_reader *m_reader = nullptr;
  UTStringList m_filesRead;
  ut_pp_callbacks *m_callbacks;
  bool m_openFailed = false;
  bool m_parseError = false;
  bool m_raw = false;
  bool m_allowKM = false;
  bool m_intLists = false;
  bool m_ownsCallbacks;
  bool m_importMacros = false;
};
