// The message group of the transport target and its seeds: a server of three requests over four
// field names, whose dispatch reads every field it knows. Reference counted as every group.
#pragma once
#include "general/gen_core.h"
#include "stp/stp_specclass.h"

namespace fuzz_group {

const char *const kTags[] = {"alpha", "beta", "gamma", "zeta"};
const STPMessageDesc kReceive[] = {
    {"Add", "alpha:u4 zeta:u4 -> zeta:u4", 0, STP_ROW_REQUEST},
    {"Echo", "beta:str -> beta:str", 1, STP_ROW_REQUEST},
    {"Ping", "", 2, STP_ROW_ONE_WAY | STP_ROW_CAUSAL_ONLY},
};
const STPMessageDesc kSend[] = {{"Notify", nullptr, -1, 0}};

class Group : public STPSpecClass {
public:
  Group() { describeGroup("Test", "server", "1", 0, kTags, 4, kReceive, 3, kSend, 1); }
  int defaultLocalRN() override { return 2; }
  int defaultRemoteRN() override { return 1; }
  void dispatch(STPMessage *message, STPMessage *reply, int) override {
    for (int32_t i = 0; i < tagCount; ++i)
      message->getU4(tagMap[i]);
    gen_free_fn(message->getStringCopy(tagMap[1]));
    if (reply)
      reply->putU4(3, 1);
  }
};

}  // namespace fuzz_group
