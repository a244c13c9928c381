// The three settings sections over the whole route table as `kolvo --server`
// serves it, through libcurl: reading, patching (trimming, clearing, the
// order of the stored table), the refusals that must leave the settings file
// byte for byte as it was, the schemas (checked by python3-jsonschema), and
// the machine settings' re-nest of the open design, which must not stall the
// server while the design is busy.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/files/file_replace.h"
#include "document/settings/settings_json.h"
#include "server/designs/state/design_state.h"
#include "server/router/router.h"
#include "server/tests/route_doubles.h"
#include "server/tests/route_fixture.h"
#include "server/tests/route_test_support.h"
#include "server/tests/test_server.h"
#include "service/outbox/outbox.h"
#include "tests/support/not_a_file.h"

namespace kolvo::server {
namespace settings_routes_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::RecordingSink;

class SettingsRoutes : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts());
    ASSERT_NO_FATAL_FAILURE(serve());
  }

  // The settings file build_parts puts beside the library.
  std::string config_path() const { return folder_.path() + "/kolvo.toml"; }

  json get(const std::string& path) {
    const HttpAnswer answer = call("GET", path);
    EXPECT_EQ(answer.status, 200) << path << " -> " << answer.body;
    return json::parse(answer.body, nullptr, false);
  }
  // The answer of a patch that must be saved.
  json patched(const std::string& path, const std::string& patch) {
    const HttpAnswer answer = call("PATCH", path, R"({"patch":)" + patch + "}");
    EXPECT_EQ(answer.status, 200) << path << " " << patch << " -> " << answer.body;
    return json::parse(answer.body, nullptr, false);
  }
};

std::vector<std::string> keys_of(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST_F(SettingsRoutes, AnEmptySetupPatchCreatesTheFileWithAnEmptyTable) {
  EXPECT_EQ(get("/setup").dump(), R"({"saved":false,"stock":{}})");
  EXPECT_FALSE(testing::read_whole_file(config_path()));
  EXPECT_EQ(patched("/setup", "{}").dump(), R"({"saved":true,"stock":{}})");
  EXPECT_EQ(testing::toml_as_json(config_path()).dump(), R"({"setup":{}})");
  EXPECT_EQ(get("/setup").dump(), R"({"saved":true,"stock":{}})");

  // Stock values are the setup's; the answer reads them back from the file.
  const json saved = patched("/setup", R"({"T":6.35,"MATERIAL":"  Walnut "})");
  EXPECT_EQ(saved["stock"].dump(), R"({"T":6.35,"MATERIAL":"Walnut"})");
  EXPECT_EQ(testing::toml_as_json(config_path())["setup"].dump(), R"({"T":6.35,"MATERIAL":"Walnut"})");
}

TEST_F(SettingsRoutes, TextsAreTrimmedAndNullOrBlankClears) {
  struct Step {
    const char* patch;
    const char* answer;
  };
  const Step steps[] = {
      {R"({"MAKER_NAME":"  Ada Works   "})", R"({"MAKER_NAME":"Ada Works"})"},
      {R"({"MAKER_NAME":null})", "{}"},
      {R"({"MAKER_NAME":"Ada","MAKER_URL":"https://ada.example"})", R"({"MAKER_NAME":"Ada","MAKER_URL":"https://ada.example"})"},
      {R"({"MAKER_NAME":""})", R"({"MAKER_URL":"https://ada.example"})"},
      {R"({"MAKER_URL":"   "})", "{}"},
      {R"({"MAKER_LETTERMARK":null})", "{}"},
      // Clearing the first of three keys moves the third into its place.
      {R"({"MAKER_NAME":"A","MAKER_URL":"u","MAKER_LETTERMARK":"L"})",
       R"({"MAKER_NAME":"A","MAKER_URL":"u","MAKER_LETTERMARK":"L"})"},
      {R"({"MAKER_NAME":null})", R"({"MAKER_LETTERMARK":"L","MAKER_URL":"u"})"},
      // A set key keeps its place.
      {R"({"MAKER_LETTERMARK":"M"})", R"({"MAKER_LETTERMARK":"M","MAKER_URL":"u"})"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.patch);
    EXPECT_EQ(patched("/maker-profile", step.patch).dump(), step.answer);
    EXPECT_EQ(get("/maker-profile").dump(), step.answer);
  }
  const std::string file = testing::read_whole_file(config_path()).value_or("");
  EXPECT_LT(file.find("MAKER_LETTERMARK"), file.find("MAKER_URL")) << file;
}

TEST_F(SettingsRoutes, RefusalsLeaveTheFileByteForByte) {
  // A file with values in two sections and a table no section owns.
  testing::write_whole_file(config_path(), "[other]\nkeep = 1\n\n[maker]\nMAKER_NAME = \"Ada\"\n\n"
                                           "[machine]\nBED_X = 600.0\n");
  const std::string before = *testing::read_whole_file(config_path());
  struct Refusal {
    const char* path;
    const char* body;
    long status;
    const char* code;
    const char* message;  // the whole message, or its start where it ends with "…"
  };
  const Refusal refusals[] = {
      {"/maker-profile", R"({"patch":{"KERF":0.2}})", 400, "invalid_params",
       "the maker profile sets an unknown parameter \"KERF\""},
      {"/setup", R"({"patch":{"T":3,"BED_X":1}})", 400, "invalid_params",
       "the setup sets an unknown parameter \"BED_X\""},
      {"/machine", R"({"patch":{"BED_X":20000}})", 400, "invalid_params", "BED_X = 20000 is outside [0, 10000]"},
      // Within the schema, but off the bed the section itself gives.
      {"/machine", R"({"patch":{"BED_X":100,"PIN_HOLES":[20,5000]}})", 400, "invalid_params",
       "PIN_HOLES holds a hole at 5000 mm, past the bed's X of 100 mm: every pin hole lies on the bed"},
      {"/machine", R"({"patch":{"BED_Y":600,"PIN_HOLES":[20,500],"PIN_ROW_Y":5000}})", 400, "invalid_params",
       "PIN_ROW_Y = 5000 mm is past the bed's Y of 600 mm: the pin row lies on the bed"},
      {"/machine", R"({"patch":{"KERF":1e400}})", 400, "invalid_request",
       "patch.KERF is a number past the range of a 64-bit float"},
      {"/machine", R"({"patch":{"PIN_ALIGN":"maybe"}})", 400, "invalid_params",
       "PIN_ALIGN = 'maybe' is not one of [no, yes]"},
      {"/machine", "", 400, "invalid_request", "the request body is missing: the body must be a JSON object"},
      {"/machine", " \n\t", 400, "invalid_request", "the request body is missing: the body must be a JSON object"},
      {"/machine", "{}", 400, "invalid_request", "patch is missing: the request body must give it"},
      {"/machine", R"({"patch":5})", 400, "invalid_request", "patch = 5 is not an object; patch takes an object or null"},
      {"/machine", R"({"patch":null})", 400, "invalid_request", "patch is missing: the request body must give it"},
      {"/machine", R"({"patch":["BED_X"]})", 400, "invalid_request",
       "patch = a list is not an object; patch takes an object or null"},
      {"/machine", R"({"patch":{}} x)", 400, "invalid_request", "trailing characters…"},
      {"/machine", R"({"patch":{}}{})", 400, "invalid_request", "trailing characters…"},
      {"/machine", R"([{"BED_X":5}])", 400, "invalid_request", "the body must be an object, not a list"},
      {"/machine", R"({"patch":{"BED_X":"5"}})", 400, "invalid_params", "BED_X = '5' is not a number; BED_X takes a number in [0, 10000]"},
      {"/machine", R"({"patch":{},"note":1})", 400, "invalid_request", "unknown field `note`; the body takes only patch"},
      {"/machine", R"({"patch":{"BED_X":5})", 400, "invalid_request", "EOF while parsing an object…"},
      {"/machine", R"({"patch":{},"patch":{}})", 400, "invalid_request", "duplicate field `patch`…"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(std::string(refusal.path) + " " + refusal.body);
    const HttpAnswer answer = call("PATCH", refusal.path, refusal.body);
    EXPECT_EQ(answer.status, refusal.status) << answer.body;
    const json body = json::parse(answer.body, nullptr, false);
    EXPECT_EQ(body.value("code", ""), refusal.code) << answer.body;
    std::string message = refusal.message;
    if (message.ends_with("…")) {
      message.resize(message.size() - std::string("…").size());
      EXPECT_TRUE(body.value("message", "").starts_with(message)) << answer.body;
    } else {
      EXPECT_EQ(body.value("message", ""), message);
    }
    EXPECT_EQ(testing::read_whole_file(config_path()), before);
  }
  // The media type is the safety layer's: 415 before the route reads anything.
  const HttpAnswer plain = call("PATCH", "/machine", R"({"patch":{"BED_X":5}})", {"Content-Type: text/plain"});
  EXPECT_EQ(plain.status, 415) << plain.body;
  EXPECT_EQ(testing::read_whole_file(config_path()), before);

  // A saved patch keeps the foreign table and the other section as they were.
  EXPECT_EQ(patched("/machine", R"({"BED_Y":400})").dump(), R"({"BED_X":600.0,"BED_Y":400})");
  const json file = testing::toml_as_json(config_path());
  EXPECT_EQ(file["other"].dump(), R"({"keep":1})");
  EXPECT_EQ(file["maker"].dump(), R"({"MAKER_NAME":"Ada"})");
}

TEST_F(SettingsRoutes, TheWholeMergedSectionIsChecked) {
  // A value edited into the file by hand is refused with the next patch,
  // though the patch does not name it; clearing it passes.
  testing::write_whole_file(config_path(), "[machine]\nBED_X = 20000\nRETIRED = \"kept\"\n");
  const std::string before = *testing::read_whole_file(config_path());
  const HttpAnswer refused = call("PATCH", "/machine", R"({"patch":{"BED_Y":5}})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(json::parse(refused.body, nullptr, false).value("message", ""), "BED_X = 20000 is outside [0, 10000]");
  EXPECT_EQ(testing::read_whole_file(config_path()), before);

  EXPECT_EQ(patched("/machine", R"({"BED_X":null,"BED_Y":5})").dump(), R"({"BED_Y":5})");
  // A key the schema no longer has stays in the file.
  EXPECT_EQ(testing::toml_as_json(config_path())["machine"].dump(), R"({"RETIRED":"kept","BED_Y":5})");
}

// A FIFO or a device as the settings file answers at once: no values, a
// patch refused with the reason, the design's warnings naming the file.
TEST_F(SettingsRoutes, FilesThatAreNotFilesAnswerAtOnceAndAreNotWrittenOver) {
  const std::string id = json::parse(call("POST", "/designs").body)["id"];
  for (const test_support::NotAFile& c : test_support::not_a_file_shapes()) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(config_path());
    c.make(config_path());
    EXPECT_EQ(get("/maker-profile").dump(), "{}");
    EXPECT_EQ(get("/setup").dump(), R"({"saved":false,"stock":{}})");
    const HttpAnswer answer = call("PATCH", "/machine", R"({"patch":{"BED_X":5}})");
    EXPECT_EQ(answer.status, 422) << answer.body;
    EXPECT_EQ(json::parse(answer.body, nullptr, false).value("message", ""),
              "failed to save the machine settings: " + config_path() + ": not a regular file");
    EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(config_path())));
    const json warnings = get("/designs/" + id + "/warnings");
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back().dump(),
              json({{"code", "settings_file_unread"},
                    {"message", config_path() + ": not a regular file; the settings in it are not read"},
                    {"pack", nullptr}})
                  .dump());
  }
}

// A broken line costs that line: the rest is read, a patch keeps the broken
// lines as they are and its answer names them, and the design's warnings
// name the file and the lines.
TEST_F(SettingsRoutes, ABrokenLineIsNamedAndKeptThroughAPatch) {
  const std::string before = "# the maker\n[maker]\nMAKER_NAME = \"J\xf6rg\"\nMAKER_URL = = 3\n\n[machine]\nBED_X = 400\n";
  testing::write_whole_file(config_path(), before);
  EXPECT_EQ(get("/maker-profile").dump(), R"({"MAKER_NAME":"J)" "\xef\xbf\xbd" R"(rg"})");
  EXPECT_EQ(get("/machine").dump(), R"({"BED_X":400})");
  const json machine = patched("/machine", R"({"BED_X":500})");
  EXPECT_EQ(machine["BED_X"], 500);
  ASSERT_EQ(machine["unread_lines"].size(), 2u) << machine.dump();
  EXPECT_EQ(machine["unread_lines"][0], config_path() + ", line 3: holds bytes that are not UTF-8, read as U+FFFD");
  std::string after = before;
  after.replace(after.find("BED_X = 400"), 11, "BED_X = 500");
  EXPECT_EQ(testing::read_whole_file(config_path()), after);
  const json setup = patched("/setup", R"({"KERF":0.2})");
  EXPECT_EQ(setup["saved"], true);
  EXPECT_EQ(setup["unread_lines"], machine["unread_lines"]) << setup.dump();
  const std::string id = json::parse(call("POST", "/designs").body)["id"];
  std::vector<std::string> said;
  for (const json& warning : get("/designs/" + id + "/warnings"))
    if (warning["code"] == "settings_file_unread") said.push_back(warning["message"]);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], config_path() + ", line 3: holds bytes that are not UTF-8, read as U+FFFD");
  EXPECT_TRUE(said[1].starts_with(config_path() + ", line 4: left out: ")) << said[1];

  testing::write_whole_file(config_path(), "machine = 5\n");
  const HttpAnswer not_table = call("PATCH", "/machine", R"({"patch":{}})");
  EXPECT_EQ(not_table.status, 422);
  EXPECT_EQ(json::parse(not_table.body, nullptr, false).value("message", ""),
            "failed to save the machine settings: section machine of " + config_path() + " is not a table");
}

// Two servers on one home folder (two windows, a window and a script), each
// with its own parts and cache over the one settings file, patching two
// sections at once: every answer says what it wrote, and the file and both
// servers end with the last value of each, no change of either lost.
TEST_F(SettingsRoutes, TwoServersOnOneSettingsFileLoseNoChange) {
  // A disk's sync takes milliseconds, where the test folder's takes none:
  // the time another server has to read the file between a read and its
  // write's rename.
  struct DiskPacedSync : files::FileSteps {
    int fsync(int fd) override {
      std::this_thread::sleep_for(3ms);
      return files::FileSteps::fsync(fd);
    }
  } paced;
  const files::ScopedFileSteps slow_syncs(paced);
  const ConfigPaths paths{folder_.path() + "/library.toml", config_path()};
  Result<ServerParts> other_parts = build_server_parts(
      paths, PackChoice{folder_.path() + "/packs.toml", std::make_shared<DisabledPacks>()}, std::nullopt);
  ASSERT_TRUE(other_parts) << other_parts.error().message;
  const std::unique_ptr<testing::TestServer> other = testing::TestServer::whole_table(*other_parts);
  ASSERT_NE(other->port(), 0);
  constexpr int kRounds = 30;
  const auto url_of = [](int i) { return "r" + std::to_string(i) + ".example"; };
  const auto kerf_of = [](int i) { return 0.1 + 0.01 * i; };
  const auto patch = [](const std::string& url, const std::string& body) {
    return http_call(HttpCall{"PATCH", url, {"Content-Type: application/json"}, R"({"patch":)" + body + "}"});
  };
  std::vector<std::string> faults_a;
  std::vector<std::string> faults_b;
  std::thread maker([&] {
    for (int i = 0; i < kRounds; ++i) {
      Result<HttpAnswer> answer = patch(server_->url("/maker-profile"), R"({"MAKER_URL":")" + url_of(i) + R"("})");
      const json body = answer ? json::parse(answer->body, nullptr, false) : json();
      if (!answer || answer->status != 200 || !body.is_object() || body.value("MAKER_URL", "") != url_of(i))
        faults_a.push_back("maker " + std::to_string(i) + ": " + (answer ? answer->body : answer.error().message));
    }
  });
  std::thread setup([&] {
    for (int i = 0; i < kRounds; ++i) {
      Result<HttpAnswer> answer = patch(other->url("/setup"), R"({"KERF":)" + json(kerf_of(i)).dump() + "}");
      const json body = answer ? json::parse(answer->body, nullptr, false) : json();
      if (!answer || answer->status != 200 || !body.is_object() || !body["stock"].is_object() ||
          body["stock"].value("KERF", 0.0) != kerf_of(i))
        faults_b.push_back("setup " + std::to_string(i) + ": " + (answer ? answer->body : answer.error().message));
    }
  });
  maker.join();
  setup.join();
  EXPECT_TRUE(faults_a.empty()) << faults_a.front();
  EXPECT_TRUE(faults_b.empty()) << faults_b.front();
  for (testing::TestServer* server : {server_.get(), other.get()}) {
    SCOPED_TRACE(server->url(""));
    const json maker_profile = json::parse(http_call(HttpCall{"GET", server->url("/maker-profile")})->body);
    const json setup_answer = json::parse(http_call(HttpCall{"GET", server->url("/setup")})->body);
    EXPECT_EQ(maker_profile.value("MAKER_URL", ""), url_of(kRounds - 1));
    EXPECT_EQ(setup_answer["stock"].value("KERF", 0.0), kerf_of(kRounds - 1));
  }
  const std::optional<std::string> file = testing::read_whole_file(config_path());
  ASSERT_TRUE(file);
  EXPECT_NE(file->find("MAKER_URL = \"" + url_of(kRounds - 1) + "\""), std::string::npos) << *file;
  EXPECT_NE(file->find("KERF = " + json(kerf_of(kRounds - 1)).dump()), std::string::npos) << *file;
}

// A patch changes the lines of the keys it changes and nothing else: the
// person's comments, blank lines and spacing stay.
// A settings file past the 1 MiB its reader takes (an older version's, or
// edited by hand) is read with the values no setting could hold set aside
// and named among the design's findings; reading it never writes it, and the
// next save keeps it whole beside it before writing the settings without them.
TEST_F(SettingsRoutes, AnOversizeFileOpensWithItsOversizeValuesSetAside) {
  std::string pins = "[";
  for (int i = 0; i < 250'000; ++i) pins += (i ? ", " : "") + std::to_string(i % 5000);
  pins += "]";
  const std::string old_text = "[maker]\nMAKER_NAME = \"Shop\"\nMAKER_LOGO = \"" + std::string(600'000, 'x') +
                               "\"\n\n[setup]\nKERF = 0.25\n\n[machine]\nBED_X = 1200\nPIN_HOLES = " + pins + "\n";
  ASSERT_GT(old_text.size(), std::size_t{1} << 20);
  testing::write_whole_file(config_path(), old_text);

  EXPECT_EQ(get("/machine")["BED_X"], 1200);
  EXPECT_FALSE(get("/machine").contains("PIN_HOLES"));
  EXPECT_EQ(get("/maker-profile")["MAKER_NAME"], "Shop");
  EXPECT_FALSE(get("/maker-profile").contains("MAKER_LOGO"));
  EXPECT_EQ(get("/setup")["stock"]["KERF"], 0.25);
  const HttpAnswer created = call("POST", "/designs");
  ASSERT_EQ(created.status, 201) << created.body.substr(0, 200);
  const std::string id = json::parse(created.body)["id"];
  const json found = get("/designs/" + id + "/warnings");
  std::vector<std::string> set_aside;
  for (const json& warning : found)
    if (warning["code"] == "settings_value_set_aside") set_aside.push_back(warning["message"]);
  ASSERT_EQ(set_aside.size(), 2u) << found.dump().substr(0, 600);
  EXPECT_EQ(set_aside[0], config_path() + ": maker.MAKER_LOGO holds 600000 characters, more than the 262144 a "
                                          "setting may hold; it is set aside and not read, and the next save of the "
                                          "settings keeps the file as it was beside it as " + config_path() +
                                          ".set-aside");
  EXPECT_TRUE(set_aside[1].starts_with(config_path() + ": machine.PIN_HOLES holds 250000 elements, more than the "
                                                       "1000 a setting may hold"))
      << set_aside[1];
  EXPECT_EQ(testing::read_whole_file(config_path()), old_text);  // reading never writes

  // A save mends it: the old file kept whole beside it, the new one read
  // back by another reader with every other setting as it was.
  patched("/setup", R"({"KERF": 0.3})");
  EXPECT_EQ(testing::read_whole_file(config_path() + ".set-aside"), old_text);
  const json file = testing::toml_as_json(config_path());
  EXPECT_EQ(file["machine"], json({{"BED_X", 1200}}));
  EXPECT_EQ(file["maker"], json({{"MAKER_NAME", "Shop"}}));
  EXPECT_EQ(file["setup"]["KERF"], 0.3);
  EXPECT_LT(testing::read_whole_file(config_path())->size(), std::size_t{1} << 10);
  EXPECT_EQ(get("/designs/" + id + "/warnings").dump().find("settings_value_set_aside"), std::string::npos);
}

TEST_F(SettingsRoutes, APatchKeepsTheFilesCommentsAndLayout) {
  const std::string before = "# Settings of my workshop\n\n[maker]  # engraved on every part\n"
                             "MAKER_NAME   = \"Ada\"  # the name\n# MAKER_URL = \"later\"\n\n[setup]\nT = 6\n";
  testing::write_whole_file(config_path(), before);
  EXPECT_EQ(patched("/maker-profile", R"({"MAKER_NAME":"Ada Works","MAKER_LETTERMARK":"AW"})").dump(),
            R"({"MAKER_NAME":"Ada Works","MAKER_LETTERMARK":"AW"})");
  EXPECT_EQ(testing::read_whole_file(config_path()),
            "# Settings of my workshop\n\n[maker]  # engraved on every part\n"
            "MAKER_NAME   = \"Ada Works\"  # the name\nMAKER_LETTERMARK = \"AW\"\n# MAKER_URL = \"later\"\n\n[setup]\nT = 6\n");
  EXPECT_EQ(testing::toml_as_json(config_path()).dump(),
            R"({"maker":{"MAKER_NAME":"Ada Works","MAKER_LETTERMARK":"AW"},"setup":{"T":6}})");
}

TEST_F(SettingsRoutes, SchemasAreTheWritersTextAndValidValuesPassThem) {
  const HttpAnswer machine = call("GET", "/machine/schema");
  ASSERT_EQ(machine.status, 200);
  EXPECT_EQ(machine.header("Content-Type"), "application/json");
  EXPECT_EQ(machine.body, document::to_json_schema(*parts_->machine.schema));
  const json schema = json::parse(machine.body, nullptr, false);
  EXPECT_EQ(keys_of(schema["properties"]),
            (std::vector<std::string>{"PIN_ALIGN", "PIN_HOLES", "PIN_ROW_Y", "PIN_EDGE", "PIN_D", "PIN_FIT",
                                      "PIN_DEPTH", "PIN_OVERCUT", "BED_X", "BED_Y"}));
  EXPECT_EQ(call("GET", "/maker-profile/schema").body, document::to_json_schema(*parts_->maker.schema));
  EXPECT_EQ(call("GET", "/setup/schema").body, document::to_json_schema(*parts_->setup.schema));

  patched("/maker-profile", R"({"MAKER_NAME":"Ada","MAKER_URL":"https://ada.example"})");
  patched("/setup", R"({"T":6,"MATERIAL":"Oak"})");
  patched("/machine", R"({"PIN_ALIGN":"yes","BED_X":600,"BED_Y":400})");
  testing::expect_valid_json_schemas(
      folder_.path(), {
                          {call("GET", "/maker-profile/schema").body, call("GET", "/maker-profile").body},
                          {call("GET", "/setup/schema").body, get("/setup")["stock"].dump()},
                          {call("GET", "/machine/schema").body, call("GET", "/machine").body},
                      });
}

class MachineRenest : public SettingsRoutes {
 protected:
  void SetUp() override {
    SettingsRoutes::SetUp();
    const HttpAnswer created = call("POST", "/designs");
    ASSERT_EQ(created.status, 201) << created.body;
    id_ = json::parse(created.body)["id"];
  }
  std::int64_t revision() { return get("/designs/" + id_)["revision"]; }
  std::string id_;
};

TEST_F(MachineRenest, APatchRebuildsTheOpenDesignAndAnnouncesIt) {
  auto sink = std::make_shared<RecordingSink>();
  auto outbox = service::Outbox::start(sink);
  const EventHub::SubscriberKey key = parts_->events->subscribe_design(id_, outbox);
  const std::int64_t before = revision();
  EXPECT_EQ(patched("/machine", R"({"BED_X":600})").dump(), R"({"BED_X":600})");
  EXPECT_EQ(revision(), before + 1);
  // A refused patch rebuilds nothing.
  EXPECT_EQ(call("PATCH", "/machine", R"({"patch":{"BED_X":-1}})").status, 400);
  EXPECT_EQ(revision(), before + 1);
  // Neither the maker profile nor the setup rebuilds the open design.
  patched("/maker-profile", R"({"MAKER_NAME":"Ada"})");
  patched("/setup", R"({"T":6})");
  EXPECT_EQ(revision(), before + 1);

  auto updates = [&] {
    std::vector<std::int64_t> seen;
    for (const std::string& frame : sink->frames()) {
      const json event = json::parse(frame, nullptr, false);
      if (event.value("type", "") == "design-updated") seen.push_back(event["revision"]);
    }
    return seen;
  };
  for (int wait = 0; wait < 3000 && updates().empty(); ++wait) std::this_thread::sleep_for(10ms);
  parts_->events->unsubscribe_design(id_, key);
  outbox->join();
  // The rebuild announces the new revision (the nest's landing may announce it again).
  const std::vector<std::int64_t> seen = updates();
  ASSERT_FALSE(seen.empty());
  for (std::int64_t revision : seen) EXPECT_EQ(revision, before + 1);
}

TEST_F(MachineRenest, ABusyDesignStallsOnlyTheMachinePatch) {
  const std::int64_t before = revision();
  const std::shared_ptr<DesignSession> session = parts_->registry->current();
  ASSERT_TRUE(session);
  std::future<HttpAnswer> patch;
  {
    // An edit holding the design through a long rebuild.
    std::unique_lock busy(session->mutex);
    patch = std::async(std::launch::async, [this] { return call("PATCH", "/machine", R"({"patch":{"BED_Y":300}})"); });
    // The patch is saved and then waits for the design in the re-nest.
    for (int wait = 0; wait < 6000; ++wait) {
      const std::string file = testing::read_whole_file(config_path()).value_or("");
      if (file.find("BED_Y") != std::string::npos) break;
      std::this_thread::sleep_for(5ms);
    }
    // A /health stalled behind the design would wait out the call's 30 s
    // bound and fail (this thread holds the design until the check ends).
    const HttpAnswer health = testing::http_get(server_->url("/health"));
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(get("/machine").dump(), R"({"BED_Y":300})");
    EXPECT_EQ(patch.wait_for(0s), std::future_status::timeout) << "the patch did not wait for the design";
  }
  ASSERT_EQ(patch.wait_for(60s), std::future_status::ready);
  const HttpAnswer answer = patch.get();
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.body, R"({"BED_Y":300})");
  EXPECT_EQ(revision(), before + 1);
}

TEST_F(SettingsRoutes, AMachinePatchWithoutADesignOnlyWritesTheFile) {
  EXPECT_EQ(patched("/machine", R"({"PIN_ALIGN":"yes"})").dump(), R"({"PIN_ALIGN":"yes"})");
  EXPECT_EQ(testing::toml_as_json(config_path()).dump(), R"({"machine":{"PIN_ALIGN":"yes"}})");
  EXPECT_EQ(parts_->registry->current(), nullptr);
}

}  // namespace
}  // namespace kolvo::server
