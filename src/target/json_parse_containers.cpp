// The array and object state machines of the parser.
#include "general/gen_core.h"
#include "target/json_parser.h"

namespace {

// Builds arrays and objects by looping over the next non-blank character and a state that says
// what may follow. Both loops call ParseValue for their contents, which may call back into them
// for nested containers, with Enter and Leave counting the levels. After an error they still
// return the partly built container, and the error text tells json_parse_text to discard the tree.
// An enclosing level may therefore go on and report further lines, unless the depth limit has
// abandoned the parse.
enum class ArrayState { Start, AfterValue, AfterComma };

}  // namespace

// A faulty inner array is still stored, and the outer one resumes at the same cursor. In "[[1 2]]"
// the inner level reports the 2 and the outer level reports it again.
json_value *JsonParser::ParseArray() {
  if (!Enter())
    return nullptr;
  SetCursor(m_cur + 1);
  json_value *array = json_new_array();
  ArrayState state = ArrayState::Start;
  for (;;) {
    int c = SkipWhitespace();
    if (c < 0) {
      Error("unexpected end of input while parsing array");
      break;
    }
    // A closing bracket is accepted at the start or after a value, so "[]" and "[1]" end here
    // while "[1,]" falls through to the after-comma error.
    if (c == ']' && state != ArrayState::AfterComma) {
      SetCursor(m_cur + 1);
      break;
    }
    if (c == ',' && state == ArrayState::AfterValue) {
      SetCursor(m_cur + 1);
      state = ArrayState::AfterComma;
      continue;
    }
    if (state == ArrayState::AfterComma && (c == ',' || c == ']')) {
      Error("unexpected '%c' after comma in array contents, got '%s'", c, Rest());
      break;
    }
    if (c == ',') {
      Error("unexpected '%c' at beginning of array contents, got '%s'", c, Rest());
      break;
    }
    if (state == ArrayState::AfterValue) {
      Error("unexpected '%c' after value in array contents, got '%s'", c, Rest());
      break;
    }
    json_value *item = ParseValue();
    // Past the depth limit, levels that had already entered still return a non-null array or
    // object, so the flag must be tested as well as the pointer.
    if (!item || m_abandoned) {
      json_free(item);
      break;
    }
    json_array_push(array, item);
    state = ArrayState::AfterValue;
  }
  Leave();
  return array;
}

json_value *JsonParser::ParseObject() {
  if (!Enter())
    return nullptr;
  SetCursor(m_cur + 1);
  json_value *object = json_new_object();
  // Holds the member name from ObjectName until ObjectValue frees and clears it. If the object
  // ends in between, say at a missing colon, the free after the loop releases it.
  char *name = nullptr;
  ObjectState state = ObjectState::Start;
  while (state != ObjectState::Done) {
    int c = SkipWhitespace();
    if (c < 0) {
      Error("unexpected end of input while parsing object");
      break;
    }
    state = ObjectStep(state, c, object, &name);
  }
  gen_free_fn(name);
  Leave();
  return object;
}

// ParseObject handles the end of input first, so c is a real character here, never -1.
JsonParser::ObjectState JsonParser::ObjectStep(ObjectState state, int c, json_value *object, char **name) {
  switch (state) {
    case ObjectState::Start:
    case ObjectState::AfterComma:
      return ObjectName(state, c, name);
    case ObjectState::AfterName:
      return Consume(':', "after name in object contents") ? ObjectState::AfterColon : ObjectState::Done;
    case ObjectState::AfterColon:
      return ObjectValue(c, object, name);
    case ObjectState::AfterValue:
      return ObjectAfterValue(c);
    default:
      return ObjectState::Done;
  }
}

JsonParser::ObjectState JsonParser::ObjectName(ObjectState state, int c, char **name) {
  if (c == '}' && state == ObjectState::Start) {
    SetCursor(m_cur + 1);
    return ObjectState::Done;
  }
  if (c != '"') {
    Error(state == ObjectState::Start ? "unexpected '%c' at beginning of object contents, got '%s'"
                                      : "unexpected '%c' after comma in object contents, got '%s'",
          c, Rest());
    return ObjectState::Done;
  }
  // The string node serves only as a carrier: its text moves to *name, and the pointer is cleared
  // so that json_free does not release it too.
  json_value *key = ParseString();
  if (!key)  // without its name the member cannot be stored: the object ends here
    return ObjectState::Done;
  *name = key->u.string;
  key->u.string = nullptr;
  json_free(key);
  return ObjectState::AfterName;
}

// A failed value does not end the object. In {"a": -, "b": 1} the minus is consumed and reported,
// the failure to set a is added, and parsing resumes at the comma.
JsonParser::ObjectState JsonParser::ObjectValue(int c, json_value *object, char **name) {
  if (c == ',' || c == '}') {
    Error("unexpected '%c' after colon in object contents, got '%s'", c, Rest());
    return ObjectState::Done;
  }
  json_value *value = ParseValue();
  if (m_abandoned) {
    json_free(value);
    return ObjectState::Done;
  }
  // A repeated name replaces the earlier value in the earlier position.
  if (value)
    json_object_set(object, *name, value);
  else
    Error("failed to set '%s' property in object", *name);
  gen_free_fn(*name);
  *name = nullptr;
  return ObjectState::AfterValue;
}

JsonParser::ObjectState JsonParser::ObjectAfterValue(int c) {
  if (c == ',' || c == '}') {
    SetCursor(m_cur + 1);
    return c == ',' ? ObjectState::AfterComma : ObjectState::Done;
  }
  Error("unexpected '%c' after value in object contents, got '%s'", c, Rest());
  return ObjectState::Done;
}
