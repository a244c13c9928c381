// The rack panel builder: the plate and its ear slots, each rack mark in the
// order written, and the cut-outs' fit inside the plate and clear of the ears.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "product/builders/kinds/rack_baffle.h"
#include "product/builders/kinds/rack_manager.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/part_builder.h"
#include "product/builders/rack_panel_builder.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace rack_panel_builder_test {

using geometry::Polygon;
using geometry::Rect;
using part::PartGeometry;
using testing::KindFixture;
using testing::num;
using testing::text;

// 3 mm stock and a 3 mm cutter: a cut web K of 3.
KindFixture panel_fixture(const std::string& marks, const std::string& extra = "", const std::string& standard = "19",
                          double u = 1) {
  // The standard goes in as an expression holding a quoted text, so 19 arrives as '19' and
  // evaluates to the text 19, while u is the name U, looked up in the scope. Marks are spliced in
  // as raw TOML. The extra text follows the marks line, so it has to open its own table header, or
  // its keys would land in the panel part.
  const std::string toml = "[parts.panel]\nrack_panel = { standard = \"'" + standard +
                           "'\", u = \"U\" }\nmarks = [" + marks + "]\n" + extra;
  // U and TOOL are the only names a mark's expressions can use here. A mark that needs more names
  // needs a new scope, as the keystone fixture below builds.
  return KindFixture(toml, {{"U", num(u)}, {"TOOL", num(3)}}, definition::CutParams{3, 0, 0.2, 1, 0.1, 1.6375, false});
}

Result<PartGeometry> build(KindFixture& f, const std::string& part = "panel") {
  return build_rack_panel(*f, part, mark_base::Settings{});
}

// Returns indices rather than shapes, because the hole arrays run in parallel: the same index
// reads the bounds, the block token and the glyph token of a hole. An empty group name picks the
// holes that carry no group, which is how the mortises are found below.
std::vector<std::size_t> in_group(const PartGeometry& p, const std::string& group) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < p.holes.size(); ++i) {
    if (p.holes_groups[i] == group) out.push_back(i);
  }
  return out;
}

// The tolerance widens the outer box on all four sides, so a hole that shares an edge with its
// container still passes despite rounding.
bool inside(const Rect& inner, const Rect& outer, double tol = 1e-9) {
  return inner.min_x >= outer.min_x - tol && inner.min_y >= outer.min_y - tol && inner.max_x <= outer.max_x + tol &&
         inner.max_y <= outer.max_y + tol;
}

// Boxes are apart once a gap or a shared edge separates them on one axis. Touching counts as
// apart, and there is no tolerance: an overlap of any size fails.
bool apart(const Rect& a, const Rect& b) {
  return a.max_x <= b.min_x || b.max_x <= a.min_x || a.max_y <= b.min_y || b.max_y <= a.min_y;
}

// Every cut-out but the ear slots lies inside the plate and clear of the
// slots; the whole part is a sound set of rings.
void expect_clear_of_ears(const PartGeometry& p, const std::string& where) {
  testing::expect_flat_part(p, where);
  const Rect& plate = p.outline.bounds();
  std::vector<Rect> ears;
  for (std::size_t i : in_group(p, "fastener")) {
    // Ear slots share the fastener group with the fan screw holes, so width tells them apart: only
    // a fastener wider than 9.9 mm counts as an ear. A narrower one is held to the same clearance
    // as any other cut-out.
    if (p.holes[i].bounds().max_x - p.holes[i].bounds().min_x > 9.9) ears.push_back(p.holes[i].bounds());
  }
  for (std::size_t i = 0; i < p.holes.size(); ++i) {
    const Rect& hole = p.holes[i].bounds();
    EXPECT_TRUE(inside(hole, plate)) << where << " hole " << i;
    // An ear is recognised by exact equality with the box copied from it above. Skipping it here
    // keeps it from being compared with itself, but only after the plate check, which ears must
    // pass too.
    if (std::find_if(ears.begin(), ears.end(), [&](const Rect& e) { return e == hole; }) != ears.end()) continue;
    for (const Rect& ear : ears) EXPECT_TRUE(apart(hole, ear)) << where << " hole " << i;
  }
}

TEST(RackPanelBuilder, PlateAndEarSlots) {
  struct Case {
    const char* standard;
    double u;
    double width;
    std::size_t slots;
  } cases[] = {{"19", 1, 482.6, 6}, {"10", 1, 254, 6}, {"10in", 2, 482.6, 12}, {"", 3, 482.6, 18}};
  for (const Case& c : cases) {
    auto f = panel_fixture("", "", c.standard, c.u);
    auto p = build(f);
    ASSERT_TRUE(p) << c.standard << ": " << p.error().message;
    const Rect& box = p->outline.bounds();
    EXPECT_NEAR(box.max_x - box.min_x, c.width, 1e-9) << c.standard;
    // The plate is 0.79 mm lower than its rack space: 1U is 44.45 − 0.79 = 43.66 mm, and 3U is
    // 133.35 − 0.79 = 132.56 mm.
    EXPECT_NEAR(box.max_y - box.min_y, c.u * 44.45 - 0.79, 1e-9) << c.standard;
    EXPECT_EQ(p->holes.size(), c.slots) << c.standard;
    // With no marks the fastener count equals the hole count, so nothing but ear slots is cut.
    EXPECT_EQ(in_group(*p, "fastener").size(), c.slots) << c.standard;
    EXPECT_EQ(p->name, "panel");
    expect_clear_of_ears(*p, c.standard);
  }
}

TEST(RackPanelBuilder, MarksThatDoNothing) {
  // U is 1 here, so the condition U > 1 is false and the fans are skipped. The text mark adds no
  // hole either, which leaves the six ear slots.
  auto f = panel_fixture(
      "{ rack_fans = { size = 80, count = 1, guard = \"'open'\", web = 2, vent_size = 5 }, when = \"U > 1\" },"
      "{ text = { text = \"'x'\" } }");
  auto p = build(f);
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(p->holes.size(), 6u);
  // A failing condition ends the build.
  auto bad = panel_fixture("{ rack_slot = { height = 10, corner = 2 }, when = \"NOPE > 1\" }");
  // NOPE is not in the scope, so the condition is an error and not merely false. The mark must not
  // be dropped in silence as the one above is.
  EXPECT_FALSE(build(bad));
}

TEST(RackPanelBuilder, FansAsManyAsFit) {
  struct Case {
    int size;
    std::size_t fans;
    double r;
  } cases[] = {{40, 10, 18}, {80, 5, 38}, {120, 3, 58}};
  // A count of 0 asks for as many fans as fit. The radius is half the fan size less 2 mm, so 80
  // gives 38; the grille test keeps to 38 too with a web of 1.5, so the 2 does not follow the web.
  for (const Case& c : cases) {
    auto f = panel_fixture("{ rack_fans = { size = " + std::to_string(c.size) +
                           ", count = 0, guard = \"'open'\", web = 2, vent_size = 5 } }");
    auto p = build(f);
    ASSERT_TRUE(p) << c.size << ": " << p.error().message;
    const auto fans = in_group(*p, "fan");
    ASSERT_EQ(fans.size(), c.fans) << c.size;
    for (std::size_t i : fans) {
      EXPECT_NEAR(p->holes[i].bounds().max_x - p->holes[i].bounds().min_x, 2 * c.r, 1e-9);
      // Token 0 stands on an open fan hole; the cells of a grille carry 1, as the grille and vent
      // tests check.
      EXPECT_EQ(p->block_tokens[i], 0);
    }
    // Four screw holes a fan beside the six ear slots.
    EXPECT_EQ(in_group(*p, "fastener").size(), 6 + 4 * c.fans) << c.size;
    // Only the 40 mm fan fits a 1U plate: its opening is 36 mm across on a face 43.66 mm high. An
    // 80 mm fan opens 76 mm and would run past the plate edges, so the inside check cannot hold
    // for the larger sizes.
    if (c.size == 40) expect_clear_of_ears(*p, "40 mm fans");
  }
}

TEST(RackPanelBuilder, FanGrillesStayInsideTheirCircle) {
  // Two units give a face 88.11 mm high, enough for an 80 mm fan to pass the plate check at the
  // end.
  auto f = panel_fixture("{ rack_fans = { size = 80, count = 2, guard = \"'grille'\", web = 1.5, vent_size = 6 } }",
                         "", "19", 2);
  auto p = build(f);
  ASSERT_TRUE(p) << p.error().message;
  const auto cells = in_group(*p, "fan");
  // Guards the loop below, which would pass without checking anything if no cells were cut.
  ASSERT_GT(cells.size(), 10u);
  // The two fans stand at a quarter and three quarters of the work field.
  const double x0 = 16.30000000000001 + 3, x1 = 466.3 - 3, cy = (2 * 44.45 - 0.79) / 2;
  for (std::size_t i : cells) {
    const Rect& b = p->holes[i].bounds();
    // A cell belongs to the fan on its side of the field's middle. The field runs from 19.3 to
    // 463.3, so its middle is 241.3 and the fans are centred at 130.3 and 352.3.
    const double cx = (b.min_x + b.max_x) / 2 < (x0 + x1) / 2 ? x0 + (x1 - x0) / 4 : x0 + 3 * (x1 - x0) / 4;
    const double dx = std::max(std::fabs(b.min_x - cx), std::fabs(b.max_x - cx));
    const double dy = std::max(std::fabs(b.min_y - cy), std::fabs(b.max_y - cy));
    // dx and dy reach to the farthest corner of the cell's bounding box, so the whole cell lies
    // within 38 mm whenever that corner does.
    EXPECT_LE(std::hypot(dx, dy), 38 + 1e-9) << i;
    EXPECT_EQ(p->block_tokens[i], 1);
  }
  expect_clear_of_ears(*p, "grille");
  // "Grille" is not the grille: plain openings. Web and vent size are read
  // whatever the guard.
  auto other = panel_fixture("{ rack_fans = { size = 80, count = 2, guard = \"'Grille'\", web = 1.5, vent_size = 6 } }");
  // Two holes for two fans: the guard text is compared with its case, and one that doesn't match
  // gives a single opening per fan.
  EXPECT_EQ(in_group(*build(other), "fan").size(), 2u);
  // An open guard has no use for a web in its result, yet leaving the key out is still an error.
  auto no_web = panel_fixture("{ rack_fans = { size = 80, count = 2, guard = \"'open'\", vent_size = 6 } }");
  EXPECT_EQ(build(no_web).error().message, "rack_fans has no web");
  // Fan sizes come from a fixed set, so 81 is refused and not rounded to 80.
  auto odd = panel_fixture("{ rack_fans = { size = 81, count = 2, guard = \"'open'\", web = 1, vent_size = 6 } }");
  EXPECT_EQ(build(odd).error().message, "no standard fan size 81");
}

TEST(RackPanelBuilder, PassThroughSlotSpansTheFace) {
  // A corner of 30 is more than the 20 mm slot height can hold. The build must still succeed, with
  // the slot at its full size.
  auto f = panel_fixture("{ rack_slot = { height = 20, corner = 30 } }");
  auto p = build(f);
  ASSERT_TRUE(p) << p.error().message;
  const auto slot = in_group(*p, "passthrough");
  ASSERT_EQ(slot.size(), 1u);
  const Rect& b = p->holes[slot[0]].bounds();
  // The slot ends a 3 mm cut web inside the face at each side, from 19.3 to 463.3. Upright it is
  // centred: (43.66 − 20) / 2 = 11.83 up to 31.83.
  EXPECT_NEAR(b.min_x, 16.30000000000001 + 3, 1e-9);
  EXPECT_NEAR(b.max_x, 466.3 - 3, 1e-9);
  EXPECT_NEAR(b.min_y, (43.66 - 20) / 2, 1e-9);
  EXPECT_NEAR(b.max_y, (43.66 + 20) / 2, 1e-9);
  expect_clear_of_ears(*p, "slot");
}

TEST(RackPanelBuilder, VentsAreCutAsAGrille) {
  auto f = panel_fixture(
      "{ rack_vents = { border = 6, web = 2, size = 5, edge = \"'edge'\", pattern = \"'hex'\" } }", "", "19", 2);
  auto p = build(f);
  ASSERT_TRUE(p) << p.error().message;
  const auto vents = in_group(*p, "vent");
  // Requires a real field of vents, so that the token loop below has something to check.
  ASSERT_GT(vents.size(), 20u);
  for (std::size_t i : vents) EXPECT_EQ(p->block_tokens[i], 1);
  expect_clear_of_ears(*p, "vents");
}

// Ports and group are names, not numbers, so one mark serves every count. They resolve only in the
// scope that keystone_fixture installs.
constexpr const char* kKeystones =
    "{ rack_keystones = { w = 14.9, h = 19.2, pitch = 18, web = 1.5, ports = \"PORTS\", group = \"GROUP\" } }";

KindFixture keystone_fixture(double ports, double group, double u = 2, const std::string& standard = "19") {
  auto f = panel_fixture(kKeystones, "", standard, u);
  // Replaces the scope made by panel_fixture, which knows neither PORTS nor GROUP. The definition
  // stays the same, and the cut parameters must repeat those of panel_fixture, or the 3 mm web
  // expected below would change.
  f.scope = std::make_unique<definition::EvalScope>(
      *f.definition, definition::ValueMap{{"U", num(u)}, {"TOOL", num(3)}, {"PORTS", num(ports)}, {"GROUP", num(group)}},
      definition::CutParams{3, 0, 0.2, 1, 0.1, 1.6375, false});
  return f;
}

TEST(RackPanelBuilder, KeystonesInPocketsNumberedAcrossGroups) {
  // Eight ports in groups of three leave a last group of two.
  auto f = keystone_fixture(8, 3);
  auto p = build(f);
  ASSERT_TRUE(p) << p.error().message;
  const auto jacks = in_group(*p, "keystone");
  ASSERT_EQ(jacks.size(), 8u);
  // Groups of 3, 3 and 2: three pockets, each holding its jacks, a cut web apart.
  ASSERT_EQ(p->pockets.size(), 3u);
  const std::size_t per_pocket[] = {3, 3, 2};
  // Runs on across the pockets and is not reset, so the jacks must come out group by group: 0 to
  // 2, then 3 to 5, then 6 and 7.
  std::size_t next = 0;
  for (std::size_t g = 0; g < 3; ++g) {
    EXPECT_NEAR(p->pockets[g].depth, 1.5, 1e-12);
    const Rect& pocket = p->pockets[g].region.bounds();
    // A pocket is its row of jacks plus 4 mm. Three jacks take 14.9 + 36 + 4 = 54.9 mm, and two
    // take 36.9 mm.
    EXPECT_NEAR(pocket.max_x - pocket.min_x, 14.9 + 18 * (per_pocket[g] - 1.0) + 4, 1e-9);
    if (g > 0) {
      EXPECT_NEAR(pocket.min_x - p->pockets[g - 1].region.bounds().max_x, 3, 1e-9);
    }
    for (std::size_t j = 0; j < per_pocket[g]; ++j, ++next) {
      EXPECT_TRUE(inside(p->holes[jacks[next]].bounds(), pocket)) << g << " " << j;
    }
  }
  // The row is centred on the face.
  const double left = p->pockets.front().region.bounds().min_x, right = p->pockets.back().region.bounds().max_x;
  // With two 3 mm webs the row is 54.9 + 54.9 + 36.9 + 6 = 152.7 mm long, from 164.95 to 317.65.
  // Its middle is 241.3, half of the 482.6 mm plate.
  EXPECT_NEAR((left + right) / 2, 241.3, 1e-9);
  // Labels 1 to 8: one stroke group per digit, none taller than 3 mm and
  // above the pockets.
  std::set<std::uint32_t> glyphs(p->score_tokens.begin(), p->score_tokens.end());
  // Counts distinct tokens, so a digit drawn with several strokes still counts once.
  EXPECT_EQ(glyphs.size(), 8u);
  // Both start beyond any coordinate on the plate, so the first vertex replaces them.
  double low = 1e9, high = -1e9;
  for (const auto& path : p->score_paths) {
    for (const auto& v : path.vertices) {
      low = std::min(low, v.y);
      high = std::max(high, v.y);
    }
  }
  EXPECT_LE(high - low, 3 + 1e-9);
  EXPECT_GE(low, p->pockets.front().region.bounds().max_y);
  expect_clear_of_ears(*p, "keystones");
}

TEST(RackPanelBuilder, KeystoneCountsAndLabels) {
  // 1U with tall jacks: the pocket leaves too little room above it for a label.
  auto low = panel_fixture(
      "{ rack_keystones = { w = 14.9, h = 30, pitch = 18, web = 1.5, ports = 4, group = 0 } }", "", "19", 1);
  auto one_u = build(low);
  ASSERT_TRUE(one_u) << one_u.error().message;
  EXPECT_EQ(in_group(*one_u, "keystone").size(), 4u);
  // A group of 0 means no division: all four jacks share one pocket.
  EXPECT_EQ(one_u->pockets.size(), 1u);
  EXPECT_TRUE(one_u->score_paths.empty());
  // Ports 0: as many as the work field holds; a 10-inch face holds fewer.
  auto most19 = keystone_fixture(0, 0);
  auto most10 = keystone_fixture(0, 0, 2, "10");
  const std::size_t n19 = in_group(*build(most19), "keystone").size();
  const std::size_t n10 = in_group(*build(most10), "keystone").size();
  // On the 444 mm field, 24 jacks need 14.9 + 23 × 18 + 4 = 432.9 mm, and a 25th would bring that
  // to 450.9.
  EXPECT_EQ(n19, 24u);
  EXPECT_EQ(n10, 11u);
  // A jack wider than the face: no openings and no pockets.
  auto none_def = panel_fixture(
      "{ rack_keystones = { w = 500, h = 19.2, pitch = 18, web = 1.5, ports = 0, group = 0 } }", "", "19", 2);
  auto none = build(none_def);
  // Having no room for a jack is not an error; the panel is built without the openings.
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_TRUE(in_group(*none, "keystone").empty());
  EXPECT_TRUE(none->pockets.empty());
}

TEST(RackPanelBuilder, PartNamesAreLiteralTexts) {
  // A number and a missing key give the same message, since the part name is read as a literal
  // text and not evaluated.
  for (const char* keys : {"finger = 3", "x = 1"}) {
    auto f = panel_fixture(std::string("{ rack_manager_slots = { ") + keys + " } }");
    EXPECT_EQ(build(f).error().message, "rack_manager_slots names the finger") << keys;
  }
  for (const char* keys : {"baffle = 3", "x = 1"}) {
    auto f = panel_fixture(std::string("{ rack_baffle_mortises = { ") + keys + " } }");
    EXPECT_EQ(build(f).error().message, "rack_baffle_mortises names a baffle") << keys;
  }
}

TEST(RackPanelBuilder, ManagerSlotsForEveryFinger) {
  // The two parts refer to each other by name: the mark names the finger part, and that part names
  // the panel as its face. Both tables must be in the definition.
  auto f = panel_fixture("{ rack_manager_slots = { finger = \"finger\" } }",
                         "[parts.finger]\nrack_manager = { face = \"panel\", pitch = 40, reach = 80, count = 0 }\n");
  auto p = build(f);
  ASSERT_TRUE(p) << p.error().message;
  std::size_t slots = 0;
  for (std::size_t i = 0; i < p->holes.size(); ++i) {
    // Finger slots carry no group, which sets them apart from the ear slots in the fastener group.
    if (p->holes_groups[i].empty()) {
      ++slots;
      EXPECT_EQ(p->glyph_tokens[i], 1);
    }
  }
  // The expected count comes from the finger's own layout in the same scope. The panel must cut
  // one slot for each hook, or the fingers would not fit it.
  auto finger = cable_manager_finger(*f, "finger");
  ASSERT_TRUE(finger) << finger.error().message;
  const std::uint32_t fingers = cable_manager_fingers(*finger);
  // Twelve fingers at a pitch of 40 span 11 × 40 = 440 mm, within the 444 mm field.
  EXPECT_EQ(fingers, 12u);
  std::size_t hooks = 0;
  for (std::uint32_t i = 0; i < fingers; ++i) hooks += rack_manager_finger_hooks(*finger, i)->size();
  EXPECT_EQ(slots, hooks);
  expect_clear_of_ears(*p, "manager");
}

TEST(RackPanelBuilder, BaffleMortisesAtTheCheeks) {
  const std::string baffle =
      "[parts.baffle]\nrack_baffle = { role = \"baffle\", face = \"panel\", gap = 20, vent_pattern = \"'hex'\", "
      "vent_web = 2, vent_size = 5, vent_edge = \"'edge'\" }\n";
  // A low and a tall face, as the cheek line the mortises are spread along grows with the height.
  for (double u : {1.0, 4.0}) {
    auto f = panel_fixture("{ rack_baffle_mortises = { baffle = \"baffle\" } }", baffle, "19", u);
    auto p = build(f);
    ASSERT_TRUE(p) << p.error().message;
    auto face = rack_baffle_face(*f, "baffle");
    ASSERT_TRUE(face) << face.error().message;
    const double left = *rack_baffle_cheek_x(*face, CheekSide::Left);
    const double right = *rack_baffle_cheek_x(*face, CheekSide::Right);
    std::size_t at_left = 0, at_right = 0;
    const std::size_t ears = in_group(*p, "fastener").size();
    for (std::size_t i : in_group(*p, "")) {
      const Rect& b = p->holes[i].bounds();
      const double x = (b.min_x + b.max_x) / 2;
      // Each comparison adds 0 or 1. A mortise on neither cheek line adds to no count, and the sum
      // after the loop then falls short of the number of holes.
      at_left += std::fabs(x - left) < 1e-9;
      at_right += std::fabs(x - right) < 1e-9;
      // A mortise takes a tab of the stock across and is at most 20 mm (plus
      // the fit) along the line, inside the cut web at both ends.
      EXPECT_NEAR(b.max_x - b.min_x, face->mortise_w, 1e-9);
      EXPECT_LE(b.max_y - b.min_y, 20 + face->joint_allowance + 1e-9);
      // The margin is two 3 mm webs at each end, so on a 1U face the mortises keep between 6 and
      // 37.66 mm.
      EXPECT_GE(b.min_y, 2 * 3 - 1e-9);
      EXPECT_LE(b.max_y, u * 44.45 - 0.79 - 6 + 1e-9);
    }
    EXPECT_GE(at_left, 1u) << u;
    EXPECT_EQ(at_left, at_right) << u;
    EXPECT_EQ(at_left + at_right + ears, p->holes.size());
    expect_clear_of_ears(*p, "mortises");
  }
}

TEST(RackPanelBuilder, TheKindDispatchBuildsIt) {
  // Goes through build_part, which has to find the kind from the part's own table; the other tests
  // call the panel builder directly.
  auto f = panel_fixture("");
  auto p = build_part(*f, "panel", mark_base::Settings{});
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(p->holes.size(), 6u);
}

}  // namespace
}  // namespace kolvo::product
