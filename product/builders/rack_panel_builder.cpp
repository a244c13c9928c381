/*
 * Builds a flat rack panel and cuts what its definition asks for. The main builder makes the blank
 * with its fastener slots, then walks the part's mark sections in order and hands the panel to one
 * function per known section name. The panel is moved through each step, which returns it with its
 * additions or a failure that ends the build. Face marks and maker's marks come last, on a panel
 * with its openings already cut. Manager slots and baffle mortises take their sizes from the other
 * part they name, so that the two fit.
 */
#include "product/builders/rack_panel_builder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "geometry/polygon.h"
#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "mark/part_art.h"
#include "mark/shapes.h"
#include "product/builders/elements/face_marks.h"
#include "product/builders/elements/maker_mark.h"
#include "product/builders/elements/vent_grille.h"
#include "product/builders/joinery/fan_screw_holes.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/rack_baffle.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_fastener_slots.h"
#include "product/builders/kinds/rack_keystones.h"
#include "product/builders/kinds/rack_manager.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "product/builders/kinds/rack_vents.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/patterns/vent_openings.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/line_text.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/linspace.h"
#include "part/contour_builder.h"
#include "part/part_edits.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using geometry::Polygon;
using geometry::Rect;
using part::PartGeometry;
using part::cutter_radius;

Result<Polygon> checked(geometry::GeometryResult<Polygon> polygon) {
  if (!polygon) return fail(polygon.error().to_error());
  return std::move(polygon).value();
}

// A grille cell stays only when the farthest corner of its box lies within
// the fan circle, so no cell breaks through the circle's edge.
bool inside_fan_circle(const Polygon& cell, double cx, double cy, double r) {
  const Rect& box = cell.bounds();
  // The larger distance on each axis gives the farthest corner. With the fan at (0, 0), a box from
  // (3, 0) to (7, 2) gives 7 and 2, so r must be at least about 7.28.
  const double dx = std::max(std::fabs(box.min_x - cx), std::fabs(box.max_x - cx));
  const double dy = std::max(std::fabs(box.min_y - cy), std::fabs(box.max_y - cy));
  return r >= std::hypot(dx, dy);
}

// Fills the square around the fan circle with hexagons, then keeps those that lie inside the
// circle. Clipping at the square's edges is off because the circle decides which cells stay.
// Should no cell fit, the list is empty rather than a failure.
Result<std::vector<Polygon>> fan_grille(double cx, double cy, double r, double cell, double web, double tool) {
  VentSpec spec;
  spec.sizing = VentSizing::size(cell);
  spec.min_web = web;
  spec.clip_edges = false;
  spec.pattern = tile_pattern::kHexagons;
  KOLVO_TRY(std::vector<Polygon> cells, vent_pattern(Rect{cx - r, cy - r, cx + r, cy + r}, spec, 0.5 * tool + 0.05));
  std::vector<Polygon> kept;
  for (Polygon& c : cells) {
    if (inside_fan_circle(c, cx, cy, r)) kept.push_back(std::move(c));
  }
  return kept;
}

// The literal text of a key that names another part, never evaluated.
const std::string* named_part(const definition::SpecTable& section, std::string_view key) {
  const definition::TomlValue* value = section.arg(key);
  // Null means the key is missing or isn't text. The pointer refers to text owned by the section's
  // value, so it must not outlive it.
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

}  // namespace

Result<PartGeometry> add_rack_fans(PartGeometry panel, definition::EvalScope& scope, std::string_view part,
                                   const definition::SpecTable& section) {
  KOLVO_TRY(RackFans fans, rack_panel_fans(scope, part, section));
  KOLVO_TRY(std::string guard, section_text(scope, section, "guard"));
  // `web` and `vent_size` are required whatever the guard, so a panel with plain fan openings
  // needs them too.
  KOLVO_TRY(double web, definition::spec_table_require_number(scope, section, "web"));
  KOLVO_TRY(double cell, definition::spec_table_require_number(scope, section, "vent_size"));
  const bool grille = guard == "grille";
  KOLVO_TRY(std::vector<FanPosition> positions, rack_fan_positions(fans));
  for (const FanPosition& fan : positions) {
    const double r = kFanOpeningRadii[fan.size_index];
    if (grille) {
      KOLVO_TRY(std::vector<Polygon> cells, fan_grille(fan.x, fan.y, r, cell, web, fans.layout.tool));
      panel = part::add_polygons(std::move(panel), std::move(cells), "fan", 1, 0);
    } else {
      KOLVO_TRY(Polygon opening, checked(Polygon::circle(fan.x, fan.y, r)));
      panel = part::add_polygons(std::move(panel), {std::move(opening)}, "fan", 0, 0);
    }
    KOLVO_TRY(panel, fan_screw_holes(std::move(panel), FanPlacement{fan.x, fan.y, fan.size_index}));
  }
  return panel;
}

Result<PartGeometry> add_rack_slot(PartGeometry panel, definition::EvalScope& scope, std::string_view part,
                                   const definition::SpecTable& section) {
  KOLVO_TRY(RackPanelLayout layout, rack_panel_layout(scope, part));
  KOLVO_TRY(Rect face, rack_panel_face_rect(layout, layout.cut_web));
  KOLVO_TRY(double height, definition::spec_table_require_number(scope, section, "height"));
  KOLVO_TRY(double corner, definition::spec_table_require_number(scope, section, "corner"));
  // Half the height is the largest radius that fits, giving round ends: height 20 with corner 15
  // uses 10.
  const double r = std::fmin(corner, height / 2);
  // Spans the face's full width and is centred in its height: a face from 5 to 39 with height 20
  // puts the slot from 12 to 32.
  KOLVO_TRY(Polygon slot, mark::rounded_box_shape(face.min_x, (face.min_y + face.max_y - height) / 2,
                                                  face.max_x - face.min_x, height, r));
  return part::add_polygons(std::move(panel), {std::move(slot)}, "passthrough", 0, 0);
}

Result<PartGeometry> add_rack_vents(PartGeometry panel, definition::EvalScope& scope, std::string_view part,
                                    const definition::SpecTable& section, const mark_base::Settings& settings) {
  KOLVO_TRY(std::vector<Polygon> cells, rack_panel_vents(scope, part, section));
  KOLVO_TRY(double web, definition::spec_table_require_number(scope, section, "web"));
  return add_vent_grille(std::move(panel), std::move(cells), web, cutter_radius(settings));
}

Result<PartGeometry> add_rack_keystones(PartGeometry panel, definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(RackKeystones row, rack_keystone_row(scope, part));
  std::uint32_t ports = row.ports;
  // A port count of 0 asks for as many ports as the row can hold.
  if (ports == 0) {
    KOLVO_TRY(ports, keystone_max_ports(row));
  }
  KOLVO_TRY(std::vector<Rect> pockets, keystone_pockets(row, ports));
  const std::vector<std::uint32_t> groups = keystone_groups(ports, row.group);
  const double k = row.layout.cut_web;
  const double h = rack::panel_h(row.layout.units);
  // The labels stand between the pockets' top and the top margin.
  const double room = (h - k) - (h / 2 + (row.h + 4) / 2) - 1;
  const double label_h = std::fmin(room, 3.0);
  const mark_base::LineFont& font = mark_base::line_font();
  mark_base::ArtRecord labels;
  std::uint32_t number = 0;
  for (std::size_t g = 0; g < pockets.size() && g < groups.size(); ++g) {
    const Rect& pocket = pockets[g];
    KOLVO_TRY(Polygon region, mark::rounded_box_shape(pocket.min_x, pocket.min_y, pocket.max_x - pocket.min_x,
                                                      pocket.max_y - pocket.min_y, 0.5 * row.layout.tool + 0.05));
    // The pocket thins the panel to `row.web` around the ports; the openings are then cut through
    // what is left.
    KOLVO_TRY(panel, part::add_pocket(std::move(panel), std::move(region), row.layout.t - row.web));
    for (std::uint32_t j = 0; j < groups[g]; ++j) {
      // Openings start 2 mm inside the pocket's left and bottom edges and repeat at `pitch`: with
      // pitch 20 the third one starts 42 mm from the pocket's left edge.
      const double x = pocket.min_x + 2 + j * row.pitch;
      KOLVO_TRY(Polygon opening, checked(Polygon::rect(x, pocket.min_y + 2, row.w, row.h)));
      panel = part::add_polygons(std::move(panel), {std::move(opening)}, "keystone", 0, 0);
      ++number;
      // Labels under 1.5 mm are left out for the whole row, since their height doesn't vary by
      // port; the opening has been cut by then.
      if (!(label_h >= 1.5)) continue;
      const std::string digits = std::to_string(number);
      // The width is measured at size 1 and scaled by `label_h`; half of it is then taken off the
      // opening's middle to centre the number.
      const double width = definition::LineText(digits, 1.0, font).advance_width(1.0) * label_h;
      labels = mark_base::append_path_set(
          labels, mark_base::flatten_glyph_paths(mark_base::stroke_text(font, digits, x + row.w / 2 - width / 2, h - k - 0.5,
                                                              label_h)));
    }
  }
  // The labels of all groups, numbered on from one group to the next, go on the panel in one step.
  return mark::add_part_art(labels, std::move(panel), "", "");
}

Result<PartGeometry> add_rack_manager_slots(PartGeometry panel, definition::EvalScope& scope, const definition::SpecTable& section) {
  const std::string* finger_name = named_part(section, "finger");
  if (finger_name == nullptr) return fail("rack_manager_slots names the finger");
  // The slots come from the same finger description that shapes the finger part, so its hooks and
  // these slots follow one set of sizes.
  KOLVO_TRY(CableManagerFinger finger, cable_manager_finger(scope, *finger_name));
  const std::uint32_t count = cable_manager_fingers(finger);
  for (std::uint32_t i = 0; i < count; ++i) {
    KOLVO_TRY(std::vector<FootSlot> slots, rack_manager_finger_hooks(finger, i));
    std::vector<Polygon> outlines;
    for (const FootSlot& slot : slots) outlines.push_back(slot.outline);
    panel = part::add_polygons(std::move(panel), std::move(outlines), "", 0, 1);
  }
  return panel;
}

Result<PartGeometry> add_rack_baffle_mortises(PartGeometry panel, definition::EvalScope& scope, const definition::SpecTable& section) {
  const std::string* baffle_name = named_part(section, "baffle");
  if (baffle_name == nullptr) return fail("rack_baffle_mortises names a baffle");
  KOLVO_TRY(RackBaffle baffle, rack_baffle_face(scope, *baffle_name));
  const double k = baffle.layout.cut_web;
  const double m = baffle.joint_allowance;
  const double span = rack::panel_h(baffle.layout.units) - 2 * k;
  // Repeats the row rule of the baffle's cheek, which is `span` high: the same end clearance k +
  // m, 30 mm step and 20 mm cap. Change one without the other and the cheek's tabs no longer meet
  // these mortises.
  const double usable = span - 2 * (k + m);
  const std::int32_t n = std::max(saturating_cast<std::int32_t>(std::floor(usable / 30 + 0.5)), 1);
  // Mortises and the wood between them alike, never longer than 20 mm.
  const double length = std::fmin(usable / (2.0 * n - 1), 20.0);
  KOLVO_TRY(std::vector<double> positions, definition::linspace(k + m + length / 2, span - k - m - length / 2, n));
  const PositionRow row{std::move(positions), length};
  for (CheekSide side : {CheekSide::Left, CheekSide::Right}) {
    KOLVO_TRY(double x, rack_baffle_cheek_x(baffle, side));
    // The line starts at k, the cheek's lower end, because row positions are measured from there
    // and not from the panel's edge.
    KOLVO_TRY(panel, cut_slots_along_line(std::move(panel), row, Segment{Point{x, k}, Point{x, k + span}}, m,
                                          baffle.mortise_w));
  }
  return panel;
}

Result<PartGeometry> build_rack_panel(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(RackPanelLayout layout, rack_panel_layout(scope, part));
  const double width = rack::standard(layout.ten_inch).panel_w;
  KOLVO_TRY(Polygon outline, checked(Polygon::rect(0, 0, width, rack::panel_h(layout.units))));
  KOLVO_TRY(PartGeometry panel,
            add_fastener_slots(layout.units, layout.ten_inch, std::string(part), layout.t, std::move(outline)));
  if (const definition::PartDef* def = definition::part_def(scope.definition(), part)) {
    for (const definition::SpecTable& section : def->marks) {
      // A section whose condition is false is skipped, but a condition that can't be evaluated
      // fails the whole panel.
      KOLVO_TRY(bool applies, definition::eval_condition(scope, section.when));
      if (!applies) continue;
      // A section name outside this chain is passed over without a failure.
      if (section.name == "rack_fans") {
        KOLVO_TRY(panel, add_rack_fans(std::move(panel), scope, part, section));
      } else if (section.name == "rack_slot") {
        KOLVO_TRY(panel, add_rack_slot(std::move(panel), scope, part, section));
      } else if (section.name == "rack_vents") {
        KOLVO_TRY(panel, add_rack_vents(std::move(panel), scope, part, section, settings));
      } else if (section.name == "rack_keystones") {
        KOLVO_TRY(panel, add_rack_keystones(std::move(panel), scope, part));
      } else if (section.name == "rack_manager_slots") {
        KOLVO_TRY(panel, add_rack_manager_slots(std::move(panel), scope, section));
      } else if (section.name == "rack_baffle_mortises") {
        KOLVO_TRY(panel, add_rack_baffle_mortises(std::move(panel), scope, section));
      }
    }
  }
  KOLVO_TRY(panel, add_face_marks(std::move(panel), scope, part, settings));
  return add_maker_marks(std::move(panel), scope, part, settings);
}

}  // namespace kolvo::product
