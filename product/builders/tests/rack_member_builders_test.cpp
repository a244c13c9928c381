// The rack's own members: the rail's three pieces and their joints, the
// shelf's role dispatch, and the cable manager's fingers against the face's
// slots.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "product/builders/kinds/rack_baffle.h"
#include "product/builders/kinds/rack_manager.h"
#include "product/builders/kinds/rack_rail_layout.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/part_builder.h"
#include "product/builders/rack_member_builders.h"
#include "product/builders/rack_panel_builder.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace rack_member_builders_test {

using geometry::Point;
using geometry::Rect;
using part::PartGeometry;
using testing::KindFixture;
using testing::num;
using testing::text;

KindFixture rail_fixture(double u, const std::string& standard = "'19'", double depth = 400) {
  std::string toml;
  for (const char* role : {"ear", "web", "ledge", "Ear"}) {
    toml += std::string("[parts.") + role + "_part]\nrack_rail = { role = \"" + role + "\", standard = \"" + standard +
            "\", u = \"U\", depth = " + std::to_string(depth) + ", ledge = 30 }\n";
  }
  toml += "[parts.roleless]\nrack_rail = { standard = \"'19'\", u = \"U\", depth = 400, ledge = 30 }\n";
  return KindFixture(toml, {{"U", num(u)}, {"TOOL", num(3.175)}}, definition::CutParams{6, 0, 0.2, 1, 0.2, 1.6375, false});
}

Result<PartGeometry> rail(KindFixture& f, const std::string& part) {
  return build_rack_rail(*f, part, mark_base::Settings{});
}

std::vector<double> slot_centres_y(const PartGeometry& p) {
  std::vector<double> ys;
  for (std::size_t i = 0; i < p.holes.size(); ++i) {
    if (p.holes_groups[i] == "fastener") ys.push_back((p.holes[i].bounds().min_y + p.holes[i].bounds().max_y) / 2);
  }
  return ys;
}

TEST(RackRailBuilder, EarSlotsAndHoleLine) {
  auto f = rail_fixture(1);
  auto ear = rail(f, "ear_part");
  ASSERT_TRUE(ear) << ear.error().message;
  testing::expect_flat_part(*ear, "ear");
  EXPECT_NEAR(ear->outline.bounds().max_y, 43.66, 1e-9);
  const std::vector<double> ys = slot_centres_y(*ear);
  ASSERT_EQ(ys.size(), 3u);
  EXPECT_NEAR(ys[0], 5.955, 1e-9);
  EXPECT_NEAR(ys[1], 21.83, 1e-9);
  EXPECT_NEAR(ys[2], 37.705, 1e-9);
  // The cut web is 3.175: the margin is 1 (w + 4.25 − E ≤ 1 for both
  // standards), the slot 2 (E + 1 − w − 0.5) long, centred s / 2 + 6 in.
  struct Case {
    const char* standard;
    double inset;
  } cases[] = {{"'19'", 7.55}, {"'10'", 7.1375}, {"'10in'", 7.55}, {"19", 7.55}, {"10", 7.1375}};
  for (const Case& c : cases) {
    auto g = rail_fixture(1, c.standard);
    auto piece = rail(g, "ear_part");
    ASSERT_TRUE(piece) << c.standard << ": " << piece.error().message;
    const double s = std::min(2 * (c.inset + 1 - 3.175 - 0.5), 10.0);
    for (std::size_t i = 0; i < piece->holes.size(); ++i) {
      const Rect& b = piece->holes[i].bounds();
      EXPECT_NEAR((b.min_x + b.max_x) / 2, s / 2 + 6, 1e-9) << c.standard;
      EXPECT_NEAR(b.max_x - b.min_x, s, 1e-9) << c.standard;
      EXPECT_LE(b.max_x - b.min_x, 10.0);
    }
  }
}

TEST(RackRailBuilder, UnitsAndRoles) {
  auto none = rail_fixture(0);
  EXPECT_EQ(rail(none, "ear_part").error().message, "a rack panel is at least 1U, got 0");
  auto rounded = rail_fixture(2.4);
  EXPECT_EQ(slot_centres_y(*rail(rounded, "ear_part")).size(), 6u);
  auto many = rail_fixture(1001);
  EXPECT_EQ(rail(many, "ear_part").error().message, "1001 is not a count from 0 to 1000");
  auto f = rail_fixture(1);
  EXPECT_EQ(rail(f, "Ear_part").error().message, "no rail role Ear");
  EXPECT_EQ(rail(f, "roleless").error().message, "no rail role ");
  EXPECT_EQ(rail(f, "nowhere").error().message, "nowhere is not part of a rail");
  auto dispatched = build_part(*f, "web_part", mark_base::Settings{});
  ASSERT_TRUE(dispatched) << dispatched.error().message;
}

// The stretches of a straight edge at `at` (x for a vertical edge) that its
// fingers take, as intervals along y: a finger's vertices stand beyond the
// line on `outside`'s side.
std::vector<std::pair<double, double>> finger_spans(const geometry::Polygon& outline, double at, double outside,
                                                   double above = -1e300) {
  std::vector<double> ys;
  for (const Point& v : outline.vertices()) {
    if ((v.x - at) * outside > 1e-9 && v.y > above) ys.push_back(v.y);
  }
  std::sort(ys.begin(), ys.end());
  std::vector<std::pair<double, double>> spans;
  for (std::size_t i = 0; i + 1 < ys.size(); i += 2) spans.push_back({ys[i], ys[i + 1]});
  return spans;
}

TEST(RackRailBuilder, WebAndEarFingersInterleave) {
  for (double u : {1.0, 3.0}) {
    auto f = rail_fixture(u);
    auto layout = rack_rail_layout(*f, "web_part");
    ASSERT_TRUE(layout) << layout.error().message;
    EXPECT_EQ(layout->ear_fingers % 2, 1u);
    EXPECT_GE(layout->ear_fingers, 3u);
    EXPECT_EQ(layout->length_fingers % 2, 1u);
    auto web = rail(f, "web_part");
    auto ear = rail(f, "ear_part");
    auto ledge = rail(f, "ledge_part");
    ASSERT_TRUE(web && ear && ledge);
    for (const auto* p : {&*web, &*ear, &*ledge}) testing::expect_flat_part(*p, p->name);
    const double t = 6;
    // The web's left edge (x = t) grows its fingers towards x < t, the ear's
    // inner side (x = a) towards x > a; mapped onto the joint's axis they
    // take turns, the fit left between each two.
    const auto web_spans = finger_spans(web->outline, t, -1);
    double a = 0;
    for (const Point& v : ear->outline.vertices()) {
      if (std::fabs(v.y - layout->h) < 1e-9) a = std::max(a, v.x);
    }
    // The ear's foot under its inner side is no finger.
    const auto ear_spans = finger_spans(ear->outline, a, 1, t + 1e-9);
    ASSERT_FALSE(web_spans.empty());
    ASSERT_FALSE(ear_spans.empty());
    EXPECT_EQ(web_spans.size() + ear_spans.size(), layout->ear_fingers) << u;
    std::vector<std::pair<double, double>> all = web_spans;
    all.insert(all.end(), ear_spans.begin(), ear_spans.end());
    std::sort(all.begin(), all.end());
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
      EXPECT_GE(all[i + 1].first - all[i].second, -1e-9) << u << " overlap at " << i;
      const bool this_on_web = std::find(web_spans.begin(), web_spans.end(), all[i]) != web_spans.end();
      const bool next_on_web = std::find(web_spans.begin(), web_spans.end(), all[i + 1]) != web_spans.end();
      const bool same_piece = this_on_web == next_on_web;
      EXPECT_FALSE(same_piece) << u << " at " << i;
    }
  }
}

KindFixture shelf_fixture() {
  std::string toml = "[parts.front]\nrack_panel = { u = 2 }\n";
  const std::string keys = ", face = \"front\", spacing = 400, supports = 1, over_l = 0, over_r = 0";
  for (const char* role : {"top", "bar", "rear", "side", "strap", "support", "counter", "diagonal", "Top"}) {
    toml += std::string("[parts.") + role + "_part]\nrack_shelf = { role = \"" + role + "\"" + keys + " }\n";
  }
  toml += "[parts.face_part]\nrack_shelf = { role = \"front\"" + keys + " }\nrack_panel = { u = 2 }\n";
  return KindFixture(toml, {{"TOOL", num(3.175)}}, definition::CutParams{6, 0, 0.2, 1, 0.2, 1.6375, false});
}

TEST(RackShelfBuilder, RolesDispatch) {
  auto f = shelf_fixture();
  for (const char* role : {"top", "bar", "rear", "side", "strap", "support", "counter", "diagonal"}) {
    auto piece = build_rack_shelf(*f, std::string(role) + "_part", mark_base::Settings{});
    ASSERT_TRUE(piece) << role << ": " << piece.error().message;
    testing::expect_flat_part(*piece, role);
    // No vent asked for: no vent holes.
    EXPECT_EQ(std::count(piece->holes_groups.begin(), piece->holes_groups.end(), "vent"), 0) << role;
  }
  auto counter = build_rack_shelf(*f, "counter_part", mark_base::Settings{});
  auto diagonal = build_rack_shelf(*f, "diagonal_part", mark_base::Settings{});
  EXPECT_NE(counter->outline, diagonal->outline);
  EXPECT_EQ(counter->outline.bounds(), diagonal->outline.bounds());
  EXPECT_EQ(build_rack_shelf(*f, "Top_part", mark_base::Settings{}).error().message, "no shelf role Top");
  EXPECT_EQ(build_rack_shelf(*f, "front", mark_base::Settings{}).error().message, "front is not part of a rack shelf");
  // A face with both sections goes to the shelf's builder.
  auto face = build_part(*f, "face_part", mark_base::Settings{});
  ASSERT_TRUE(face) << face.error().message;
  EXPECT_EQ(face->name, "face_part");
}

KindFixture manager_fixture(double u, definition::CutParams cut = definition::CutParams{6, 0, 0.2, 1, 0.2, 1.6375, false}) {
  return KindFixture(
      "[parts.face]\nrack_panel = { u = \"U\" }\nmarks = [{ rack_manager_slots = { finger = \"finger\" } }]\n"
      "[parts.finger]\nrack_manager = { face = \"face\", pitch = 40, reach = 80, count = 0 }\n",
      {{"U", num(u)}, {"TOOL", num(3.175)}}, cut);
}

// The protrusions of the finger's plugging side (x < 0), as y ranges.
std::vector<std::pair<double, double>> hook_spans(const PartGeometry& finger) {
  std::vector<std::pair<double, double>> spans;
  const auto& v = finger.outline.vertices();
  bool inside = false;
  double low = 0, high = 0;
  for (std::size_t i = 0; i <= v.size(); ++i) {
    const Point p = v[i % v.size()];
    if (p.x < -1e-9) {
      if (!inside) low = high = p.y;
      low = std::min(low, p.y);
      high = std::max(high, p.y);
      inside = true;
    } else if (inside) {
      spans.push_back({low, high});
      inside = false;
    }
  }
  return spans;
}

TEST(CableManagerBuilder, FingerHooksMeetTheFaceSlots) {
  for (double u : {1.0, 3.0}) {
    auto f = manager_fixture(u);
    auto finger = build_rack_manager_finger(*f, "finger");
    ASSERT_TRUE(finger) << finger.error().message;
    testing::expect_flat_part(*finger, "finger");
    auto record = cable_manager_finger(*f, "finger");
    ASSERT_TRUE(record);
    const double h = record->field.max_y - record->field.min_y;
    auto distances = cable_manager_hook_distances(*record);
    ASSERT_TRUE(distances);
    if (u == 1.0) {
      // b 0.2, r 1.6375: the first hook at 14.8375, one hook, at the middle
      // of (14.8375, H − 9).
      ASSERT_EQ(distances->size(), 1u);
      EXPECT_NEAR(distances->front(), (14.8375 + h - 9) / 2, 1e-9);
    }
    auto hooks = hook_spans(*finger);
    // Highest first, as the distances run down from the top.
    std::sort(hooks.begin(), hooks.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
    ASSERT_EQ(hooks.size(), distances->size()) << u;
    // The face's slots for finger 0 stand at the same distances below the
    // field's top, and each hook's head lies within its slot's height.
    auto face = build_rack_panel(*f, "face", mark_base::Settings{});
    ASSERT_TRUE(face) << face.error().message;
    auto slots = rack_manager_finger_hooks(*record, 0);
    ASSERT_TRUE(slots);
    ASSERT_EQ(slots->size(), hooks.size());
    for (std::size_t i = 0; i < hooks.size(); ++i) {
      // The finger's y is the face's y less the field's bottom.
      const Rect& slot = (*slots)[i].outline.bounds();
      const double top = record->field.max_y - record->field.min_y;
      const auto& hook = hooks[i];
      EXPECT_LE(slot.max_y - slot.min_y, hook.second - hook.first + 16 + 1e-6);
      EXPECT_NEAR(top - (*distances)[i], (hook.first + hook.second) / 2, 16.0) << u << " " << i;
    }
    // Only the free end's corners are rounded, by min(H / 2 − 1, 10).
    std::size_t arcs = 0;
    const auto& edges = finger->outline.edge_arcs();
    for (std::size_t i = 0; i < edges.size(); ++i) {
      if (!edges[i].is_arc()) continue;
      const Point p = finger->outline.vertices()[i];
      if (p.x > 1) ++arcs;
    }
    EXPECT_EQ(arcs, 2u);
    EXPECT_NEAR(finger->outline.bounds().max_x, 80, 1e-9);
  }
  // A negative clearance moves the first hook up; the hooks still grow.
  auto tight = manager_fixture(2, definition::CutParams{6, 0, 0.0, 1, -0.3, 1.6375, false});
  auto record = cable_manager_finger(*tight, "finger");
  ASSERT_TRUE(record);
  auto close = cable_manager_hook_distances(*record);
  ASSERT_TRUE(close);
  EXPECT_NEAR(close->front(), record->slide_allowance + 13 + 1.6375, 1e-9);
  EXPECT_TRUE(build_rack_manager_finger(*tight, "finger"));
}

KindFixture baffle_fixture(double u, const std::string& standard = "19") {
  const std::string keys = ", face = \"face\", gap = 25, vent_pattern = \"'hex'\", vent_web = 2, vent_size = 5, "
                           "vent_edge = \"'edge'\"";
  return KindFixture("[parts.face]\nrack_panel = { standard = \"'" + standard + "'\", u = \"U\" }\n"
                     "marks = [{ rack_baffle_mortises = { baffle = \"baffle\" } }]\n"
                     "[parts.baffle]\nrack_baffle = { role = \"baffle\"" + keys + " }\n"
                     "[parts.cheek]\nrack_baffle = { role = \"cheek\"" + keys + " }\n"
                     "[parts.Cheek]\nrack_baffle = { role = \"Cheek\"" + keys + " }\n",
                     {{"U", num(u)}, {"TOOL", num(3.175)}}, definition::CutParams{6, 0, 0.2, 1, 0.1, 1.6375, false});
}

TEST(RackBaffleBuilder, PlateAndCheeksMate) {
  auto f = baffle_fixture(2);
  auto plate = build_rack_baffle(*f, "baffle", mark_base::Settings{});
  auto cheek = build_rack_baffle(*f, "cheek", mark_base::Settings{});
  ASSERT_TRUE(plate) << plate.error().message;
  ASSERT_TRUE(cheek) << cheek.error().message;
  testing::expect_flat_part(*plate, "baffle");
  testing::expect_flat_part(*cheek, "cheek");
  EXPECT_NEAR(plate->outline.bounds().max_x, 448, 1e-9);
  EXPECT_NEAR(plate->outline.bounds().max_y, 88.11, 1e-9);
  const double w = 3.175;
  // The cheek's body is gap × (88.11 − 2w); its tabs stand out of both sides.
  EXPECT_NEAR(cheek->outline.bounds().max_y - cheek->outline.bounds().min_y, 88.11 - 2 * w, 1e-9);
  const auto left = finger_spans(cheek->outline, 0, -1);
  const auto right = finger_spans(cheek->outline, 25, 1);
  ASSERT_FALSE(left.empty());
  ASSERT_EQ(left.size(), right.size());  // the two rows at the same heights
  for (std::size_t i = 0; i < left.size(); ++i) {
    EXPECT_NEAR(left[i].first, right[i].first, 1e-9);
    EXPECT_NEAR(left[i].second, right[i].second, 1e-9);
  }
  // The plate's slots: two rows, each slot at the height of a cheek tab (the
  // cheek stands w above the plate's bottom), a little longer than the tab.
  std::vector<Rect> slots;
  std::size_t vents = 0;
  for (std::size_t i = 0; i < plate->holes.size(); ++i) {
    if (plate->holes_groups[i] == "vent") {
      ++vents;
      EXPECT_LT(plate->holes[i].bounds().max_y, 88.11 / 2);
    } else {
      slots.push_back(plate->holes[i].bounds());
    }
  }
  EXPECT_GT(vents, 0u);
  ASSERT_EQ(slots.size(), 2 * left.size());
  for (const Rect& slot : slots) {
    bool takes = false;
    for (const auto& [low, high] : left) {
      takes = takes || (slot.min_y <= low + w + 1e-9 && slot.max_y >= high + w - 1e-9 &&
                        std::fabs((slot.min_y + slot.max_y) / 2 - (low + high) / 2 - w) < 1e-9);
    }
    EXPECT_TRUE(takes) << slot.min_y;
    EXPECT_NEAR(slot.max_x - slot.min_x, 6.1, 1e-9);
  }
  EXPECT_EQ(build_rack_baffle(*f, "Cheek", mark_base::Settings{}).error().message, "no baffle role Cheek");
  EXPECT_EQ(build_rack_baffle(*f, "face", mark_base::Settings{}).error().message, "face is not part of a baffle");
  auto ten = baffle_fixture(1, "10");
  EXPECT_NEAR(build_rack_baffle(*ten, "baffle", mark_base::Settings{})->outline.bounds().max_x, 220.25, 1e-9);
}

// The plate's vents are cut with the stock's cutter: on a laser every cell of
// the lower half is kept; a router drops those that would meet a corner
// relief. Either way they are holes of group "vent" and the slot rows stay.
TEST(RackBaffleBuilder, VentsFollowTheCutter) {
  auto f = baffle_fixture(2);
  auto baffle = rack_baffle_face(*f, "baffle");
  ASSERT_TRUE(baffle) << baffle.error().message;
  auto cells = rack_baffle_vents(*baffle);
  ASSERT_TRUE(cells) << cells.error().message;
  ASSERT_FALSE(cells->empty());
  mark_base::Settings laser;
  laser.set("MACHINING", std::string("laser"));
  mark_base::Settings router;
  router.set("TOOL", 6.0);
  auto on_laser = build_rack_baffle(*f, "baffle", laser);
  auto on_router = build_rack_baffle(*f, "baffle", router);
  ASSERT_TRUE(on_laser) << on_laser.error().message;
  ASSERT_TRUE(on_router) << on_router.error().message;
  auto count = [](const PartGeometry& p, const std::string& group) {
    return static_cast<std::size_t>(std::count(p.holes_groups.begin(), p.holes_groups.end(), group));
  };
  EXPECT_EQ(count(*on_laser, "vent"), cells->size());
  EXPECT_LT(count(*on_router, "vent"), cells->size());
  EXPECT_EQ(on_laser->holes.size() - count(*on_laser, "vent"), on_router->holes.size() - count(*on_router, "vent"));
}

}  // namespace
}  // namespace kolvo::product
