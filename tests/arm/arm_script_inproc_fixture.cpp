/*
 * Connects the in-process debugger side to a script by installing one answer function for each
 * entry of the service's send table. Each call wraps its request and reply in short-lived adapters
 * that turn field names into tags, and hands them to the script's answer. Requests are read with
 * the peer's tags and replies are written with the debugger side's own, so the two lookups must
 * not be swapped.
 */
#include "arm_script_inproc.h"

#include <map>
#include <vector>

#include "protocols/cpuservice_group.h"
#include "stp/stp_binary.h"

namespace {

// A field read from the start of the message's range is consumed, so each is read once and kept.
class MessageIn : public ModelIn {
public:
  MessageIn(DebuggerSide &d, STPMessage &m) : d_(d), m_(m) {}
  uint32_t u1(const char *name) override {
    return once(name, [&] { return m_.getU1(d_.peer(name)); });
  }
  uint32_t u2(const char *name) override {
    return once(name, [&] { return m_.getU2(d_.peer(name)); });
  }
  uint32_t u4(const char *name) override {
    return once(name, [&] { return m_.getU4(d_.peer(name)); });
  }
  uint32_t address(const char *name) override {
    // Only the low half of the address reaches the script.
    return once(name, [&] { return d_.getAddress(m_, name).low; });
  }
  std::optional<std::string> text(const char *name) override {
    // An absent string is remembered too, as nullopt, so the message is not asked for it again.
    auto found = texts_.find(name);
    if (found != texts_.end())
      return found->second;
    const char *t = m_.getStringRef(d_.peer(name));
    return texts_[name] = t ? std::optional<std::string>(t) : std::nullopt;
  }
  // The scripted stepping calls carry no structures, lists or arrays to the debugger.
  std::unique_ptr<ModelIn> child(const char *) override { return std::make_unique<EmptyModelIn>(); }
  std::vector<std::unique_ptr<ModelIn>> elements() override { return {}; }
  std::vector<uint8_t> bytes(const char *) override { return {}; }

private:
  // The script reads fields such as adr and reg for its log before the handler asks for them, and
  // the second request is served from here. The key is the name alone, so the width of the first
  // read decides the value kept.
  template <typename Read> uint32_t once(const char *name, Read read) {
    auto found = numbers_.find(name);
    if (found != numbers_.end())
      return found->second;
    return numbers_[name] = read();
  }
  DebuggerSide &d_;
  STPMessage &m_;
  std::map<std::string, uint32_t> numbers_;
  std::map<std::string, std::optional<std::string>> texts_;
};

class MessageOut : public ModelOut {
public:
  MessageOut(DebuggerSide &d, STPMessage &m) : d_(d), m_(m) {}
  void u1(const char *name, uint8_t v) override { m_.putU1(d_.tag(name), v); }
  void u2(const char *name, uint16_t v) override { m_.putU2(d_.tag(name), v); }
  void u4(const char *name, uint32_t v) override { m_.putU4(d_.tag(name), v); }
  void address(const char *name, uint32_t low, uint32_t high) override { d_.putAddress(m_, name, low, high); }
  void text(const char *name, const char *v) override { m_.putString(d_.tag(name), v); }
  void beginStruct(const char *name) override { open_.push_back(m_.beginStruct(d_.tag(name))); }
  // Closes the innermost open structure or list element; both share one stack, so each begin needs
  // its own end in reverse order.
  void endStruct() override {
    m_.endStruct(open_.back());
    open_.pop_back();
  }
  void elementCount(uint32_t n) override { m_.putU4(STP_FIELD_ELEMENT_COUNT, n); }
  void beginElement() override { open_.push_back(m_.beginStruct(STP_FIELD_ELEMENT)); }

private:
  DebuggerSide &d_;
  STPMessage &m_;
  std::vector<uint32_t> open_;
};

}  // namespace

void arm_script_install(DebuggerSide &debugger, ArmTargetModel &script) {
  for (int32_t i = 0; i < CPUService_CALL_COUNT; ++i) {
    std::string name = CPUService_sendTable[i].name;
    // The name is captured by value because the loop variable is gone by the time a call arrives.
    // An answer already installed under that name is replaced.
    debugger.answers[name] = [&script, name](DebuggerSide &d, STPMessage &request, STPMessage *reply) {
      MessageIn in(d, request);
      if (reply) {
        MessageOut out(d, *reply);
        script.answer(name, in, &out);
      } else {
        script.answer(name, in, nullptr);
      }
    };
  }
}
