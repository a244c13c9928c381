// The operation records built from panel layers: types and properties on a
// router and a laser, names, selectors, pocket clears, engraves and
// contours with automatic and manual holding tabs.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/cam/send/operation_kinds.h"
#include "server/cam/send/pocket_clear.h"
#include "server/cam/send/tab_contours.h"

namespace kolvo::server {
namespace operation_builders_test {

using cam_client::ordered_json;

// An unset value reads "unset", which a JSON null, dumped as "null", cannot be mistaken for.
std::string text(const std::optional<ordered_json>& value) { return value ? value->dump() : "unset"; }

// The defaults need three passes, 6.5 mm at no more than 3 mm each. The cut laser's 80 and 600
// differ from the overrides the tests pass in, so a result shows which of the two it came from.
SendSettings settings(double cut_depth = 6.5, double per_pass = 3) {
  SendSettings s;
  s.cut_depth = cut_depth;
  s.depth_per_pass = per_pass;
  s.fill_depth = 0.3;
  s.engrave_depth = 0.2;
  s.cut_tool_preset_id = "tool-cut";
  s.tab_size = 5;
  s.cut_laser.power_percent = 80;
  s.cut_laser.speed_mm = 600;
  return s;
}

PanelLayer layer(std::string name, std::string kind, std::string class_token, std::optional<std::string> side = {}) {
  return {std::move(name), std::move(kind), "tool-1", std::move(class_token), std::move(side)};
}

// Depths are expected negative, and the pass depth is an even share of the cut, not the limit
// itself: 6.5 mm at 3 mm takes three passes of 6.5 / 3, about 2.17 mm. Comparing dumped text also
// fixes the order of the members.
TEST(OperationProperties, DepthRows) {
  const double third = 6.5 / 3;
  EXPECT_EQ(contour_properties(6.5, 3, "OUTSIDE", false).dump(),
            ordered_json({{"endDepth", -6.5}, {"side", "OUTSIDE"}, {"depthOfCut", third}, {"descent", "STEPPED"},
                          {"springPass", false}})
                .dump());
  EXPECT_EQ(contour_properties(6.5, 3, "INSIDE", false).dump(),
            ordered_json({{"endDepth", -6.5}, {"side", "INSIDE"}, {"depthOfCut", third}, {"descent", "STEPPED"}})
                .dump());
  EXPECT_EQ(contour_properties(6.5, 3, "OUTSIDE", true).dump(), R"({"endDepth":-6.5,"side":"OUTSIDE"})");
  EXPECT_EQ(contour_properties(2, 3, "", false)["depthOfCut"], 2.0) << "one pass";
  // Comparison with nullptr needs a stored JSON null. A NaN number would print as null but fail
  // here, so the builder has to replace it itself.
  EXPECT_EQ(contour_properties(0, 3, "", false)["depthOfCut"], nullptr) << "0 / 0";
  EXPECT_EQ(contour_properties(std::numeric_limits<double>::infinity(), 3, "", false)["endDepth"], nullptr);
  EXPECT_EQ(depth_properties(3, 3).dump(), R"({"endDepth":-3.0,"depthOfCut":3.0})");
}

// Pocket and vcarve take the fill depth, 0.3, on a router and swap depth for a hatch angle on a
// laser. The other kinds, "drill" included, take the engrave depth, 0.2.
TEST(OperationProperties, KindsAndLaserMembers) {
  const struct {
    const char* kind;
    bool laser;
    const char* want;
  } cases[] = {
      {"pocket", false, R"({"endDepth":-0.3,"clearingOrder":"INSIDE_OUT"})"},
      {"vcarve", false, R"({"endDepth":-0.3,"flatBottom":true})"},
      {"pocket", true, R"({"hatchAngle":0.0})"},
      {"vcarve", true, R"({"hatchAngle":0.0})"},
      {"engrave", false, R"({"endDepth":-0.2})"},
      {"engrave", true, R"({"endDepth":-0.2})"},
      {"drill", false, R"({"endDepth":-0.2})"},
  };
  for (const auto& c : cases) EXPECT_EQ(kind_properties(c.kind, c.laser, 0.3, 0.2).dump(), c.want) << c.kind;

  ordered_json p = ordered_json::object();
  add_laser_properties(p, {});
  EXPECT_EQ(p.dump(), "{}");
  // Power goes out at ten units per percent, 100 becoming 1000, while the speed is passed on
  // unchanged.
  add_laser_properties(p, {100, 1500.0});
  EXPECT_EQ(p.dump(), R"({"power":1000,"hFeedRate":1500.0})");
  // Ten times the largest 32-bit value does not fit, so the result is expected to stop at that
  // value instead of wrapping.
  add_laser_properties(p, {std::numeric_limits<std::int32_t>::max(), std::nullopt});
  EXPECT_EQ(p["power"], std::numeric_limits<std::int32_t>::max()) << "saturates, replaced in place";
  EXPECT_EQ(p.begin().key(), "power");
}

TEST(LayerOperation, RouterAndLaser) {
  const std::vector<std::string> none;
  const OperationOwner owner{"1.2", none, std::nullopt, "group-7"};
  const SendSettings s = settings();

  NewOperation contour = layer_operation(layer("Cut", "contour", "contour_outside", "OUTSIDE"), owner, s, false, {});
  EXPECT_EQ(contour.type, "contour");
  EXPECT_EQ(contour.name, "Cut-contour_outside-1-2");
  EXPECT_EQ(contour.parent_group_id, "group-7");
  EXPECT_EQ(contour.tool_preset_id, "tool-1");
  EXPECT_EQ(contour.enabled, true);
  // The paths come from the selector, so no edge or islands are named, and a layer contour carries
  // no tabs.
  EXPECT_FALSE(contour.edge || contour.islands || contour.tabs);
  ASSERT_TRUE(contour.selector);
  EXPECT_EQ(contour.selector->include_tags,
            (cam_client::TextMap{{"class", R"(/.*\bcut\b.*\bcontour_outside\b.*/)"}, {"id", R"(/1\.2-.*/)"}}));
  EXPECT_EQ(contour.selector->part_name_include, "panel");
  EXPECT_FALSE(contour.selector->exclude_tags || contour.selector->name_include || contour.selector->name_exclude ||
               contour.selector->part_name_exclude);
  EXPECT_EQ(contour.properties->at("springPass"), false);

  const api_model::LaserOverride override{100, 900.0};
  // The override passed in is the one written: power is 1000 from its 100 percent, not 800 from
  // the settings' cut laser.
  NewOperation laser = layer_operation(layer("Cut", "contour", "contour_outside", "OUTSIDE"), owner, s, true, override);
  EXPECT_EQ(laser.type, "laser_contour");
  EXPECT_EQ(text(laser.properties), R"({"endDepth":-6.5,"side":"OUTSIDE","power":1000,"hFeedRate":900.0})");
  // A layer without a side still writes the member, as an empty string.
  EXPECT_EQ(layer_operation(layer("Cut", "contour", "c"), owner, s, false, {}).properties->at("side"), "");

  const struct {
    const char* kind;
    bool laser;
    const char* type;
    const char* properties;
  } kinds[] = {
      {"pocket", false, "pocket", R"({"endDepth":-0.3,"clearingOrder":"INSIDE_OUT"})"},
      {"vcarve", false, "vcarve", R"({"endDepth":-0.3,"flatBottom":true})"},
      {"pocket", true, "laser_fill", R"({"hatchAngle":0.0,"power":1000,"hFeedRate":900.0,"beamCompensation":false})"},
      {"vcarve", true, "laser_fill", R"({"hatchAngle":0.0,"power":1000,"hFeedRate":900.0,"beamCompensation":false})"},
      {"engrave", false, "engrave", R"({"endDepth":-0.2})"},
      {"engrave", true, "laser_engrave", R"({"endDepth":-0.2,"power":1000,"hFeedRate":900.0})"},
      {"mark", false, "mark", R"({"endDepth":-0.2})"},
      {"mark", true, "mark", R"({"endDepth":-0.2,"power":1000,"hFeedRate":900.0})"},
  };
  // Both fill kinds become "laser_fill" on a laser, while "mark" keeps its word as the type on
  // either machine. Beam compensation appears only in the laser fills.
  for (const auto& k : kinds) {
    const NewOperation op = layer_operation(layer("Engrave", k.kind, "logo"), owner, s, k.laser, override);
    EXPECT_EQ(op.type, k.type) << k.kind << " " << k.laser;
    EXPECT_EQ(text(op.properties), k.properties) << k.kind << " " << k.laser;
  }
}

TEST(LayerOperation, SelectorWordsAndNames) {
  const std::vector<std::string> excluded = {"from-back"};
  const SendSettings s = settings();
  // "cut" in lower case is not the Cut layer: its paths are engrave paths.
  const NewOperation lower =
      layer_operation(layer("cut", "engrave", "text"), {"board", excluded, std::nullopt, std::nullopt}, s, false, {});
  // The excluded word and the board's ban on "part-" are two separate lookaheads, in that order,
  // ahead of the words to match.
  EXPECT_EQ(lower.selector->include_tags->at("class"), R"(/(?!.*\bfrom-back\b)(?!.*part-).*\bengrave\b.*\btext\b.*/)");
  EXPECT_FALSE(lower.selector->include_tags->contains("id"));
  EXPECT_EQ(lower.name, "cut-text-board");
  EXPECT_FALSE(lower.parent_group_id);
  // An empty block: no name part, but only paths without a block.
  const NewOperation unblocked = layer_operation(layer("Engrave", "engrave", "text"), {"A", {}, "", std::nullopt}, s, false, {});
  EXPECT_EQ(unblocked.name, "Engrave-text-A");
  // Unlike an absent block, the empty one adds a lookahead that refuses classes holding "blk-".
  EXPECT_EQ(unblocked.selector->include_tags->at("class"), R"(/(?!.*blk-).*\bengrave\b.*\btext\b.*/)");
  const NewOperation blocked = layer_operation(layer("Engrave", "engrave", "text"), {"A", {}, "logo", std::nullopt}, s, false, {});
  EXPECT_EQ(blocked.name, "Engrave-text-logo-A");
  // The written request carries the selector's six members.
  const ordered_json written = new_operation_json(blocked);
  EXPECT_EQ(written["selector"]["part_name_include"], "panel");
  // Unset members are expected as null rather than missing; indexing a const object requires that
  // the key exists.
  EXPECT_EQ(written["selector"]["exclude_tags"], nullptr);
}

TEST(BuildEngraveOperation, RouterAndLaser) {
  const NewOperation router =
      build_engrave_operation("score-veneer", {"veneer", "contour"}, "tool-v", std::nullopt, false, {50, 100.0}, 0.3);
  EXPECT_EQ(router.type, "engrave");
  EXPECT_EQ(text(router.properties), R"({"endDepth":-0.3})") << "the override is not read off a laser";
  EXPECT_FALSE(router.parent_group_id);
  // The two words must appear in this order, and without an owner there is no id pattern, so paths
  // of every part can match.
  EXPECT_EQ(router.selector->include_tags, (cam_client::TextMap{{"class", R"(/.*\bveneer\b.*\bcontour\b.*/)"}}));
  EXPECT_EQ(router.selector->part_name_include, "panel");
  EXPECT_EQ(router.enabled, true);
  EXPECT_FALSE(router.edge || router.islands || router.tabs);

  // On a laser an empty override leaves the depth alone, with no power or speed member.
  EXPECT_EQ(text(build_engrave_operation("m", {"pincheck", "ring"}, "t", "g", true, {}, 0.3).properties),
            R"({"endDepth":-0.3})");
  const NewOperation laser = build_engrave_operation("m", {"pincheck", "tick"}, "t", "g", true, {10, 1500.0}, 0.3);
  EXPECT_EQ(laser.type, "laser_engrave");
  EXPECT_EQ(laser.parent_group_id, "g");
  EXPECT_EQ(text(laser.properties), R"({"endDepth":-0.3,"power":100,"hFeedRate":1500.0})");
  EXPECT_EQ(text(build_engrave_operation("m", {"a", "b"}, "t", {}, false, {}, std::nan("")).properties),
            R"({"endDepth":null})");
}

TEST(PocketOperation, PropertiesNamesAndExclusions) {
  // Hyphens of the feature word become underscores and the key's dot a hyphen, while the size word
  // is added unchanged.
  EXPECT_EQ(pocket_operation_name("1.2", "holdtabs-auto", "hta-small"), "Cut-pocket-holdtabs_auto-1-2-hta-small");
  EXPECT_EQ(pocket_operation_name("A1", "pocket-fully", std::nullopt), "Cut-pocket-pocket_fully-A1");

  SelectorSpec wanted;
  wanted.class_word = "cut";
  wanted.token = "contour_inside";
  wanted.owner_key = "A1";
  wanted.required_first = "pocket-fully";
  const std::vector<std::string> enclosing = {"A1-cut-0"};
  const NewOperation op = pocket_operation("Cut-pocket-pocket_fully-A1", wanted, enclosing, "g", settings());
  EXPECT_EQ(op.type, "pocket");
  EXPECT_EQ(op.tool_preset_id, "tool-cut");
  EXPECT_EQ(op.parent_group_id, "g");
  EXPECT_EQ(text(op.properties),
            ordered_json({{"endDepth", -6.5}, {"clearingOrder", "INSIDE_OUT"}, {"wallLast", true},
                          {"depthOfCut", 6.5 / 3}})
                .dump());
  // The lookahead keeps the pocket off the enclosing path. Its "\b" limits the ban to that id's
  // end, so "A1-cut-01" would still match while "A1-cut-0" does not.
  EXPECT_EQ(op.selector->include_tags->at("id"), R"(/(?!A1-cut-0\b)A1-.*/)");
  EXPECT_EQ(pocket_operation("n", wanted, {}, {}, settings(3, 3)).properties->at("depthOfCut"), 3.0);
  wanted.owner_key = "board";
  EXPECT_FALSE(pocket_operation("n", wanted, enclosing, {}, settings()).selector->include_tags->contains("id"));
}

TEST(TabContours, TabHeights) {
  const struct {
    double depth, height;
  } cases[] = {{6.5, 3}, {3.5, 2.5}, {1.2, 1.2 - 1.0}, {1, 1}, {0.8, 0.8}};
  // The comparison is exact, which is why one row holds 1.2 - 1.0: in doubles that is slightly
  // less than 0.2.
  for (const auto& c : cases) EXPECT_EQ(tab_height(c.depth), c.height) << c.depth;
}

TEST(TabContours, AutomaticTabs) {
  SendSettings s = settings();
  s.tabs_enabled = true;
  const NewOperation op = auto_tab_contour("1.2", "g", s, false, "hta-small");
  EXPECT_EQ(op.type, "contour");
  EXPECT_EQ(op.name, "Cut-contour_inside-autotab-1-2-hta-small");
  // Required words come as lookaheads ahead of the core, so they may stand anywhere in the class,
  // also after "contour_inside".
  EXPECT_EQ(op.selector->include_tags->at("class"),
            R"(/(?=.*\bholdtabs-auto\b)(?=.*\bhta-small\b).*\bcut\b.*\bcontour_inside\b.*/)");
  EXPECT_EQ(op.tool_preset_id, "tool-cut");
  ASSERT_TRUE(op.tabs);
  // The 6.5 mm cut would allow 5.5 mm, so the height is capped at 3; the width is the settings'
  // tab size.
  EXPECT_EQ(*op.tabs, (cam_client::TabsSpecDto{"auto", 1, 5.0, 3.0, std::nullopt, false}));
  // The unset split-faces member is left out of the text, whereas the unset positions are written
  // as null.
  EXPECT_EQ(new_operation_json(op)["tabs"].dump(), R"({"mode":"auto","count":1,"width":5.0,"height":3.0,"positions":null})");

  const NewOperation plain = auto_tab_contour("A1", std::nullopt, s, true, std::nullopt);
  EXPECT_EQ(plain.type, "laser_contour");
  EXPECT_EQ(plain.name, "Cut-contour_inside-autotab-A1");
  EXPECT_EQ(plain.selector->include_tags->at("class"), R"(/(?=.*\bholdtabs-auto\b).*\bcut\b.*\bcontour_inside\b.*/)");
  // Power 800 comes from the settings' own 80 percent, since this builder takes no override.
  EXPECT_EQ(text(plain.properties), R"({"endDepth":-6.5,"side":"INSIDE","power":800,"hFeedRate":600.0})");
  s.tabs_enabled = false;
  EXPECT_FALSE(auto_tab_contour("A1", std::nullopt, s, false, std::nullopt).tabs);
}

// Only the first row yields tabs. The others fail on a third number, a missing "=", or a value
// that is not decimal; in the last row the mark is absent altogether.
TEST(TabContours, ManualTabsFromMarks) {
  using cam_client::Vec3;
  const struct {
    const char* class_text;
    std::optional<std::vector<Vec3>> positions;
  } cases[] = {
      {"cut holdtabs tabcam@1:0.500=12.5,40 tabcam@2:0.250=1,-2", std::vector<Vec3>{{12.5, 40, 0}, {1, -2, 0}}},
      {"cut tabcam@1:0.5=1,2,3", std::nullopt},
      {"cut tabcam@", std::nullopt},
      {"cut tabcam@1:0.5", std::nullopt},
      {"cut tabcam@1:0.5=1,x tabcam@a=b=3,4", std::nullopt},  // after the first "=" comes "b=3,4"
      {"cut", std::nullopt},
  };
  for (const auto& c : cases) {
    // A depth of 3.5 mm gives the 2.5 mm height expected below, under the cap of 3.
    const auto tabs = manual_tabs({{"class", c.class_text}}, 5, 3.5);
    EXPECT_EQ(tabs ? tabs->positions : std::nullopt, c.positions) << c.class_text;
    if (tabs) {
      EXPECT_EQ(tabs->mode, "manual");
      EXPECT_EQ(tabs->count, std::nullopt);
      EXPECT_EQ(tabs->width, 5.0);
      EXPECT_EQ(tabs->height, 2.5);
    }
  }
  // Without a class attribute there is nothing to read, so no tabs result.
  EXPECT_FALSE(manual_tabs({}, 5, 3));
  // "12.5, 40": a space after the comma.
  EXPECT_FALSE(parse_xy("12.5, 40"));
  EXPECT_EQ(parse_xy("+1,-inf"), (std::pair{1.0, -std::numeric_limits<double>::infinity()}));
  EXPECT_FALSE(parse_xy("1,"));
  EXPECT_FALSE(parse_xy("0x1,2"));
}

TEST(TabContours, PerPathContours) {
  SendSettings s = settings();
  s.tabs_enabled = true;
  cam_client::PathDto marked, bare;
  marked.id = "p0-cut-0";
  marked.attributes = {{"class", "cut contour_inside holdtabs tabcam@1:0.5=20,25"}};
  bare.id = "p0-cut-1";
  bare.attributes = {{"class", "cut contour_inside"}};
  std::vector<NewOperation> out;
  // The context holds a reference to the settings, so they must outlive it and a later change to
  // them shows through.
  const PathContourContext context{"part-9", s, false};
  context.path_contours(out, {marked, bare}, "INSIDE", "g");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].name, "cut-p0-cut-0");
  EXPECT_EQ(out[0].edge, (cam_client::PathRefDto{"part-9", "p0-cut-0"}));
  EXPECT_FALSE(out[0].selector);
  ASSERT_TRUE(out[0].tabs);
  EXPECT_EQ(out[0].tabs->positions, (std::vector<cam_client::Vec3>{{20, 25, 0}}));
  EXPECT_EQ(new_operation_json(out[0])["tabs"].dump(),
            R"({"mode":"manual","count":null,"width":5.0,"height":3.0,"positions":[{"x":20.0,"y":25.0,"z":0.0}]})");
  // Tabs are enabled, but this path has no marks to place them at.
  EXPECT_FALSE(out[1].tabs);
  EXPECT_EQ(text(out[1].properties),
            ordered_json({{"endDepth", -6.5}, {"side", "INSIDE"}, {"depthOfCut", 6.5 / 3}, {"descent", "STEPPED"}})
                .dump());
  s.tabs_enabled = false;
  // New contours are appended, so the old ones must go before index 0 means the new one.
  out.clear();
  PathContourContext{"part-9", s, true}.path_contours(out, {marked}, "OUTSIDE", std::nullopt);
  // The path still carries its mark; only the setting keeps the tabs away.
  EXPECT_FALSE(out[0].tabs) << "tabs disabled";
  EXPECT_EQ(out[0].type, "laser_contour");
}

}  // namespace operation_builders_test
}  // namespace kolvo::server
