// Shared by the typed-call tests: the whole route table as `kolvo --server`
// serves it over fresh parts in a temporary folder, a typed client on it, and
// the command-line curl tool as the independent second reader of the same
// routes; and, for request bytes, the parts of a request a scripted peer
// recorded.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/client.h"
#include "server/router/router.h"
#include "server/state/server_state.h"
#include "server/tests/route_test_support.h"
#include "server/tests/test_server.h"

namespace kolvo::client::calls_testing {

using json = nlohmann::ordered_json;

// What curl saw: the status and the body.
struct CurlAnswer {
  long status = 0;
  std::string body;
  json value() const { return json::parse(body, nullptr, false); }
};

class ServedCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    const server::ConfigPaths paths{folder_.path() + "/library.toml", folder_.path() + "/kolvo.toml"};
    Result<server::ServerParts> parts = server::build_server_parts(
        paths, server::PackChoice{folder_.path() + "/packs.toml", std::make_shared<server::DisabledPacks>()},
        std::nullopt);
    ASSERT_TRUE(parts) << parts.error().message;
    parts_ = std::make_unique<server::ServerParts>(std::move(*parts));
    server_ = server::testing::TestServer::whole_table(*parts_);
    client_ = Client::create(server_->url("/"));
  }

  // `method` to `path` through the curl tool, `body` sent as JSON.
  CurlAnswer curl(const std::string& method, const std::string& path, std::optional<std::string> body = std::nullopt) {
    std::string command = "/usr/bin/curl -s -S --noproxy '*' --max-time 60 -X " + method + " -o '" + folder_.path() +
                          "/curl-answer' -w '%{http_code}'";
    if (body) {
      server::testing::write_whole_file(folder_.path() + "/curl-body", *body);
      command += " -H 'Content-Type: application/json' --data-binary '@" + folder_.path() + "/curl-body'";
    }
    command += " '" + server_->url(path) + "'";
    const server::testing::CommandRun run = server::testing::run_command(command);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.output;
    CurlAnswer answer;
    answer.status = std::atol(run.output.c_str());
    answer.body = server::testing::read_whole_file(folder_.path() + "/curl-answer").value_or("");
    return answer;
  }

  // A refusal as the typed call returned it equals the one curl sees.
  static void expect_same_refusal(const ClientError& error, const CurlAnswer& seen) {
    const json body = seen.value();
    ASSERT_TRUE(body.is_object()) << seen.body;
    EXPECT_EQ(error.status, seen.status);
    EXPECT_EQ(error.code, body.value("code", "")) << seen.body;
    EXPECT_EQ(error.message, body.value("message", "")) << seen.body;
  }

  server::testing::TempFolder folder_;
  std::unique_ptr<server::ServerParts> parts_;
  std::unique_ptr<server::testing::TestServer> server_;
  Client client_ = Client::create("");
};

// The request line, one header's value (none when absent) and the body of a
// request as a scripted peer recorded it.
inline std::string request_line(std::string_view raw) { return std::string(raw.substr(0, raw.find("\r\n"))); }
inline std::string request_body(std::string_view raw) {
  const std::size_t end = raw.find("\r\n\r\n");
  return end == std::string_view::npos ? std::string() : std::string(raw.substr(end + 4));
}
inline std::optional<std::string> request_header(std::string_view raw, std::string_view name) {
  const std::string_view head = raw.substr(0, raw.find("\r\n\r\n"));
  std::size_t at = head.find("\r\n");
  while (at != std::string_view::npos) {
    const std::size_t start = at + 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, end == std::string_view::npos ? end : end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon == name.size()) {
      bool same = true;
      for (std::size_t i = 0; i < colon; ++i)
        same = same && std::tolower(static_cast<unsigned char>(line[i])) == std::tolower(static_cast<unsigned char>(name[i]));
      if (same) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        return std::string(value);
      }
    }
    at = end;
  }
  return std::nullopt;
}

}  // namespace kolvo::client::calls_testing
