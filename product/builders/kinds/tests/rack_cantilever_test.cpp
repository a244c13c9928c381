// The cantilever shelf and rack drawer: the layout's worked values, the
// automatic back, the members, and the parts (side, deck, back, the face's
// slots and openings), with the side's locks mating the face's slots and
// every outline sound over sweeps.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/kinds/rack_cantilever.h"
#include "product/builders/kinds/rack_cantilever_layout.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace rack_cantilever_test {

using geometry::Point;
using geometry::Rect;
using part::PartGeometry;
using testing::KindFixture;
using testing::num;
using testing::text;

// Turns one TOML text and a set of Shelf numbers into a fixture, reads a part's rack_cantilever
// section from it, computes a CantileverLayout, and builds the side, deck, back and face cuts from
// that layout. The layout is what the part builders share, so the first tests pin its numbers and
// the later ones check how the built outlines relate to it and to each other. Upper-case strings
// are names that fixture_of supplies; a literal text carries inner single quotes, as in "'notch'".
constexpr std::string_view kCantilever = R"(
[parts.face]
rack_panel = { u = "U" }
rack_cantilever = { role = "face", face = "face", deck_w = "DW", deck_d = "DD", back_u = "BU", opening = "OPENING" }
[parts.deck]
rack_cantilever = { role = "deck", face = "face", deck_w = "DW", deck_d = "DD", back_u = "BU", opening = "OPENING", vent = "VENT", border = "BORDER", web = 3, size = 12, edge = "'edge'", pattern = "'hexagons'", prefix = "shelf_" }
[parts.drawer]
rack_cantilever = { face = "face", deck_w = 0, deck_d = 300, opening = "'notch'", auto_back = true }
[parts.bad_auto]
rack_cantilever = { face = "face", deck_w = 0, deck_d = 300, auto_back = 1 }
[parts.numface]
rack_cantilever = { face = 5, deck_w = 0, deck_d = 300, back_u = 0 }
[parts.plain]
rack_cantilever = { face = "deck", deck_w = 0, deck_d = 300, back_u = 0 }
[parts.bare]
rack_cantilever = { face = "face", deck_w = 0, back_u = 0 }
)";

// The defaults describe a 1U shelf without a back. A deck_w of 0 asks for the widest deck the face
// allows, 429.25 here, the same number max_deck_w gives. Tests set fields by designated
// initialisers, which C++ accepts only in declaration order, so moving a field can stop them
// compiling.
struct Shelf {
  double u = 1, deck_w = 0, deck_d = 250, back_u = 0, border = 10;
  std::string opening = "no";
  bool vent = false;
  std::string mark = "no";
  double t = 6, tool = 3.175;
};

// MAKER_MARK and TOOL do not appear in the TOML, yet they affect the results: the first decides
// whether vents keep off the brand strip, the second shows up as cut_web 3.175. The thickness goes
// in through CutParams rather than as a named value.
KindFixture fixture_of(const Shelf& s) {
  return KindFixture(kCantilever,
                     {{"U", num(s.u)},
                      {"DW", num(s.deck_w)},
                      {"DD", num(s.deck_d)},
                      {"BU", num(s.back_u)},
                      {"OPENING", text(s.opening)},
                      {"VENT", definition::ExprValue::boolean(s.vent)},
                      {"BORDER", num(s.border)},
                      {"MAKER_MARK", text(s.mark)},
                      {"TOOL", num(s.tool)}},
                     definition::CutParams{s.t, 0, 0.2, 1, 0.2, 1.6375, false});
}

// A refusal while finding the section and one while computing the layout both come back in the
// same Result, so the refusal tests can compare messages without knowing which step failed.
Result<CantileverLayout> layout_of(KindFixture& f, std::string_view part = "deck") {
  KOLVO_TRY(definition::SpecTable section, rack_cantilever_section(*f.definition, part));
  return rack_cantilever_layout(*f, section);
}

// Flags are read as 0 or 1, so one helper serves numbers and booleans. When the member is refused,
// the failure is recorded with its message and NaN is returned, which also fails the caller's
// EXPECT_EQ, EXPECT_NEAR or EXPECT_LT instead of passing by chance.
double member(const CantileverLayout& l, std::string_view name) {
  auto v = rack_cantilever_value(l, name);
  EXPECT_TRUE(v) << name << ": " << v.error().message;
  return v ? (v->is_bool() ? double(v->as_bool()) : v->as_num()) : std::nan("");
}

TEST(CantileverLayout, WorkedValues) {
  auto f = fixture_of({});
  auto l = layout_of(f);
  ASSERT_TRUE(l) << l.error().message;
  // Several values hang together. slot_w is the 6 thick sheet plus the 0.2 slack, and deck_x is
  // half of what the deck leaves of the 482.6 wide face: (482.6 − 429.25) / 2 = 26.675. The 300
  // wide deck below gives (482.6 − 300) / 2 = 91.3 by the same rule.
  const struct {
    const char* name;
    double got, want;
  } values[] = {{"cut_web", l->cut_web, 3.175}, {"slack", l->slack, 0.2},     {"slot_w", l->slot_w, 6.2},
                {"drop", l->drop, 4.2},         {"deck_y", l->deck_y, 10.475}, {"deck_w", l->deck_w, 429.25},
                {"deck_x", l->deck_x, 26.675},  {"outer_w", l->outer_w, 448},  {"side_h", l->side_h, 26.75},
                {"face_h", l->face_h, 43.66},   {"reach", cantilever_hook_reach(*l), 5.8375}};
  for (const auto& v : values) EXPECT_NEAR(v.got, v.want, 1e-9) << v.name;
  EXPECT_EQ(l->prefix, "shelf_");
  EXPECT_NEAR(member(*l, "max_deck_w"), 429.25, 1e-9);
  EXPECT_EQ(member(*l, "min_deck_w"), 100);
  EXPECT_EQ(member(*l, "front_room"), 1);
  EXPECT_NEAR(member(*l, "face_opening_room"), 19.535, 1e-9);
  // The opening is centred on the face, since 29.95 + 452.65 = 482.6, and stops one cut web below
  // the face's top: 43.66 − 3.175 = 40.485. Its height, 40.485 − 20.95 = 19.535, is the
  // face_opening_room checked above; a second unit adds 44.45 to it.
  auto opening = cantilever_face_opening(*l);
  ASSERT_TRUE(opening);
  EXPECT_NEAR(opening->min_x, 29.95, 1e-9);
  EXPECT_NEAR(opening->max_x, 452.65, 1e-9);
  EXPECT_NEAR(opening->min_y, 20.95, 1e-9);
  EXPECT_NEAR(opening->max_y, 40.485, 1e-9);
  EXPECT_EQ(member(*l, "has_back"), 0);
  EXPECT_EQ(l->back_h, 0);
  // Without a back the room for an opening in it comes out negative rather than as an error, so
  // callers test for a value above 0 before asking for the opening.
  EXPECT_LT(member(*l, "back_opening_room"), 0);

  auto narrow = fixture_of({.deck_w = 300});
  EXPECT_NEAR(layout_of(narrow)->deck_x, 91.3, 1e-9);
  auto two = fixture_of({.u = 2});
  EXPECT_NEAR(member(*layout_of(two), "face_opening_room"), 63.985, 1e-9);
  // Positions are distances down from the face's top. On the 88.11 high 2U face the second hook
  // stands 88.11 − 64.06 = 24.05 above the bottom. On a 43.66 high 1U face the same two ends would
  // be 16.0125 and 19.61, too close for two hooks, and the single hook sits midway at 17.81125.
  auto hooks = cantilever_hook_positions(*layout_of(two));
  ASSERT_TRUE(hooks);
  ASSERT_EQ(hooks->size(), 2u);
  EXPECT_NEAR((*hooks)[0], 16.0125, 1e-9);
  EXPECT_NEAR((*hooks)[1], 64.06, 1e-9);
  auto one = cantilever_hook_positions(*l);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_NEAR((*one)[0], 17.81125, 1e-9);
  EXPECT_EQ(rack_cantilever_value(*l, "depth").error().message, "a cantilever shelf gives no depth");
}

TEST(CantileverLayout, TheRackDrawersAutomaticBack) {
  // The drawer section gives no back_u and sets auto_back instead, so the layout picks the back
  // itself: a 2U face gets a 1U back, 43.66 high. Its opening is the fixed text 'notch', so the
  // fixture's OPENING has no effect on it.
  auto f = fixture_of({.u = 2});
  auto l = layout_of(f, "drawer");
  ASSERT_TRUE(l) << l.error().message;
  EXPECT_TRUE(l->notch);
  EXPECT_EQ(l->back_units, 1u);
  EXPECT_NEAR(l->back_h, 43.66, 1e-9);
  EXPECT_EQ(member(*l, "rear_room"), 1);
  const struct {
    const char* name;
    double want;
  } members[] = {{"box_w", 419.7},  {"box_h", 73.135},  {"box_d", 304.5},           {"box_left", 4.775},
                 {"brand_w", 120},  {"brand_h", 24},    {"back_opening_room", 23.735}, {"back_units", 1}};
  for (const auto& m : members) EXPECT_NEAR(member(*l, m.name), m.want, 1e-9) << m.name;
  // A one-unit face always gets a one-unit back.
  auto small = fixture_of({.u = 1});
  EXPECT_EQ(layout_of(small, "drawer")->back_units, 1u);
}

TEST(CantileverLayout, OpeningsBacksAndRefusals) {
  for (const auto& [opening, notch] : std::vector<std::pair<std::string, bool>>{
           {"no", false}, {"yes", false}, {"notch", true}}) {
    auto f = fixture_of({.opening = opening});
    EXPECT_EQ(layout_of(f)->notch, notch) << opening;
  }
  // A thicker sheet raises the deck: 10 mm puts deck_y at 15, against 10.475 for the 6 mm sheet.
  auto thick = fixture_of({.opening = "notch", .t = 10});
  EXPECT_NEAR(layout_of(thick)->deck_y, 15, 1e-9);
  // A fractional unit count is rounded, 2.4 to 2. The zero tolerance below demands that the side's
  // rear height equal the back's height exactly, not just closely.
  auto back = fixture_of({.u = 3, .back_u = 2.4});
  auto l = layout_of(back);
  EXPECT_EQ(l->back_units, 2u);
  EXPECT_EQ(member(*l, "has_back"), 1);
  EXPECT_NEAR(l->side_h, l->back_h, 0);

  auto f = fixture_of({});
  // These parts fail for different reasons: auto_back is the number 1 and is not converted to
  // true, face is a number instead of a part name, the named face has no rack_panel, and deck_d is
  // absent.
  EXPECT_EQ(layout_of(f, "bad_auto").error().message, "expected true or false, got 1");
  EXPECT_EQ(layout_of(f, "numface").error().message, "a shelf part names its face");
  EXPECT_EQ(layout_of(f, "plain").error().message, "deck is not a rack panel");
  EXPECT_EQ(layout_of(f, "bare").error().message, "rack_cantilever has no deck_d");
  EXPECT_EQ(rack_cantilever_section(*f.definition, "nothing").error().message,
            "nothing is not part of a cantilever shelf");
  auto many = fixture_of({.back_u = 1001});
  EXPECT_EQ(layout_of(many).error().message, "1001 is not a count from 0 to 1000");
  // The strip is inset by a cut web from both edges of the deck: it would run from 3.175 to 5 −
  // 3.175 = 1.825, which no rectangle allows. The layout itself still succeeds; only asking for
  // the brand strip fails. The long decimal is the floating-point result as printed.
  auto tiny = fixture_of({.deck_w = 5});
  EXPECT_EQ(rack_cantilever_value(*layout_of(tiny), "brand_w").error().message, "minX (3.175) must be <= maxX (1.8250000000000002)")
      << "the strip of a deck narrower than two cut webs";
}

TEST(CantileverParts, SideDeckAndBackWorkedExamples) {
  auto f = fixture_of({});
  const CantileverLayout l = *layout_of(f);
  auto side = cantilever_side(l, "side");
  // In the side's own coordinates x = 0 is the front edge, 43.66 high like the face, and x = 250
  // is the rear, 26.75 high. Hooks grow out of the front edge towards negative x, so they add
  // vertices but must leave the four corners in place.
  ASSERT_TRUE(side) << side.error().message;
  // The quadrilateral's corners survive the locks.
  for (Point corner : {Point{0, 0}, Point{250, 0}, Point{250, 26.75}, Point{0, 43.66}}) {
    bool found = false;
    for (const Point& v : side->outline.vertices()) found = found || (std::abs(v.x - corner.x) < 1e-9 && std::abs(v.y - corner.y) < 1e-9);
    EXPECT_TRUE(found) << corner.x << ", " << corner.y;
  }
  ASSERT_EQ(side->holes.size(), 2u);
  // The deck's tab slots stand 30 in from either end of the 250 deep side and are centred on
  // deck_y. The slack widens both directions: 20 + 0.2 long and 6 + 0.2 high.
  const double xs[] = {30, 220};
  for (std::size_t i = 0; i < 2; ++i) {
    const Rect& b = side->holes[i].bounds();
    EXPECT_NEAR((b.min_x + b.max_x) / 2, xs[i], 1e-9);
    EXPECT_NEAR((b.min_y + b.max_y) / 2, 10.475, 1e-9);
    EXPECT_NEAR(b.max_x - b.min_x, 20.2, 1e-9);
    EXPECT_NEAR(b.max_y - b.min_y, 6.2, 1e-9);
  }
  // A depth of 80 gets a single tab in the middle, while a front of 100 has two tabs, 30 from
  // either end.
  EXPECT_EQ(depth_tab_positions(80)->positions, (std::vector<double>{40}));
  EXPECT_EQ(front_tab_positions(100)->positions, (std::vector<double>{30, 70}));

  auto drawer = fixture_of({.u = 2});
  const CantileverLayout d = *layout_of(drawer, "drawer");
  EXPECT_EQ(*opening_finger_count(d), 11);
  auto opening = cantilever_face_opening(d);
  EXPECT_NEAR(opening->min_x - d.deck_x, 3.275, 1e-9);
  EXPECT_NEAR(opening->max_x - d.deck_x, 425.975, 1e-9);
  // The opening is narrower than the deck by a fixed 429.25 − 422.7 = 6.55, so shifting deck_w by
  // 400 − 422.7 makes the opening exactly 400 wide. An even count has to be raised because the
  // fingers must be odd in number.
  CantileverLayout narrower = d;
  narrower.deck_w = 400 - 422.7 + d.deck_w;  // a 400 mm floor: 10 fingers, made 11
  EXPECT_EQ(*opening_finger_count(narrower), 11);

  // The hooks are grown largest first.
  EXPECT_EQ(sort_positions_descending({16.0125, 64.06}), (std::vector<double>{64.06, 16.0125}));
}

// The radius of the first arc edge of a ring.
double first_radius(const geometry::Polygon& p) {
  // Edge i starts at vertex i, so the distance from that vertex to the arc's centre is the radius.
  // A ring without arcs gives 0, which matches none of the expected radii.
  for (std::size_t i = 0; i < p.edge_arcs().size(); ++i) {
    if (p.edge_arcs()[i].is_arc()) {
      const Point c = p.edge_arcs()[i].centre;
      return std::hypot(p.vertices()[i].x - c.x, p.vertices()[i].y - c.y);
    }
  }
  return 0;
}

TEST(CantileverParts, OpeningRadii) {
  // The corner radius is normally 4. A 10 mm bit cannot cut that, so it becomes 10 / 2 + 0.05 =
  // 5.05, and an opening only 6 high limits it to half its height, 3.
  const struct {
    double tool, w, h, radius;
  } cases[] = {{3.175, 40, 30, 4}, {10, 40, 30, 5.05}, {3.175, 40, 6, 3}};
  for (const auto& c : cases) {
    auto rect = geometry::Polygon::rect(0, 0, 100, 100);
    auto part = cut_opening(c.tool, PartGeometry("face", *rect, 6), *Rect::create(10, 10, 10 + c.w, 10 + c.h));
    ASSERT_TRUE(part) << part.error().message;
    ASSERT_EQ(part->holes_groups, (std::vector<std::string>{"opening"}));
    EXPECT_NEAR(first_radius(part->holes[0]), c.radius, 1e-9) << c.tool << " " << c.h;
  }
}

TEST(CantileverParts, DeckVents) {
  // A border of 40 on both sides of a 60 deep deck leaves no field for vents. The deck is then
  // built without holes instead of being refused.
  auto shallow = fixture_of({.deck_d = 60, .border = 40, .vent = true});
  auto section = rack_cantilever_section(*shallow.definition, "deck");
  auto bare = cantilever_deck(*shallow, *layout_of(shallow), *section, "deck", 1.5875);
  ASSERT_TRUE(bare) << bare.error().message;
  EXPECT_TRUE(bare->holes.empty());

  // Running both marks shows that it is the mark that keeps the strip clear: without it some vent
  // does reach into the strip. Overlap is judged by bounding boxes with strict comparisons, so a
  // vent that merely touches the strip's edge does not count.
  for (std::string mark : {"yes", "no"}) {
    auto f = fixture_of({.deck_d = 250, .vent = true, .mark = mark});
    const CantileverLayout l = *layout_of(f);
    auto deck = cantilever_deck(*f, l, *section, "deck", 1.5875);
    ASSERT_TRUE(deck) << deck.error().message;
    ASSERT_FALSE(deck->holes.empty());
    testing::expect_flat_part(*deck, "vented deck " + mark);
    const Rect strip = *cantilever_brand_strip(l);
    EXPECT_NEAR(strip.max_x - strip.min_x, 120, 1e-9);
    EXPECT_NEAR(strip.max_y - strip.min_y, 24, 1e-9);
    bool in_strip = false;
    for (const geometry::Polygon& hole : deck->holes) {
      const Rect& b = hole.bounds();
      in_strip = in_strip || (b.max_x > strip.min_x && b.min_x < strip.max_x && b.max_y > strip.min_y &&
                              b.min_y < strip.max_y);
    }
    EXPECT_EQ(in_strip, mark == "no") << mark;
  }
}

TEST(CantileverParts, SideLocksMateTheFaceSlots) {
  for (double u : {1.0, 2.0, 4.0}) {
    auto f = fixture_of({.u = u});
    const CantileverLayout l = *layout_of(f);
    auto side = cantilever_side(l, "side");
    ASSERT_TRUE(side) << side.error().message;
    const std::vector<double> hooks = *cantilever_hook_positions(l);
    // The side stands just outside the deck's left edge, so its slots are centred half a thickness
    // left of deck_x. The segment runs from the face's top down, because the hook positions are
    // measured from the top; reversing it would mirror the slots vertically.
    const double x = l.deck_x - l.t / 2;
    auto face = cut_hook_slots(l, PartGeometry("face", *geometry::Polygon::rect(0, 0, 482.6, l.face_h), l.t),
                               Segment{Point{x, l.face_h}, Point{x, 0}}, hooks);
    ASSERT_TRUE(face) << face.error().message;
    ASSERT_EQ(face->holes.size(), hooks.size());
    const double c = std::max(l.slack, 0.0);
    for (std::size_t i = 0; i < hooks.size(); ++i) {
      // The head, 14 wide about the hook's height on the side's front edge.
      const double y = l.face_h - hooks[i];
      // Only vertices in front of the side's edge and within 7 of the hook's height belong to this
      // head. If none match, lo stays above hi and the assertion below stops the test. For 1U the
      // hook is at 43.66 − 17.81125 = 25.84875, so the head can span 18.84875 to 32.84875.
      double lo = 1e300, hi = -1e300;
      for (const Point& v : side->outline.vertices()) {
        if (v.x < -1e-9 && std::abs(v.y - y) <= 7 + 1e-9) lo = std::min(lo, v.y), hi = std::max(hi, v.y);
      }
      ASSERT_LT(lo, hi);
      const Rect& slot = face->holes[i].bounds();
      EXPECT_NEAR(slot.max_x - slot.min_x, l.t + c, 1e-9);
      // Lifted by the drop the head passes through; dropped, the hook hangs
      // below the slot's floor, behind the plate.
      EXPECT_GE(lo + l.drop, slot.min_y - 1e-9) << u << " hook " << i;
      EXPECT_LE(hi + l.drop, slot.max_y + 1e-9) << u << " hook " << i;
      EXPECT_LT(lo, slot.min_y);
    }
  }
}

TEST(CantileverParts, SoundOutlinesOverSweeps) {
  for (double u : {1.0, 3.0}) {
    for (std::string opening : {"no", "notch"}) {
      for (double back_u : {0.0, 1.0, 2.0}) {
        // A back taller than its face is skipped, which leaves out the 2U back on a 1U face.
        if (back_u > u) continue;
        auto f = fixture_of({.u = u, .back_u = back_u, .opening = opening});
        const std::string where = std::to_string(int(u)) + "U " + opening + " back " + std::to_string(int(back_u));
        auto l = layout_of(f);
        ASSERT_TRUE(l) << where << ": " << l.error().message;
        auto section = rack_cantilever_section(*f.definition, "deck");
        std::vector<Result<PartGeometry>> parts;
        parts.push_back(cantilever_side(*l, "side"));
        parts.push_back(cantilever_deck(*f, *l, *section, "deck", 1.5875));
        if (back_u > 0) {
          parts.push_back(cantilever_back(*l, "back", false));
          // The opened back is built only where the layout reports room for the opening.
          if (member(*l, "back_opening_room") > 0) parts.push_back(cantilever_back(*l, "back_opened", true));
        }
        for (auto& part : parts) {
          ASSERT_TRUE(part) << where << ": " << part.error().message;
          testing::expect_flat_part(*part, where + " " + part->name);
        }
      }
    }
  }
  auto drawer = fixture_of({.u = 3});
  auto l = layout_of(drawer, "drawer");
  ASSERT_TRUE(l);
  auto section = rack_cantilever_section(*drawer.definition, "drawer");
  auto deck = cantilever_deck(*drawer, *l, *section, "drawer deck", 1.5875);
  ASSERT_TRUE(deck) << deck.error().message;
  testing::expect_flat_part(*deck, "drawer deck");
  auto back = cantilever_back(*l, "drawer back", true);
  ASSERT_TRUE(back) << back.error().message;
  testing::expect_flat_part(*back, "drawer back");
}

}  // namespace
}  // namespace kolvo::product
