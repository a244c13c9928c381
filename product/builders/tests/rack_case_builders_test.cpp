// The cantilever shelf's face (seat slots, notch, opening, hook slots that
// the sides' hooks meet) and role dispatch, and the mini rack's sides (rail
// slots, handles) and role dispatch, built through the kind builders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "product/builders/kinds/rack_cantilever.h"
#include "product/builders/kinds/rack_cantilever_layout.h"
#include "product/builders/kinds/rack_mini.h"
#include "product/builders/kinds/rack_mini_layout.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/part_builder.h"
#include "product/builders/rack_case_builders.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace rack_case_builders_test {

using geometry::Point;
using geometry::Rect;
using part::PartGeometry;
using testing::KindFixture;
using testing::num;
using testing::text;

// Every role beside the face shares the face's section; the face also carries
// the rack panel section that gives its units and standard.
constexpr std::string_view kShelf = R"(
[parts.face]
rack_panel = { standard = "STANDARD", u = "U" }
rack_cantilever = { role = "face", face = "face", deck_w = "DW", deck_d = 250, back_u = "BU", opening = "OPENING" }
[parts.deck]
rack_cantilever = { role = "deck", face = "face", deck_w = "DW", deck_d = 250, back_u = "BU", opening = "OPENING" }
[parts.side]
rack_cantilever = { role = "side", face = "face", deck_w = "DW", deck_d = 250, back_u = "BU", opening = "OPENING" }
[parts.back]
rack_cantilever = { role = "back", face = "face", deck_w = "DW", deck_d = 250, back_u = "BU", opening = "OPENING", back_opening = true }
[parts.Face]
rack_cantilever = { role = "Face", face = "face", deck_w = "DW", deck_d = 250, back_u = "BU" }
[parts.plain_face]
rack_panel = { standard = "STANDARD", u = "U" }
rack_cantilever = { role = "face", face = "plain_face", deck_w = "DW", deck_d = 250, back_u = 0 }
)";

// The defaults describe a 2U shelf for the 19 standard with a plain face. Each test names just the
// fields it varies, and what the zero widths lead to is read back from the layout, not assumed.
struct Shelf {
  double u = 2, deck_w = 0, back_u = 0;
  std::string opening = "no", standard = "19";
};

// Fills the names that kShelf quotes: numbers go in through num, strings through text. The cut
// parameters are the same for each shelf. Their 1.6375 equals 3.175 / 2 + 0.05, so it has to move
// together with TOOL if the cutter changes.
KindFixture shelf_of(const Shelf& s) {
  return KindFixture(kShelf,
                     {{"U", num(s.u)},
                      {"DW", num(s.deck_w)},
                      {"BU", num(s.back_u)},
                      {"OPENING", text(s.opening)},
                      {"STANDARD", text(s.standard)},
                      {"TOOL", num(3.175)}},
                     definition::CutParams{6, 0, 0.2, 1, 0.2, 1.6375, false});
}

// Gives the tests the layout worked out from the "face" section, so expected positions come from
// the same numbers the builders use. It checks with EXPECT because gtest's ASSERT macros return
// void and can't stand in a function that returns a value. A failed layout is recorded and an
// empty one returned.
CantileverLayout layout_of(KindFixture& f) {
  auto section = rack_cantilever_section(*f.definition, "face");
  EXPECT_TRUE(section);
  auto layout = rack_cantilever_layout(*f, *section);
  EXPECT_TRUE(layout) << layout.error().message;
  return layout ? *layout : CantileverLayout{};
}

// Calls the cantilever builder directly, past the choice of builder that build_part makes. Only
// RolesAndDispatch goes through build_part, to compare the two.
Result<PartGeometry> shelf_part(KindFixture& f, const std::string& part) {
  return build_rack_cantilever(*f, part, mark_base::Settings{});
}

// The seat slots: holes of no group whose box stands on the deck's line,
// drop high above it and slot wide below: their centres along x.
std::vector<double> seat_slots(const PartGeometry& face, const CantileverLayout& l) {
  std::vector<double> xs;
  for (std::size_t i = 0; i < face.holes.size(); ++i) {
    const Rect& b = face.holes[i].bounds();
    // holes_groups runs parallel to holes, so one index reads both. An empty group leaves out the
    // fastener slots and the opening.
    if (!face.holes_groups[i].empty()) continue;
    // Both the lower and the upper edge must match. The slot is slot_w wide about deck_y and
    // reaches higher by drop, which tells it from other holes without a group, such as the hook
    // slots.
    if (std::abs(b.min_y - (l.deck_y - l.slot_w / 2)) < 1e-9 && std::abs(b.max_y - (l.deck_y + l.slot_w / 2 + l.drop)) < 1e-9) {
      // The width is checked here, so each test that collects seat slots also proves they are 20
      // long plus the joint fit.
      EXPECT_NEAR(b.max_x - b.min_x, 20 + l.joint_fit, 1e-9);
      xs.push_back((b.min_x + b.max_x) / 2);
    }
  }
  // Sorted from left to right so that callers can compare by index, whatever order the builder cut
  // the holes in.
  std::sort(xs.begin(), xs.end());
  return xs;
}

std::size_t in_group(const PartGeometry& p, const std::string& group) {
  return static_cast<std::size_t>(std::count(p.holes_groups.begin(), p.holes_groups.end(), group));
}

// The outer slots stand 30 in from each edge of the deck: 210 − 30 = 180, 300 − 30 = 270, 100 − 30
// = 70. With 240 between the outer two a third slot comes in the middle, at 150; with 150 between
// them there is none.
TEST(RackCantileverBuilder, SeatSlotsAcrossTheDeck) {
  struct Case {
    double deck_w;
    std::vector<double> at;  // from the deck's left edge
  } cases[] = {{210, {30, 180}}, {300, {30, 150, 270}}, {100, {30, 70}}};
  for (const Case& c : cases) {
    auto f = shelf_of({.deck_w = c.deck_w});
    const CantileverLayout l = layout_of(f);
    auto face = shelf_part(f, "face");
    ASSERT_TRUE(face) << face.error().message;
    testing::expect_flat_part(*face, "face");
    const std::vector<double> xs = seat_slots(*face, l);
    // Stops the test on a wrong count, since the loop below indexes c.at by the slots found.
    ASSERT_EQ(xs.size(), c.at.size()) << c.deck_w;
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], l.deck_x + c.at[i], 1e-9) << c.deck_w;
    // The default shelf is 2U: 2 units × 3 slots × 2 ears = 12.
    EXPECT_EQ(in_group(*face, "fastener"), 12u);  // three a unit at each ear
    EXPECT_EQ(in_group(*face, "opening"), 0u);
  }
}

TEST(RackCantileverBuilder, OpeningTextsAndTheTenInchFace) {
  for (const std::string standard : {"19", "10"}) {
    const double panel_w = standard == "10" ? 254 : 482.6;
    // "Notch" with a capital must give the same plain face as "no": the texts are matched exactly,
    // and an unknown one is no error.
    for (const std::string opening : {"no", "notch", "yes", "Notch"}) {
      const std::string where = standard + " " + opening;
      auto f = shelf_of({.opening = opening, .standard = standard});
      const CantileverLayout l = layout_of(f);
      EXPECT_NEAR(l.deck_x, (panel_w - l.deck_w) / 2, 1e-9) << where;
      auto face = shelf_part(f, "face");
      ASSERT_TRUE(face) << where << ": " << face.error().message;
      testing::expect_flat_part(*face, where);
      const Rect& box = face->outline.bounds();
      EXPECT_NEAR(box.min_x, 0, 1e-9) << where;
      EXPECT_NEAR(box.max_x, panel_w, 1e-9) << where;
      EXPECT_NEAR(box.max_y, l.face_h, 1e-9) << where;
      const bool notch = opening == "notch";
      // Only the notch replaces the seat slots. With "yes" the slots stay and the opening is cut
      // as well.
      EXPECT_EQ(seat_slots(*face, l).empty(), notch) << where;
      // A face without a notch is a bare rectangle of four vertices; the notch is cut into the
      // outline itself, not added as a hole.
      EXPECT_EQ(face->outline.size() == 4, !notch) << where;
      EXPECT_EQ(in_group(*face, "opening"), opening == "yes" ? 1u : 0u) << where;
      if (opening == "yes") {
        const Rect deck = *cantilever_face_opening(l);
        for (std::size_t i = 0; i < face->holes.size(); ++i) {
          if (face->holes_groups[i] != "opening") continue;
          const Rect& b = face->holes[i].bounds();
          EXPECT_NEAR(b.min_x, deck.min_x, 1e-9);
          EXPECT_NEAR(b.max_y, deck.max_y, 1e-9);
          // Corners of radius 4 (3.175 / 2 + 0.05 is less): the hole is
          // smaller than its box by the four corners' cut-offs.
          const double w = deck.max_x - deck.min_x, h = deck.max_y - deck.min_y;
          // Each rounded corner removes r² − πr² / 4, so four remove (4 − π) r², which is about
          // 13.73 for r = 4. The absolute value keeps the check free of the direction the hole is
          // wound in.
          EXPECT_NEAR(std::abs(face->holes[i].signed_area()), w * h - (4 - std::numbers::pi) * 16, 1e-6);
        }
      }
      if (notch) {
        // The notch's floor lies under the deck, between the deck rectangle's sides.
        const Rect deck = *cantilever_face_opening(l);
        bool floor = false;
        for (const Point& v : face->outline.vertices()) {
          // Looks for the notch's lower left corner: on the deck rectangle's left side and half a
          // thickness below the deck's line.
          if (std::abs(v.y - (l.deck_y - l.t / 2)) < 1e-9 && std::abs(v.x - deck.min_x) < 1e-9) floor = true;
        }
        EXPECT_TRUE(floor) << where;
      }
    }
  }
}

// The x ranges, in the face's coordinates, of the fingers standing up from a
// notched face's floor and forward from the deck's front edge.
std::vector<std::pair<double, double>> spans(std::vector<double> xs) {
  // After sorting, each two neighbours are one finger's ends: 10, 30, 50, 70 give (10, 30) and
  // (50, 70). This holds only if a finger adds exactly two vertices to the list. Writing i + 1 <
  // size() keeps an empty list from wrapping the unsigned size.
  std::sort(xs.begin(), xs.end());
  std::vector<std::pair<double, double>> out;
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2) out.push_back({xs[i], xs[i + 1]});
  return out;
}

TEST(RackCantileverBuilder, NotchFloorAndDeckFingersInterleave) {
  for (double u : {1.0, 3.0}) {
    auto f = shelf_of({.u = u, .opening = "notch"});
    const CantileverLayout l = layout_of(f);
    auto face = shelf_part(f, "face");
    auto deck = shelf_part(f, "deck");
    ASSERT_TRUE(face) << face.error().message;
    ASSERT_TRUE(deck) << deck.error().message;
    const Rect opening = *cantilever_face_opening(l);
    const double floor = l.deck_y - l.t / 2;
    std::vector<double> up, forward;
    for (const Point& v : face->outline.vertices()) {
      // Keeps the finger tips: above the floor but no more than one thickness, which leaves out
      // the floor's own vertices and the face's top. The x limits keep to the notch.
      if (v.y > floor + 1e-9 && v.y <= floor + l.t + 1e-9 && v.x > opening.min_x - 1e-9 && v.x < opening.max_x + 1e-9) {
        up.push_back(v.x);
      }
    }
    for (const Point& v : deck->outline.vertices()) {
      // The deck's fingers stand out below its y = 0. Its x starts at its own left edge, so deck_x
      // is added to compare it with the face.
      if (v.y < -1e-9) forward.push_back(v.x + l.deck_x);
    }
    const auto a = spans(up), b = spans(forward);
    const std::int32_t n = *opening_finger_count(l);
    // The deck takes both ends, the floor the fingers between.
    ASSERT_EQ(a.size() + b.size(), static_cast<std::size_t>(n)) << u;
    // One finger more on the deck makes the total odd, 5 being 3 and 2 for example. It also means
    // that b[i + 1] exists for each i of a in the loop below.
    ASSERT_EQ(b.size(), a.size() + 1) << u;
    EXPECT_NEAR(b.front().first, opening.min_x, 1e-9);
    EXPECT_NEAR(b.back().second, opening.max_x, 1e-9);
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Strictly less, so neighbouring fingers must leave a gap and may not even touch.
      EXPECT_LT(b[i].second, a[i].first) << u << " finger " << i;
      EXPECT_LT(a[i].second, b[i + 1].first) << u << " finger " << i;
    }
  }
}

// A deck 5 wide leaves no room for the opening's rectangle, so its left side would pass its right.
// The error must come back as a result, and the message is matched around its numbers so that they
// are not pinned here.
TEST(RackCantileverBuilder, DeckRectangleThatDoesNotFitFails) {
  for (const std::string opening : {"notch", "yes"}) {
    auto f = shelf_of({.deck_w = 5, .opening = opening});
    auto face = shelf_part(f, "face");
    ASSERT_FALSE(face) << opening;
    EXPECT_TRUE(face.error().message.starts_with("minX (")) << opening << ": " << face.error().message;
    EXPECT_TRUE(face.error().message.find(") must be <= maxX (") != std::string::npos) << face.error().message;
  }
  auto plain = shelf_of({.deck_w = 5});
  EXPECT_TRUE(shelf_part(plain, "face")) << "a seat row needs no deck rectangle";
}

// The sides' front hooks enter the face's two rows of hook slots: one list of
// heights, each slot on the side's mid-plane.
TEST(RackCantileverBuilder, SideHooksMeetTheFaceSlots) {
  for (double u : {1.0, 2.0, 4.0}) {
    auto f = shelf_of({.u = u});
    const CantileverLayout l = layout_of(f);
    auto face = shelf_part(f, "face");
    auto side = shelf_part(f, "side");
    ASSERT_TRUE(face) << face.error().message;
    ASSERT_TRUE(side) << side.error().message;
    const std::vector<double> hooks = *cantilever_hook_positions(l);
    // The sides stand outside the deck, so their mid-planes lie half a thickness beyond its left
    // and right edges. The one side piece is checked against both rows.
    for (double x : {l.deck_x - l.t / 2, l.deck_x + l.deck_w + l.t / 2}) {
      std::vector<Rect> slots;
      for (std::size_t i = 0; i < face->holes.size(); ++i) {
        const Rect& b = face->holes[i].bounds();
        // Matching the centre along x separates the hook slots from the seat slots, which lie
        // further in over the deck.
        if (face->holes_groups[i].empty() && std::abs((b.min_x + b.max_x) / 2 - x) < 1e-6) slots.push_back(b);
      }
      ASSERT_EQ(slots.size(), hooks.size()) << u << " at " << x;
      // Highest slot first, because the hooks are given as distances down from the face's top.
      std::sort(slots.begin(), slots.end(), [](const Rect& a, const Rect& b) { return a.min_y > b.min_y; });
      for (std::size_t i = 0; i < hooks.size(); ++i) {
        const double y = l.face_h - hooks[i];
        double lo = 1e300, hi = -1e300;
        for (const Point& v : side->outline.vertices()) {
          // Gathers the lowest and highest point of the hook near y from the vertices that stand
          // out beyond x = 0. The reach of 7 each way keeps a neighbouring hook out of the range.
          if (v.x < -1e-9 && std::abs(v.y - y) <= 7 + 1e-9) lo = std::min(lo, v.y), hi = std::max(hi, v.y);
        }
        // With no vertex found, lo stays at 1e300 and hi at −1e300, so a missing hook fails here
        // and can't slip through the comparisons below.
        ASSERT_LT(lo, hi) << u << " hook " << i;
        // Lifted by the drop the head passes through the slot.
        EXPECT_GE(lo + l.drop, slots[i].min_y - 1e-9) << u << " hook " << i;
        EXPECT_LE(hi + l.drop, slots[i].max_y + 1e-9) << u << " hook " << i;
      }
    }
  }
}

TEST(RackCantileverBuilder, RolesAndDispatch) {
  auto f = shelf_of({.u = 2, .back_u = 2});
  for (const char* role : {"deck", "side", "back"}) {
    auto piece = shelf_part(f, role);
    ASSERT_TRUE(piece) << role << ": " << piece.error().message;
    EXPECT_EQ(piece->name, role);
    testing::expect_flat_part(*piece, role);
  }
  auto back = shelf_part(f, "back");
  // The opening text is "no" in this shelf, so the hole comes from the back's own back_opening
  // key.
  EXPECT_EQ(in_group(*back, "opening"), 1u);
  // Role names are matched with their case, so "Face" is refused, while a part with no section
  // gets a different message.
  EXPECT_EQ(shelf_part(f, "Face").error().message, "no shelf role Face");
  EXPECT_EQ(shelf_part(f, "nowhere").error().message, "nowhere is not part of a cantilever shelf");
  // The face sets rack_panel too: the part builder hands it to the
  // cantilever builder, which cuts the sides' hook slots.
  auto built = build_part(*f, "plain_face", mark_base::Settings{});
  ASSERT_TRUE(built) << built.error().message;
  auto direct = shelf_part(f, "plain_face");
  ASSERT_TRUE(direct);
  EXPECT_EQ(built->holes.size(), direct->holes.size());
  // More holes than fastener slots shows that the panel's slots are not all there is, so the
  // cantilever builder did the work.
  EXPECT_GT(built->holes.size(), in_group(*built, "fastener"));
}

constexpr std::string_view kMini = R"(
[parts.side]
rack_mini = { role = "side", depth = "DEPTH", finger_pitch = 50, u = "U", rear_rails = "REAR", rail_holes = "'round'", handles = "HANDLES", mount = "MOUNT" }
[parts.top_bottom]
rack_mini = { role = "top_bottom", depth = "DEPTH", finger_pitch = 50, u = "U", rear_rails = "REAR", rail_holes = "'round'", handles = "HANDLES", mount = "MOUNT" }
[parts.rail]
rack_mini = { role = "rail", depth = "DEPTH", finger_pitch = 50, u = "U", rear_rails = "REAR", rail_holes = "'round'", handles = "HANDLES", mount = "MOUNT" }
[parts.front]
rack_mini = { role = "face", depth = "DEPTH", finger_pitch = 50, u = "U", rear_rails = "REAR", rail_holes = "'round'", handles = "HANDLES", mount = "MOUNT" }
[parts.Side]
rack_mini = { role = "Side", depth = "DEPTH", finger_pitch = 50, u = "U", rear_rails = "REAR", rail_holes = "'round'", handles = "HANDLES", mount = "MOUNT" }
)";

struct Mini {
  double u = 4, depth = 200;
  std::string rear = "no", handles = "no", mount = "no";
  double tool = 3.175;
};

// The tool field only sets TOOL; the cut parameters stay those of router_cut(6) whatever cutter a
// test asks for.
KindFixture mini_of(const Mini& m) {
  return KindFixture(kMini,
                     {{"U", num(m.u)},
                      {"DEPTH", num(m.depth)},
                      {"REAR", text(m.rear)},
                      {"HANDLES", text(m.handles)},
                      {"MOUNT", text(m.mount)},
                      {"TOOL", num(m.tool)}},
                     testing::router_cut(6));
}

Result<PartGeometry> mini_part(KindFixture& f, const std::string& part) {
  return build_rack_mini(*f, part, mark_base::Settings{});
}

// The rail slots of a side: holes of no group whose centre lies on y, as
// (centre along x, length along x).
std::vector<std::pair<double, double>> rail_slots(const PartGeometry& side, double y) {
  std::vector<std::pair<double, double>> out;
  for (std::size_t i = 0; i < side.holes.size(); ++i) {
    const Rect& b = side.holes[i].bounds();
    // The centre line tells the front row from the back row. Sorting the pairs then orders the
    // slots by their centre along x.
    if (side.holes_groups[i].empty() && std::abs((b.min_y + b.max_y) / 2 - y) < 1e-9) {
      out.push_back({(b.min_x + b.max_x) / 2, b.max_x - b.min_x});
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(RackMiniBuilder, OneUnitSideHasOneTwentyMillimetreSlot) {
  // A 3.9 mm cutter leaves an end room of 3.9: with the 0.1 fit, w + c = 4.
  auto f = mini_of({.u = 1, .tool = 3.9});
  auto l = rack_mini_layout(*f, "side");
  ASSERT_TRUE(l) << l.error().message;
  // Checks the premise first: 3.9 + 0.1 = 4. If the layout's end room changed, the test would stop
  // here and not at a puzzling slot position.
  ASSERT_NEAR(l->cut_web + l->fit, 4.0, 1e-12);
  auto side = mini_part(f, "side");
  ASSERT_TRUE(side) << side.error().message;
  testing::expect_flat_part(*side, "side");
  const auto slots = rail_slots(*side, l->cut_web + l->slot_w / 2);
  ASSERT_EQ(slots.size(), 1u);
  // The centre is at 33.225, one thickness of 6 plus 27.225 along the rail. With the 0.1 fit the
  // slot is 20.1 long and runs from 23.175 to 43.275.
  EXPECT_NEAR(slots[0].first, 6 + 27.225, 1e-9);
  EXPECT_NEAR(slots[0].second, 20 + l->fit, 1e-9);
  EXPECT_TRUE(side->windows.empty());
}

TEST(RackMiniBuilder, SideSlotsTakeTheRailsTabs) {
  for (const std::string rear : {"no", "yes"}) {
    auto f = mini_of({.u = 4, .rear = rear});
    const RackMiniLayout l = *rack_mini_layout(*f, "side");
    auto side = mini_part(f, "side");
    auto rail = mini_part(f, "rail");
    ASSERT_TRUE(side) << side.error().message;
    ASSERT_TRUE(rail) << rail.error().message;
    // The rail's tabs stand left of x = 0, along y from the rail's foot; the
    // side's slots run along x from the ring's inside, t in.
    std::vector<double> ys;
    for (const Point& v : rail->outline.vertices()) {
      if (v.x < -1e-9) ys.push_back(v.y);
    }
    const auto tabs = spans(ys);
    const auto front = rail_slots(*side, l.cut_web + l.slot_w / 2);
    // The back row mirrors the front one about the middle of the depth, so both leave cut_web
    // between the slots and the side's edge.
    const auto back = rail_slots(*side, l.depth - l.cut_web - l.slot_w / 2);
    ASSERT_EQ(front.size(), tabs.size());
    EXPECT_EQ(back.size(), rear == "yes" ? tabs.size() : 0u);
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      // A height on the rail becomes an x on the side once the thickness t is added. The slot
      // shares the tab's centre and is longer by the fit, half of it at each end.
      EXPECT_NEAR(front[i].first, l.t + (tabs[i].first + tabs[i].second) / 2, 1e-9) << i;
      EXPECT_NEAR(front[i].second, tabs[i].second - tabs[i].first + l.fit, 1e-9) << i;
    }
    EXPECT_TRUE(side->windows.empty()) << rear;
  }
}

// Depths 120 and 200 both give a hole of 100 × 30, while 250 and 400 give larger ones. The length
// runs along the side's depth and the width across the ring's height.
TEST(RackMiniBuilder, HandlesAcrossTheSide) {
  struct Case {
    double depth, length, width;
  } cases[] = {{200, 100, 30}, {400, 140, 40}, {120, 100, 30}, {250, 110, 33}};
  for (const Case& c : cases) {
    auto f = mini_of({.u = 6, .depth = c.depth, .handles = "yes"});
    const RackMiniLayout l = *rack_mini_layout(*f, "side");
    auto side = mini_part(f, "side");
    ASSERT_TRUE(side) << c.depth << ": " << side.error().message;
    testing::expect_flat_part(*side, "side with handles");
    ASSERT_EQ(side->windows.size(), 1u) << c.depth;
    const Rect& window = side->windows[0].bounds();
    EXPECT_NEAR(window.max_x - window.min_x, c.width, 1e-9) << c.depth;
    EXPECT_NEAR(window.max_y - window.min_y, c.length, 1e-9) << c.depth;
    EXPECT_NEAR((window.min_x + window.max_x) / 2, rack_mini_ring_height(l) / 2, 1e-9);
    EXPECT_NEAR((window.min_y + window.max_y) / 2, c.depth / 2, 1e-9);
    // The same hole is cut, at least the end room inside the side's edges
    // (the least depth, 120, leaves 10 mm).
    bool cut = false;
    // windows and holes are separate lists, so a handle that is only recorded as a window would
    // not be cut. The two polygons must be equal, not just alike in their boxes.
    for (const geometry::Polygon& hole : side->holes) cut = cut || hole == side->windows[0];
    EXPECT_TRUE(cut) << c.depth;
    EXPECT_GE(window.min_y, l.cut_web) << c.depth;
    EXPECT_LE(window.max_y, c.depth - l.cut_web) << c.depth;
  }
}

TEST(RackMiniBuilder, TopAndBottomWhateverTheUnitsAndRoles) {
  auto one = mini_of({.u = 1});
  auto many = mini_of({.u = 12});
  auto a = mini_part(one, "top_bottom");
  auto b = mini_part(many, "top_bottom");
  ASSERT_TRUE(a) << a.error().message;
  ASSERT_TRUE(b) << b.error().message;
  // The outlines must match exactly: the units may change the sides and rails, but one top and
  // bottom serves a 1U and a 12U rack alike.
  EXPECT_EQ(a->outline, b->outline);
  testing::expect_flat_part(*a, "top_bottom");

  auto mounted = mini_of({.u = 4, .mount = "19"});
  auto face = mini_part(mounted, "front");
  ASSERT_TRUE(face) << face.error().message;
  // The section is called "front" and its role "face"; the piece takes its name from the role.
  EXPECT_EQ(face->name, "face");
  EXPECT_NEAR(face->outline.bounds().max_x, 482.6, 1e-9);
  EXPECT_EQ(mini_part(mounted, "Side").error().message, "no mini rack role Side");
  EXPECT_EQ(mini_part(mounted, "nowhere").error().message, "nowhere is not part of a mini rack");
  auto dispatched = build_part(*mounted, "rail", mark_base::Settings{});
  ASSERT_TRUE(dispatched) << dispatched.error().message;
}

}  // namespace
}  // namespace kolvo::product
