#include "nest/search/placement_key.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

#include "nest/tests/test_shapes.h"

namespace kolvo::nest {
namespace placement_key_test {

using test::part;
using geometry::Polygon;
using test::rect;

double with_payload(std::uint64_t payload, bool negative = false) {
  return std::bit_cast<double>((negative ? 0xfff0000000000000ull : 0x7ff0000000000000ull) | payload);
}

TEST(PlacementKey, CoversWhatDecidesTheSearchAndNothingElse) {
  const SearchSettings settings{500, 300, 3, 5, 3, 0};
  NestPart a = part(1, rect(0, 0, 20, 10), {rect(2, 2, 5, 5)});
  NestPart b = a;
  b.id = 99;
  b.spacing_b_x = true;
  b.spacing_b_y = true;
  PlacedShape shape;
  shape.outline = {{0, 0}, {10, 0}, {10, 10}};
  shape.footprint = shape.outline;
  const PlacementKey key = placement_key(a, {shape}, settings);
  EXPECT_EQ(placement_key(b, {shape}, settings), key);
  EXPECT_NE(key.first, key.second);

  PlacedShape other_footprint = shape;
  other_footprint.footprint = {{1, 1}};
  other_footprint.position = {3, 4};
  other_footprint.part = 7;
  other_footprint.turns = 2;
  EXPECT_EQ(placement_key(a, {other_footprint}, settings), key);

  NestPart turning = a;
  turning.may_quarter_turn = !a.may_quarter_turn;
  EXPECT_NE(placement_key(turning, {shape}, settings), key);
  SearchSettings wider = settings;
  wider.spacing_b = 1;
  EXPECT_NE(placement_key(a, {shape}, wider), key);
  PlacedShape holed = shape;
  holed.holes = {{}};
  EXPECT_NE(placement_key(a, {holed}, settings), key);
  // An empty board is not a board holding one empty shape.
  EXPECT_NE(placement_key(a, {}, settings), placement_key(a, {PlacedShape{}}, settings));
}

TEST(PlacementKey, NaNsAreCanonicalInThePartOnlyAndSignedZerosDiffer) {
  const SearchSettings settings{500, 300, 3, 5, 3, 0};
  const double quiet = std::numeric_limits<double>::quiet_NaN();
  auto with_corner = [](double x) { return part(1, test::ring({{x, 0}, {20, 0}, {20, 10}, {0, 10}})); };
  // A part's outline cannot hold a NaN (polygons refuse it); board shapes and
  // settings are plain numbers and keep their bit patterns.
  EXPECT_NE(placement_key(with_corner(0.0), {}, settings), placement_key(with_corner(-0.0), {}, settings));

  PlacedShape a, b;
  a.outline = {{quiet, 0}};
  b.outline = {{with_payload(0x8000000000001ull), 0}};
  const NestPart p = with_corner(0);
  EXPECT_NE(placement_key(p, {a}, settings), placement_key(p, {b}, settings));
  SearchSettings s1 = settings, s2 = settings;
  s1.spacing = quiet;
  s2.spacing = with_payload(0x8000000000001ull);
  EXPECT_NE(placement_key(p, {}, s1), placement_key(p, {}, s2));
  PlacedShape zero, negative_zero;
  zero.outline = {{0.0, 1}};
  negative_zero.outline = {{-0.0, 1}};
  EXPECT_NE(placement_key(p, {zero}, settings), placement_key(p, {negative_zero}, settings));
}

TEST(PlacementKey, ArcEntriesCountButAStraightEntrysPayloadDoesNot) {
  const SearchSettings settings{500, 300, 3, 5, 3, 0};
  const NestPart slot = part(1, test::slot(30, 5));
  const NestPart clockwise = part(1, *Polygon::with_arcs(slot.outline->vertices(), [&] {
    auto arcs = slot.outline->edge_arcs();
    arcs[1].clockwise = !arcs[1].clockwise;
    return arcs;
  }()));
  EXPECT_NE(placement_key(slot, {}, settings), placement_key(clockwise, {}, settings));
  auto straight_payload = slot.outline->edge_arcs();
  straight_payload[0].centre = {123, 456};
  straight_payload[0].clockwise = true;
  const NestPart same = part(1, *Polygon::with_arcs(slot.outline->vertices(), straight_payload));
  EXPECT_EQ(placement_key(slot, {}, settings), placement_key(same, {}, settings));
}

// A board keeps its stream as shapes are added: its key is the list's, for
// every prefix, and a shape moved into another's place is another key.
TEST(PlacementKey, KeptStreamEqualsTheListAndOrderCounts) {
  const SearchSettings settings{500, 300, 3, 5, 3, 0};
  const NestPart p = part(1, rect(0, 0, 20, 10));
  PlacedShape a, b, holed;
  a.outline = {{0, 0}, {10, 0}, {10, 10}};
  b.outline = {{30, 0}, {40, 0}, {40, 10}};
  holed.outline = {{50, 0}, {90, 0}, {90, 40}, {50, 40}};
  holed.holes = {{{60, 10}, {70, 10}, {70, 20}}};
  std::vector<PlacedShape> list;
  PlacedKeyStream kept;
  EXPECT_EQ(stream_placement_key(p, kept, settings), placement_key(p, list, settings));
  for (const PlacedShape& s : {a, holed, b}) {
    list.push_back(s);
    kept.add(s);
    EXPECT_EQ(stream_placement_key(p, kept, settings), placement_key(p, list, settings));
  }
  EXPECT_NE(placement_key(p, {a, b}, settings), placement_key(p, {b, a}, settings));
  // A hole ring is not an outline ring of the next shape.
  PlacedShape hole_as_shape;
  hole_as_shape.outline = holed.holes.front();
  PlacedShape without_hole = holed;
  without_hole.holes.clear();
  EXPECT_NE(placement_key(p, {holed}, settings), placement_key(p, {without_hole, hole_as_shape}, settings));
}

// The digests kept by the polygons' identity are the ones made from their
// values: for parts made and dropped one after the other (so that a dropped
// part's addresses are free for the next), for copies of one part, and for
// the same polygons with the other quarter-turn flag. An entry holds the
// polygons it is kept by, so their addresses are never another's meanwhile.
TEST(PartDigests, KeptByIdentityAreTheValuesDigests) {
  {
    NestPart p = part(1, rect(0, 0, 9, 4), {rect(1, 1, 2, 2)});
    part_digests(p);
    const std::weak_ptr<const Polygon> outline = p.outline;
    const std::weak_ptr<const std::vector<Polygon>> holes = p.holes;
    p = NestPart{};
    EXPECT_FALSE(outline.expired());
    EXPECT_FALSE(holes.expired());
  }
  for (int i = 0; i < 200; ++i) {
    const double w = 10 + i;
    NestPart p = i % 3 == 0 ? part(i, rect(0, 0, w, 7), {rect(2, 2, 3, 3)}) : part(i, rect(0, 0, w, 7));
    p.may_quarter_turn = i % 2 == 0;
    for (int again = 0; again < 2; ++again) {
      const PartDigests kept = part_digests(p);
      EXPECT_EQ(kept.part, part_digest(p)) << i;
      NestPart copy = part(i, p.outline->clone(), {});
      copy.holes = std::make_shared<const std::vector<Polygon>>(*p.holes);
      copy.may_quarter_turn = p.may_quarter_turn;
      EXPECT_EQ(part_digests(copy).part, kept.part) << i;
      EXPECT_EQ(part_digests(copy).vertices, kept.vertices) << i;
      NestPart turned = p;
      turned.may_quarter_turn = !p.may_quarter_turn;
      EXPECT_EQ(part_digests(turned).part, part_digest(turned)) << i;
      EXPECT_NE(part_digests(turned).part, kept.part) << i;
      EXPECT_EQ(part_digests(turned).vertices, kept.vertices) << i;
    }
  }
}

}  // namespace
}  // namespace kolvo::nest
