// Small value types of the router client: name/value resolvers, the keys of learned values, the
// stored replies of the router that requests wait for, and the log that forwards its lines to
// the router.
//
// Ownership: a NameValueResolver owns copies of its name and value; the reply records own their
// texts (std::string; NullableText keeps a null apart from ""). ForwardingSTPLog holds a plain
// pointer to its proxy, which outlives it.
#pragma once
#include <stdint.h>

#include <string>

#include "stp/stp_log.h"

class ServiceRouter_Proxy;

// A value this plug-in answers when another plug-in asks for a name ("cwd" among them).
class NameValueResolver {
public:
  NameValueResolver(const char *name, const char *value, bool exported);
  virtual ~NameValueResolver();
  NameValueResolver(const NameValueResolver &) = delete;
  NameValueResolver &operator=(const NameValueResolver &) = delete;
  const char *getName() const { return m_name; }
  // False for a null name or a null own name; else exact equality.
  virtual bool matches(const char *name) const;
  // The value when matches holds, else null.
  virtual const char *resolve(const char *name) const;
  bool isExported() const { return m_exported; }

private:
  bool m_exported;
  char *m_name;
  char *m_value;
};

// A text that may be null.
struct NullableText {
  bool present = false;
  std::string text;
  NullableText() = default;
  explicit NullableText(const char *value) : present(value != nullptr), text(value ? value : "") {}
  const char *c_str() const { return present ? text.c_str() : nullptr; }
};

// (plug-in id, name), ordered by the signed id, then byte-wise by name.
struct PluginValueKey {
  int32_t pluginId;
  std::string name;
  bool operator<(const PluginValueKey &other) const {
    return pluginId != other.pluginId ? pluginId < other.pluginId : name < other.name;
  }
};

// A stored ConnectionReplyEvent.
struct ConnectionReply {
  NullableText serviceName;
  uint32_t localRN = 0;
  bool wasFound = false;
  bool isSharedObject = false;
  bool wasAccepted = false;
  uint32_t serviceRN = 0;
  int32_t pluginId = -1;
  uint32_t pluginPid = 0;
  NullableText sharedObjectName;
  uint32_t clientCookie = 0;
  NullableText errorMessage;
};

struct PluginIdForServiceReply {
  NullableText serviceName;
  int32_t pluginId = -1;
  bool found = false;
};

struct PluginConnectedReply {
  int32_t pluginId = -1;
  NullableText errors;
};

// Sends each finished line to the router as LogMessageEvent (queued, the group's retry handler).
class ForwardingSTPLog : public STPLog {
public:
  explicit ForwardingSTPLog(ServiceRouter_Proxy *proxy) : m_proxy(proxy) {}
  ~ForwardingSTPLog() override {}

protected:
  void writeHeader(const STPLogOriginator *originator) override;
  void write(const char *line) override;

private:
  ServiceRouter_Proxy *m_proxy;
};
