// The parser behind json_parse_text; private to the JSON sources.
//
// One parser serves one parse. The text runs from begin to end (its terminating NUL); every
// operation moves the cursor forward and never past end. Errors accumulate as lines in the error
// text, which stays the null string while none was reported. A nesting past json_max_depth
// abandons the parse: every level then returns at once, adding no further lines.
#pragma once
#include "target/json_value.h"
#include "util/ut_string.h"

class JsonParser {
public:
  explicit JsonParser(const char *text);
  ~JsonParser();
  JsonParser(const JsonParser &) = delete;
  JsonParser &operator=(const JsonParser &) = delete;

  // Parses the value at the next non-blank character; null when it fails.
  json_value *ParseValue();
  bool HasError() const { return !m_error.isNull(); }
  const UTString &ErrorText() const { return m_error; }
  void ClearError();

private:
  json_value *ParseNumber();
  json_value *ParseBoolean();
  json_value *ParseNull();
  json_value *ParseString();
  json_value *ParseArray();
  json_value *ParseObject();

  // The object state machine: each step reads the character c at the cursor in one state and gives
  // the next state; Done ends the object (complete or after an error).
  enum class ObjectState { Start, AfterName, AfterColon, AfterValue, AfterComma, Done };
  ObjectState ObjectStep(ObjectState state, int c, json_value *object, char **name);
  ObjectState ObjectName(ObjectState state, int c, char **name);
  ObjectState ObjectValue(int c, json_value *object, char **name);
  ObjectState ObjectAfterValue(int c);

  // The next non-blank character (as an unsigned byte), or -1 at the end; the cursor is left on it.
  int SkipWhitespace();
  // Takes the expected character after blanks, or reports "expected '%c' %s, got '%s'".
  bool Consume(char expected, const char *context);
  // Takes the word when the text at the cursor begins with it.
  bool ConsumeWord(const char *word);
  // Decodes the escape whose letter is at the cursor and moves past it; 0 means no byte.
  unsigned char ParseEscape();
  void SetCursor(const char *position);
  // Adds "Error: " and the formatted text as a line; returns null.
  json_value *Error(const char *format, ...) GEN_PRINTF(2, 3);
  // The rest of the text from the cursor, cut to a bounded excerpt, for the "got" of a message.
  const char *Rest();
  // Depth bookkeeping of arrays and objects; Enter fails (and abandons the parse) past the limit.
  bool Enter();
  void Leave() { m_depth--; }

  const char *m_begin;
  const char *m_cur;
  const char *m_end;
  UTString m_error;
  int m_depth = 0;
  bool m_abandoned = false;
  char m_excerpt[80];
};
