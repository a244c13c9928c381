/*
 * Turns a finished DiceTowerLayout into the flat boards of the tower, one PartGeometry for the
 * role dice_tower_piece is given. Boards never look at each other: tabs and mortises meet because
 * both sides of a joint compute the same row, finger count and slope line from the same layout.
 * Baffles are walked with two counters, j over the whole stack for height and k over those seated
 * in the same pair of boards for direction. Outlines and mortises come first and decoration last,
 * and the first failing step ends the build with its error.
 */
#include "product/builders/kinds/dice_tower.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "geometry/rect.h"
#include "mark_base/maker_identity.h"
#include "mark/face_decoration.h"
#include "mark/part_art.h"
#include "mark/shapes.h"
#include "product/builders/elements/maker_layout.h"
#include "product/builders/joinery/finger_joint.h"
#include "product/builders/joinery/pitched_positions.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/joinery/tabbed_panel.h"
#include "product/builders/kinds/kind_maker_mark.h"
#include "product/builders/kinds/cabinet_panels.h"
#include "part/part_faces.h"

namespace kolvo::product {

using part::PartGeometry;
using part::turned_over;

namespace {

using namespace dice_tower;
using geometry::Point;
using geometry::Polygon;

constexpr double kLongestTab = 20.0;

// How far the sides' corner fingers stand out: the thickness less the recess that the tabbed
// panels are also given, so 2.9 for a 3 mm board with a recess of 0.1.
double tab_depth(const DiceTowerLayout& layout) { return layout.t - layout.cut.tab_recess; }

// One tab in the middle of a board of length L, at most 20 long.
PositionRow middle_tab(double length) { return PositionRow{{length / 2}, std::fmin(length / 2, kLongestTab)}; }

// The reach is measured horizontally, so dividing by the cosine gives the length along the slope:
// d = 80 with a 16 mm die reaches 49.6 and needs a board about 60.55 long.
double baffle_length(const DiceTowerLayout& layout, double d) { return dice_tower_reach(layout, d) / kCos35; }

}  // namespace

// Shared by the mortises in plain_side and the tabs in dice_tower_floor; change it for both or the
// floor no longer fits. Four tabs of an eighth of the usable length take half of it, 12.5 each for
// 100, until the cap of 20 is reached at 160.
Result<PositionRow> dice_tower_floor_row(const DiceTowerLayout& layout) {
  const double span = layout.side_l - layout.t;
  // A negative fit counts as 0 here, so the margin at either end is at least one web.
  const double m = layout.web + std::fmax(layout.fit, 0.0);
  const double usable = span - 2 * m;
  return pitched_positions(span, layout.web, layout.fit, PitchSpec{std::fmin(usable / 8, kLongestTab), usable, 0.0, 4});
}

Segment dice_tower_floor_line(const DiceTowerLayout& layout) {
  const double y = layout.floor_y + layout.t / 2;
  return Segment{Point{0, y}, Point{layout.side_l, y}};
}

// The ramp's lower face starts at the front wall, 1 above the floor, and climbs toward the back;
// the line is that face moved t / 2 along its upward normal. Since ramp_len * kCos25 is depth - 1,
// the face ends 1 short of the back wall. For a depth of 80 it is about 87.17 long and rises
// 36.84.
Segment dice_tower_ramp_line(const DiceTowerLayout& layout) {
  const double t = layout.t;
  const Point from{layout.front_x - (t / 2) * kSin25, layout.floor_top + 1 + (t / 2) * kCos25};
  return Segment{from, Point{from.x + layout.ramp_len * kCos25, from.y + layout.ramp_len * kSin25}};
}

namespace {

Result<PartGeometry> mortises(PartGeometry part, const DiceTowerLayout& layout, const PositionRow& row, Point from,
                              Point to) {
  return cut_slots_along_line(std::move(part), row, Segment{from, to}, layout.fit, layout.slot_w);
}

// The mortise line of a baffle whose lower face runs from its root (x0, y0)
// down at 35 degrees for r across, toward +x (dir 1) or -x (dir -1): the face
// moved t / 2 along its upward normal.
Segment baffle_line(const DiceTowerLayout& layout, double x0, double y0, double r, double dir) {
  const double dx = dir * (layout.t / 2) * kSin35;
  const double dy = (layout.t / 2) * kCos35;
  // The segment is r / kCos35 long, the length the callers give middle_tab, so the tab's centre
  // falls halfway down the slope. An r of 49.6 descends about 34.73.
  return Segment{Point{x0 + dx, y0 + dy}, Point{x0 + dir * r + dx, y0 - r * kTan35 + dy}};
}

}  // namespace

Segment dice_tower_side_baffle_line(const DiceTowerLayout& layout, std::uint32_t j, std::uint32_t k) {
  // The wall to hang from follows k, not j. In a mixed tower the front-to-back baffles are j = 0,
  // 2, 4, and the parity of j would hang them all from the front; k = 0, 1, 2 alternates them.
  const bool from_front = k % 2 == 0;
  const double x0 = from_front ? layout.front_x + 1 : layout.back_x - 1;
  return baffle_line(layout, x0, dice_tower_baffle_drop(layout, j), dice_tower_reach(layout, layout.depth),
                     from_front ? 1.0 : -1.0);
}

Segment dice_tower_wall_baffle_line(const DiceTowerLayout& layout, std::uint32_t j, std::uint32_t k, bool back) {
  const double t = layout.t;
  // Height of this wall's bottom edge in the side's frame: the back stands at floor level, the
  // front above the exit slot. Subtracting it from the baffle's drop gives y in the wall's own
  // frame.
  const double b = back ? layout.floor_top : layout.floor_top + layout.slot_h;
  // On the back wall an even baffle hangs from the side at x = t + w.
  const bool from_far = k % 2 == 0;
  const double x0 = from_far ? t + layout.w - 1 : t + 1;
  Segment line = baffle_line(layout, x0, dice_tower_baffle_drop(layout, j) - b, dice_tower_reach(layout, layout.w),
                             from_far ? -1.0 : 1.0);
  // The walls face each other, so the same baffle appears mirrored on the front. With w = 80 and t
  // = 3 a root at x = 82 on the back moves to 86 - 82 = 4, again 1 from a side's inner face.
  if (!back) {
    for (Point& p : line) p.x = layout.w + 2 * t - p.x;
  }
  return line;
}

namespace {

Result<PartGeometry> plain_side(const DiceTowerLayout& layout) {
  const double t = layout.t;
  const double l = layout.side_l;
  const double ft = layout.floor_top;
  const double slot_top = ft + layout.slot_h;
  // The outline is full length at the bottom and steps in by t at the back above the floor and at
  // the front above the exit slot, leaving the corners to the walls' thickness.
  auto made = Polygon::create({{0, 0}, {l, 0}, {l, ft}, {l - t, ft}, {l - t, layout.h}, {t, layout.h}, {t, slot_top},
                               {0, slot_top}});
  if (!made) return fail(made.error().to_error());
  Polygon outline = std::move(made).value();
  const double depth = tab_depth(layout);
  // Edge 5 is the front edge and edge 3 the back one. The higher index goes first because fingers
  // add points to the outline, which would shift the numbers of later edges. The finger counts use
  // the same heights as dice_tower_wall, h less the wall's bottom, so both halves of a corner
  // agree.
  KOLVO_TRY(outline, cut_finger_joint(outline, 5, true, layout.cut, dice_tower_fingers(layout.h - slot_top), depth));
  KOLVO_TRY(outline, cut_finger_joint(outline, 3, true, layout.cut, dice_tower_fingers(layout.h - ft), depth));
  PartGeometry side("side", std::move(outline), t);

  KOLVO_TRY(PositionRow floor, dice_tower_floor_row(layout));
  const Segment floor_line = dice_tower_floor_line(layout);
  KOLVO_TRY(side, mortises(std::move(side), layout, floor, floor_line[0], floor_line[1]));

  const Segment ramp = dice_tower_ramp_line(layout);
  KOLVO_TRY(side, mortises(std::move(side), layout, middle_tab(layout.ramp_len), ramp[0], ramp[1]));

  const double r = dice_tower_reach(layout, layout.depth);
  // One row serves all the baffles cut here, since front-to-back baffles share the same reach.
  const PositionRow tab = middle_tab(r / kCos35);
  std::uint32_t k = 0;
  for (std::uint32_t j = 0; j < layout.baffles; ++j) {
    // Skipped baffles seat in the front and back walls, where dice_tower_wall makes the opposite
    // test. The skip also leaves k alone, which keeps the alternation right.
    if (!front_to_back(layout, j)) continue;
    const Segment line = dice_tower_side_baffle_line(layout, j, k);
    KOLVO_TRY(side, mortises(std::move(side), layout, tab, line[0], line[1]));
    ++k;
  }
  return side;
}

// SIDE_DECOR as the back wall carries it: the pattern alone, or nothing.
mark_base::Settings back_wall_decor(const mark_base::Settings& settings) {
  const std::string style = settings.text("SIDE_DECOR", "none");
  // Only this copy is changed; the caller's settings keep the full style for the other boards.
  mark_base::Settings reduced = settings;
  reduced.set("SIDE_DECOR", style == "pattern" || style == "logo_pattern" ? "pattern" : "none");
  return reduced;
}

}  // namespace

Result<std::string> dice_tower_part_role(const definition::SpecTable& section) {
  const definition::TomlValue* role = section.arg("role");
  if (role == nullptr || !role->is_string()) return fail("a dice tower part has a role");
  return role->as_string();
}

std::int32_t dice_tower_fingers(double height) {
  const std::int32_t n = saturating_cast<std::int32_t>(round_half_away(height / 20));
  // Setting the lowest bit lifts an even count to the next odd one, so alternating fingers start
  // and end alike: 30 gives 2, then 3; 100 gives 5; 120 gives 6, then 7. The saturated maximum is
  // already odd, so nothing overflows.
  return std::max<std::int32_t>(3, n) | 1;
}

Result<PartGeometry> dice_tower_side(const DiceTowerLayout& layout, std::string_view role,
                                     const mark_base::Settings& settings) {
  KOLVO_TRY(PartGeometry side, plain_side(layout));
  if (role == "right_side") {
    // Turned with its mortises already cut, so they mirror the other side's, and before
    // decorating, so the decoration itself is not mirrored.
    KOLVO_TRY(side, turned_over(side, layout.side_l / 2));
    side.name = "right_side";
  }
  return decorate_dice_tower_part(std::move(side), settings, "SIDE_");
}

Result<PartGeometry> dice_tower_wall(const DiceTowerLayout& layout, bool back) {
  const double t = layout.t;
  const double b = back ? layout.floor_top : layout.floor_top + layout.slot_h;
  const double across = layout.w + 2 * t;
  KOLVO_TRY(Polygon outline,
            finger_jointed_rect(across, layout.h - b, 1, layout.cut, dice_tower_fingers(layout.h - b), true, true));
  PartGeometry wall(back ? "back" : "front", std::move(outline), t);
  const double r = dice_tower_reach(layout, layout.w);
  const PositionRow tab = middle_tab(r / kCos35);
  std::uint32_t k = 0;
  for (std::uint32_t j = 0; j < layout.baffles; ++j) {
    // Without mixed baffles this skips them all and the wall has no mortises.
    if (front_to_back(layout, j)) continue;
    const Segment line = dice_tower_wall_baffle_line(layout, j, k, back);
    KOLVO_TRY(wall, mortises(std::move(wall), layout, tab, line[0], line[1]));
    ++k;
  }
  return wall;
}

MarkBox dice_tower_mark_box(const DiceTowerLayout& layout) {
  // Slots from dice_tower_layout are at least 28.8 high, which makes k 16. With w = 80, t = 3 and
  // a slot of 28.8 the box is 43, 44.8, 64, 16, with 43 the middle of the 86 wide wall.
  const double k = std::fmin(layout.slot_h, 16.0);
  return MarkBox{layout.t + layout.w / 2, layout.slot_h + k, std::fmin(0.8 * layout.w, 100.0), k};
}

Result<std::optional<mark_base::ArtRecord>> dice_tower_maker_mark(const DiceTowerLayout& layout,
                                                             const mark_base::Settings& settings) {
  return kind_maker_mark(dice_tower_mark_box(layout), settings);
}

// The mark goes on before the pattern because its bounds become the area the pattern must leave
// free. With no mark the list stays empty and the pattern may use the whole wall.
Result<PartGeometry> dice_tower_back_wall(const DiceTowerLayout& layout, const mark_base::Settings& settings) {
  KOLVO_TRY(PartGeometry wall, dice_tower_wall(layout, true));
  KOLVO_TRY(std::optional<mark_base::ArtRecord> mark, dice_tower_maker_mark(layout, settings));
  std::vector<geometry::Rect> keep_outs;
  if (mark) {
    KOLVO_TRY(wall, mark::add_part_art(*mark, std::move(wall), "maker", "qr"));
    if (std::optional<geometry::Rect> box = mark::paths_bounds(*mark)) {
      // Widens the mark's bounds by 2 on each side, so x from 10 to 50 keeps 8 to 52 clear.
      auto grown = geometry::Rect::create(box->min_x - 2, box->min_y - 2, box->max_x + 2, box->max_y + 2);
      if (!grown) return fail(grown.error().to_error());
      keep_outs.push_back(*grown);
    }
  }
  // Taken before the call: arguments are evaluated in no fixed order, so bounds read beside the
  // move could come from an emptied wall.
  const geometry::Rect field = wall.outline.bounds();
  return mark::decorate_face(std::move(wall), field, keep_outs, back_wall_decor(settings), "SIDE_", "none");
}

Result<PartGeometry> dice_tower_floor(const DiceTowerLayout& layout) {
  KOLVO_TRY(PositionRow row, dice_tower_floor_row(layout));
  return tabbed_rect_panel("floor", TabbedPanelSpec{std::move(row), layout.w, layout.side_l}, layout.t,
                           layout.cut.tab_recess);
}

Result<PartGeometry> dice_tower_ramp(const DiceTowerLayout& layout) {
  // The same middle_tab over ramp_len as in plain_side, which puts tab and mortise at the same
  // place along the slope.
  return tabbed_rect_panel("ramp", TabbedPanelSpec{middle_tab(layout.ramp_len), layout.w, layout.ramp_len}, layout.t,
                           layout.cut.tab_recess);
}

Result<PartGeometry> dice_tower_baffle_panel(const DiceTowerLayout& layout, bool cross) {
  // Baffle 1 is the first that can run side to side, hence the need for two. The two inside
  // dimensions then swap roles: the board slopes across w and is as wide as the depth.
  const bool side_to_side = cross && layout.mixed && layout.baffles >= 2;
  const double reach_across = side_to_side ? layout.w : layout.depth;
  const double across = side_to_side ? layout.depth : layout.w;
  const double length = baffle_length(layout, reach_across);
  return tabbed_rect_panel(cross ? "cross_baffle" : "baffle", TabbedPanelSpec{middle_tab(length), across, length},
                           layout.t, layout.cut.tab_recess);
}

Result<PartGeometry> decorate_dice_tower_part(PartGeometry piece, const mark_base::Settings& settings,
                                              std::string_view prefix) {
  const geometry::Rect field = piece.outline.bounds();
  return mark::decorate_face(std::move(piece), field, {}, settings, prefix, "none");
}

Result<PartGeometry> dice_tower_piece(const DiceTowerLayout& layout, std::string_view role,
                                      const mark_base::Settings& settings) {
  // Sides and back decorate themselves; front and baffles come bare from their builders and are
  // decorated here. Ramp and floor stay plain, so settings has no effect on them.
  if (role == "side" || role == "right_side") return dice_tower_side(layout, role, settings);
  if (role == "back") return dice_tower_back_wall(layout, settings);
  if (role == "ramp") return dice_tower_ramp(layout);
  if (role == "floor") return dice_tower_floor(layout);
  if (role == "front") {
    KOLVO_TRY(PartGeometry front, dice_tower_wall(layout, false));
    return decorate_dice_tower_part(std::move(front), settings, "SIDE_");
  }
  if (role == "baffle" || role == "cross_baffle") {
    KOLVO_TRY(PartGeometry baffle, dice_tower_baffle_panel(layout, role == "cross_baffle"));
    return decorate_dice_tower_part(std::move(baffle), settings, "BAFFLE_");
  }
  return fail("no dice tower role " + std::string(role));
}

}  // namespace kolvo::product
