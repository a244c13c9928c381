/*
 * Works out the flat outlines of a tray with two combs and loose dividers, all from one
 * DividerTrayLayout. Each builder recomputes its sizes from that layout through the same helpers
 * instead of passing them on, so tabs, slots and notches in separate parts meet as long as those
 * helpers stay the only source. Bottom and end walls start as finger-box faces and then get slots;
 * the comb and the divider are drawn from plain polygons. A failure in a step ends the builder
 * that hit it and is handed to the caller.
 */
#include "product/builders/kinds/divider_tray.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "base/numeric.h"
#include "geometry/boolean_ops.h"
#include "mark/part_art.h"
#include "product/builders/joinery/box_parts.h"
#include "definition/kind_records/linspace.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;

// A comb's bottom tabs come about every 60 mm, at most 15 mm long; its end
// tabs are at most 12 mm high.
constexpr double kBottomTabPitch = 60.0;
constexpr double kLongestBottomTab = 15.0;
constexpr double kHighestEndTab = 12.0;

// How far the maker's mark keeps from the combs' slots in the bottom.
constexpr double kMarkClearance = 1.0;

// The clear space between a comb and its wall, also kept free at its ends.
double gap_of(const DividerTrayLayout& layout) { return layout.web + std::fmax(layout.fit, 0.0); }

// A comb's mid-plane: a wall and the gap in from the wall's outer face.
double comb_line_of(const DividerTrayLayout& layout) { return layout.t / 2 + (layout.t + gap_of(layout)); }

// Turns a geometry error into the product's own error type, so that KOLVO_TRY can pass it on from
// the builders below.
Result<Polygon> geometry_result(geometry::GeometryResult<Polygon> made) {
  if (!made) return fail(made.error().to_error());
  return std::move(made).value();
}

}  // namespace

Result<DividerTraySizes> divider_tray_sizes(const DividerTrayLayout& layout) {
  DividerTraySizes sizes;
  const double t = layout.t;
  sizes.gap = gap_of(layout);
  sizes.comb_line = comb_line_of(layout);
  // Both gaps come off so the tab stays inside the comb's end edge. With comb_h at its floor of 2t
  // + 1 + web, and web no more than t, at least t + 1 − 2·max(fit, 0) is left.
  sizes.end_tab_h = std::fmin(layout.comb_h - 2 * sizes.gap, kHighestEndTab);
  sizes.tab_depth = t - layout.cut.tab_recess;
  const double span = layout.comb_l - 2 * sizes.gap;
  // A span under 30 mm rounds to 0, so the count is raised to 1; this also keeps the divisor
  // 2·count − 1 below from falling under 1.
  const std::int32_t count =
      std::max(saturating_cast<std::int32_t>(round_half_away(span / kBottomTabPitch)), std::int32_t{1});
  // The share is for n tabs with n − 1 equal spaces between them. Two or more tabs need a span of
  // at least 30·(2n − 1), so their share is 30 mm or more and the 15 mm cap decides; the share
  // itself counts only for a lone tab on a span under 15 mm. For comb_l 200 and gap 0.3: span
  // 199.4, 3 tabs, width 15, centres 7.8, 100 and 192.2.
  const double width = std::fmin(span / (2.0 * count - 1), kLongestBottomTab);
  KOLVO_TRY(sizes.bottom_tabs.positions,
            definition::linspace(sizes.gap + width / 2, (layout.comb_l - sizes.gap) - width / 2, count));
  sizes.bottom_tabs.width = width;
  return sizes;
}

// Has to follow the slots divider_tray_end_wall cuts: centred comb_h / 2 above the bottom board,
// half the lengthened slot above that. With t 3, comb_h 30, tab 12 and fit 0.1 the top is 3 + 15 +
// 6.05 = 24.05.
double divider_tray_end_tab_top(const DividerTrayLayout& layout, const DividerTraySizes& sizes) {
  return layout.t + layout.comb_h / 2 + (sizes.end_tab_h + layout.fit) / 2;
}

// The band is the distance between the comb mid-planes less half a slot width on each side; the
// middle repeats a − 2d from divider_tray_divider and must change with it. With w 100, t 3, gap
// 0.3 and fit 0.1 they are 87.3 and 87.1, so 87.1 is returned. The result can be negative, which
// tells the caller there is no room.
double divider_tray_between_combs(const DividerTrayLayout& layout) {
  const double gap = gap_of(layout);
  const double band = layout.w - 2 * comb_line_of(layout) - (layout.t + layout.fit);
  const double middle = (layout.inner_w - layout.fit) - 2 * (layout.fit + (layout.t + gap));
  return std::fmin(band, middle);
}

FingerBox divider_tray_box(const DividerTrayLayout& layout) {
  FingerBox box;
  box.cut = layout.cut;
  box.thickness = layout.t;
  box.length = layout.l;
  box.width = layout.w;
  // Front and back get the same height, so the tray's rim is level all round.
  box.front_height = layout.h;
  box.height = layout.h;
  box.finger_width = layout.finger_pitch;
  return box;
}

Result<PartGeometry> divider_tray_face(double thickness, const FingerBox& box, std::string_view name) {
  return box_face_part(box, name, thickness);
}

Result<PartGeometry> divider_tray_bottom(const DividerTrayLayout& layout, const mark_base::Settings& settings) {
  KOLVO_TRY(DividerTraySizes sizes, divider_tray_sizes(layout));
  KOLVO_TRY(PartGeometry panel, divider_tray_face(layout.t, divider_tray_box(layout), "bottom"));
  // The line starts at the right wall's inner face and runs back to x = t, since l − t − comb_l =
  // t. It is exactly as long as the comb, so the comb's own tab positions can be used on it
  // unchanged.
  const double start = layout.l - layout.t;
  for (double y : {sizes.comb_line, layout.w - sizes.comb_line}) {
    const Segment line{Point{start, y}, Point{start - layout.comb_l, y}};
    KOLVO_TRY(panel, cut_slots_along_line(std::move(panel), sizes.bottom_tabs, line, layout.fit,
                                          layout.t + layout.fit));
  }
  KOLVO_TRY(std::optional<mark_base::ArtRecord> art, divider_tray_maker_mark(layout, settings));
  if (art) return mark::add_part_art(*art, std::move(panel), "maker", "qr");
  return panel;
}

Result<PartGeometry> divider_tray_end_wall(const DividerTrayLayout& layout, std::string_view name) {
  KOLVO_TRY(DividerTraySizes sizes, divider_tray_sizes(layout));
  KOLVO_TRY(PartGeometry panel, divider_tray_face(layout.t, divider_tray_box(layout), name));
  const double near = sizes.comb_line;
  const double far = layout.w - sizes.comb_line;
  const PositionRow end_tab{{layout.comb_h / 2}, sizes.end_tab_h};
  // Both walls get slots at the same two places; the name only changes which is cut first.
  for (double x : name == "left_side" ? std::vector<double>{far, near} : std::vector<double>{near, far}) {
    // The line starts at y = t because the comb stands on the bottom board, not at the wall's
    // lower edge. The end_tab row is the same one divider_tray_comb uses, so tab and slot share
    // their centre.
    const Segment line{Point{x, layout.t}, Point{x, layout.t + layout.comb_h}};
    KOLVO_TRY(panel, cut_slots_along_line(std::move(panel), end_tab, line, layout.fit, layout.t + layout.fit));
  }
  return panel;
}

Result<PartGeometry> divider_tray_comb(const DividerTrayLayout& layout) {
  KOLVO_TRY(DividerTraySizes sizes, divider_tray_sizes(layout));
  KOLVO_TRY(Polygon outline, geometry_result(Polygon::rect(0, 0, layout.comb_l, layout.comb_h)));
  const PositionRow end_tab{{layout.comb_h / 2}, sizes.end_tab_h};
  // Highest edge first, so that growing never renumbers an edge still to come.
  KOLVO_TRY(outline, build_tab_row(end_tab, outline, 3, false, sizes.tab_depth));
  KOLVO_TRY(outline, build_tab_row(end_tab, outline, 1, false, sizes.tab_depth));
  KOLVO_TRY(outline, build_tab_row(sizes.bottom_tabs, outline, 0, false, sizes.tab_depth));
  // Notches open at the top: each reaches 1 mm above the top edge, its floor
  // t + 1 above the bottom edge, where a divider's stepped end rests.
  const double notch_w = layout.t + layout.fit;
  // The strip of t + 1 left under the notches holds the comb together in one piece. This height
  // must equal `rise` in divider_tray_divider, or the divider would hang on its ends or stand
  // clear of the notch floors.
  const double floor = layout.t + 1;
  std::vector<Polygon> notches;
  for (double p : divider_slot_positions(layout)) {
    KOLVO_TRY(Polygon notch,
              geometry_result(Polygon::rect(p - notch_w / 2, floor, notch_w, (layout.comb_h - layout.t - 1) + 1)));
    notches.push_back(std::move(notch));
  }
  // A layout without notches still gives a valid comb, just the tabbed outline.
  if (!notches.empty()) {
    auto cut = geometry::polygon_difference(geometry::PolygonSet({outline}), notches);
    if (!cut) return fail(cut.error().to_error());
    // Must come before front(), which needs at least one polygon.
    if (cut->empty()) return fail("the comb has no outline");
    outline = cut->polygons().front();
  }
  return PartGeometry("comb", std::move(outline), layout.t);
}

// Draws the outline counter-clockwise from the left step. `a` is the full width less the fit, and
// `d` is how far each raised end reaches in over comb and gap. With inner_w 94, t 3, gap 0.3 and
// fit 0.1: a = 93.9, d = 3.4, and the lowered middle is 87.1 wide.
Result<PartGeometry> divider_tray_divider(const DividerTrayLayout& layout) {
  const double gap = gap_of(layout);
  const double a = layout.inner_w - layout.fit;
  const double d = layout.fit + (layout.t + gap);
  const double rise = layout.t + 1;
  const double top = layout.inner_h - 2;
  KOLVO_TRY(Polygon outline, geometry_result(Polygon::create(
                                 {{0, rise}, {d, rise}, {d, 0}, {a - d, 0}, {a - d, rise}, {a, rise}, {a, top}, {0, top}})));
  return PartGeometry("divider", std::move(outline), layout.t);
}

MarkBox divider_tray_mark_box(const DividerTrayLayout& layout) {
  // In thick stock on a narrow tray the band between the slot rows is lower
  // than the mark would be; the mark shrinks, to nothing without room.
  const double between_slots = layout.w - 2 * comb_line_of(layout) - (layout.t + layout.fit) - 2 * kMarkClearance;
  // With w 100, t 3, gap 0.3 and fit 0.1 the band leaves 85.3 and 0.3 · 94 is 28.2, so the cap of
  // 24 applies. The outer fmax turns a negative band into height 0.
  const double height = std::fmax(std::fmin(std::fmin(0.3 * layout.inner_w, 24.0), between_slots), 0.0);
  // The box is given by its middle in x and its upper edge in y, hence the added half height.
  return MarkBox{layout.l / 2, layout.w / 2 + height / 2, std::fmin(0.8 * layout.inner_l, 120.0), height};
}

Result<std::optional<mark_base::ArtRecord>> divider_tray_maker_mark(const DividerTrayLayout& layout,
                                                               const mark_base::Settings& settings) {
  return kind_maker_mark(divider_tray_mark_box(layout), settings);
}

}  // namespace kolvo::product
