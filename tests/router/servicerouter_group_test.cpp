// The generated plug-in side of the ServiceRouter group: its tables against the protocol's
// numbers and texts, and its records against bytes written by hand.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "general/gen_string.h"
#include "protocols/servicerouter_group.h"
#include "stp/stp_packet_fixture.h"
#include "stp/stp_transport.h"

namespace {

uint32_t item(int32_t tag, uint32_t type) { return static_cast<uint32_t>(tag) << 8 | type; }

TEST(ServiceRouterCatalogue, SizesTagsAndIds) {
  EXPECT_EQ(ServiceRouter_TAG_COUNT, 69);
  EXPECT_EQ(ServiceRouter_REQ_COUNT, 14);
  EXPECT_EQ(ServiceRouter_CALL_COUNT, 24);
  struct {
    int32_t tag;
    const char *name;
  } tags[] = {{0, "_exec"},
              {ServiceRouter_TAG_cookie, "cookie"},
              {ServiceRouter_TAG_count, "count"},
              {ServiceRouter_TAG_data, "data"},
              {ServiceRouter_TAG_pluginID, "pluginID"},
              {ServiceRouter_TAG_plugin_id, "plugin_id"},
              {ServiceRouter_TAG_working_dir, "working_dir"}};
  for (const auto &t : tags)
    EXPECT_STREQ(ServiceRouter_fieldNames[t.tag], t.name);
  EXPECT_EQ(ServiceRouter_TAG_cookie, 10);
  EXPECT_EQ(ServiceRouter_TAG_count, 11);
  EXPECT_EQ(ServiceRouter_TAG_data, 12);
  EXPECT_EQ(ServiceRouter_TAG_pluginID, 42);
  EXPECT_EQ(ServiceRouter_TAG_plugin_id, 43);
  EXPECT_EQ(ServiceRouter_TAG_working_dir, 68);
  EXPECT_EQ(ServiceRouter_REQ_StartPlugin, 12);
  EXPECT_EQ(ServiceRouter_REQ_ConnectionDroppedEvent, 0);
  EXPECT_EQ(ServiceRouter_REQ_ValueOfNameOnPluginEvent, 13);
  EXPECT_EQ(ServiceRouter_CALL_DumpPluginLog, 3);
  EXPECT_EQ(ServiceRouter_CALL_RequestServiceConnection, 15);
  EXPECT_EQ(ServiceRouter_CALL_ValueOfNameOnPluginResponseEvent, 23);
  for (int32_t t = 1; t < ServiceRouter_TAG_COUNT; ++t)
    EXPECT_LT(strcmp(ServiceRouter_fieldNames[t - 1], ServiceRouter_fieldNames[t]), 0) << t;
}

struct Row {
  const char *name;
  uint32_t flags;
  const char *descriptor;
};

const Row kReceived[] = {
    {"ConnectionDroppedEvent", 0x12, "serviceRN:%u4% remoteRN:%u4% "},
    {"ConnectionReplyEvent", 0x12,
     "serviceName:%str% localRN:%u4% wasFound:%u1% is_shared_object:%u1% wasAccepted:%u1% serviceRN:%u4% "
     "plugin_id:%u4% plugin_pid:%u4% shared_object_name:%fn% client_cookie:%u4% error_msg:%str% "},
    {"ConnectionRequestedEvent", 0x12,
     "requesting_plugin_id:%u4% requesting_plugin_pid:%u4% serviceRN:%u4% remoteRN:%u4% "
     "name_value_pairs:{count:%u4% data:*(count)[%str%] } direct_connect:%u1% direct_connect_port:%u4% "
     "direct_connect_addr:%str% "},
    {"ForwardedRequestValueOfNameOnPlugin", 0x12, "requesting_plugin_id:%u4% my_plugin_id:%u4% name:%str% "},
    {"LocationEvent", 0x12, "hostname:%str% port:%u4% "},
    {"PluginConnectedEvent", 0x12, "cookie:%u4% pluginID:%u4% errors:%str% "},
    {"PluginId", 0x12, "plugin_id:%u4% "},
    {"PluginIdForServiceReplyEvent", 0x12, "cookie:%u4% service_name:%str% plugin_id:%u4% found:%u1% "},
    {"RNBlockReservedEvent", 0x12, "rn_list:{count:%u4% data:%dar%(count, %u4%) } "},
    {"RequestLogDump", 0x12,
     "reason:%str% trace:%u1% trace_filename:%str% history_dir:%str% history_buf_size:%u8% "},
    {"ShutdownNowEvent", 0x12, "shutdown_message:%str% "},
    {"StartLogging", 0x12, "log_full_message:%u1% "},
    {"StartPlugin", 0x12,
     "args:{count:%u4% data:*(count)[%str%] } cookie:%u4% working_dir:%fn% envs:{count:%u4% "
     "data:*(count)[%str%] } "},
    {"ValueOfNameOnPluginEvent", 0x12, "plugin_id:%u4% name:%str% value:%str% "},
};

const Row kSent[] = {
    {"ConnectionAcceptedEvent", 0x2, "serviceRN:%u4% remoteRN:%u4% accept:%u1% "},
    {"DebugPlugin", 0x2,
     "plugin_name:%str% do_debug:%u1% debugger:%str% debugger_opts:%str% debug_format:{count:%u4% "
     "data:*(count)[%str%] } "},
    {"DropServiceConnection", 0x2, "localRN:%u4% serviceRN:%u4% "},
    {"DumpPluginLog", 0x12,
     "plugin_id:%u4% reason:%str% trace:%u1% trace_filename:%str% history_dir:%str% history_buf_size:%u8% "},
    {"GetConnectedPluginInfo", 0x1,
     "| plugin_info:{count:%u4% data:*(count)[{_persistent:%u1% _exec:%str% _pid:%u4% _pluginID:%u4% "
     "_onSameHostAsCaller:%u1% }] } "},
    {"GetEnvironmentVariable", 0x11, "variable:%str% | value:%str% "},
    {"LogMessageEvent", 0x2, "message:%str% "},
    {"NumPersistentServices", 0x1, "| num_persistent:%u4% num_total:%u4% "},
    {"PersistentService", 0x2, "persistent:%u1% "},
    {"RegisterServiceList", 0x2, "name_list:{count:%u4% data:*(count)[%str%] } "},
    {"ReleaseRN", 0x2, "rn:%u4% "},
    {"RequestLocation", 0x2, ""},
    {"RequestPluginConnect", 0x2, "host:%str% port:%u4% cookie:%u4% "},
    {"RequestPluginIdForService", 0x2,
     "cookie:%u4% serviceName:%str% working_dir:%fn% startup_if_not_running:%u1% "},
    {"RequestPluginLaunch", 0x2,
     "argv:{count:%u4% data:*(count)[%str%] } cookie:%u4% client_start:%u1% working_dir:%fn% "},
    {"RequestServiceConnection", 0x2,
     "serviceName:%str% providingPluginID:%u4% name_value_pairs:{count:%u4% data:*(count)[%str%] } "
     "working_dir:%fn% local_only:%u1% client_cookie:%u4% no_reuse:%u1% client_start:%u1% "
     "direct_connect:%u1% "
     "direct_connect_port:%u4% "},
    {"RequestServiceRouterDisconnect", 0x2, ""},
    {"RequestValueOfNameOnPlugin", 0x2, "plugin_id:%u4% name:%str% "},
    {"ReserveRNBlock", 0x2, "count:%u4% "},
    {"SetEnvironmentVariable", 0x2, "variable:%str% value:%str% "},
    {"SetWorkingDir", 0x2, "working_dir:%fn% "},
    {"ShutdownNow", 0x2, "shutdown_message:%str% "},
    {"StartPluginEvent", 0x2, "cookie:%u4% success:%u1% error_message:%str% "},
    {"ValueOfNameOnPluginResponseEvent", 0x2,
     "requesting_plugin_id:%u4% plugin_id:%u4% name:%str% value:%str% "},
};

void expect_rows(const ProtoMessageRow *rows, const Row *expected, int count) {
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(rows[i].name, expected[i].name);
    EXPECT_EQ(rows[i].id, i);
    EXPECT_EQ(rows[i].flags, expected[i].flags);
    EXPECT_STREQ(rows[i].descriptor, expected[i].descriptor);
  }
}

TEST(ServiceRouterCatalogue, RowsHaveTheProtocolsNamesFlagsAndDescriptors) {
  ASSERT_EQ(sizeof kReceived / sizeof kReceived[0], static_cast<size_t>(ServiceRouter_REQ_COUNT));
  ASSERT_EQ(sizeof kSent / sizeof kSent[0], static_cast<size_t>(ServiceRouter_CALL_COUNT));
  expect_rows(ServiceRouter_receiveTable, kReceived, ServiceRouter_REQ_COUNT);
  expect_rows(ServiceRouter_sendTable, kSent, ServiceRouter_CALL_COUNT);
}

// ---- records against bytes written by hand ----

std::unique_ptr<STPMessage> new_body() {
  return std::make_unique<STPMessage>(1, 2, STP_KIND_BINARY, 3, 0, 0, 0x10001, 1);
}

template <typename R> Bytes written(const R &record) {
  auto m = new_body();
  proto_write_struct(*m, ServiceRouter_TAG_name_list, record);
  m->finalizeHeader();
  return body_of(*m);
}

template <typename R> void read_back(const R &record, R &out) {
  auto m = new_body();
  proto_write_struct(*m, ServiceRouter_TAG_name_list, record);
  m->finalizeHeader();
  auto r = round_trip(*m);
  proto_read_struct(*r, ServiceRouter_TAG_name_list, out, nullptr);
}

const uint32_t kStruct = item(ServiceRouter_TAG_name_list, 0x40);
const uint32_t kCount = item(ServiceRouter_TAG_count, 0x24);

TEST(ServiceRouterRecords, AnEmptyStringListIsTwoWordFields) {
  StringListRecord empty;
  EXPECT_EQ(written(empty), le_words({kStruct, 16, kCount, 0, item(22, 0x24), 0}));
  StringListRecord back;
  read_back(empty, back);
  EXPECT_EQ(back.count, 0u);
  EXPECT_EQ(back.data, nullptr);
}

TEST(ServiceRouterRecords, NullAndEmptyStringsKeepTheirDifference) {
  StringListRecord list;
  list.count = 3;
  list.data = gen_new_array<char *>(3);
  list.data[1] = gen_strdup("");
  list.data[2] = gen_strdup("ab");
  // A struct's length, like the body, ends with the last byte written; no fill follows.
  Bytes expected = le_words({kStruct, 47, kCount, 3, item(22, 0x24), 3, item(23, 0x10), 0, item(23, 0x10), 1,
                             0, item(23, 0x10), 3}) +
                   Bytes{'a', 'b', 0};
  EXPECT_EQ(written(list), expected);
  StringListRecord back;
  read_back(list, back);
  ASSERT_EQ(back.count, 3u);
  EXPECT_EQ(back.data[0], nullptr);
  EXPECT_STREQ(back.data[1], "");
  EXPECT_STREQ(back.data[2], "ab");
}

TEST(ServiceRouterRecords, RnListIsACountedArrayOfWords) {
  U4ListRecord rns;
  rns.count = 2;
  rns.data = gen_new_array<uint32_t>(2);
  rns.data[0] = 7;
  rns.data[1] = 9;
  EXPECT_EQ(written(rns),
            le_words({kStruct, 28, kCount, 2, item(ServiceRouter_TAG_data, 0x50), 12, 2, 7, 9}));
  U4ListRecord back;
  read_back(rns, back);
  ASSERT_EQ(back.count, 2u);
  EXPECT_EQ(back.data[0], 7u);
  EXPECT_EQ(back.data[1], 9u);
  STPLog log;
  log.setGrowable(true);
  proto_log(back, log);
  EXPECT_EQ(std::string(log.text()), "{count:0x2 data:, 0x7, 0x9}");
}

TEST(ServiceRouterRecords, PluginInfoElementsAreStructsUnderTheListIds) {
  ConnectedPluginInfo fresh;
  EXPECT_EQ(fresh._pid, 0xFFFFFFFFu);
  EXPECT_EQ(fresh._pluginID, 0xFFFFFFFFu);
  ConnectedPluginInfoList list;
  list.count = 1;
  list.data = new ConnectedPluginInfo[1];
  list.data[0]._persistent = 1;
  list.data[0]._exec = gen_strdup("svc");
  list.data[0]._pid = 42;
  list.data[0]._pluginID = 3;
  Bytes element = le_words({item(2, 0x21), 1, item(0, 0x10), 4}) + Bytes{'s', 'v', 'c', 0} +
                  le_words({item(3, 0x24), 42, item(4, 0x24), 3, item(1, 0x21)}) + Bytes{0};
  Bytes expected = le_words({kStruct, static_cast<uint32_t>(24 + element.size()), kCount, 1, item(22, 0x24),
                             1, item(23, 0x40), static_cast<uint32_t>(element.size())}) +
                   element;
  EXPECT_EQ(written(list), expected);
  ConnectedPluginInfoList back;
  read_back(list, back);
  ASSERT_EQ(back.count, 1u);
  EXPECT_EQ(back.data[0]._persistent, 1);
  EXPECT_STREQ(back.data[0]._exec, "svc");
  EXPECT_EQ(back.data[0]._pid, 42u);
  EXPECT_EQ(back.data[0]._pluginID, 3u);
}

// ---- what the send functions write ----

// A plug-in side on one end of an in-process pair, negotiated as if the peer had the same tables;
// queued messages stay in its write buffer.
struct Sender : ServiceRouter_plugin_Impl {
  Sender() {
    STPTransport::makeInProcessPair(&mine, &peer);
    attach(mine, 2, 1, 0);
    assumeSameInterface();
  }
  ~Sender() override {
    mine->close();
    peer->close();
    mine->release();
    peer->release();
  }
  // The header words and body of the first queued packet.
  std::vector<uint32_t> header() const {
    const STPPairBuffer &b = mine->writeBufferState();
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < 11; ++i)
      words.push_back(stp_load_le32(b.data + b.start + 4 * i));
    return words;
  }
  Bytes body() const {
    const STPPairBuffer &b = mine->writeBufferState();
    uint32_t length = stp_load_le32(b.data + b.start + 4);
    return Bytes(b.data + b.start + 44, b.data + b.start + 44 + length);
  }
  void msg_RequestLogDump(const char *, uint8_t, const char *, const char *, uint64_t) override {}
  void msg_LocationEvent(const char *, uint32_t) override {}
  void msg_PluginId(uint32_t) override {}
  void msg_ConnectionRequestedEvent(uint32_t, uint32_t, uint32_t, uint32_t, StringListRecord &, uint8_t,
                                    uint32_t, const char *) override {}
  void msg_ConnectionDroppedEvent(uint32_t, uint32_t) override {}
  void msg_ConnectionReplyEvent(const char *, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t,
                                uint32_t, const char *, uint32_t, const char *) override {}
  void msg_PluginIdForServiceReplyEvent(uint32_t, const char *, uint32_t, uint8_t) override {}
  void msg_RNBlockReservedEvent(U4ListRecord &) override {}
  void msg_PluginConnectedEvent(uint32_t, uint32_t, const char *) override {}
  void msg_ForwardedRequestValueOfNameOnPlugin(uint32_t, uint32_t, const char *) override {}
  void msg_ValueOfNameOnPluginEvent(uint32_t, const char *, const char *) override {}
  void msg_StartPlugin(StringListRecord &, uint32_t, const char *, StringListRecord &) override {}
  void msg_StartLogging(uint8_t) override {}
  void msg_ShutdownNowEvent(const char *) override {}
  STPTransport *mine = nullptr;
  STPTransport *peer = nullptr;
};

TEST(ServiceRouterSend, OneWayMessagesCarryTheirRowsHeaderFlags) {
  struct Case {
    const char *what;
    void (*send)(Sender &);
    uint32_t id, flags;
    Bytes body;
  } cases[] = {
      {"a delivery row adds 0x20",
       [](Sender &s) { s.send_DumpPluginLog(3, nullptr, 1, "t", "h", 5, false, nullptr, nullptr); },
       ServiceRouter_CALL_DumpPluginLog, 0x22,
       le_words({item(ServiceRouter_TAG_plugin_id, 0x24), 3, item(ServiceRouter_TAG_reason, 0x10), 0,
                 item(ServiceRouter_TAG_trace, 0x21), 1, item(ServiceRouter_TAG_trace_filename, 0x10), 2}) +
           Bytes{'t', 0, 0, 0} + le_words({item(ServiceRouter_TAG_history_dir, 0x10), 2}) +
           Bytes{'h', 0, 0, 0} + le_words({item(ServiceRouter_TAG_history_buf_size, 0x28), 0, 5})},
      {"a message without fields puts nothing into its body",
       [](Sender &s) { s.send_RequestServiceRouterDisconnect(false, nullptr, nullptr); },
       ServiceRouter_CALL_RequestServiceRouterDisconnect,
       0x2,
       {}},
      {"RequestLocation neither",
       [](Sender &s) { s.send_RequestLocation(false, nullptr, nullptr); },
       ServiceRouter_CALL_RequestLocation,
       0x2,
       {}},
      {"a plain one-way row", [](Sender &s) { s.send_ReleaseRN(0x68, false, nullptr, nullptr); },
       ServiceRouter_CALL_ReleaseRN, 0x2, le_words({item(ServiceRouter_TAG_rn, 0x24), 0x68})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Sender *sender = new Sender();  // groups are deleted by their last release
    c.send(*sender);
    std::vector<uint32_t> h = sender->header();
    EXPECT_EQ(h[2], 2u);   // from the plug-in's RN
    EXPECT_EQ(h[3], 1u);   // to the router's
    EXPECT_EQ(h[6], 15u);  // binary
    EXPECT_EQ(h[7], c.id);
    EXPECT_EQ(h[8], c.flags);
    Bytes body = sender->body();
    EXPECT_EQ(body, c.body + le_words({0}));  // the packet's body ends with a zero word
    sender->release();
  }
}

}  // namespace
