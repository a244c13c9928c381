// What a client can make the real `kolvo --server` hold: strings longer than
// their members take are refused before they are copied, so however a client
// fills the body limit the server's memory stays bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/tests/program_process.h"
#include "tests/support/temp_folder.h"

namespace kolvo::server {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::call_program;
using testing::HttpAnswer;

// The resident set of a process, from /proc; 0 when it cannot be read.
std::uint64_t resident_bytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

TEST(ClientLimits, FourHugeStringsAtOnceAreRefusedAndTheServerStaysSmall) {
  testing::TempFolder home;
  // A sanitized build holds freed blocks back in a quarantine, which the
  // program itself never does: without it the resident set is what the
  // server keeps.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  testing::ProgramProcess program(
      KOLVO_PROGRAM, home.path(),
      {{"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=0"}});
  const std::uint16_t port = program.port();
  ASSERT_NE(port, 0);
  const HttpAnswer created = call_program(port, "POST", "/designs", std::nullopt, 60s);
  ASSERT_EQ(created.status, 201) << created.body;
  const std::string design = "/designs/" + json::parse(created.body)["id"].get<std::string>();
  const HttpAnswer added = call_program(port, "POST", design + "/items", R"({"product": "tray"})", 120s);
  ASSERT_EQ(added.status, 201) << added.body;
  const std::string item = json::parse(added.body)["items"][0]["id"];

  // 31 MiB each, within the 32 MiB body limit: an order name, a stock name,
  // a decal block and a parameter value.
  const std::string huge(31u << 20, 'x');
  const std::vector<std::pair<std::string, std::string>> bodies = {
      {design + "/items/" + item, json{{"order", huge}}.dump()},
      {design + "/stocks", json{{"name", huge}}.dump()},
      {design + "/items/" + item + "/decals",
       json{{"part", "bottom"}, {"kind", "text"}, {"payload", "x"}, {"block", huge}}.dump()},
      {design + "/items/" + item, json{{"params", {{"MAKER_NAME", huge}}}}.dump()},
  };
  std::vector<std::future<HttpAnswer>> answers;
  for (const auto& [path, body] : bodies) {
    const std::string method = path.ends_with(item) ? "PATCH" : "POST";
    answers.push_back(std::async(std::launch::async, [&, method] { return call_program(port, method, path, body, 120s); }));
  }
  for (std::size_t at = 0; at < answers.size(); ++at) {
    SCOPED_TRACE(bodies[at].first);
    const HttpAnswer answer = answers[at].get();
    EXPECT_EQ(answer.status, 400) << answer.body.substr(0, 300);
    EXPECT_NE(answer.body.find("characters"), std::string::npos) << answer.body.substr(0, 300);
  }
  const HttpAnswer after = call_program(port, "GET", design, std::nullopt, 60s);
  ASSERT_EQ(after.status, 200);
  EXPECT_LT(after.body.size(), 1u << 20);
  EXPECT_LT(resident_bytes(program.pid()), 512ull << 20);
}

}  // namespace
}  // namespace kolvo::server
