// Integer expressions of the %if, %elif and %eval directives.
//
// Values are 64-bit patterns that wrap; comparisons are unsigned. Operators of equal precedence
// group from the right (10 - 3 - 2 is 9). Identifiers and function calls are resolved by a
// client; in skip mode (operands whose value cannot matter) identifiers are 0 and the client is
// asked nothing but the function calls. Errors are printed as error messages and make the failing
// level 0; the levels above go on. Nesting is bounded so that no input can exhaust the stack.
#pragma once
#include <stdint.h>

#include "util/ut_list.h"

class ut_simple_integer_evaluator_client_interface {
public:
  virtual ~ut_simple_integer_evaluator_client_interface() {}
  // The macro text of name, or null; the evaluator copies what it keeps.
  virtual const char *value_of(const char *name, bool skip) = 0;
  virtual int64_t call(const char *name, int count, const char *const *args, bool skip) = 0;
};

struct ut_eval_token {
  int32_t kind = 0;
  int32_t precedence = 0;
  uint64_t number = 0;
  char *text = nullptr;       // identifiers and strings (owned)
  int32_t codes[2] = {0, 0};  // comparisons
  bool flag = false;          // "<<" for shifts, "-" for additive operators
  ut_eval_token() = default;
  ~ut_eval_token();
  ut_eval_token(const ut_eval_token &) = delete;
  ut_eval_token &operator=(const ut_eval_token &) = delete;
};

class ut_simple_integer_evaluator {
public:
  enum : int32_t {
    TOK_END = 0,
    TOK_OTHER,
    TOK_IDENT,
    TOK_STRING,
    TOK_NUMBER,
    TOK_LPAREN,
    TOK_RPAREN,
    TOK_COMMA,
    TOK_COLON,
    TOK_QUESTION,
    TOK_OROR,
    TOK_ANDAND,
    TOK_OR,
    TOK_XOR,
    TOK_AND,
    TOK_COMPARE,
    TOK_SHIFT,
    TOK_ADD,
    TOK_MUL,
    TOK_NOT,
  };
  static constexpr int kMaxDepth = 256;  // levels of '(', unary operators and macro texts
  static constexpr int kMaxArgs = 12;

  explicit ut_simple_integer_evaluator(ut_simple_integer_evaluator_client_interface *client)
      : m_client(client) {}
  ~ut_simple_integer_evaluator() {}

  int64_t evaluate(const char *text, bool skip);
  static int32_t next_token(ut_eval_token *token, const char **cursor);
  static int32_t peek_token(ut_eval_token *token, const char *cursor);
  int64_t parse(const char **cursor, int minPrecedence, UTStringList *recursion, bool skip);

private:
  bool operand(const char **cursor, UTStringList *recursion, bool skip, uint64_t *value);
  bool call_function(const char *name, const char **cursor, bool skip, uint64_t *value);
  bool macro_value(const char *name, UTStringList *recursion, bool skip, uint64_t *value);
  int64_t parse_level(const char **cursor, int minPrecedence, UTStringList *recursion, bool skip);

  ut_simple_integer_evaluator_client_interface *m_client;
  int m_depth = 0;           // open '(', unary operators and macro texts
  int m_levels = 0;          // parse levels of any kind
  bool m_abandoned = false;  // nesting limit reached: every level unwinds with 0
};
