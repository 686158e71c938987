// The directive preprocessor of configuration text: %if/%ifdef/%elif/%else/%endif, %define,
// %eval, %undef, %include and %include_many, and the message directives.
//
// It owns the conditional stack that decides which lines the reader drops, the macros the text
// defines, and the expression evaluator whose identifiers and functions it resolves. The
// predefined macro table and the callbacks belong to the caller and must outlive it. Texts it
// hands out (include_name, lookups) stay valid until its next directive or definition.
// Messages are printed as errors (information and warnings for those directives); none stops the
// reading.
#pragma once
#include "util/ut_pp_eval.h"
#include "util/ut_pp_macros.h"

class ut_simple_preprocessor_interface {
public:
  virtual ~ut_simple_preprocessor_interface() {}
  virtual void define(const char *name, const char *value) = 0;
  virtual bool process_directive(const char *line) = 0;
  virtual bool is_skipping() = 0;
  virtual bool include_pending() = 0;
  virtual bool include_is_many() = 0;
  virtual const char *include_name() = 0;
  virtual const char *lookup(const char *name, bool warn) = 0;
  virtual const char *lookup_string(const UTString &name, bool warn) = 0;
  virtual ut_macro_table *macros() = 0;
};

struct ut_pp_cond {
  bool active = false;     // this branch's condition holds
  bool effective = false;  // active, and every enclosing branch effective
  bool taken = false;      // some branch of this conditional was active
  bool elseSeen = false;
  ut_pp_cond *outer = nullptr;
  UTString line;  // the directive that opened it
};

class simple_preprocessor : public ut_simple_preprocessor_interface,
                            public ut_simple_integer_evaluator_client_interface {
public:
  static constexpr size_t kExpansionBudget = 1 << 20;  // longest text a substitution may make

  static simple_preprocessor *create(char directiveChar, ut_macro_table *predefined,
                                     const ut_pp_callbacks *callbacks);
  ~simple_preprocessor() override;

  void define(const char *name, const char *value) override { m_own.define(name, value); }
  void undefine(const char *name) { m_own.undefine(name); }
  bool process_directive(const char *line) override;
  bool is_skipping() override { return m_cond && !m_cond->effective; }
  bool include_pending() override { return m_includePending; }
  bool include_is_many() override { return m_includeMany; }
  const char *include_name() override { return m_includeName; }
  const char *lookup(const char *name, bool warn) override;
  const char *lookup_string(const UTString &name, bool warn) override { return lookup(name.c_str(), warn); }
  ut_macro_table *macros() override { return &m_own; }

  const char *value_of(const char *name, bool skip) override { return lookup(name, !skip); }
  int64_t call(const char *name, int count, const char *const *args, bool skip) override;

  // New text with the directory macros and every defined ${NAME} replaced; freed by the caller.
  char *substitute_paths(const char *text);

private:
  simple_preprocessor(char directiveChar, ut_macro_table *predefined, const ut_pp_callbacks *callbacks);
  bool include_directive(const char *text, bool many);
  void push_frame(bool value, const char *line);
  static void set_frame(ut_pp_cond *frame, bool value);
  void define_directive(const char *text, bool evaluate);
  char *substitute_names(const char *text, UTStringList *expanding, bool *exceeded);

  char m_char;
  bool m_includePending = false;
  bool m_includeMany = false;
  char *m_includeName = nullptr;
  ut_pp_cond *m_cond = nullptr;
  ut_simple_integer_evaluator m_eval;
  const ut_pp_callbacks *m_callbacks;
  ut_macro_table m_own;
  ut_macro_table *m_predefined;
};

// New text with every occurrence of pattern replaced, scanning on after each replacement; a null
// or empty pattern, or a null replacement, gives a plain copy.
char *ut_replace_all(const char *text, const char *pattern, const char *replacement);
