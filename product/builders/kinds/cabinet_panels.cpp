/*
 * Builds the flat side and top/bottom panels in steps: a rectangle with fingered ends, then slots
 * for the back's tabs, then shelf-pin holes on the sides; slide marks are a separate step on a
 * part already built. Counts and margins come from CabinetLayout, so mating panels agree only when
 * built from the same layout. Tab spans run from the inside corner while panels are measured from
 * the outside, and the thickness is the step between the two. The first failure ends the build
 * with its message.
 */
#include "product/builders/kinds/cabinet_panels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/float_text.h"
#include "mark/part_art.h"
#include "product/builders/joinery/finger_joint.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/kind_records/linspace.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using part::ContourBuilder;
using part::PartGeometry;
using part::add_polygons;

namespace {

bool is_open(const CabinetLayout& layout, std::string_view panel) {
  return std::find(layout.open_panels.begin(), layout.open_panels.end(), panel) != layout.open_panels.end();
}

// What opening i is prepared for: past the list's end the last entry, an
// empty list drawers everywhere.
std::string_view fill_of(const CabinetLayout& layout, std::size_t i) {
  if (layout.fills.empty()) return "drawers";
  return layout.fills[std::min(i, layout.fills.size() - 1)];
}

// Centres are spread between the two edge margins in outside measure, then moved back by the
// thickness to the inside corner. With a margin of 24, t = 6 and 30 mm tabs the first span is 3 to
// 33.
Result<std::vector<std::pair<double, double>>> spans(const CabinetLayout& layout, double length, std::int32_t count) {
  KOLVO_TRY(std::vector<double> centres,
            definition::linspace(layout.edge_margin, length - layout.edge_margin, count));
  std::vector<std::pair<double, double>> out;
  out.reserve(centres.size());
  for (double p : centres) {
    p -= layout.thickness;
    out.emplace_back(p - layout.tab_w / 2, p + layout.tab_w / 2);
  }
  return out;
}

Result<Polygon> strip(std::array<Point, 4> corners) {
  auto made = Polygon::create({corners.begin(), corners.end()});
  if (!made) return fail(made.error().to_error());
  return std::move(made).value();
}

}  // namespace

Result<std::string> cabinet_part_role(const definition::Definition& definition, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section,
            part_kind_section(definition, part, "cabinet", std::string(part) + " is not part of a cabinet"));
  return literal_text(section, "role", "");
}

Result<Polygon> finger_jointed_rect(double length, double width, int phase, const definition::CutParams& cut,
                                    std::int32_t fingers, bool start_fingers, bool end_fingers) {
  const double t = cut.material_thickness;
  const double x0 = start_fingers ? t : 0.0;
  const double x1 = end_fingers ? length - t : length;
  // The drawing order fixes the edge numbers used below: 0 along the front, 1 the far end, 2 along
  // the back, and 3 the start end, which close() adds.
  ContourBuilder builder(Point{x0, 0});
  builder = ContourBuilder::edge_to(std::move(builder), {x1, 0}, EdgeArc::straight());
  builder = ContourBuilder::edge_to(std::move(builder), {x1, width}, EdgeArc::straight());
  builder = ContourBuilder::edge_to(std::move(builder), {x0, width}, EdgeArc::straight());
  KOLVO_TRY(Polygon outline, ContourBuilder::close(std::move(builder)));
  const double depth = t - cut.tab_recess;
  const bool first_grown = phase == 0;
  // The start end goes first because edge 3 is the last in the outline, so the points it gains
  // leave edge 1 under its number. Cutting edge 1 first would push the start end past index 3.
  if (start_fingers) {
    KOLVO_TRY(outline, cut_finger_joint(outline, 3, first_grown, cut, fingers, depth));
  }
  if (end_fingers) {
    KOLVO_TRY(outline, cut_finger_joint(outline, 1, first_grown, cut, fingers, depth));
  }
  return outline;
}

Result<PartGeometry> cabinet_panel(const CabinetLayout& layout, std::string name, double length, int phase,
                                   bool start_fingers, bool end_fingers) {
  // Setting the low bit makes an even count the next odd one, 12 to 13, and leaves 13 alone. An
  // odd count begins and ends the edge with the same kind of finger, so front and back corners
  // match.
  KOLVO_TRY(Polygon outline, finger_jointed_rect(length, layout.d, phase, layout.cut, layout.depth_fingers | 1,
                                                 start_fingers, end_fingers));
  return PartGeometry(std::move(name), std::move(outline), layout.thickness);
}

Result<std::vector<std::pair<double, double>>> back_tab_spans_height(const CabinetLayout& layout) {
  return spans(layout, layout.external_height, layout.height_tabs);
}

Result<std::vector<std::pair<double, double>>> back_tab_spans_width(const CabinetLayout& layout) {
  return spans(layout, layout.w, layout.width_tabs);
}

Result<PartGeometry> cut_back_mortises(const CabinetLayout& layout, PartGeometry part,
                                       const std::vector<std::pair<double, double>>& spans) {
  const double t = layout.thickness;
  const double fit = layout.joint_allowance;
  for (const auto& [from, to] : spans) {
    // Adding t undoes the shift made in spans(): 3 to 33 has its middle at 18, so the slot is
    // centred 24 from the outer end. The slot is larger than the tab by the fit in both
    // directions.
    const double c = t + safe_midpoint(from, to);
    KOLVO_TRY(part, cut_slot(std::move(part), Point{c, layout.back_centre}, layout.tab_w + fit, t + fit, 0.0));
  }
  return part;
}

Result<PartGeometry> cabinet_side(const CabinetLayout& layout) {
  const bool bottom = !is_open(layout, "bottom");
  const bool top = !is_open(layout, "top");
  // An end whose panel is left off stays straight and is not inset, so the side keeps its full
  // external height. Phase 0 here against 1 in cabinet_top_bottom makes the fingers of one meet
  // the gaps of the other.
  KOLVO_TRY(PartGeometry part, cabinet_panel(layout, "side", layout.external_height, 0, bottom, top));
  if (!is_open(layout, "back")) {
    KOLVO_TRY(auto spans, back_tab_spans_height(layout));
    KOLVO_TRY(part, cut_back_mortises(layout, std::move(part), spans));
  }
  // Shelf-pin ladders on the 32 mm system, 37 mm in from the front and back.
  for (std::size_t i = 0; i < layout.openings.size() && i < layout.opening_bottoms.size(); ++i) {
    if (fill_of(layout, i) != "shelves") continue;
    const double floor = layout.opening_bottoms[i];
    // The highest pin stays at least 32 mm under the opening's top, with a small allowance for
    // rounding. A 150 mm opening with its floor at 112 has its limit at 230, so pins go at 144,
    // 176 and 208.
    const double last = floor + layout.openings[i] - 32 + 1e-6;
    for (int step = 1; floor + 32.0 * step <= last; ++step) {
      const double z = floor + 32.0 * step;
      // The back row is measured from the clear depth, not from d, so it sits 37 mm in front of
      // the back panel.
      for (double y : {37.0, layout.shelf_depth - 37}) {
        auto pin = Polygon::circle(z, y, 3);
        if (!pin) return fail(pin.error().to_error());
        part = add_polygons(std::move(part), {std::move(pin).value()}, "", 0, 0);
      }
    }
  }
  return part;
}

Result<PartGeometry> cabinet_top_bottom(const CabinetLayout& layout) {
  // Both ends are fingered whatever is left open, since the sides are always there to meet them.
  KOLVO_TRY(PartGeometry part, cabinet_panel(layout, "top_bottom", layout.w, 1, true, true));
  if (is_open(layout, "back")) return part;
  KOLVO_TRY(auto spans, back_tab_spans_width(layout));
  return cut_back_mortises(layout, std::move(part), spans);
}

// Each row's steps add up from the fixed pair 37 and 165, so 400 gives 37, 165, 261 and 389. A
// length outside the table, 0 included, gives no ticks, and the runner line is then engraved
// alone.
std::vector<double> roller_tick_positions(double runner_length) {
  struct Row {
    double length;
    std::vector<double> increments;
  };
  static const std::array<Row, 8> rows = {{{250, {64}},
                                           {300, {96}},
                                           {350, {96, 64}},
                                           {400, {96, 128}},
                                           {450, {96, 128, 32}},
                                           {500, {96, 128, 64, 32}},
                                           {550, {96, 128, 128}},
                                           {600, {96, 128, 128}}}};
  for (const Row& row : rows) {
    if (std::abs(runner_length - row.length) > 1e-9) continue;
    std::vector<double> ticks{37, 165};
    for (double step : row.increments) ticks.push_back(ticks.back() + step);
    return ticks;
  }
  return {};
}

constexpr double kRunnerLineClearance = 2.0;

Result<PartGeometry> cabinet_slide_marks(const CabinetLayout& layout, PartGeometry part, bool mirror) {
  const bool roller = layout.slides.slide == "roller";
  const std::vector<double> ticks = roller ? roller_tick_positions(layout.slides.roller_length) : std::vector<double>{};
  // The runner line stops short of the back's mortise band, which starts at
  // the clear depth (less half the fit): an engraving into a slot is refused.
  const double depth = layout.shelf_depth - kRunnerLineClearance;
  std::vector<Polygon> marks;
  for (std::size_t i = 0; i < layout.openings.size() && i < layout.opening_bottoms.size(); ++i) {
    if (fill_of(layout, i) != "drawers") continue;
    // Rollers sit 16 mm above the opening's floor, other slides at half its height. For a 100 mm
    // opening with its floor at 6 that is 22 or 56; mirrored on a 268 mm side, 246 or 212. Only
    // the marks are flipped here, the part stays as passed in.
    double m = (roller ? 16 : layout.openings[i] / 2) + layout.opening_bottoms[i];
    if (mirror) m = layout.external_height - m;
    // Written as a negation so that NaN fails too. It is reached only for a drawer opening, so a
    // cabinet without drawers passes at any depth.
    if (!(depth > 0)) return fail("height must be > 0, got " + format_display(depth));
    KOLVO_TRY(Polygon line, strip({Point{m - 0.5, 0}, {m + 0.5, 0}, {m + 0.5, depth}, {m - 0.5, depth}}));
    marks.push_back(std::move(line));
    for (double p : ticks) {
      // Ticks are counted from the panel's front edge and move back with the setback: the first,
      // at 37, lands at 39 for a setback of 2.
      const double s = p + layout.slides.slide_setback;
      KOLVO_TRY(Polygon tick, strip({Point{m - 4, s - 0.5}, {m + 4, s - 0.5}, {m + 4, s + 0.5}, {m - 4, s + 0.5}}));
      marks.push_back(std::move(tick));
    }
  }
  return mark::append_polygons(std::move(part), std::move(marks));
}

}  // namespace kolvo::product
