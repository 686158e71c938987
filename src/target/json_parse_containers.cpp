// The array and object state machines of the parser.
#include "general/gen_core.h"
#include "target/json_parser.h"

namespace {

enum class ArrayState { Start, AfterValue, AfterComma };
enum class ObjectState { Start, AfterName, AfterColon, AfterValue, AfterComma };

}  // namespace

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
  ObjectState state = ObjectState::Start;
  char *name = nullptr;
  bool going = true;
  while (going) {
    int c = SkipWhitespace();
    if (c < 0) {
      Error("unexpected end of input while parsing object");
      break;
    }
    switch (state) {
    case ObjectState::Start:
    case ObjectState::AfterComma:
      if (c == '"') {
        json_value *key = ParseString();
        going = key != nullptr;  // without its name the member cannot be stored: the object ends
        if (key) {
          name = key->u.string;
          key->u.string = nullptr;
          json_free(key);
          state = ObjectState::AfterName;
        }
      } else if (c == '}' && state == ObjectState::Start) {
        SetCursor(m_cur + 1);
        going = false;
      } else {
        Error(state == ObjectState::Start ? "unexpected '%c' at beginning of object contents, got '%s'"
                                          : "unexpected '%c' after comma in object contents, got '%s'",
              c, Rest());
        going = false;
      }
      break;
    case ObjectState::AfterName:
      going = Consume(':', "after name in object contents");
      state = ObjectState::AfterColon;
      break;
    case ObjectState::AfterColon:
      if (c == ',' || c == '}') {
        Error("unexpected '%c' after colon in object contents, got '%s'", c, Rest());
        going = false;
        break;
      } else {
        json_value *value = ParseValue();
        if (m_abandoned) {
          json_free(value);
          going = false;
          break;
        }
        if (value)
          json_object_set(object, name, value);
        else
          Error("failed to set '%s' property in object", name);
        gen_free_fn(name);
        name = nullptr;
        state = ObjectState::AfterValue;
      }
      break;
    case ObjectState::AfterValue:
      if (c == ',') {
        SetCursor(m_cur + 1);
        state = ObjectState::AfterComma;
      } else {
        if (c == '}')
          SetCursor(m_cur + 1);
        else
          Error("unexpected '%c' after value in object contents, got '%s'", c, Rest());
        going = false;
      }
      break;
    }
  }
  gen_free_fn(name);
  Leave();
  return object;
}
