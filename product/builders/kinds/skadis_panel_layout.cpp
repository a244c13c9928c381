/*
 * Works out where a panel's slots, screws and seam half-holes go, from the numbers and choices in
 * its section. skadis_panel_layout reads the keys, settles which axes join neighbouring panels,
 * builds the slot lattice, then reads the mount and, for spacers, the seam holes. The lattice is a
 * checkerboard: a site holds a slot when its column and row add up to an even number, and the
 * empty sites are where strapping screws go. The remaining functions derive screw points and
 * member values from a finished layout, so they can be called again without the scope.
 */
#include "product/builders/kinds/skadis_panel_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "base/numeric.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/expr_token.h"

namespace kolvo::product {

using definition::ExprValue;

namespace {

using geometry::Point;

// Absorbs rounding where a length is an exact multiple of a pitch, which would otherwise lose a
// site or a hole.
constexpr double kEps = 1e-9;

Error no_key(std::string_view key) { return Error("skadis_panel has no " + std::string(key)); }

// The value's debug form, as the mount message shows it.
std::string value_debug(const ExprValue& value) {
  if (value.is_text()) return "Text(" + definition::debug_quoted(value.as_text()) + ")";
  if (value.is_num()) return "Num(" + value.to_text() + ")";
  if (value.is_bool()) return "Bool(" + value.to_text() + ")";
  return "List(" + value.to_text() + ")";
}

// Slots come out column by column, bottom to top. 3 columns and 3 rows give 5 slots, which is what
// the reservation of 9 / 2 + 1 allows for.
std::vector<Point> lattice_slots(double x0, double y0, std::int32_t columns, std::int32_t rows) {
  std::vector<Point> slots;
  if (columns < 1 || rows < 1) return slots;
  slots.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) / 2 + 1);
  for (std::int32_t i = 0; i < columns; ++i)
    for (std::int32_t j = 0; j < rows; ++j)
      if ((i + j) % 2 == 0) slots.push_back({x0 + skadis::kPitch * i, y0 + skadis::kPitch * j});
  return slots;
}

struct Extent {
  double xmin, xmax, ymin, ymax;
};

// The smallest and largest slot centres; the slots must not be empty.
Extent slot_extent(const std::vector<Point>& slots) {
  Extent e{slots.front().x, slots.front().x, slots.front().y, slots.front().y};
  for (const Point& p : slots) {
    e.xmin = std::min(e.xmin, p.x);
    e.xmax = std::max(e.xmax, p.x);
    e.ymin = std::min(e.ymin, p.y);
    e.ymax = std::max(e.ymax, p.y);
  }
  return e;
}

// One direction of the lattice: the panel's final size, the first site's position and the number
// of sites, slots and empty ones together.
struct Axis {
  double size = 0.0;
  double origin = 0.0;
  std::int32_t sites = 0;
};

// The requested size is rounded to whole periods, at least one, and the gap comes off the result,
// so the panel may end up larger or smaller than asked. Two sites per period keep the count even,
// so the checkerboard carries on in step on the next panel. The first site lies half a pitch less
// half the gap from the edge: 9 mm for a 2 mm gap.
Axis joined_axis(double requested, double gap) {
  std::int32_t n = saturating_cast<std::int32_t>(std::floor(requested / skadis::kPeriod + 0.5));
  n = std::clamp(n, 1, skadis::kMaxSites / 2);
  return {skadis::kPeriod * n - gap, skadis::kPitch / 2 - gap / 2, 2 * n};
}

// The size stays as requested. The run is the length left for slot centres, so there is one more
// site than whole pitches in it: a 200 mm width with 10 mm borders leaves 175 mm, 8 whole pitches
// and 9 sites. The origin stays 0 until skadis_slot_lattice centres the pattern.
Axis free_axis(double size, double run) {
  Axis axis{size, 0.0, 0};
  // Not even one slot fits between the borders. A run a hair below 0 from rounding passes and
  // still gets its one site.
  if (run < -kEps) return axis;
  const double count = std::floor(run / skadis::kPitch + kEps) + 1;
  // A NaN run gets past the test above and would have no meaningful cast, so it counts as one
  // site.
  axis.sites = std::isnan(count) ? 1 : std::min(saturating_cast<std::int32_t>(count), skadis::kMaxSites);
  return axis;
}

// Where a free axis' pattern starts so that its extent [lo, hi] (at origin
// 0) sits centred between the borders.
double centred_origin(double lo, double hi, double size, double low_border, double high_border) {
  // Subtracting lo turns the wanted position of the pattern's low edge into the position of site
  // 0. For 9 sites in 200 mm with 10 mm borders, lo is -2.5 and hi 162.5, so the origin is 10 +
  // 7.5 + 2.5 = 20 and 17.5 mm stays clear at both ends.
  return low_border + ((size - low_border - high_border) - (hi - lo)) / 2 - lo;
}

std::int64_t count_at_most_u32(std::size_t n) {
  return static_cast<std::int64_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Picks columns from the first to the last, dividing the width into the fewest equal steps no
// longer than the spacing, before rounding to whole columns. For 9 columns and 60 mm, 160 / 60
// rounds up to 3 steps, giving columns 0, 3, 5 and 8.
std::vector<std::int32_t> strapping_columns(std::int32_t columns, double hole_spacing) {
  if (columns < 1) return {};
  if (columns == 1) return {0};
  const std::int32_t e = columns - 1;
  std::int32_t f = 1;
  // A spacing of 0 or below (or NaN) takes the end columns only.
  if (hole_spacing > 0) {
    const std::int32_t n = saturating_cast<std::int32_t>(std::ceil(e * skadis::kPitch / hole_spacing));
    // An infinite spacing gives 0 steps, which becomes 1. More steps than column intervals would
    // only repeat columns.
    f = n <= 0 ? 1 : std::min(n, e);
  }
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i <= f; ++i) {
    const auto c = static_cast<std::int32_t>(std::round(static_cast<double>(e) * i / f));
    if (out.empty() || out.back() != c) out.push_back(c);
  }
  return out;
}

}  // namespace

Result<SkadisPanelLayout> skadis_panel_layout(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "skadis_panel",
                                                 std::string(part) + " is not a Skadis panel"));
  double n[12];
  static constexpr std::string_view kNumbers[12] = {"width",  "height", "gap",     "corner_r",
                                                    "left",   "right",  "bottom",  "top",
                                                    "screw_d", "pitch", "line_spacing", "hole_spacing"};
  // All twelve are required whatever the mount and joins are, and the first missing one in this
  // order is the one reported.
  for (int i = 0; i < 12; ++i) {
    KOLVO_TRY(n[i], definition::spec_table_require_number(scope, section, kNumbers[i]));
  }
  SkadisPanelLayout layout;
  KOLVO_TRY(std::optional<JoinEdges> join, skadis_join_edges(scope, section, n[2]));
  // From here on the lattice's width and height are the panel's real size; the requested ones are
  // not kept.
  layout.lattice = skadis_slot_lattice(n[0], n[1], join, n[4], n[5], n[6], n[7]);
  KOLVO_TRY(layout.mount, skadis_mount_kind(scope, section));
  // The keys "rows" and "spacer" are read only for this mount, so other panels may leave them out.
  if (layout.mount == SkadisMount::spacers) {
    KOLVO_TRY(layout.seam_holes, skadis_seam_half_holes(scope, section, layout.lattice, join));
  }
  layout.corner_r = n[3];
  layout.screw_d = n[8];
  layout.pitch = n[9];
  layout.line_spacing = n[10];
  layout.hole_spacing = n[11];
  return layout;
}

Result<std::optional<JoinEdges>> skadis_join_edges(definition::EvalScope& scope, const definition::SpecTable& table, double gap) {
  KOLVO_TRY(bool aligned, spec_bool(scope, table, "aligned"));
  // Without alignment "joins" is not looked at, and the empty result leaves both axes free.
  if (!aligned) return std::optional<JoinEdges>{};
  const definition::TomlValue* joins = table.arg("joins");
  if (joins == nullptr) return fail(no_key("joins"));
  KOLVO_TRY(ExprValue value, definition::eval_toml_value(scope, *joins));
  JoinEdges edges{gap, false, false};
  const std::string text = value.is_text() ? value.as_text() : std::string();
  if (value.is_text() && text == "all") {
    edges.sides = edges.ends = true;
  } else if (value.is_text() && text == "sides") {
    edges.sides = true;
  } else if (value.is_text() && text == "ends") {
    edges.ends = true;
  } else {
    return fail("skadis_panel joins is " + value.to_text());
  }
  return std::optional<JoinEdges>{edges};
}

SlotLattice skadis_slot_lattice(double width, double height, const std::optional<JoinEdges>& join, double left,
                                double right, double bottom, double top) {
  // Joined sides fix the x axis and joined ends the y axis. A joined axis ignores its two borders.
  const bool join_x = join && join->sides;
  const bool join_y = join && join->ends;
  const Axis ax = join_x ? joined_axis(width, join->gap) : free_axis(width, width - left - right - skadis::kSlotW);
  const Axis ay = join_y ? joined_axis(height, join->gap) : free_axis(height, height - bottom - top - skadis::kSlotH);
  SlotLattice lattice{{}, ax.size, ay.size, ax.origin, ay.origin, ax.sites, ay.sites};
  lattice.slots = lattice_slots(lattice.x0, lattice.y0, lattice.columns, lattice.rows);
  // With both axes joined the origins are already final; moving them would break the match across
  // the seams.
  if (lattice.slots.empty() || (join_x && join_y)) return lattice;
  // Measured from real slots and not from the site counts, since an outer column can be empty: 2
  // columns and 1 row hold a single slot, at site (0, 0).
  const Extent e = slot_extent(lattice.slots);
  if (!join_x) lattice.x0 = centred_origin(e.xmin - skadis::kHalfW, e.xmax + skadis::kHalfW, width, left, right);
  if (!join_y) lattice.y0 = centred_origin(e.ymin - skadis::kHalfH, e.ymax + skadis::kHalfH, height, bottom, top);
  // The first list was made with a provisional origin on each free axis, so the slots are built
  // anew.
  lattice.slots = lattice_slots(lattice.x0, lattice.y0, lattice.columns, lattice.rows);
  return lattice;
}

Result<SkadisMount> skadis_mount_kind(definition::EvalScope& scope, const definition::SpecTable& table) {
  const definition::TomlValue* raw = table.arg("mount");
  if (raw == nullptr) return fail("skadis_panel mount is None");
  KOLVO_TRY(ExprValue value, definition::eval_toml_value(scope, *raw));
  if (value.is_text()) {
    const std::string& t = value.as_text();
    if (t == "none") return SkadisMount::none;
    if (t == "strapping") return SkadisMount::strapping;
    if (t == "strips") return SkadisMount::strips;
    if (t == "spacers") return SkadisMount::spacers;
  }
  // Values that are not text end here too, which is why the message shows the value's type.
  return fail("skadis_panel mount is Some(" + value_debug(value) + ")");
}

Result<SeamSpacer> parse_seam_spacer(std::string_view text) {
  if (text == "seam") return SeamSpacer::seam;
  if (text == "seam_slotted") return SeamSpacer::seam_slotted;
  if (text == "bridge") return SeamSpacer::bridge;
  return fail("skadis_panel spacer is " + std::string(text));
}

// How far above a slot row's centre the seam screw sits for each spacer.
double seam_spacer_rise(SeamSpacer spacer) {
  switch (spacer) {
    case SeamSpacer::seam: return 0.0;
    case SeamSpacer::seam_slotted: return 9.8;
    case SeamSpacer::bridge: return 20.0;
  }
  return 0.0;
}

// Gives holes in pairs, left then right, at the same height. Each centre lies half the gap outside
// its edge, on the middle line of the seam, so two neighbours set the same way share one hole.
// Without joined sides there is no such seam and the list is empty.
Result<std::vector<Point>> skadis_seam_half_holes(definition::EvalScope& scope, const definition::SpecTable& table,
                                                  const SlotLattice& lattice, const std::optional<JoinEdges>& join) {
  std::vector<Point> holes;
  if (!join || !join->sides) return holes;
  KOLVO_TRY(double rows, definition::spec_table_require_number(scope, table, "rows"));
  const std::int32_t k = saturating_cast<std::int32_t>(std::round(rows));
  const definition::TomlValue* raw = table.arg("spacer");
  if (raw == nullptr) return fail(no_key("spacer"));
  KOLVO_TRY(ExprValue value, definition::eval_toml_value(scope, *raw));
  if (!value.is_text()) return fail("skadis_panel spacer is " + value.to_text());
  KOLVO_TRY(SeamSpacer spacer, parse_seam_spacer(value.as_text()));
  // Counts the even rows, the ones with a slot in the first column: 5 rows give 3 (0, 2 and 4), 4
  // rows give 2. Multiplying an index by 2 below leads back to the lattice row.
  const std::int64_t n = lattice.rows < 1 ? 0 : (static_cast<std::int64_t>(lattice.rows) + 1) / 2;
  const double rise = seam_spacer_rise(spacer);
  for (std::int64_t index : spread_spacer_rows(n, k)) {
    if (index >= n) continue;
    const double y = lattice.y0 + skadis::kPitch * static_cast<double>(2 * index) + rise;
    holes.push_back({-join->gap / 2, y});
    holes.push_back({lattice.width + join->gap / 2, y});
  }
  return holes;
}

// Spreads k picks over the indices 0 to n - 1, leaving out the first and the last, so fewer than 3
// rows give none and k is cut to n - 2. For n = 8 and k = 4 the result is 1, 3, 4 and 6.
std::vector<std::int64_t> spread_spacer_rows(std::int64_t n, std::int64_t k) {
  std::vector<std::int64_t> out;
  if (k < 1 || n < 3) return out;
  const std::int64_t m = std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max());
  k = std::min(k, m - 2);
  // Taken apart because the spacing below divides by k - 1. An even count gives the lower of the
  // two middle rows.
  if (k == 1) return {(m - 1) / 2};
  for (std::int64_t i = 0; i < k; ++i) {
    const double span = static_cast<double>(m - 3);
    // The first half is counted from the bottom and the second from the top, so rounding falls the
    // same way at both ends and the picks stay symmetric.
    const std::int64_t index =
        2 * i < k ? static_cast<std::int64_t>(std::floor(span * i / (k - 1) + 1 + 0.5))
                  : m - 1 - static_cast<std::int64_t>(std::floor(span * (k - 1 - i) / (k - 1) + 1 + 0.5));
    if (index < 0 || (!out.empty() && out.back() == index)) continue;
    out.push_back(index);
  }
  return out;
}

// Divides the height into equal bands no taller than the line spacing and returns, for each, the
// lower of the two rows its screws alternate between. A 400 mm height with 200 mm spacing has band
// middles at 100 and 300; with the first row at 10 these give rows 4 and 14, as 100 lies halfway
// between row 4 at 90 and row 5 at 110.
std::vector<std::int32_t> strapping_rows(const SlotLattice& lattice, double height, double line_spacing) {
  std::vector<std::int32_t> out;
  const std::int32_t rows = lattice.rows;
  if (rows < 2 || lattice.columns < 1) return out;
  // A spacing of 0 or below (or NaN) makes one band; more bands than one per
  // 20 mm row only repeat rows, so they are capped there.
  std::int64_t bands = 1;
  if (line_spacing > 0) {
    bands = std::max<std::int64_t>(1, saturating_cast<std::int32_t>(std::ceil(height / line_spacing)));
    const std::int64_t cap = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(saturating_cast<std::int32_t>(std::ceil(height / skadis::kPitch))) + 1);
    bands = std::min(bands, cap);
  }
  for (std::int64_t j = 0; j < bands; ++j) {
    const double middle = height * (static_cast<double>(j) + 0.5) / static_cast<double>(bands);
    const double r = std::round((middle - lattice.y0) / skadis::kPitch - 0.5);
    // Stops at the last row but one, because skadis_mount_points may use the row above.
    const std::int32_t row = std::clamp(saturating_cast<std::int32_t>(r), 0, rows - 2);
    if (out.empty() || out.back() != row) out.push_back(row);
  }
  return out;
}

// Lists the screws drilled through the face. The mounts none and spacers leave the list empty, as
// does a panel without slots; the seam holes are held apart in the layout.
std::vector<Point> skadis_mount_points(const SkadisPanelLayout& layout) {
  const SlotLattice& lat = layout.lattice;
  std::vector<Point> points;
  if (lat.slots.empty()) return points;
  if (layout.mount == SkadisMount::strapping) {
    const std::vector<std::int32_t> columns = strapping_columns(lat.columns, layout.hole_spacing);
    // Two bands on neighbouring rows share the site between them in every
    // other column: that screw is drilled (and counted) once.
    std::set<std::pair<std::int32_t, std::int32_t>> taken;
    for (std::int32_t r : strapping_rows(lat, lat.height, layout.line_spacing))
      for (std::int32_t c : columns) {
        // Where row r has a slot in this column, the site above it is empty and takes the screw,
        // so the screws of one band zigzag between two rows.
        const std::int32_t site_row = (r + c) % 2 == 0 ? r + 1 : r;
        if (!taken.emplace(c, site_row).second) continue;
        points.push_back({lat.x0 + skadis::kPitch * c, lat.y0 + skadis::kPitch * site_row});
      }
  } else if (layout.mount == SkadisMount::strips) {
    const double w = lat.width;
    std::int32_t count = 1;
    // Keeps the outer holes at least 20 mm from the side edges. A panel narrower than 40 mm, or a
    // pitch of 0 or below, gets a single hole.
    if (!(w - 40 < -kEps) && layout.pitch > 0) {
      const double c = std::floor((w - 40) / layout.pitch + kEps) + 1;
      count = std::clamp(saturating_cast<std::int32_t>(c), 1, skadis::kMaxStripHoles);
    }
    const double pitch = count > 1 ? layout.pitch : 0.0;
    const Extent e = slot_extent(lat.slots);
    // Centres the row on the width: 300 mm with a 100 mm pitch fits 3 holes, at 50, 150 and 250. A
    // lone hole lands in the middle.
    const double start = (w - pitch * (count - 1)) / 2;
    // The two rows lie halfway between the panel's bottom or top edge and the nearest slot edge:
    // slots that start 30 mm up put the lower row at 15.
    for (double y : {(e.ymin - skadis::kHalfH) / 2, lat.height - (lat.height - e.ymax - skadis::kHalfH) / 2})
      for (std::int32_t k = 0; k < count; ++k) points.push_back({start + pitch * k, y});
  }
  return points;
}

Result<ExprValue> skadis_panel_value(const SkadisPanelLayout& layout, std::string_view member) {
  const SlotLattice& lat = layout.lattice;
  if (member == "width") return ExprValue::num(lat.width);
  if (member == "height") return ExprValue::num(lat.height);
  if (member == "slots") return ExprValue::num(static_cast<double>(count_at_most_u32(lat.slots.size())));
  if (member == "mounts")
    return ExprValue::num(static_cast<double>(count_at_most_u32(skadis_mount_points(layout).size())));
  if (member == "left" || member == "right" || member == "bottom" || member == "top") {
    // Without slots there is no border to measure, so it is reported as infinite, not as an error.
    if (lat.slots.empty()) return ExprValue::num(std::numeric_limits<double>::infinity());
    // These are the clear widths the finished pattern leaves, which after centring can be wider
    // than the borders asked for.
    const Extent e = slot_extent(lat.slots);
    if (member == "left") return ExprValue::num(e.xmin - skadis::kHalfW);
    if (member == "right") return ExprValue::num(lat.width - (e.xmax + skadis::kHalfW));
    if (member == "bottom") return ExprValue::num(e.ymin - skadis::kHalfH);
    return ExprValue::num(lat.height - (e.ymax + skadis::kHalfH));
  }
  return fail(definition::gives_no_error("a Skadis panel", member));
}

}  // namespace kolvo::product
