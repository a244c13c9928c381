// Decals drawn onto an item's parts and mounts cut into them: placements,
// the back face seen from behind, the clearance checks and their sentences;
// the decal payload fields and the sheet sides. Accepted mounts are measured
// again with Boost.Geometry.
#include "product/decals_mounts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "product/tests/stub_product.h"
#include "geometry/polygon.h"
#include "product/item_part_settings.h"
#include "part/contour_builder.h"
#include "tests/support/boost_reference.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace decals_mounts_test {

using document::Anchor;
using document::Decal;
using document::Mount;
using document::Placement;
using document::PlacementSpot;
using geometry::Polygon;
using geometry::Rect;
using part::CutListEntry;
using part::PartGeometry;

// Used as a TOOL value that is not a number; the clearance then rests on the thickness T alone.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The lower-left corner sits at (0, 0), so a distance to an edge can be read straight from the
// coordinates: on a plate 100 wide, x 95 is 5 mm from the right edge.
PartGeometry plate(std::string name, double w, double h) {
  return PartGeometry(std::move(name), Polygon::rect(0, 0, w, h).value(), 5.0);
}

// A 100 x 50 front with a 10 mm hole centred at (20, 25), and a 60 x 30 side.
std::vector<CutListEntry> two_parts() {
  // The plate's own hole becomes holes[0], so mounts cut later start at index 1. It reaches from x
  // 15 to x 25, and the clearance cases count from that right side.
  PartGeometry front = part::add_polygons(plate("front", 100, 50), {Polygon::circle(20, 25, 5).value()}, "", 0, 0);
  // With quantities 1 and 2, an entry whose count is lost or swapped shows up in the comparisons.
  return {{std::move(front), 1}, {plate("side", 60, 30), 2}};
}

// x and y give the middle of the decal, not a corner: at x 70 with width 10 the drawing starts at
// x 65.
Decal rect_decal(std::string part, double x, double y, double w, double h) {
  return Decal::create(part, "rect", "", x, y, w, h, 0, "b1");
}

// The bounds of everything engraved on a record (contours and areas).
Rect engraved_bounds(const PartGeometry& part) {
  // Starts inside out, so the first ring replaces all four limits. A record with nothing engraved
  // keeps the infinities; the middle of such a box is NaN, on which EXPECT_NEAR fails instead of
  // passing.
  Rect box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
           -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  auto grow = [&](const Polygon& ring) {
    const Rect& b = ring.bounds();
    box = {std::fmin(box.min_x, b.min_x), std::fmin(box.min_y, b.min_y), std::fmax(box.max_x, b.max_x),
           std::fmax(box.max_y, b.max_y)};
  };
  for (const Polygon& ring : part.engrave_contours) grow(ring);
  for (const Polygon& ring : part.fill_areas) grow(ring);
  for (const geometry::Path& path : part.score_paths) {
    // A path has points but no ring, so each point goes in as a tiny square. That widens the box
    // by 1e-9 at most, well below the 1e-6 the tests allow.
    for (geometry::Point p : path.vertices) grow(Polygon::rect(p.x, p.y, 1e-9, 1e-9).value());
  }
  return box;
}

// Summing the three lists lets a test count drawn decals without knowing which list a decal lands
// in; one rect decal adds one.
std::size_t engraved_count(const PartGeometry& part) {
  return part.engrave_contours.size() + part.fill_areas.size() + part.score_paths.size();
}

// The result is the middle of the placed box, worked out from the spot, the anchor, the margin and
// the two offsets, with y pointing up. The bounds and the 20 x 10 box stay the same through the
// table.
TEST(ResolvePlacement, SpotsAnchorsAndOffsets) {
  const Rect bounds{0, 0, 100, 50};
  struct Case {
    const char* what;
    Placement placement;
    double x, y;
    geometry::Point want;
  };
  // Each row gives spot, anchor, margin and the x and y offsets, then the free x and y, then the
  // middle wanted. First row: the box's bottom-right corner goes 5 in from the right and 5 up, so
  // the middle is 100 - 5 - 10 = 85 and 5 + 5 = 10. A spot that centres one axis leaves the other
  // at its free value: center_h returns y 2 and ignores the y offset of 7.
  const Case cases[] = {
      {"bottom_right anchored bottom_right",
       {PlacementSpot::BottomRight, Anchor::BottomRight, 5, 0, 0},
       0,
       0,
       {85, 10}},
      {"bottom_right anchored centre: half outside",
       {PlacementSpot::BottomRight, Anchor::Center, 5, 0, 0},
       0,
       0,
       {95, 5}},
      {"center_h keeps y, anchor and offset move x",
       {PlacementSpot::CenterH, Anchor::TopLeft, 5, 3, 7},
       1,
       2,
       {50 + 3 + 10, 2}},
      {"center_v keeps x", {PlacementSpot::CenterV, Anchor::BottomLeft, 5, 3, 7}, 1, 2, {1, 25 + 7 + 5}},
      {"top_left with margin and offsets",
       {PlacementSpot::TopLeft, Anchor::TopLeft, 2, 1, -1},
       0,
       0,
       {2 + 1 + 10, 50 - 2 - 1 - 5}},
      {"center", {PlacementSpot::Center, Anchor::Center, 9, 0, 0}, 7, 7, {50, 25}},
      {"blank ignores margin, anchor and offsets", {std::nullopt, Anchor::TopRight, 9, 4, 4}, 12, 13, {12, 13}},
  };
  for (const Case& c : cases) {
    const geometry::Point got = resolve_placement(c.placement, bounds, c.x, c.y, 20, 10);
    EXPECT_DOUBLE_EQ(got.x, c.want.x) << c.what;
    EXPECT_DOUBLE_EQ(got.y, c.want.y) << c.what;
  }
  // Bounds too large to add still give their middle.
  const double big = std::numeric_limits<double>::max();
  // The limits add up to 1.5 times the largest double, which overflows to infinity. Halving each
  // limit before adding gives a quarter plus a half of it, which still fits.
  const geometry::Point mid =
      resolve_placement({PlacementSpot::Center, Anchor::Center, 0, 0, 0}, Rect{big / 2, 0, big, 0}, 0, 0, 0, 0);
  EXPECT_TRUE(std::isfinite(mid.x));
  EXPECT_DOUBLE_EQ(mid.x, big / 4 + big / 2);
}

TEST(ApplyDecals, FrontDecalsDrawInOrderAndBackDecalsAreSeenFromBehind) {
  // Tolerance, cut width and laser flag, with the same values that empty settings give in the
  // CurveFitSettings test.
  const CurveFit curve{0.01, 3.175, false};
  Decal back = rect_decal("front", 20, 25, 10, 6);
  back.face = document::Face::Back;
  Decal placed = rect_decal("front", 0, 0, 10, 6);
  // The spot overrides the decal's own (0, 0). With a margin of 5, the 10 x 6 box covers x 85 to
  // 95 and y 5 to 11, which is where the 95 and 5 checked on the joint bounds come from.
  placed.placement = {PlacementSpot::BottomRight, Anchor::BottomRight, 5, 0, 0};
  auto drawn = apply_decals(two_parts(), {rect_decal("front", 70, 25, 10, 6), placed, back}, curve);
  ASSERT_TRUE(drawn) << drawn.error().message;
  ASSERT_EQ(drawn->size(), 2u);
  const PartGeometry& front = (*drawn)[0].geometry;
  // The two front decals, in decal order: the one at x 70, then the corner one.
  ASSERT_EQ(engraved_count(front), 2u);
  // Works on a copy cut down to the first entry of each list, so the bounds show which decal was
  // drawn first. Had the corner decal come first, min_x would be 85 instead of 65.
  PartGeometry first = front;
  // The size check matters: on an empty list, begin() + 1 would already be past the end.
  if (first.engrave_contours.size() > 1)
    first.engrave_contours.erase(first.engrave_contours.begin() + 1, first.engrave_contours.end());
  if (first.fill_areas.size() > 1) first.fill_areas.erase(first.fill_areas.begin() + 1, first.fill_areas.end());
  EXPECT_NEAR(engraved_bounds(first).min_x, 65, 1e-6);
  const Rect both = engraved_bounds(front);
  EXPECT_NEAR(both.max_x, 95, 1e-6);
  EXPECT_NEAR(both.min_y, 5, 1e-6);
  // Drawn at x 20 on the mirrored canvas, kept at x 80 in the part's frame; the
  // hole is no engraving and does not come back.
  ASSERT_NE(front.back, nullptr);
  const Rect on_back = engraved_bounds(*front.back);
  // The back is mirrored across the plate's width of 100, so x becomes 100 - 20 = 80 while y stays
  // at 25.
  EXPECT_NEAR((on_back.min_x + on_back.max_x) / 2, 80, 1e-6);
  EXPECT_NEAR((on_back.min_y + on_back.max_y) / 2, 25, 1e-6);
  EXPECT_TRUE(front.back->holes.empty());
  EXPECT_EQ(front.holes.size(), 1u);
  // The side carries nothing and keeps its quantity.
  EXPECT_EQ(engraved_count((*drawn)[1].geometry), 0u);
  EXPECT_EQ((*drawn)[1].quantity, 2u);
}

// Besides the sentences, this pins down the order of the checks: targets and quantities are looked
// at over the whole list, including parts that carry no decal.
TEST(ApplyDecals, Refusals) {
  const CurveFit curve{0.01, 3.175, false};
  std::vector<CutListEntry> zero = two_parts();
  zero[1].quantity = 0;
  struct Case {
    const char* what;
    std::vector<CutListEntry> parts;
    std::vector<Decal> decals;
    std::string message;
    bool item_fault;
  };
  const Case cases[] = {
      // The unknown part is found before the first decal, which could not be drawn, is tried.
      {"unknown part before any drawing",
       two_parts(),
       {Decal::create("front", "bogus", "", 10, 10, 5, 5, 0, ""), rect_decal("lid", 0, 0, 5, 5)},
       "decal targets unknown part: lid",
       true},
      {"no parts at all", {}, {rect_decal("front", 0, 0, 5, 5)}, "decal targets unknown part: front", true},
      {"quantity 0 with no decal on it",
       zero,
       {rect_decal("front", 50, 25, 5, 5)},
       "quantity must be >= 1, got 0",
       true},
      {"quantity 0 and no decals", zero, {}, "quantity must be >= 1, got 0", true},
      {"an art failure passes unchanged",
       two_parts(),
       {Decal::create("front", "bogus", "", 10, 10, 5, 5, 0, "")},
       "unknown decal kind: bogus",
       false},
  };
  for (const Case& c : cases) {
    auto drawn = apply_decals(c.parts, c.decals, curve);
    ASSERT_FALSE(drawn) << c.what;
    EXPECT_EQ(drawn.error().message, c.message) << c.what;
    // Faults in the item's own input carry kItemInputCode; a failure from drawing the art keeps
    // another code, so callers can tell the two apart.
    EXPECT_EQ(drawn.error().code == kItemInputCode, c.item_fault) << c.what;
  }
}

// A slot length of 0 makes the mount a round hole, and the blank placement keeps x and y as given.
Mount round(std::string part, double x, double y, double d) { return Mount{std::move(part), x, y, d, 0, 0, {}}; }

// A slot's length L is measured between the centres of its round ends, so its full reach is L + d.
TEST(MountFootprint, SlotsTurnAndFitTheirBox) {
  const Rect bounds{0, 0, 100, 50};
  // Width 4 and length 10 turned by 90 degrees give a shape 4 wide and 10 + 4 = 14 high.
  auto upright = mount_footprint(Mount{"front", 50, 25, 4, 10, 90, {}}, bounds);
  ASSERT_TRUE(upright) << upright.error().message;
  EXPECT_NEAR(upright->bounds().max_x - upright->bounds().min_x, 4, 1e-9);
  EXPECT_NEAR(upright->bounds().max_y - upright->bounds().min_y, 14, 1e-9);
  // Placed in the top-left corner by its fit box of d by d + L.
  Mount cornered{"front", 0, 0, 4, 10, 90, {PlacementSpot::TopLeft, Anchor::TopLeft, 0, 0, 0}};
  // The box used for the corner is that of the turned slot, so it covers x 0 to 4 and y 36 to 50.
  // Fitting the unturned 14 x 4 box would leave the slot away from the corner.
  auto corner = mount_footprint(cornered, bounds);
  ASSERT_TRUE(corner);
  EXPECT_NEAR(corner->bounds().min_x, 0, 1e-9);
  EXPECT_NEAR(corner->bounds().max_y, 50, 1e-9);
  // A negative length is a round hole.
  auto hole = mount_footprint(Mount{"front", 50, 25, 6, -3, 0, {}}, bounds);
  ASSERT_TRUE(hole);
  // Diameter 6 gives radius 3 and an area of 9 pi; fabs makes the check independent of the ring's
  // direction.
  EXPECT_NEAR(std::fabs(geometry::polygons_area({*hole})), std::numbers::pi * 9, 1e-6);
  auto none = mount_footprint(round("front", 50, 25, 0), bounds);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "invalid argument: radius must be > 0, got 0.0");
}

// The clearance is the smallest of T, TOOL and 4 mm. Mounts are cut in order, each measured
// against the edge, the part's holes and the mounts before it, so the sentence names the later of
// two that are too close.
TEST(ApplyMounts, ClearanceFromTheEdgeAndOtherCuts) {
  struct Case {
    const char* what;
    std::vector<Mount> mounts;
    double t, tool;
    std::string message;  // empty: cut
  };
  // Worked gaps: a 6 mm hole at x 5 leaves 5 - 3 = 2 mm to the edge, under 4. At x 6.5 it leaves
  // 3.5, enough for T 3 but not for 4. The slot on the side reaches 55 + 5 + 2 = 62, past its 60
  // mm width. The mount at x 30 starts at 28, 3 mm from the part's hole ending at 25. The 6 mm
  // mounts at 60 and 68 leave 65 - 63 = 2 mm.
  const Case cases[] = {
      {"6 mm hole 5 mm from the edge, clearance 4",
       {round("front", 5, 40, 6)},
       5,
       6.35,
       "the 6.0 mm mount on front at (5.0, 40.0) comes within 4.0 mm of the edge; move it or make it smaller"},
      {"clearance is T when it is thinner",
       {round("front", 5.5, 40, 6)},
       3,
       6.35,
       "the 6.0 mm mount on front at (5.5, 40.0) comes within 3.0 mm of the edge; move it or make it smaller"},
      {"clearance is T when TOOL is no number", {round("front", 5.5, 40, 6)}, 2, kNaN, ""},
      {"3 mm clearance passes where 4 would not", {round("front", 6.5, 40, 6)}, 3, 6.35, ""},
      {"a slot across the edge",
       {Mount{"side", 55, 15, 4, 10, 0, {}}},
       5,
       3.175,
       "the 4.0 mm mount on side at (55.0, 15.0) comes within 3.2 mm of the edge; move it or make it smaller"},
      {"a mount in the clearance of the part's hole",
       {round("front", 30, 25, 4)},
       5,
       6.35,
       "the 4.0 mm mount on front at (30.0, 25.0) comes within 4.0 mm of another cut; move it or make it smaller"},
      {"a slot in the clearance of the part's hole",
       {Mount{"front", 32, 25, 4, 6, 0, {}}},
       5,
       6.35,
       "the 4.0 mm mount on front at (32.0, 25.0) comes within 4.0 mm of another cut; move it or make it smaller"},
      {"a round hole in the clearance of an upright slot",
       {Mount{"front", 60, 25, 4, 10, 90, {}}, round("front", 66, 25, 4)},
       5,
       6.35,
       "the 4.0 mm mount on front at (66.0, 25.0) comes within 4.0 mm of another cut; move it or make it smaller"},
      {"a second mount in the clearance of the first",
       {round("front", 60, 25, 6), round("front", 68, 25, 6)},
       5,
       6.35,
       "the 6.0 mm mount on front at (68.0, 25.0) comes within 4.0 mm of another cut; move it or make it smaller"},
      {"two mounts well apart", {round("front", 60, 25, 6), round("front", 80, 25, 6)}, 5, 6.35, ""},
      {"a mount on a part the item lacks", {round("lid", 50, 25, 6)}, 5, 6.35, "a mount is placed on no part 'lid'"},
  };
  for (const Case& c : cases) {
    auto cut = apply_mounts(two_parts(), c.mounts, c.t, c.tool);
    if (!c.message.empty()) {
      ASSERT_FALSE(cut) << c.what;
      EXPECT_EQ(cut.error().message, c.message) << c.what;
      EXPECT_EQ(cut.error().code, kItemInputCode) << c.what;
      continue;
    }
    ASSERT_TRUE(cut) << c.what << ": " << cut.error().message;
    const PartGeometry& front = (*cut)[0].geometry;
    // Each accepted case puts its mounts on the front, so its holes are the plate's own plus one
    // for each mount.
    ASSERT_EQ(front.holes.size(), 1 + c.mounts.size()) << c.what;
    testing::expect_flat_part(front, c.what);
    // Boost measures every mount clear of the edge by the clearance.
    const double clearance = std::fmin(std::isnan(c.tool) ? c.t : std::fmin(c.t, c.tool), 4.0);
    const reference::Shapes outline(testing_support::to_boost(front.outline));
    // Starts at 1 to skip the plate's own hole, which is not in the "mount" group.
    for (std::size_t i = 1; i < front.holes.size(); ++i) {
      EXPECT_EQ(front.holes_groups[i], "mount") << c.what;
      const reference::Shapes hole(testing_support::to_boost(front.holes[i]));
      EXPECT_TRUE(reference::within(hole, outline)) << c.what;
      const geometry::Rect& box = front.holes[i].bounds();
      // The outline is an upright 100 x 50 rectangle, so the smallest gap between a hole's
      // bounding box and the four sides is its true distance to the edge. The 1e-6 allows for
      // rounding.
      EXPECT_GE(std::fmin(std::fmin(box.min_x, 100 - box.max_x), std::fmin(box.min_y, 50 - box.max_y)),
                clearance - 1e-6)
          << c.what;
    }
  }
  // No mounts: the parts come back as they were, even with quantity 0.
  std::vector<CutListEntry> zero = two_parts();
  zero[1].quantity = 0;
  auto same = apply_mounts(zero, {}, 5, 3.175);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, zero);
  // One mount is enough to bring the quantity check in, and it covers the whole list: the mount
  // goes on the front, yet the side's 0 is refused.
  auto refused = apply_mounts(zero, {round("front", 60, 25, 6)}, 5, 3.175);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "quantity must be >= 1, got 0");
}

// MACHINING picks which key gives the cut width: KERF for a laser, otherwise TOOL. The router row
// also sets KERF to 0.1 and must still get 6.0.
TEST(CurveFitSettings, ReadsToleranceMachineAndCutWidth) {
  struct Case {
    const char* what;
    mark_base::Settings::Map values;
    CurveFit want;
  };
  const Case cases[] = {
      {"defaults", {}, {0.01, 3.175, false}},
      {"a router", {{"CURVE_TOL", 0.2}, {"TOOL", 6.0}, {"KERF", 0.1}}, {0.2, 6.0, false}},
      {"a laser", {{"MACHINING", "laser"}, {"KERF", 0.15}}, {0.01, 0.15, true}},
      {"a text tolerance counts as missing", {{"CURVE_TOL", "fine"}}, {0.01, 3.175, false}},
  };
  for (const Case& c : cases) {
    // The settings note each key that is read in this shared record. Both keys must appear even in
    // the rows where they are not set and a default is used.
    auto keys = std::make_shared<mark_base::ReadKeyRecord>();
    const CurveFit got = curve_fit_settings(mark_base::Settings(c.values, keys));
    EXPECT_DOUBLE_EQ(got.tolerance, c.want.tolerance) << c.what;
    EXPECT_DOUBLE_EQ(got.cut_width, c.want.cut_width) << c.what;
    EXPECT_EQ(got.laser, c.want.laser) << c.what;
    EXPECT_TRUE(keys->contains("CURVE_TOL")) << c.what;
    EXPECT_TRUE(keys->contains("MACHINING")) << c.what;
  }
}

// Gives two fixed readouts or fails on demand, and counts how often it is asked.
class ReadoutProduct final : public product::test::StubProduct {
 public:
  explicit ReadoutProduct(bool fails) : StubProduct("tray", {"misc", "Misc", std::nullopt, false}), fails_(fails) {}
  Result<std::vector<ReadoutRow>> readouts(const Settings&) const override {
    // Counted before the failure is returned, so a failing call shows up in the count too.
    ++*calls;
    if (fails_) return fail("the readouts cannot be evaluated");
    return std::vector<ReadoutRow>{{"Inside width", "96 mm"}, {"Depth", "40 mm"}};
  }
  // readouts() is const, so the count sits behind a pointer: a const method may change what it
  // points to, but not a plain int member.
  std::shared_ptr<int> calls = std::make_shared<int>(0);

 private:
  bool fails_;
};

TEST(FillDecalPayloads, FieldsFromReadoutsAndSettings) {
  const ReadoutProduct product(false);
  const mark_base::Settings settings(mark_base::Settings::Map{{"ORDER_NO", "A-12"}, {"SHEET_W", 600}});
  // Double braces match loosely: "Inside Width" finds the readout "Inside width", and "orderno"
  // finds the setting ORDER_NO despite case and underscore. Single braces take a setting by its
  // key, and the number 600 is written as 600.0.
  const std::vector<Decal> decals = {
      rect_decal("front", 0, 0, 5, 5),
      Decal::create("front", "text", "{{Inside Width}} / {{orderno}} / {SHEET_W}", 0, 0, 5, 5, 0, "")};
  auto filled = fill_decal_payloads(decals, product, settings);
  ASSERT_TRUE(filled) << filled.error().message;
  ASSERT_EQ(filled->size(), 2u);
  EXPECT_EQ((*filled)[0], decals[0]);
  EXPECT_EQ((*filled)[1].payload, "96 mm / A-12 / 600.0");
  // Putting the new payload into a copy of the original and comparing whole decals shows that no
  // other field changed.
  Decal unchanged = decals[1];
  unchanged.payload = (*filled)[1].payload;
  EXPECT_EQ((*filled)[1], unchanged);

  // Readouts are asked only for a double-brace field; their failure is the result then.
  const ReadoutProduct failing(true);
  auto plain = fill_decal_payloads({Decal::create("front", "text", "no fields {SHEET_W}", 0, 0, 5, 5, 0, "")}, failing,
                                   settings);
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)[0].payload, "no fields 600.0");
  // A single-brace field needs settings alone, so a product whose readouts fail can still fill it.
  EXPECT_EQ(*failing.calls, 0);
  auto refused = fill_decal_payloads(decals, failing, settings);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "the readouts cannot be evaluated");
}

TEST(ApplySheetSides, BackFacesStayOnlyOnTwoSidedBoards) {
  PartGeometry front = plate("front", 100, 50);
  front.back = std::make_unique<PartGeometry>(plate("front", 100, 50));
  front.back->engrave_contours.push_back(Polygon::rect(10, 10, 5, 5).value());
  // The cases share this const list; each one gets a new list back, so a back removed in one row
  // is still there for the next.
  const std::vector<CutListEntry> parts = {{front, 3}, {plate("side", 60, 30), 1}};
  struct Case {
    const char* what;
    mark_base::Settings::Map values;
    bool kept;
  };
  // The back stays for the exact text "two". The number 2 is not that text, so it counts as one
  // side.
  const Case cases[] = {
      {"default one side", {}, false},
      {"two", {{"SHEET_SIDES", "two"}}, true},
      {"one", {{"SHEET_SIDES", "one"}}, false},
      {"a number is its text", {{"SHEET_SIDES", 2}}, false},
  };
  for (const Case& c : cases) {
    const std::vector<CutListEntry> sided = apply_sheet_sides(parts, mark_base::Settings(c.values));
    ASSERT_EQ(sided.size(), 2u) << c.what;
    EXPECT_EQ(sided[0].geometry.back != nullptr, c.kept) << c.what;
    EXPECT_EQ(sided[0].quantity, 3u) << c.what;
    // The side has no back to lose, so it must come through equal in each case.
    EXPECT_EQ(sided[1], parts[1]) << c.what;
  }
}

}  // namespace
}  // namespace kolvo::product
