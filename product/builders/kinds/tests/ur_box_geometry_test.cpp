// The Royal Game of Ur box pieces: the worked cell-20 box, the rail's tabs
// against the faces they enter, the lid's rules and mark, the side titles,
// the playing pieces and the inlays.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/boolean_ops.h"
#include "mark_base/settings.h"
#include "product/builders/joinery/finger_box.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/kinds/ur_box_geometry.h"

namespace kolvo::product {
namespace ur_box_geometry_test {

using geometry::Polygon;
using part::PartGeometry;
using testing::KindFixture;
using testing::num;
using testing::text;

// Four parts that differ mainly in how the role is given: as text, as a number, as text that is
// also a parameter's name, and not at all. Only the lid takes its cell from the CELL parameter;
// the others fix it at 20, so the cell passed to layout_for reaches the lid's section alone.
constexpr std::string_view kBox = R"toml(
[parts.lid]
ur_box = { role = "lid", cell = "CELL", depth = 16, dice_edge = 18 }
[parts.counted]
ur_box = { role = 3, cell = 20, depth = 16, dice_edge = 18 }
[parts.named]
ur_box = { role = "CELL", cell = 20, depth = 16, dice_edge = 18 }
[parts.bare]
ur_box = { cell = 20, depth = 16, dice_edge = 18 }
)toml";

// Lays out the box from the lid's section on 3 mm stock with a 1 mm tab recess, the 3.0 and 1.0 in
// the cut. The tests below count on these figures: a rail tab stands 3 − 1 = 2 mm proud, and the
// joint gap is 0.2. The function returns a value, so it reports with EXPECT; the ASSERT macros
// work only in functions returning void.
UrBoxLayout layout_for(double cell = 20, std::string mark = "no") {
  KindFixture fixture(kBox, {{"CELL", num(cell)}, {"TOOL", num(3.175)}, {"MAKER_MARK", text(std::move(mark))}},
                      definition::CutParams{3.0, 0.0, 0.2, 1.0, 0.2, 1.6375, false});
  auto section = part_kind_section(*fixture.definition, "lid", "ur_box", "not Ur");
  EXPECT_TRUE(section);
  auto layout = ur_box_layout(*fixture, *section);
  EXPECT_TRUE(layout) << layout.error().message;
  return *layout;
}

std::array<double, 4> box_of(const Polygon& p) {
  const geometry::Rect& r = p.bounds();
  return {r.min_x, r.min_y, r.max_x, r.max_y};
}

void expect_box(const std::array<double, 4>& got, const std::array<double, 4>& want) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

// Area shared by the two outlines: 0 when they are apart or only touch, and the smaller one's
// whole area when it lies inside the other. A failed intersection gives −1, which matches neither,
// so the caller's check fails as well.
double overlap_area(const Polygon& a, const Polygon& b) {
  auto both = geometry::polygon_intersection(geometry::PolygonSet({a.clone()}), geometry::PolygonSet({b.clone()}));
  EXPECT_TRUE(both);
  return both ? geometry::polygons_area(both->polygons()) : -1.0;
}

TEST(UrBoxGeometry, Roles) {
  KindFixture fixture(kBox, {{"CELL", num(20)}});
  struct Case {
    const char* part;
    const char* want;
  };
  // "named" shows that a role is taken as written: CELL is also a parameter worth 20 here, yet the
  // role stays the text "CELL". A number and a missing role give the same error, so an empty want
  // stands for both.
  for (const Case& c : {Case{"lid", "lid"}, Case{"named", "CELL"}, Case{"counted", ""}, Case{"bare", ""}}) {
    auto section = part_kind_section(*fixture.definition, c.part, "ur_box", "not Ur");
    ASSERT_TRUE(section) << c.part;
    auto role = ur_part_role(*section);
    if (*c.want != '\0') {
      ASSERT_TRUE(role) << c.part;
      EXPECT_EQ(*role, c.want);
    } else {
      ASSERT_FALSE(role) << c.part;
      EXPECT_EQ(role.error().message, "a Royal Game of Ur part has a role");
    }
  }
}

// Pins the faces of the cell-20 box to worked numbers. The lid's 76.6 is the outside 83 less two
// thicknesses and 0.2 on either side, and its 179.8 is the outside 183 less one thickness and 0.2.
TEST(UrBoxGeometry, WorkedCellTwentyBox) {
  const UrBoxLayout layout = layout_for();
  auto lid = ur_box_faces(layout, "lid");
  ASSERT_TRUE(lid) << lid.error().message;
  expect_box(box_of(lid->outline), {0, 0, 76.6, 179.8});
  EXPECT_EQ(lid->thickness, 3);

  auto top = ur_box_faces(layout, "top");
  ASSERT_TRUE(top) << top.error().message;
  ASSERT_EQ(top->holes.size(), 1u);
  // The hole is the inside of the box, 65 by 165, set in by 9 on all sides: 9 + 65 = 74 and 74 + 9
  // = 83, the outside across; 9 + 165 = 174 and 174 + 9 = 183, the outside along.
  expect_box(box_of(top->holes[0]), {9, 9, 74, 174});
  EXPECT_EQ(top->holes_groups[0], "");

  for (const char* name : {"top", "rail", "lid", "bottom", "front", "back", "left_side", "right_side"}) {
    auto face = ur_box_faces(layout, name);
    ASSERT_TRUE(face) << name << ": " << face.error().message;
    EXPECT_EQ(face->name, name);
    // A positive signed area means the outline runs anticlockwise.
    EXPECT_GT(face->outline.signed_area(), 0) << name;
  }
  auto bottom = ur_box_faces(layout, "bottom");
  auto direct = finger_box_face(layout.spec.box, "bottom");
  ASSERT_TRUE(bottom && direct);
  // Compared without a tolerance: the bottom has to be the finger box's own face, vertex for
  // vertex.
  EXPECT_EQ(bottom->outline.vertices(), direct->vertices());

  // Face names match exactly, so another case or a trailing space is an unknown face, and the
  // message repeats the name as given.
  for (const char* name : {"floor", "Lid", "rail "}) {
    auto missing = ur_box_faces(layout, name);
    ASSERT_FALSE(missing) << name;
    EXPECT_EQ(missing.error().message, std::string("the box has no ") + name);
  }
}

// Each tab of the rail: the rail in box coordinates lies at x from l − 2T to
// l − T; a tab must sit over one of the right side's fingers (within the
// joint gap at its ends) and inside the notch the face it enters leaves
// there, so that rail and side seat together.
TEST(UrBoxGeometry, RailTabsSitInTheDeepNotches) {
  for (double cell : {20.0, 27.0, 35.0}) {
    const UrBoxLayout layout = layout_for(cell);
    const FingerBox& box = layout.spec.box;
    const double t = layout.t;
    // How far a tab stands out of the rail: 3 − 1 = 2 mm on this stock, one recess short of the
    // face's thickness.
    const double u = t - layout.spec.cut.tab_recess;
    const double l = box.length;
    const double w = box.width;
    const double length = w - 2 * t;
    auto rail = ur_box_faces(layout, "rail");
    ASSERT_TRUE(rail) << rail.error().message;
    // The origin is the corner of the rail's plain blank. Tabs reach u past both ends and below
    // the bottom edge, while the top edge stays at depth with none.
    expect_box(box_of(rail->outline), {-u, -u, length + u, layout.depth});
    auto blank = Polygon::rect(0, 0, length, layout.depth);
    // Taking the blank away leaves the tabs as separate polygons, so the loop below can test them
    // one at a time.
    auto tabs = geometry::polygon_difference(geometry::PolygonSet({rail->outline.clone()}), {blank->clone()});
    ASSERT_TRUE(tabs);
    ASSERT_GE(tabs->polygons().size(), 6u) << cell;
    auto side = ur_box_faces(layout, "right_side");
    auto front = ur_box_faces(layout, "front");
    auto back = ur_box_faces(layout, "back");
    auto bottom = ur_box_faces(layout, "bottom");
    ASSERT_TRUE(side && front && back && bottom);
    // The joint gap, equal to the joint fit in layout_for's cut. The strips in the side are
    // shortened by half of it at both ends, since a finger may be that much narrower than the tab
    // beside it.
    const double j = 0.2;
    // A thin strip within the side's fingers, clear of the tab recess strip.
    constexpr double kProbe = 0.5;
    // With T = 3 the strip begins at 1.8 − 0.25 = 1.55 and ends at 2.05 from the side's edge,
    // beyond the 1 mm recess and within the 3 mm joint.
    const double probe = 0.6 * t - kProbe / 2;
    for (const Polygon& tab : tabs->polygons()) {
      const auto [x0, y0, x1, y1] = box_of(tab);
      SCOPED_TRACE(::testing::Message() << cell << ": tab " << x0 << " " << y0 << " " << x1 << " " << y1);
      // Where the tab lies in the face it enters, and in the side beside it.
      std::optional<Polygon> in_face, in_side;
      const PartGeometry* face = nullptr;
      // A tab's place against the blank tells which face it enters: left of 0 is the front, right
      // of the rail's length is the back, and what remains has to hang below the bottom edge. Rail
      // coordinates start one thickness inside the box, hence the + t when they are carried over.
      if (x1 <= 1e-9) {  // front: box y in [T − u, T], z = rail y + T
        face = &*front;
        in_face = *Polygon::rect(l - 2 * t, y0 + t, t, y1 - y0);
        in_side = *Polygon::rect(probe, y0 + t + j / 2, kProbe, y1 - y0 - j);
      } else if (x0 >= length - 1e-9) {  // back
        face = &*back;
        in_face = *Polygon::rect(t, y0 + t, t, y1 - y0);
        in_side = *Polygon::rect(w - probe - kProbe, y0 + t + j / 2, kProbe, y1 - y0 - j);
      } else {  // bottom
        ASSERT_NEAR(y1, 0, 1e-9);
        face = &*bottom;
        in_face = *Polygon::rect(t, x0 + t, t, x1 - x0);
        in_side = *Polygon::rect(x0 + t + j / 2, probe, x1 - x0 - j, kProbe);
      }
      // No overlap means the tab lies wholly in material the face has had cut away. In the next
      // check the overlap equals the strip's own area, so the strip lies wholly in the side's
      // material. Together they show that the tab backs a finger and shares its notch.
      EXPECT_NEAR(overlap_area(*in_face, face->outline), 0, 1e-9) << face->name;
      EXPECT_NEAR(overlap_area(*in_side, side->outline), geometry::polygons_area({in_side->clone()}), 1e-9);
      // The tab stands u proud.
      EXPECT_NEAR(std::min(x1 - x0, y1 - y0), u, 1e-9);
    }
  }
}

// Checks the lid without the mark, with it, and in a frame too low for the rules. MAKER_NAME is
// set throughout, so the mark's absence in the first part comes from the layout's switch and not
// from an empty setting.
TEST(UrBoxGeometry, LidRulesAndMark) {
  mark_base::Settings settings;
  settings.set("MAKER_NAME", "Ur Works");
  const UrBoxLayout plain = layout_for(20, "no");
  const UrTextFrame frame = ur_text_frame(plain);
  auto none = ur_box_maker_mark(frame, settings);
  ASSERT_TRUE(none);
  // Leaving the mark off is a success that holds nothing, distinct from an error.
  EXPECT_FALSE(none->has_value());
  auto lid = ur_lid_rules(*ur_box_faces(plain, "lid"), frame, std::nullopt);
  ASSERT_TRUE(lid) << lid.error().message;
  ASSERT_FALSE(lid->score_paths.empty());
  EXPECT_TRUE(std::all_of(lid->score_groups.begin(), lid->score_groups.end(), [](auto& g) { return g == "rules"; }));
  // The block is centred between the rectangle's bottom and top, its lines on one left edge.
  const auto [x0, y0, x1, y1] = ur_rules_rect(frame, false);
  // Extremes start beyond any real coordinate so that the first vertex replaces them all.
  double lo = 1e300, hi = -1e300, left = 1e300, right = -1e300;
  for (const geometry::Path& p : lid->score_paths) {
    for (const geometry::Point& q : p.vertices) {
      lo = std::min(lo, q.y), hi = std::max(hi, q.y), left = std::min(left, q.x), right = std::max(right, q.x);
    }
  }
  EXPECT_GE(left, x0 - 1e-9);
  EXPECT_LE(right, x1 + 1e-9);
  EXPECT_GE(lo, y0 - 1e-9);
  EXPECT_LE(hi, y1 + 1e-9);
  const auto fit = ur_rules_text(frame, false);
  ASSERT_TRUE(fit);
  // The room left over once the block is in, shared equally above and below. The block's height
  // counts the 0.4 h under its last line, so it is the block that is centred and not the ink.
  const double slack = (y1 - y0) - text_block_height(fit->paragraph_starts, fit->height);
  EXPECT_NEAR(hi, y1 - slack / 2, 0.02 * fit->height);  // capitals reach the cap line

  const UrBoxLayout marked = layout_for(20, "yes");
  const UrTextFrame mframe = ur_text_frame(marked);
  auto art = ur_box_maker_mark(mframe, settings);
  ASSERT_TRUE(art) << art.error().message;
  ASSERT_TRUE(art->has_value());
  auto with_mark = ur_lid_rules(*ur_box_faces(marked, "lid"), mframe, *art);
  ASSERT_TRUE(with_mark) << with_mark.error().message;
  const auto groups = with_mark->score_groups;
  EXPECT_NE(std::find(groups.begin(), groups.end(), "rules"), groups.end());
  EXPECT_NE(std::find(groups.begin(), groups.end(), "maker"), groups.end());
  // Top of the band kept for the mark, worked out here apart from the code under test. For cell 20
  // the frame is 65 by 165 from 9 up: the margin is 0.04 × 65 = 2.6, a quarter of 159.8 is 39.95
  // and is capped at 20, so the band ends at 9 + 2.6 + 20 = 31.6. The rules stay two thicknesses
  // higher, from 37.6.
  const double band_top = mframe.bottom + 0.04 * (mframe.right - mframe.left) +
                          std::min(0.25 * (mframe.top - mframe.bottom - 0.08 * (mframe.right - mframe.left)), 20.0);
  for (std::size_t i = 0; i < with_mark->score_paths.size(); ++i) {
    for (const geometry::Point& q : with_mark->score_paths[i].vertices) {
      if (with_mark->score_groups[i] == "maker") {
        EXPECT_LE(q.y, band_top + 1e-9);
      }
      if (with_mark->score_groups[i] == "rules") {
        EXPECT_GE(q.y, band_top + 2 * mframe.t - 1e-9);
      }
    }
  }

  // A box too small for the rules still carries the mark.
  UrTextFrame cramped = mframe;
  // By the band's formula the rules would get 12 − 5.2 − 1.7 − 6 = −0.9 mm of height, so no text
  // height can fit.
  cramped.top = cramped.bottom + 12;
  ASSERT_FALSE(ur_rules_text(cramped, true));
  // Rules that do not fit are left out without an error, and the paths that remain all belong to
  // the mark.
  auto small = ur_lid_rules(*ur_box_faces(marked, "lid"), cramped, *art);
  ASSERT_TRUE(small);
  EXPECT_FALSE(small->score_paths.empty());
  EXPECT_TRUE(std::all_of(small->score_groups.begin(), small->score_groups.end(), [](auto& g) { return g == "maker"; }));
}

TEST(UrBoxGeometry, SideTitleHeight) {
  struct Case {
    double along, height, t, want_h;
  };
  // Title width at height 1. Width grows in proportion to height, so 0.8 × 60 / w1 is the height
  // at which the title fills 80% of a 60 mm side.
  const double w1 = line_text_width(kUrTitle, 1.0);
  // A different limit decides in each case: half the height left between two thicknesses, (25.2 −
  // 6) / 2 = 9.6; the cap of 14, where that half would be 47; and the width on a short side.
  for (const Case& c : {Case{183, 25.2, 3, 9.6}, Case{2000, 100, 3, 14}, Case{60, 100, 3, 0.8 * 60 / w1}}) {
    UrTextFrame frame;
    frame.t = c.t;
    frame.outside_along = c.along;
    frame.outside_height = c.height;
    auto blank = Polygon::rect(0, 0, c.along, c.height);
    auto side = ur_side_title(PartGeometry("left_side", *blank, c.t), frame);
    ASSERT_TRUE(side) << side.error().message;
    ASSERT_FALSE(side->score_paths.empty());
    double lo = 1e300, hi = -1e300, left = 1e300, right = -1e300;
    for (const geometry::Path& p : side->score_paths) {
      for (const geometry::Point& q : p.vertices) {
        lo = std::min(lo, q.y), hi = std::max(hi, q.y), left = std::min(left, q.x), right = std::max(right, q.x);
      }
    }
    const double h = c.want_h;
    // Capitals from the baseline 0.3 h below mid-height up to 0.7 h above it.
    EXPECT_NEAR(hi, c.height / 2 + 0.7 * h, 0.02 * h) << c.along;
    // The allowance of 0.35 h below the baseline leaves room for strokes that descend.
    EXPECT_GE(lo, c.height / 2 - 0.3 * h - 0.35 * h);
    // The sum of the two ends is twice the centre, so 0.2 h lets the title sit 0.1 h off the
    // middle.
    EXPECT_NEAR(left + right, c.along, 0.2 * h) << c.along;  // centred along the side
    EXPECT_TRUE(std::all_of(side->score_groups.begin(), side->score_groups.end(), [](auto& g) { return g == "title"; }));
  }
}

TEST(UrBoxGeometry, PiecesAndInlays) {
  auto dark = ur_piece(20, "piece_dark", 7, 3, true);
  ASSERT_TRUE(dark) << dark.error().message;
  expect_box(box_of(dark->outline), {0, 0, 14, 14});
  EXPECT_EQ(dark->fill_areas.size(), 5u);
  EXPECT_EQ(dark->engrave_contours.size(), 1u);
  for (std::size_t i = 0; i < dark->fill_areas.size(); ++i) {
    EXPECT_EQ(dark->fill_groups[i], "inlay");
    EXPECT_EQ(dark->fill_tokens[i], 0xFFFFFFFFu);
    // Inlay dots are 2 × 0.055 × 20 = 2.2 mm across on a cell of 20; their size follows the cell
    // and not the piece's radius.
    EXPECT_NEAR(dark->fill_areas[i].bounds().max_x - dark->fill_areas[i].bounds().min_x, 2 * 0.055 * 20, 1e-9);
  }
  const geometry::Rect corner = dark->fill_areas[1].bounds();
  // The second dot lies on the diagonal, 0.14 × 20 = 2.8 mm from the centre at 7, so both its
  // coordinates are 7 + 2.8 / √2 ≈ 8.98.
  EXPECT_NEAR((corner.min_x + corner.max_x) / 2, 7 + 0.14 * 20 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR((corner.min_y + corner.max_y) / 2, 7 + 0.14 * 20 / std::sqrt(2.0), 1e-9);

  auto light = ur_piece(20, "piece_light", 7, 3, false);
  ASSERT_TRUE(light);
  // The light piece has engraved contours only, so nothing on it is filled.
  EXPECT_TRUE(light->fill_areas.empty());
  EXPECT_EQ(light->engrave_contours.size(), 10u);
  EXPECT_EQ(light->name, "piece_light");

  auto zero = ur_piece(20, "piece_dark", 0, 3, true);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().message, "invalid argument: radius must be > 0, got 0.0");  // the polygon library's sentence

  PartGeometry board("bottom", *Polygon::rect(0, 0, 100, 100), 3);
  board = ur_inlay_triangle(std::move(board), 20, 50, 50);
  ASSERT_EQ(board.fill_areas.size(), 1u);
  EXPECT_GT(board.fill_areas[0].signed_area(), 0);
  // The triangle reaches a tenth of the cell, 2 mm, either way from its centre: half of a 4 by 4
  // square is 8 mm².
  EXPECT_NEAR(board.fill_areas[0].signed_area(), 0.5 * 4 * 4, 1e-9);
  expect_box(box_of(board.fill_areas[0]), {48, 48, 52, 52});
  // The board is moved in and handed back with the new fill added after the earlier ones, so this
  // triangle is at index 1.
  board = ur_inlay_triangle(std::move(board), -20, 50, 50);  // drawn clockwise, turned round
  EXPECT_GT(board.fill_areas[1].signed_area(), 0);
  auto dotted = ur_inlay_dot(std::move(board), 20, 10, 10, 0.1);
  ASSERT_TRUE(dotted);
  EXPECT_EQ(dotted->fill_groups.back(), "inlay");
  // The dot's radius is given as a share of the cell: 0.1 × 20 = 2 around (10, 10).
  expect_box(box_of(dotted->fill_areas.back()), {8, 8, 12, 12});
  // A share of 0 gives a radius of 0, which ends in the same error as a piece of radius 0.
  auto bad = ur_inlay_dot(*dotted, 20, 10, 10, 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "invalid argument: radius must be > 0, got 0.0");
}

}  // namespace
}  // namespace kolvo::product
