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

// A hand placement that overhangs its board is kept, as the layout keeps
// every pose the maker makes, but the design's warnings name it, the sheet
// is still drawn and the export refuses it with a sentence.
TEST_F(ProductValues, AnOverhangingPlacementIsWarnedAndLeavesNoRouteFailing) {
  add(json{{"product", "tray"}});
  ASSERT_EQ(call("POST", design_path() + "/layout/mode", R"({"mode":"manual"})").status, 200);
  const json layout = json::parse(call("GET", design_path() + "/layout").body, nullptr, false);
  ASSERT_TRUE(layout.is_object() && !layout["placements"].empty()) << layout.dump();
  const std::string piece = layout["placements"][0]["piece_id"].get<std::string>();
  for (const double x : {-30.0, 1150.0, 5000.0}) {
    SCOPED_TRACE("x " + std::to_string(x));
    const HttpAnswer placed =
        call("POST", design_path() + "/layout/place",
             json{{"piece_id", piece}, {"board", 1}, {"x", x}, {"y", 10.0}, {"rotation_deg", 0}}.dump());
    ASSERT_EQ(placed.status, 200) << placed.body;
    for (const std::string face : {"front", "back"}) {
      const HttpAnswer sheet = call("GET", design_path() + "/sheet?face=" + face);
      EXPECT_EQ(sheet.status, 200) << sheet.body.substr(0, 300);
      EXPECT_NE(sheet.body.find("<svg"), std::string::npos);
    }
    for (const std::string view : {"/tabs", "/placements", "/sizing", "/layout", ""})
      EXPECT_EQ(call("GET", design_path() + view).status, 200) << view;
    const std::string warnings = call("GET", design_path() + "/warnings").body;
    EXPECT_NE(warnings.find("{\"code\":\"piece_off_board\",\"message\":\"part '"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("on panel 2 extends outside the 1200 \u00d7 600 mm board"), std::string::npos) << warnings;
    const HttpAnswer exported = call("POST", design_path() + "/export", "{}");
    EXPECT_NE(exported.status, 200);
    EXPECT_NE(exported.body.find("place or fix every piece"), std::string::npos) << exported.body;
  }
  // Moved back onto its board, nothing is said.
  ASSERT_EQ(call("POST", design_path() + "/layout/place",
                 json{{"piece_id", piece}, {"board", 1}, {"x", 10.0}, {"y", 10.0}, {"rotation_deg", 0}}.dump())
                .status,
            200);
  EXPECT_EQ(call("GET", design_path() + "/warnings").body.find("piece_off_board"), std::string::npos);
}

// Values the schema lets through that the design cannot take as they are:
// each is taken with a warning in the design's warnings that names the value
// and what it passes, and every view of the design still answers.
TEST_F(ProductValues, ValuesTheDesignCannotTakeAreWarnedAndLeaveNoRouteFailing) {
  const struct {
    std::string what;
    std::string method;
    std::string path;  // after the design's path; {item} is the item's id
    json body;
    std::string code;
    std::string warning;
  } cases[] = {
      {"borders wider than the board", "PATCH", "/stock", {{"patch", {{"BORDER_LEFT", 700}, {"BORDER_RIGHT", 600}}}},
       "product_warning",
       "the borders leave no room for parts on the board: the 5 mm clamping border on both sides and the extra "
       "borders (left 700 mm, right 600 mm) take 1310 mm of its 1200 mm width"},
      {"a decal far off its part", "POST", "/items/{item}/decals",
       {{"part", "front"}, {"kind", "text"}, {"payload", "HI"}, {"x", 2500}, {"y", 2000}, {"width", 20},
        {"height", 5}, {"block", "logo"}},
       "decal_off_part", "the text decal 'HI' on part 'front' lies off the part (its box x[2490.0, 2510.0]"},
      {"a decal over the part's edge", "POST", "/items/{item}/decals",
       {{"part", "front"}, {"kind", "rect"}, {"payload", ""}, {"x", 0}, {"y", 0}, {"width", 20}, {"height", 5},
        {"block", "logo"}},
       "decal_off_part", "on part 'front' reaches past the part's edge"},
      {"a 100 mm engrave depth on 5 mm stock", "PATCH", "/cam", {{"engrave_depth_mm", 100}}, "depth_through_stock",
       "The engrave depth of 100 mm is as deep as the 5 mm stock or deeper, so it would cut through the board"},
      {"a 100 mm fill depth on 5 mm stock", "PATCH", "/cam", {{"fill_depth_mm", 100}}, "depth_through_stock",
       "The fill depth of 100 mm is as deep as the 5 mm stock or deeper"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(create_design());
    const std::string sign = add(json{{"product", "desk_sign"}});
    EXPECT_EQ(call("GET", design_path() + "/warnings").body.find(c.code == "product_warning" ? c.warning : c.code),
              std::string::npos)
        << "warned before the value is set";
    std::string path = c.path;
    if (const std::size_t at = path.find("{item}"); at != std::string::npos) path.replace(at, 6, sign);
    const HttpAnswer set = call(c.method, design_path() + path, c.body.dump());
    ASSERT_LT(set.status, 300) << set.body;
    const std::string warnings = call("GET", design_path() + "/warnings").body;
    EXPECT_NE(warnings.find("{\"code\":\"" + c.code + "\""), std::string::npos) << warnings;
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    for (const std::string view : {"", "/sheet", "/sheet?face=back", "/placements", "/sizing", "/layout", "/warnings"})
      EXPECT_EQ(call("GET", design_path() + view).status, 200) << view;
  }
}

}  // namespace product_values_test
}  // namespace kolvo::server
