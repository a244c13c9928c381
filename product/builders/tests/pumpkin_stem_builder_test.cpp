// The pumpkin stem kind: the stem and its sides built through the part
// builder under their literal names, the eye and its 6 mm hole, the two pegs
// over the lid's foot slots, the role refusals and the foot that a wide
// chimney leaves too short.

#include "product/builders/pumpkin_stem_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "base/float_text.h"
#include "geometry/boolean_ops.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/part_builder.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace pumpkin_stem_builder_test {

using geometry::Point;
using geometry::Polygon;
using testing::KindFixture;
using testing::num;

constexpr std::string_view kLantern = R"(
[walls]
plan = { regular = { sides = 6, apothem = 100 } }
height = 80
corner = { finger = { count = 3 } }
sides = []
[parts.handle]
pumpkin_stem = { role = "stem", chimney = "CHIMNEY", height = "HEIGHT", inner_face = "INNER", side = 0 }
[parts.brace]
pumpkin_stem = { role = "side", chimney = "CHIMNEY", height = "HEIGHT", inner_face = "INNER", side = 0 }
[parts.cap]
pumpkin_stem = { role = "cap", chimney = "CHIMNEY", height = "HEIGHT", inner_face = "INNER", side = 0 }
[parts.numbered]
pumpkin_stem = { role = 3, chimney = "CHIMNEY", height = "HEIGHT", inner_face = "INNER", side = 0 }
[parts.bare]
pumpkin_stem = { chimney = "CHIMNEY", height = "HEIGHT", inner_face = "INNER", side = 0 }
[parts.broken]
pumpkin_stem = { role = "cap", chimney = "CHIMNEY", inner_face = "INNER", side = 0 }
)";

struct Stem {
  double t = 6;
  double tool = 3.175;
  double chimney = 40;
  double height = 60;
  double inner = 94;
};

KindFixture fixture(const Stem& s) {
  return KindFixture(kLantern,
                     {{"TOOL", num(s.tool)}, {"CHIMNEY", num(s.chimney)}, {"HEIGHT", num(s.height)},
                      {"INNER", num(s.inner)}},
                     testing::router_cut(s.t));
}

PumpkinStemLayout layout_of(KindFixture& f) {
  auto section = part_kind_section(*f.definition, "handle", "pumpkin_stem", "");
  EXPECT_TRUE(section);
  auto layout = pumpkin_stem_layout(*f, *section);
  EXPECT_TRUE(layout) << layout.error().message;
  return *layout;
}

bool has_vertex(const Polygon& p, Point q) {
  for (const Point& v : p.vertices()) {
    if (std::hypot(v.x - q.x, v.y - q.y) < 1e-9) return true;
  }
  return false;
}

TEST(PumpkinStemBuilder, StemAndSideUnderTheirOwnNames) {
  KindFixture f = fixture({});
  auto stem = build_part(*f, "handle", {});
  ASSERT_TRUE(stem) << stem.error().message;
  EXPECT_EQ(stem->name, "stem");
  EXPECT_EQ(stem->thickness, 6.0);
  testing::expect_flat_part(*stem, "stem");
  auto side = build_part(*f, "brace", {});
  ASSERT_TRUE(side) << side.error().message;
  EXPECT_EQ(side->name, "stem_side");
  testing::expect_flat_part(*side, "side");
}

TEST(PumpkinStemBuilder, EyeHoleIsSixMillimetresAndInsideOneRing) {
  const Stem sizes[] = {{}, {.t = 3, .chimney = 20, .height = 30, .inner = 60}, {.t = 12, .tool = 6.35, .height = 150},
                        {.t = 3, .tool = 1, .chimney = 0, .height = 200, .inner = 240}};
  for (const Stem& s : sizes) {
    const std::string where = "t " + std::to_string(s.t) + " height " + std::to_string(s.height);
    KindFixture f = fixture(s);
    const PumpkinStemLayout layout = layout_of(f);
    auto stem = build_pumpkin_stem_part(*f, "handle", {});
    ASSERT_TRUE(stem) << where << ": " << stem.error().message;
    testing::expect_flat_part(*stem, where);
    ASSERT_EQ(stem->holes.size(), 1u) << where;
    EXPECT_EQ(stem->holes_groups[0], "eye");
    EXPECT_EQ(stem->block_tokens[0], 0);
    EXPECT_EQ(stem->glyph_tokens[0], 0);
    const geometry::Rect hole = stem->holes[0].bounds();
    EXPECT_NEAR(hole.max_x - hole.min_x, 6, 1e-9) << where;
    EXPECT_NEAR(hole.max_y - hole.min_y, 6, 1e-9) << where;
    const Point eye{layout.half_length, layout.height + layout.eye_radius / 2};
    EXPECT_NEAR((hole.min_x + hole.max_x) / 2, eye.x, 1e-9) << where;
    EXPECT_NEAR((hole.min_y + hole.max_y) / 2, eye.y, 1e-9) << where;
    // The eye's disc is joined to the neck: one ring, topped by the disc.
    EXPECT_NEAR(stem->outline.bounds().max_y, eye.y + layout.eye_radius, 1e-9) << where;
    auto again = geometry::polygon_union({stem->outline}, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 1u) << where;
    // Cut out, the hole leaves the plate one piece with one hole.
    auto cut = geometry::polygon_difference(geometry::PolygonSet({stem->outline}), {stem->holes[0]});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 2u) << where;
    EXPECT_NEAR(stem->outline.signed_area() - std::numbers::pi * 9,
                cut->polygons()[0].signed_area() + cut->polygons()[1].signed_area(), 1e-6)
        << where;
  }
}

// The stretch a lid slot covers along the stem's line, from the lid's centre.
std::pair<double, double> along(const FootSlot& slot, Point direction) {
  double low = 1e300, high = -1e300;
  for (const Point& v : slot.outline.vertices()) {
    const double s = v.x * direction.x + v.y * direction.y;
    low = std::fmin(low, s);
    high = std::fmax(high, s);
  }
  return {low, high};
}

TEST(PumpkinStemBuilder, PegsDropThroughTheFootSlotsAndCatch) {
  for (double t : {3.0, 6.0, 12.0}) {
    KindFixture f = fixture({.t = t});
    const PumpkinStemLayout layout = layout_of(f);
    auto stem = build_pumpkin_stem_part(*f, "handle", {});
    ASSERT_TRUE(stem) << stem.error().message;
    // Below the lid the outline is only the two pegs. Stem x maps to x − H
    // along the stem's line in the lid. Held back by the slots' slide, every
    // point of a peg passes through one of the lid's slots; slid home, each
    // peg's hook reaches past its slot's end, under the lid.
    const auto inner = along(layout.inner_slot, layout.direction);
    const auto outer = along(layout.outer_slot, layout.direction);
    const double slide = std::hypot(layout.inner_slot.slide.x, layout.inner_slot.slide.y);
    int in_inner = 0, in_outer = 0, caught_inner = 0, caught_outer = 0;
    for (const Point& v : stem->outline.vertices()) {
      if (v.y > -1e-9) continue;
      const double home = v.x - layout.half_length;
      const double s = home - slide;
      const bool over_inner = s >= inner.first - 1e-9 && s <= inner.second + 1e-9;
      const bool over_outer = s >= outer.first - 1e-9 && s <= outer.second + 1e-9;
      EXPECT_TRUE(over_inner || over_outer) << "t " << t << ": " << v.x << ", " << v.y;
      in_inner += over_inner;
      in_outer += over_outer;
      caught_inner += over_inner && home > inner.second + 1e-9;
      caught_outer += over_outer && home > outer.second + 1e-9;
    }
    EXPECT_GT(in_inner, 2) << t;
    EXPECT_GT(in_outer, 2) << t;
    EXPECT_GT(caught_inner, 0) << t;
    EXPECT_GT(caught_outer, 0) << t;
  }
}

TEST(PumpkinStemBuilder, ANeckRisingStraightFromTheBar) {
  // height = 2 × the bar's height: the shoulders sit on the bar, sharp.
  KindFixture f = fixture({.t = 6, .tool = 3.175, .height = 4 * 3.175});
  const PumpkinStemLayout layout = layout_of(f);
  auto piece = pumpkin_stem_piece(layout);
  ASSERT_TRUE(piece) << piece.error().message;
  testing::expect_flat_part(*piece, "low stem");
  const double h = layout.half_length, half_neck = layout.neck_width / 2;
  EXPECT_TRUE(has_vertex(piece->outline, {h + half_neck, layout.bar_height}));
  EXPECT_TRUE(has_vertex(piece->outline, {h - half_neck, layout.bar_height}));
}

TEST(PumpkinStemBuilder, Refusals) {
  KindFixture f = fixture({});
  EXPECT_EQ(build_pumpkin_stem_part(*f, "lid", {}).error().message, "lid is not part of a pumpkin stem");
  EXPECT_EQ(build_pumpkin_stem_part(*f, "cap", {}).error().message, "no pumpkin stem role Some(\"cap\")");
  EXPECT_EQ(build_pumpkin_stem_part(*f, "numbered", {}).error().message, "no pumpkin stem role None");
  EXPECT_EQ(build_pumpkin_stem_part(*f, "bare", {}).error().message, "no pumpkin stem role None");
  // The layout is read before the role.
  EXPECT_EQ(build_pumpkin_stem_part(*f, "broken", {}).error().message, "pumpkin_stem has no height");
  // A chimney so wide that the inner peg's x falls off the foot.
  KindFixture wide = fixture({.chimney = 200});
  const PumpkinStemLayout layout = layout_of(wide);
  const double x = layout.half_length - layout.inner_at;
  ASSERT_LE(x, 0);
  EXPECT_EQ(build_pumpkin_stem_part(*wide, "handle", {}).error().message,
            "no straight foot across x = " + format_display(x));
}

}  // namespace
}  // namespace kolvo::product
