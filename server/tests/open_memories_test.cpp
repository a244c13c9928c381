// However the example design is opened, it nests the same: its first open
// in a process (every memory of earlier builds and nests empty), an open of
// the same file again with those memories full, and an open by another
// server over new parts with the memories emptied again all give the same
// placements and the same sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "job/piece_cache.h"
#include "nest/search/nest_caches.h"
#include "server/tests/route_fixture.h"
#include "tests/support/source_dir.h"

namespace kolvo::server {
namespace open_memories_test {

using json = nlohmann::ordered_json;

struct Opened {
  std::string placements;
  std::string sheet;
  std::size_t items = 0;
};

class OpenMemories : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts());
    ASSERT_NO_FATAL_FAILURE(serve());
  }

  static void empty_memories() {
    nest::clear_nest_caches();
    job::clear_piece_cache();
  }

  // The example copied into the folder under `name`, opened, its nest awaited.
  Opened open_example(const std::string& name) {
    const std::string path = folder_.path() + "/" + name + ".kolvo";
    std::filesystem::copy_file(std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo", path,
                               std::filesystem::copy_options::overwrite_existing);
    const testing::HttpAnswer loaded = call("POST", "/designs/load", json{{"design_path", path}}.dump());
    EXPECT_EQ(loaded.status, 201) << loaded.body;
    const json body = json::parse(loaded.body, nullptr, false);
    if (!body.is_object() || !body.contains("items")) return {};
    const std::string id = body.value("id", "");
    Opened opened;
    opened.items = body["items"].size();
    const testing::HttpAnswer sized = call("GET", "/designs/" + id + "/sizing");
    EXPECT_EQ(sized.status, 200) << sized.body;
    const testing::HttpAnswer placed = call("GET", "/designs/" + id + "/placements");
    EXPECT_EQ(placed.status, 200) << placed.body;
    const testing::HttpAnswer sheet = call("GET", "/designs/" + id + "/sheet");
    EXPECT_EQ(sheet.status, 200) << sheet.body.substr(0, 400);
    opened.placements = placed.body;
    opened.sheet = sheet.body;
    return opened;
  }
};

TEST_F(OpenMemories, TheExampleNestsTheSameColdWarmAndInAnotherServer) {
  empty_memories();
  const Opened cold = open_example("cold");
  ASSERT_EQ(cold.items, 20u);
  ASSERT_NE(cold.placements.find("\"affine\""), std::string::npos) << cold.placements.substr(0, 400);
  ASSERT_FALSE(cold.sheet.empty());

  const Opened warm = open_example("warm");
  EXPECT_EQ(warm.placements, cold.placements);
  EXPECT_EQ(warm.sheet, cold.sheet);

  // Another server over parts of its own, the memories emptied: what a new
  // process opening the file finds.
  server_.reset();
  parts_.reset();
  empty_memories();
  ASSERT_NO_FATAL_FAILURE(build_parts());
  ASSERT_NO_FATAL_FAILURE(serve());
  const Opened fresh = open_example("fresh");
  EXPECT_EQ(fresh.placements, cold.placements);
  EXPECT_EQ(fresh.sheet, cold.sheet);
}

}  // namespace open_memories_test
}  // namespace kolvo::server
