// The ServiceRouter group's receive dispatcher on message bodies of fuzz bytes: every id the
// router may send (and ids beyond them) is decoded through a tag map as negotiation makes one
// (the same tags, shifted tags with one name missing), logged or not, and handed to handlers
// that read every field they get.
//   byte 0: the message id; byte 1: the tag map and the log; the rest: the message body.
#include <stdint.h>
#include <string.h>

#include "fuzz_messages.h"
#include "fuzz_support.h"
#include "protocols/servicerouter_group.h"

namespace {

volatile size_t g_sink;

void touch(const char *text) { g_sink = g_sink + (text ? strlen(text) : 1); }
void touch(const StringListRecord &list) {
  for (uint32_t i = 0; list.data && i < list.count; ++i)
    touch(list.data[i]);
}
void touch(const U4ListRecord &list) {
  for (uint32_t i = 0; list.data && i < list.count; ++i)
    g_sink = g_sink + list.data[i];
}

struct Plugin : ServiceRouter_plugin_Impl {
  void msg_RequestLogDump(const char *reason, uint8_t, const char *file, const char *dir, uint64_t) override {
    touch(reason), touch(file), touch(dir);
  }
  void msg_LocationEvent(const char *hostname, uint32_t) override { touch(hostname); }
  void msg_PluginId(uint32_t id) override { g_sink = id; }
  void msg_ConnectionRequestedEvent(uint32_t, uint32_t, uint32_t, uint32_t, StringListRecord &pairs, uint8_t,
                                    uint32_t, const char *addr) override {
    touch(pairs), touch(addr);
  }
  void msg_ConnectionDroppedEvent(uint32_t a, uint32_t b) override { g_sink = a + b; }
  void msg_ConnectionReplyEvent(const char *name, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t,
                                uint32_t, const char *library, uint32_t, const char *error) override {
    touch(name), touch(library), touch(error);
  }
  void msg_PluginIdForServiceReplyEvent(uint32_t, const char *name, uint32_t, uint8_t) override {
    touch(name);
  }
  void msg_RNBlockReservedEvent(U4ListRecord &rns) override { touch(rns); }
  void msg_PluginConnectedEvent(uint32_t, uint32_t, const char *errors) override { touch(errors); }
  void msg_ForwardedRequestValueOfNameOnPlugin(uint32_t, uint32_t, const char *name) override { touch(name); }
  void msg_ValueOfNameOnPluginEvent(uint32_t, const char *name, const char *value) override {
    touch(name), touch(value);
  }
  void msg_StartPlugin(StringListRecord &args, uint32_t, const char *dir, StringListRecord &envs) override {
    touch(args), touch(dir), touch(envs);
  }
  void msg_StartLogging(uint8_t full) override { g_sink = full; }
  void msg_ShutdownNowEvent(const char *message) override { touch(message); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  int32_t id = data[0] % (ServiceRouter_REQ_COUNT + 2);  // two ids no message has
  uint8_t mode = data[1];
  static Plugin *plugin = new Plugin();
  for (int32_t i = 0; i < plugin->tagCount; ++i)
    plugin->tagMap[i] = mode & 2 ? (i + mode) % plugin->tagCount : i;
  if (mode & 2)
    plugin->tagMap[mode % plugin->tagCount] = -1;
  FuzzDroppingLog log;
  plugin->setLog(mode & 1 ? &log : nullptr);
  auto message = fuzz_received_body(id, 0x22, data + 2, size - 2);
  if (message)
    plugin->dispatch(message.get(), nullptr, id);
  plugin->setLog(nullptr);
  return 0;
}
