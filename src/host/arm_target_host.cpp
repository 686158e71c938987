#include "host/arm_target_host.h"

#include <map>
#include <vector>

namespace debughost {

namespace {

// The fields of a call, in the service's field numbers.
class PacketIn : public ModelIn {
public:
  PacketIn(const HostConnection &host, CpuFieldView body) : host_(host), body_(body) {}
  uint32_t u1(const char *name) override { return u4(name); }
  uint32_t u2(const char *name) override { return u4(name); }
  uint32_t u4(const char *name) override { return body_.getU(host_.serviceField(name)); }
  uint32_t address(const char *name) override {
    uint32_t low = 0, high = 0;
    body_.getAddress(host_.serviceField(name), &low, &high);
    return low;
  }
  std::optional<std::string> text(const char *name) override {
    bool isNull = false;
    std::string t = body_.getString(host_.serviceField(name), &isNull);
    return isNull ? std::nullopt : std::optional<std::string>(t);
  }
  std::unique_ptr<ModelIn> child(const char *name) override {
    return std::make_unique<PacketIn>(host_, body_.getStruct(host_.serviceField(name)));
  }
  std::vector<std::unique_ptr<ModelIn>> elements() override {
    std::vector<std::unique_ptr<ModelIn>> out;
    for (const CpuFieldView &e : body_.elements())
      out.push_back(std::make_unique<PacketIn>(host_, e));
    return out;
  }
  std::vector<uint8_t> bytes(const char *name) override {
    return body_.getArrayBytes(host_.serviceField(name));
  }

private:
  const HostConnection &host_;
  CpuFieldView body_;  // in the call's packet
};

// The reply, in the host's own field numbers.
class PacketOut : public ModelOut {
public:
  PacketOut(const HostConnection &host, std::vector<uint8_t> storage)
      : body(std::move(storage)), host_(host) {}
  void u1(const char *name, uint8_t v) override { body.putU1(host_.hostField(name), v); }
  void u2(const char *name, uint16_t v) override { body.putU2(host_.hostField(name), v); }
  void u4(const char *name, uint32_t v) override { body.putU4(host_.hostField(name), v); }
  void address(const char *name, uint32_t low, uint32_t high) override {
    body.putAddress(host_.hostField(name), low, high);
  }
  void text(const char *name, const char *v) override { body.putString(host_.hostField(name), v); }
  void beginStruct(const char *name) override { body.beginStruct(host_.hostField(name)); }
  void endStruct() override { body.endStruct(); }
  // The wire's own list field numbers: the element count, then one structure per element.
  void elementCount(uint32_t n) override { body.putU4(22, n); }
  void beginElement() override { body.beginStruct(23); }
  CpuBodyWriter body;

private:
  const HostConnection &host_;
};

}  // namespace

void arm_target_serve(HostConnection &host, const HostGroup &group, ArmTargetModel &model) {
  // The calls by receive id, each with its kind found once.
  std::map<int32_t, std::pair<std::string, const ArmTargetModel::CallKind *>> calls;
  for (const PeerMessage &m : group.receives)
    calls[static_cast<int32_t>(m.id)] = {m.name, ArmTargetModel::callKind(m.name)};
  host.onRequest = [&host, &model, calls](const Packet &call) {
    auto known = calls.find(call.header.id);
    PacketIn in(host, CpuFieldView({call.body.data(), call.body.size(), 0}));
    PacketOut out(host, host.answerBuffer());
    if (known != calls.end())
      model.answer(known->second.second, known->second.first, in, &out);
    return HostAnswer{HostAnswer::NOW, out.body.release()};
  };
}

}  // namespace debughost
