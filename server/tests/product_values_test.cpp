// What a user typed or chose is what is made, through the real server: a
// product at its defaults exports on every machining, values the design
// cannot take are refused or warned of, and nothing leaves a route failing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/tests/route_fixture.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace product_values_test {

using json = nlohmann::ordered_json;
using testing::HttpAnswer;

class ProductValues : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts("/lib/library.toml"));
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
  }
  std::string design_path() const { return "/designs/" + id_; }
  std::string add(const json& body) {
    const HttpAnswer added = call("POST", design_path() + "/items", body.dump());
    EXPECT_EQ(added.status, 201) << added.body;
    const json parsed = json::parse(added.body, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("items") || parsed["items"].empty()) return {};
    return parsed["items"].back()["id"].get<std::string>();
  }
};

TEST_F(ProductValues, LeafKeychainExportsAtItsDefaultsOnEveryMachining) {
  const std::string fob = add(json{{"product", "keychain"}});
  ASSERT_EQ(call("PATCH", design_path() + "/items/" + fob, R"({"params": {"OUTLINE": "leaf"}})").status, 200);
  for (const std::string machining : {"router_laser", "router"}) {
    for (const double t : {3.0, 5.0, 12.0}) {
      SCOPED_TRACE(machining + " T " + std::to_string(t));
      ASSERT_EQ(call("PATCH", design_path() + "/stock", json{{"patch", {{"MACHINING", machining}, {"T", t}}}}.dump()).status, 200);
      const HttpAnswer warnings = call("GET", design_path() + "/warnings");
      EXPECT_EQ(warnings.body.find("surviving stock"), std::string::npos) << warnings.body;
      const HttpAnswer exported = call("POST", design_path() + "/export", "{}");
      EXPECT_EQ(exported.status, 200) << exported.body.substr(0, 400);
    }
  }
}

// The outline of four arcs at sizes across its form, each alone on a router
// stock: the board's tabs are planned (the route the sheet view and every
// export share) and no note says it cannot be held.
TEST_F(ProductValues, LeafKeychainsOfEverySizeAreHeld) {
  const std::string fob = add(json{{"product", "keychain"}});
  ASSERT_EQ(call("PATCH", design_path() + "/stock", R"({"patch": {"MACHINING": "router"}})").status, 200);
  int tried = 0;
  for (const double l : {30.0, 42.0, 55.0, 80.0, 150.0}) {
    for (const double w : {15.0, 25.0, 40.0, 80.0}) {
      SCOPED_TRACE("L " + std::to_string(l) + " W " + std::to_string(w));
      const HttpAnswer set = call("PATCH", design_path() + "/items/" + fob,
                                  json{{"params", {{"OUTLINE", "leaf"}, {"QR_CODE", "none"}, {"L", l}, {"W", w}}}}.dump());
      // A size the fob cannot take is refused in a maker's words, not held.
      if (set.status == 400 && set.body.find("invalid_params") != std::string::npos) continue;
      ASSERT_EQ(set.status, 200) << set.body;
      ++tried;
      const HttpAnswer tabs = call("GET", design_path() + "/tabs");
      EXPECT_EQ(tabs.status, 200) << tabs.body;
      const json points = json::parse(tabs.body, nullptr, false);
      EXPECT_TRUE(points.is_array() && !points.empty()) << tabs.body;
      EXPECT_EQ(call("GET", design_path() + "/warnings").body.find("surviving stock"), std::string::npos);
    }
  }
  EXPECT_GE(tried, 12);
}

// A name with letters the line font lacks: the item, the design's warnings
// and the job's README each say which letters are left out of which text.
TEST_F(ProductValues, LettersAFontLacksAreWarnedOnTheItemTheDesignAndTheReadme) {
  const std::string name = "Zo\u00eb \u00dcnal \u2014 \u65e5\u672c";
  const std::string said = "'" + name + "' is engraved without \u00eb, \u00dc, \u2014, \u65e5 and \u672c";
  const std::string sign = add(json{{"product", "desk_sign"}});
  ASSERT_EQ(call("PATCH", design_path() + "/items/" + sign, json{{"params", {{"TEXT", name}}}}.dump()).status, 200);
  const json design = json::parse(call("GET", design_path()).body, nullptr, false);
  ASSERT_TRUE(design.is_object());
  EXPECT_NE(design["items"][0].dump(-1, ' ', false).find(said), std::string::npos) << design["items"][0].dump();
  const std::string warnings = call("GET", design_path() + "/warnings").body;
  EXPECT_NE(warnings.find(said), std::string::npos) << warnings;
  const std::string folder = folder_.path() + "/job";
  const HttpAnswer exported =
      call("POST", design_path() + "/export-job",
           json{{"folder", folder}, {"gcode", false}, {"models", false}, {"printed", false}, {"guides", false}}.dump());
  ASSERT_EQ(exported.status, 200) << exported.body;
  EXPECT_NE(test_support::file_text(folder + "/README.txt").find(said), std::string::npos);
}

}  // namespace product_values_test
}  // namespace kolvo::server
