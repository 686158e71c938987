// Integer expressions: tokens and a precedence-climbing parser over 64-bit values.
#include "util/ut_pp_eval.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/gen_string.h"
#include "util/ut_pp_lex.h"

namespace {

// Right operands of long operator chains recurse too; bound them as well (below the stack a
// 1 MiB thread has).
const int kMaxLevels = 1024;

// One operator spelling. kind goes into the token unchanged and is then compared with the TOK_
// constants, so the two sets of numbers must agree. A higher precedence binds tighter.
struct Operator {
  const char *text;
  // Used by comparisons only: the operator holds when the three-way result (-1, 0 or 1) equals
  // either code. "<=" carries -1 and 0, "!=" carries -1 and 1, and "==" repeats 0.
  int32_t kind, precedence, code0, code1;
  // Tells apart two operators of one kind: set for "<<" against ">>" and for "-" against "+".
  bool flag;
};

// Two-character operators first, so that "<=" is not read as "<".
const Operator kOperators[] = {
    {"||", 10, 3, 0, 0, false},  {"&&", 11, 4, 0, 0, false},  {"==", 15, 8, 0, 0, false},
    {"!=", 15, 8, -1, 1, false}, {"<=", 15, 9, -1, 0, false}, {">=", 15, 9, 1, 0, false},
    {"<<", 16, 10, 0, 0, true},  {">>", 16, 10, 0, 0, false}, {"(", 5, 0, 0, 0, false},
    {")", 6, 0, 0, 0, false},    {",", 7, 1, 0, 0, false},    {":", 8, 2, 0, 0, false},
    {"?", 9, 2, 0, 0, false},    {"|", 12, 5, 0, 0, false},   {"^", 13, 6, 0, 0, false},
    {"&", 14, 7, 0, 0, false},   {"<", 15, 9, -1, -1, false}, {">", 15, 9, 1, 1, false},
    {"+", 17, 11, 0, 0, false},  {"-", 17, 11, 0, 0, true},   {"*", 18, 12, 0, 0, false},
    {"!", 19, 14, 0, 0, false},
};

}  // namespace

ut_eval_token::~ut_eval_token() { gen_free_fn(text); }

// Reads one token and moves the cursor past it. The token's earlier text is freed first, so one
// token object can be reused, but a text pointer taken from it dies with the next read. At the end
// of the text the cursor stays on the terminator, so reading again yields TOK_END again.
int32_t ut_simple_integer_evaluator::next_token(ut_eval_token *token, const char **cursor) {
  const char *p = ut_skip_blanks(*cursor);
  gen_free_fn(token->text);
  token->text = nullptr;
  token->precedence = 0;
  token->flag = false;
  *cursor = p;
  unsigned char c = static_cast<unsigned char>(*p);
  if (!c)
    return token->kind = TOK_END;
  if (ut_is_ident_start(c)) {
    token->text = ut_copy_ident(p, cursor);
    return token->kind = TOK_IDENT;
  }
  if (c == '"') {
    token->text = ut_copy_unquoted(p, cursor);
    return token->kind = TOK_STRING;
  }
  if (ut_is_digit(c)) {
    token->number = ut_parse_size(p, cursor);
    return token->kind = TOK_NUMBER;
  }
  for (const Operator &op : kOperators) {
    size_t n = strlen(op.text);
    if (strncmp(p, op.text, n) == 0) {
      token->precedence = op.precedence;
      token->codes[0] = op.code0;
      token->codes[1] = op.code1;
      token->flag = op.flag;
      *cursor = p + n;
      return token->kind = op.kind;
    }
  }
  return token->kind = TOK_OTHER;  // the text does not advance
}

// The cursor is passed by value, so only this local copy advances and the caller can still read
// the same token.
int32_t ut_simple_integer_evaluator::peek_token(ut_eval_token *token, const char *cursor) {
  return next_token(token, &cursor);
}

// Resets the counters and the abandoned state, so an evaluator can be used again after a failed
// expression. Null text counts as empty, which has no operand and therefore reports a parse error
// and yields 0.
int64_t ut_simple_integer_evaluator::evaluate(const char *text, bool skip) {
  UTStringList recursion;
  m_depth = 0;
  m_levels = 0;
  m_abandoned = false;
  const char *cursor = text ? text : "";
  return parse(&cursor, 0, &recursion, skip);
}

// Every nested expression enters here, so m_levels equals the number of parse calls in progress.
// Once m_abandoned is set, each further call returns 0 at once, which unwinds the recursion
// without more messages from the limits.
int64_t ut_simple_integer_evaluator::parse(const char **cursor, int minPrecedence, UTStringList *recursion,
                                           bool skip) {
  if (m_abandoned)
    return 0;
  if (m_levels >= kMaxLevels) {
    gen_error("parse error: near: \"%s\"", *cursor);
    m_abandoned = true;
    return 0;
  }
  ++m_levels;
  int64_t value = parse_level(cursor, minPrecedence, recursion, skip);
  --m_levels;
  return value;
}

namespace {

// Works on unsigned values, so overflow in addition, subtraction and multiplication wraps instead
// of being undefined. Both operands are already parsed here; short-circuiting is done earlier
// through the skip flag.
uint64_t combine(const ut_eval_token &op, uint64_t v, uint64_t r) {
  switch (op.kind) {
    case ut_simple_integer_evaluator::TOK_COMMA:
      return r;
    case ut_simple_integer_evaluator::TOK_OROR:
      return v || r;
    case ut_simple_integer_evaluator::TOK_ANDAND:
      return v && r;
    case ut_simple_integer_evaluator::TOK_OR:
      return v | r;
    case ut_simple_integer_evaluator::TOK_XOR:
      return v ^ r;
    case ut_simple_integer_evaluator::TOK_AND:
      return v & r;
    case ut_simple_integer_evaluator::TOK_COMPARE: {
      int c = v > r ? 1 : v == r ? 0 : -1;
      return c == op.codes[0] || c == op.codes[1];
    }
    case ut_simple_integer_evaluator::TOK_SHIFT:
      // The mask keeps the count within 0 to 63, as shifting a 64-bit value by 64 or more is
      // undefined; a count of 65 shifts by 1.
      return op.flag ? v << (r & 63) : v >> (r & 63);
    case ut_simple_integer_evaluator::TOK_ADD:
      return op.flag ? v - r : v + r;
    case ut_simple_integer_evaluator::TOK_MUL:
      return v * r;
    default:
      return 0;
  }
}

}  // namespace

// Reads an operand, then folds in operators while their precedence is at least minPrecedence. In
// "2*3+1" the right side of "*" is parsed with minimum 12, reads 3 and stops at "+" (11); this
// level makes 6, then takes "+" and returns 7.
int64_t ut_simple_integer_evaluator::parse_level(const char **cursor, int minPrecedence,
                                                 UTStringList *recursion, bool skip) {
  const char *near = *cursor;
  auto fail = [&]() -> int64_t {
    if (!m_abandoned)
      gen_error("parse error: near: \"%s\"", near);
    return 0;
  };
  uint64_t v = 0;
  if (!operand(cursor, recursion, skip, &v))
    return fail();
  for (;;) {
    if (m_abandoned)
      return 0;
    ut_eval_token op;
    const char *before = *cursor;
    int32_t kind = peek_token(&op, *cursor);
    // These end a level whatever its precedence and stay unread, for the parenthesis or
    // conditional that opened it to consume.
    if (kind == TOK_END || kind == TOK_RPAREN || kind == TOK_COLON)
      return static_cast<int64_t>(v);
    // None of these can follow an operand, so "1 2" is an error.
    if (kind == TOK_NOT || kind == TOK_LPAREN || kind == TOK_IDENT || kind == TOK_NUMBER ||
        kind == TOK_STRING || kind == TOK_OTHER)
      return fail();
    if (op.precedence < minPrecedence)
      return static_cast<int64_t>(v);
    // Consumed only now that this level has accepted it; an operator that binds too loosely must
    // stay for an outer level.
    next_token(&op, cursor);
    near = before;
    bool rightSkip = skip;
    // The right side must be parsed even when its value cannot matter, to move the cursor past it;
    // skip stops macro lookups there. For "0 && X", X is read but never looked up.
    if (!skip && (kind == TOK_QUESTION || kind == TOK_ANDAND))
      rightSkip = v == 0;
    else if (!skip && kind == TOK_OROR)
      rightSkip = v != 0;
    uint64_t r = static_cast<uint64_t>(parse(cursor, op.precedence, recursion, rightSkip));
    if (kind != TOK_QUESTION) {
      v = combine(op, v, r);
      continue;
    }
    ut_eval_token colon;
    if (next_token(&colon, cursor) != TOK_COLON)
      return fail();
    // Skipped exactly when the first branch was not, so a conditional looks up macros in the
    // chosen branch only.
    uint64_t otherwise = static_cast<uint64_t>(parse(cursor, op.precedence, recursion, skip || v != 0));
    v = v ? r : otherwise;
  }
}

bool ut_simple_integer_evaluator::operand(const char **cursor, UTStringList *recursion, bool skip,
                                          uint64_t *value) {
  ut_eval_token token;
  int32_t kind = next_token(&token, cursor);
  if (kind == TOK_NOT || kind == TOK_ADD || kind == TOK_LPAREN) {
    // m_depth is shared by prefix operators, parentheses and macro expansions, so the limit holds
    // for any mixture of them.
    if (m_depth >= kMaxDepth) {
      if (!m_abandoned)
        gen_error("parse error: near: \"%s\"", *cursor);
      m_abandoned = true;
      return false;
    }
    ++m_depth;
    // Binary operators reach at most 12, so minimums 13 and 14 stop after a single operand: "-2*3"
    // negates 2 first, then multiplies. Parentheses restart at 0 and accept any operator.
    uint64_t inner = static_cast<uint64_t>(parse(cursor,
                                                 kind == TOK_NOT   ? 14
                                                 : kind == TOK_ADD ? 13
                                                                   : 0,
                                                 recursion, skip));
    --m_depth;
    if (kind == TOK_NOT) {
      *value = inner == 0;
      return true;
    }
    if (kind == TOK_ADD) {
      *value = token.flag ? 0 - inner : inner;
      return true;
    }
    ut_eval_token close;
    *value = inner;
    return next_token(&close, cursor) == TOK_RPAREN;
  }
  if (kind == TOK_NUMBER) {
    *value = token.number;
    return true;
  }
  if (kind != TOK_IDENT)
    return false;
  ut_eval_token next;
  // A name followed by "(" is a call, even with blanks between; any other name is a macro.
  if (peek_token(&next, *cursor) == TOK_LPAREN) {
    next_token(&next, cursor);
    return call_function(token.text, cursor, skip, value);
  }
  if (skip) {
    *value = 0;
    return true;
  }
  return macro_value(token.text, recursion, skip, value);
}

// Arguments are single tokens, not expressions: an identifier is passed by its name, without macro
// lookup, and a number as decimal text. The client is called even when skipping and is told so
// through skip.
bool ut_simple_integer_evaluator::call_function(const char *name, const char **cursor, bool skip,
                                                uint64_t *value) {
  UTString args[kMaxArgs];
  const char *argv[kMaxArgs];
  int count = 0;
  for (;;) {
    ut_eval_token token;
    int32_t kind = next_token(&token, cursor);
    if (kind == TOK_RPAREN)
      break;
    if (kind == TOK_COMMA)
      continue;
    char number[32];
    const char *text;
    if (kind == TOK_IDENT || kind == TOK_STRING)
      text = token.text;
    else if (kind == TOK_NUMBER)
      text = (gen_snprintf(number, sizeof number, "%lld", static_cast<long long>(token.number)), number);
    else
      return false;
    if (count == kMaxArgs) {
      gen_error("parse error: too many arguments");
      return false;
    }
    // Copied because the token frees its text at the end of each round, while argv must stay valid
    // until the call.
    args[count] = text;
    argv[count] = args[count].c_str();
    ++count;
  }
  *value = static_cast<uint64_t>(m_client->call(name, count, argv, skip));
  return true;
}

// An undefined or empty macro counts as 0, and a text that is entirely one number is used
// directly. Anything else is evaluated as an expression of its own.
bool ut_simple_integer_evaluator::macro_value(const char *name, UTStringList *recursion, bool skip,
                                              uint64_t *value) {
  const char *text = m_client->value_of(name, false);
  *value = 0;
  if (!text || !*text)
    return true;
  const char *end;
  uint64_t number = ut_parse_size(text, &end);
  if (end != text && *end == 0) {
    *value = number;
    return true;
  }
  UTString copy(text);
  // The list holds the texts being expanded, not the names. With A defined as "B" and B as "A",
  // expanding A records "B", then "A", and meets "B" again, which ends the loop.
  if (recursion->find(copy)) {
    gen_error("parse error: infinite recursion");
    return false;
  }
  if (m_depth >= kMaxDepth) {
    if (!m_abandoned)
      gen_error("parse error: near: \"%s\"", copy.c_str());
    m_abandoned = true;
    return false;
  }
  ++m_depth;
  recursion->append(copy);
  const char *cursor = copy.c_str();
  *value = static_cast<uint64_t>(parse(&cursor, 0, recursion, skip));
  // Only expansions in progress may stay listed, so that "A+A" can expand the same text twice in
  // turn.
  recursion->removeLast();
  --m_depth;
  return true;
}
