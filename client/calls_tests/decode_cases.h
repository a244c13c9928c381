// Shared by the typed-call tests of the job views: one decoding case per row
// of a table, the call made against a scripted peer that answers 200 with the
// row's body, the answer compared as a dump of its members.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/client.h"
#include "client/testing/scripted_peer.h"

namespace kolvo::client::calls_testing {

// A peer that answers every request with 200 and `body`.
inline std::unique_ptr<testing::ScriptedPeer> answering(std::string_view body) {
  return std::make_unique<testing::ScriptedPeer>(
      std::vector<testing::ScriptedReply>{{testing::http_answer(200, "application/json", body)}});
}

// The decoded value's members as JSON text (numbers compare by value, so 0
// and 0.0 are alike), or "fail: {text the message holds}".
struct DecodeCase {
  std::string body;
  std::string expected;
};

// `call` made on a client of a peer answering the case's body; a failure
// must be the decoding failure naming `path` and the status 200.
template <class Call, class Dump>
void check_decoding(const DecodeCase& c, std::string_view path, Call call, Dump dump) {
  SCOPED_TRACE(c.body);
  auto peer = answering(c.body);
  const auto answer = call(Client::create(peer->url()));
  if (c.expected.starts_with("fail: ")) {
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, "transport");
    EXPECT_EQ(answer.error().status, 0);
    const std::string prefix = "answer to " + std::string(path) + " (HTTP 200) not decoded: ";
    EXPECT_TRUE(answer.error().message.starts_with(prefix)) << answer.error().message;
    EXPECT_NE(answer.error().message.find(c.expected.substr(6)), std::string::npos) << answer.error().message;
  } else {
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(nlohmann::ordered_json(dump(*answer)), nlohmann::ordered_json::parse(c.expected));
  }
}

}  // namespace kolvo::client::calls_testing
