/*
 * Cuts vent grilles into a box's walls and bottom, one pass per "box_vents" mark of the part.
 * add_part_vents feeds the part through apply_entry for each mark; that reads the mark's numbers,
 * derives the region open to vents and the windows kept solid, and lets cut_grille make the holes.
 * A wall's grille can also be laid out on one band running round all four walls, in which case the
 * windows of every wall move into band coordinates. Each mark works on the part the previous one
 * returned, and the first error ends the whole call.
 */
#include "product/builders/elements/box_vents.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "geometry/point.h"
#include "product/builders/elements/vent_grille.h"
#include "product/builders/elements/vent_retry.h"
#include "product/builders/elements/wrapped_vents.h"
#include "product/builders/patterns/tile_pattern.h"
#include "product/builders/patterns/vent_openings.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/cut_params.h"
#include "part/part_edits.h"

namespace kolvo::product {

using definition::SpecTable;
using definition::spec_table_require_number;
using geometry::Polygon;
using geometry::Rect;

namespace {

using OptionalRect = std::optional<Rect>;
using part::PartGeometry;
using part::cutter_radius;

Result<Rect> checked_rect(double x0, double y0, double x1, double y1) {
  auto rect = Rect::create(x0, y0, x1, y1);
  if (!rect) return fail(rect.error().message);  // the rectangle's own sentence
  return *rect;
}

// (x0, y0, x1, y1) when it has room, else none.
Result<OptionalRect> region_if(bool room, double x0, double y0, double x1, double y1) {
  // Testing the room first means a panel too small for its borders yields no region instead of a
  // rectangle error.
  if (!room) return OptionalRect{};
  KOLVO_TRY(Rect rect, checked_rect(x0, y0, x1, y1));
  return OptionalRect{rect};
}

// The region is measured in the wall's outer frame, so the thickness comes off both ends: length
// 300, thickness 4 and border 10 give x from 14 to 286. The bottom edge also rises by the floor
// clearance.
Result<OptionalRect> long_wall_region(const BoxVentParams& p) {
  const double x0 = p.t + p.border, y0 = p.floor_clearance + p.border;
  const double x1 = p.length - p.t - p.border, y1 = p.height - p.border;
  return region_if(x1 > x0 && y1 > y0, x0, y0, x1, y1);
}

// This frame starts at the inside corner, so only the border is added at the low edges while both
// thicknesses come off the far ones: length 300, thickness 4 and border 10 give x from 10 to 282.
Result<OptionalRect> bottom_region(const BoxVentParams& p) {
  const double b = p.border, x1 = p.length - 2 * p.t - b, y1 = p.width - 2 * p.t - b;
  return region_if(x1 > b && y1 > b, b, b, x1, y1);
}

struct EntryValues {
  BoxVentParams params;
  double tool = 0.0;
};

Result<EntryValues> read_entry(definition::EvalScope& scope, const SpecTable& entry) {
  EntryValues v;
  BoxVentParams& p = v.params;
  KOLVO_TRY(p.t, scope.number("t"));
  KOLVO_TRY(v.tool, scope.number("tool"));
  KOLVO_TRY(p.length, spec_table_require_number(scope, entry, "length"));
  KOLVO_TRY(p.width, spec_table_require_number(scope, entry, "width"));
  KOLVO_TRY(p.height, spec_table_require_number(scope, entry, "height"));
  KOLVO_TRY(p.web, spec_table_require_number(scope, entry, "web"));
  KOLVO_TRY(p.border, spec_table_require_number(scope, entry, "border"));
  KOLVO_TRY(p.letter_w, spec_table_require_number(scope, entry, "letter_w"));
  KOLVO_TRY(p.letter_h, spec_table_require_number(scope, entry, "letter_h"));
  KOLVO_TRY(p.end_panel_w, spec_table_require_number(scope, entry, "end_panel_w"));
  KOLVO_TRY(std::string handle, box_vents_text(scope, entry, "handle"));
  p.handle = handle == "yes";
  const double allowance = definition::effective_joint_fit(scope.cut_params());
  // Thickness 4, allowance 0.1 and tool 3 give max(4.1, 3) + 6 = 10.1 mm kept free above the
  // wall's lower edge, before the border.
  p.floor_clearance = std::fmax(p.t + allowance, v.tool) + 2 * v.tool;
  return v;
}

// A wall's vent region with the window kept solid in it.
struct PanelLayout {
  OptionalRect region;
  std::vector<Rect> keep_outs;
};

Result<PanelLayout> panel_layout(const std::string& role, const BoxVentParams& p) {
  PanelLayout layout;
  if (role == "long") {
    KOLVO_TRY(layout.region, long_wall_region(p));
    KOLVO_TRY(OptionalRect window, centred_window(p.web, layout.region, p.length / 2, p.letter_w, p.letter_h));
    if (window) layout.keep_outs.push_back(*window);
  } else if (role == "end") {
    KOLVO_TRY(layout.region, end_wall_region(p));
    // The full wall height is asked for on purpose of the clamp in centred_window, which cuts it
    // to the region's height less one web at top and bottom.
    KOLVO_TRY(OptionalRect window, centred_window(p.web, layout.region, p.width / 2, p.end_panel_w, p.height));
    if (window) layout.keep_outs.push_back(*window);
  } else {
    KOLVO_TRY(auto strips, bottom_end_strips(p));
    if (strips) layout.keep_outs.assign(strips->begin(), strips->end());
    KOLVO_TRY(layout.region, bottom_region(p));
  }
  return layout;
}

// The band of one grille round the four walls, and the walls' windows laid on
// it end to end (positions 0, 3, 2, 1, long walls at the even ones).
struct Band {
  WrapBand band;
  std::vector<Rect> windows;
};

// Walks the walls in band order, adding up their lengths as the offset. With length 300 and width
// 200, positions 0, 3, 2 and 1 start at 0, 300, 500 and 800, and the band is 1000 long.
Result<Band> wrap_band(const BoxVentParams& p, std::size_t copy_index) {
  Band out;
  double offset = 0.0, this_offset = 0.0;
  // Starting inverted lets the first region set both limits. A long or end wall that reaches
  // cut_grille has a region of its own, which is among those tried here, so its band is finite.
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t position = (4 - i) % 4;
    const bool long_wall = i % 2 == 0;
    const double length = long_wall ? p.length : p.width;
    OptionalRect region;
    if (long_wall) {
      KOLVO_TRY(region, long_wall_region(p));
    } else {
      KOLVO_TRY(region, end_wall_region(p));
    }
    if (position == copy_index) this_offset = offset;
    if (region) {
      lowest = std::fmin(lowest, region->min_y);
      highest = std::fmax(highest, region->max_y);
    }
    KOLVO_TRY(OptionalRect window,
              long_wall ? centred_window(p.web, region, p.length / 2, p.letter_w, p.letter_h)
                        : centred_window(p.web, region, p.width / 2, p.end_panel_w, p.height));
    if (window) {
      KOLVO_TRY(Rect moved, checked_rect(window->min_x + offset, window->min_y, window->max_x + offset,
                                         window->max_y));
      out.windows.push_back(moved);
    }
    offset += length;
  }
  out.band = WrapBand{lowest, highest, offset, this_offset};
  return out;
}

Result<bool> wraps(definition::EvalScope& scope, const SpecTable& entry, const std::string& role,
                   std::optional<std::size_t> copy_index) {
  // A missing `wrap` must be caught here, because box_vents_text fails on an absent key.
  if (!copy_index || role == "bottom" || entry.arg("wrap") == nullptr) return false;
  KOLVO_TRY(std::string wrap, box_vents_text(scope, entry, "wrap"));
  return wrap == "yes";
}

// The grille cut into a copy of the part, retried in a narrowed region when
// the first cut gave no hole.
Result<PartGeometry> cut_grille(const PartGeometry& working, definition::EvalScope& scope, const SpecTable& entry,
                                const Rect& region, const std::vector<Rect>& keep_outs,
                                const std::optional<WrapBand>& band, TilePattern pattern,
                                const mark_base::Settings& settings) {
  KOLVO_TRY(double web, spec_table_require_number(scope, entry, "web"));
  const double cutter = cutter_radius(settings);
  KOLVO_TRY(double size, spec_table_require_number(scope, entry, "size"));
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(std::string edge, box_vents_text(scope, entry, "edge"));
  const double corner = 0.5 * tool + 0.05;
  // Every text other than "whole" clips, so an unknown value behaves like clipping.
  const bool clip = edge != "whole";
  const VentSpec cell_spec = box_vent_spec(size, keep_outs, web, corner, clip, pattern);
  std::vector<Polygon> cells;
  if (band) {
    KOLVO_TRY(cells, wrapped_vent_cells(region, cell_spec, *band));
  } else {
    KOLVO_TRY(cells, vent_openings(region, cell_spec));
  }
  // The cut goes into a clone so that `working` stays as it was, both for the hole count below and
  // for a clean second attempt.
  KOLVO_TRY(PartGeometry first, add_vent_grille(working.clone(), std::move(cells), web, cutter));
  // Holes may exist already, so success means more than before: a part with 2 holes that still has
  // 2 got no vents.
  if (first.holes.size() > working.holes.size()) return first;
  const VentRetryGrille grille{web, pattern, corner, clip, size, cutter};
  KOLVO_TRY(auto offer, retry_vent_cells(working, region, keep_outs, band, grille));
  // Having nothing to retry with is not an error; the part goes on without new holes.
  if (!offer) return first;
  return add_vent_grille(working.clone(), std::move(*offer), web, cutter);
}

Result<PartGeometry> apply_entry(PartGeometry part, definition::EvalScope& scope, const SpecTable& entry,
                                 std::optional<std::size_t> copy_index, const mark_base::Settings& settings) {
  // Evaluated before any number is read, so a mark that is switched off cannot fail on its other
  // values.
  KOLVO_TRY(bool applies, definition::eval_condition(scope, entry.when));
  if (!applies) return part;
  KOLVO_TRY(EntryValues values, read_entry(scope, entry));
  const BoxVentParams& params = values.params;
  const definition::TomlValue* role_value = entry.arg("role");
  // The role is taken as written, not evaluated as the other texts are; anything but text becomes
  // empty.
  const std::string role = role_value != nullptr && role_value->is_string() ? role_value->as_string() : "";
  KOLVO_TRY(PanelLayout layout, panel_layout(role, params));

  std::optional<WrapBand> band;
  KOLVO_TRY(bool wrapped, wraps(scope, entry, role, copy_index));
  if (wrapped) {
    KOLVO_TRY(Band laid, wrap_band(params, *copy_index));
    band = laid.band;
    // The wall's own window is replaced by all the walls' windows, in band coordinates. The region
    // stays in the wall's coordinates, and the band's offset for this copy links the two.
    layout.keep_outs = std::move(laid.windows);
  }
  KOLVO_TRY(std::string pattern_name, box_vents_text(scope, entry, "pattern"));
  const TilePattern pattern = tile_pattern_from_name(pattern_name);

  PartGeometry working = part.clone();
  // Without a region the grille is skipped, but a bottom still gets its strip lettering below.
  if (layout.region) {
    KOLVO_TRY(working, cut_grille(working, scope, entry, *layout.region, layout.keep_outs, band, pattern, settings));
  }
  if (role == "bottom") return bottom_strip_lettering(std::move(working), params, settings);
  return working;
}

}  // namespace

Result<std::string> box_vents_text(definition::EvalScope& scope, const SpecTable& entry, std::string_view key) {
  const definition::TomlValue* value = entry.arg(key);
  if (value == nullptr) return fail("box_vents has no " + std::string(key));
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, *value));
  return evaluated.to_text();
}

Result<OptionalRect> end_wall_region(const BoxVentParams& p) {
  // The drop stays between 40 and 50: width 300 gives 0.3 × 132 = 39.6, so 49.6, while width 400
  // is clamped to 140, whose 42 is capped at 40.
  const double handle_drop = 10 + std::fmin(0.3 * clamp(0.44 * p.width, 100, 140), 40);
  const double top = p.handle ? p.height - handle_drop : p.height;
  const double x0 = p.t + p.border, y0 = p.floor_clearance + p.border;
  const double x1 = p.width - p.t - p.border, y1 = top - p.border;
  return region_if(x1 > x0 && y1 > y0, x0, y0, x1, y1);
}

// Shrinks the window to leave `margin` inside the region on each side. Only the size is limited,
// so `x` must be the region's middle for the side margins to hold, as half the wall length is.
// Vertically it centres on the region, not on the wall. A zero size, or no space left, means no
// window.
Result<OptionalRect> centred_window(double margin, const OptionalRect& region, double x, double w, double h) {
  if (!region || w <= 0 || h <= 0) return OptionalRect{};
  const double width = std::fmin(w, region->max_x - region->min_x - 2 * margin);
  const double height = std::fmin(h, region->max_y - region->min_y - 2 * margin);
  if (width <= 0 || height <= 0) return OptionalRect{};
  const double cy = geometry::midpoint(region->min_y, region->max_y);
  KOLVO_TRY(Rect window, checked_rect(x - width / 2, cy - height / 2, x + width / 2, cy + height / 2));
  return OptionalRect{window};
}

Result<PartGeometry> add_part_vents(PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                    std::optional<std::size_t> copy_index, const mark_base::Settings& settings) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part_name);
  if (def == nullptr) return part;
  std::vector<SpecTable> entries;
  for (const SpecTable& mark : def->marks) {
    if (mark.name == "box_vents") entries.push_back(mark);
  }
  for (const SpecTable& entry : entries) {
    KOLVO_TRY(part, apply_entry(std::move(part), scope, entry, copy_index, settings));
  }
  return part;
}

}  // namespace kolvo::product
