// The server's stop with every kind of work in flight: edits and their
// rebuilds, the views that wait for a nest, previews, fits and renders, the
// palette fill, saves and loads, a component added, and the three exports.
// Each request is answered as it ran: a 2xx when it finished before the
// stop, otherwise 503 server_stopping, never a refusal that would send its
// client to look for a fault of its own. The stop comes at a few moments
// into the work, in the program's own order (the design work's threads
// closed, then the serving stopped).
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/safety/request_schemas.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"

namespace kolvo::server {
namespace stop_answers_test {

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using testing::HttpAnswer;
using testing::HttpCall;

struct Work {
  std::string operation;  // its operationId in the served document
  std::string what;
  std::string method;
  std::string path;  // after the design's path unless it starts with "!"
  std::string body;  // empty: none
};

class StopAnswers : public testing::RouteFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts("/lib/library.toml"));
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
    for (const char* product : {"tray", "tag", "desk_sign"}) {
      const HttpAnswer added = call("POST", "/designs/" + id_ + "/items", json{{"product", product}}.dump());
      ASSERT_EQ(added.status, 201) << added.body;
      item_ = json::parse(added.body)["items"].back()["id"];
    }
    saved_ = folder_.path() + "/saved.kolvo";
    ASSERT_EQ(call("POST", "/designs/" + id_ + "/save", json{{"design_path", saved_}}.dump()).status, 204);
    ASSERT_EQ(call("POST", "/designs/" + id_ + "/save-component", R"({"name": "Tray"})").status, 201);
  }

  std::vector<Work> work() const {
    const std::string out = folder_.path();
    return {
        {"setItem", "an edit", "PATCH", "/items/" + item_, R"({"quantity": 3})"},
        {"setStock", "a stock edit", "PATCH", "/stock", R"({"patch": {"T": 6}})"},
        {"getSheet", "the sheet", "GET", "/sheet", ""},
        {"checkSizing", "the sizing", "GET", "/sizing", ""},
        {"getTabs", "the tabs", "GET", "/tabs", ""},
        {"getPlacements", "the placements", "GET", "/placements", ""},
        {"designWarnings", "the warnings", "GET", "/warnings", ""},
        {"previewProduct", "a preview", "GET", "/products/tray/preview", ""},
        {"fitProduct", "a fit", "GET", "/products/tray/fit", ""},
        {"renderItem", "a render", "GET", "/items/" + item_ + "/render?size=64", ""},
        {"saveDesign", "a save", "POST", "/save", json{{"design_path", out + "/again.kolvo"}}.dump()},
        {"addComponent", "a component", "POST", "/components", R"({"name": "Tray"})"},
        {"export", "the bundle", "POST", "/export", json{{"dir", out + "/bundle"}}.dump()},
        {"exportToFolder", "the folder export", "POST", "/export/files", json{{"dir", out + "/files"}}.dump()},
        {"exportJob", "the job export", "POST", "/export-job", json{{"folder", out + "/job"}, {"gcode", false}}.dump()},
    };
  }

  // Each of the work sent `copies` times at once, the stop `GetParam()` ms
  // later; every answer 2xx or 503 server_stopping.
  void expect_stop_answers(const std::vector<Work>& kinds, int copies) {
    std::vector<std::pair<const Work*, std::future<Result<HttpAnswer>>>> answers;
    for (int copy = 0; copy < copies; ++copy) {
      for (const Work& w : kinds) {
        const bool bare = w.method.starts_with("!");
        HttpCall call_{.method = bare ? w.method.substr(1) : w.method,
                       .url = server_->url(bare ? w.path : "/designs/" + id_ + w.path),
                       .headers = {"Content-Type: application/json"},
                       .body = w.body.empty() ? std::nullopt : std::optional<std::string>(w.body),
                       .timeout = 120s};
        answers.emplace_back(&w, std::async(std::launch::async, [call_] { return testing::http_call(call_); }));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    parts_->registry->nest_threads()->close();
    ASSERT_TRUE(server_->stop());
    std::map<std::string, int> seen;
    for (auto& [w, pending] : answers) {
      SCOPED_TRACE(w->what);
      Result<HttpAnswer> answer = pending.get();
      // A request the stopped server never took is refused by the system.
      if (!answer) {
        ++seen["not taken"];
        continue;
      }
      if (answer->status >= 200 && answer->status < 300) {
        ++seen["2xx"];
        continue;
      }
      ++seen["503"];
      testing::expect_error(*answer, 503, "server_stopping", "the server is stopping");
      // The served document says the operation can answer so.
      const OperationRules* rules = operation_rules(w->operation);
      ASSERT_NE(rules, nullptr) << w->operation;
      std::string method = rules->method;
      for (char& c : method) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_TRUE(openapi_tree()["paths"][rules->pattern][method]["responses"].contains("503"))
          << w->operation << " answers 503 but its operation documents no 503";
    }
    std::string counts;
    for (const auto& [what, count] : seen) counts += " " + what + ": " + std::to_string(count);
    std::printf("stopped after %d ms:%s\n", GetParam(), counts.c_str());
  }

  std::string item_, saved_;
};

// Every answer of work the stop ends is 503 server_stopping.
TEST_P(StopAnswers, EveryKindOfWorkAnswers2xxOr503) { expect_stop_answers(work(), 2); }

// A load replaces the design the other work names, so it stops alone.
TEST_P(StopAnswers, ALoadAnswers2xxOr503) {
  expect_stop_answers({{"loadDesign", "a load", "!POST", "/designs/load",
                        json{{"design_path", saved_}, {"discard_unsaved", true}}.dump()}},
                      3);
}

INSTANTIATE_TEST_SUITE_P(AfterMilliseconds, StopAnswers, ::testing::Values(0, 30, 300));

}  // namespace stop_answers_test
}  // namespace kolvo::server
