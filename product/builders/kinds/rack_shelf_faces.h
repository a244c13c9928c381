// The plates of a full-depth rack shelf that carry every other part's
// joinery: the front and rear faceplates and the top, with their vent
// grilles; the role and vent readers of a rack_shelf section; the tab rows
// every shelf part shares; and where the rails' rear hooks sit, which the
// rear face and the rails must agree on. A face is drawn seen from the front
// of the rack (the rear face from behind, its x mirrored), the top in top
// coordinates. Millimetres.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/rack_shelf_layout.h"
#include "product/builders/kinds/rack_vents.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// A section's vent keys when its vent is on.
struct ShelfVent {
  RackVentSpec spec;  // web, size, edge, pattern
  double border = 0.0;  // the top's only
};

// What a face or the top is handed when its vent is on: the grille, the
// builder's cutter radius and the border.
struct ShelfVentRequest {
  RackVentSpec spec;
  double cutter_radius = 0.0;
  double border = 0.0;
};

// The section's "role" text, empty when absent or not a text.
std::string rack_shelf_part_role(const definition::SpecTable& section);

// None without "vent" or when it is false; "expected true or false, got {}"
// for another value; then "border" and the vent settings' failures.
Result<std::optional<ShelfVent>> rack_shelf_vent(definition::EvalScope& scope, const definition::SpecTable& section);

// The even row along a length: floor((L − 80) / 120 + 0.5) positions, at
// least 2 when that is below 3, from 40 to L − 40; width 20. Below L = 105
// the two would stand less than 5 mm apart: one tab at L / 2 instead.
Result<PositionRow> even_tab_row(double length);

// The end row of a rail-high member across rail_h.
Result<PositionRow> rail_end_tabs(const RackShelfLayout& layout);

// The one tab of a 40 mm strap's end, at 20.
PositionRow strap_row(const RackShelfLayout& layout);

// The slots taking a row along a line: (row width + joint allowance) along,
// mortise_w across.
Result<part::PartGeometry> cut_shelf_slots(part::PartGeometry part, const RackShelfLayout& layout, const PositionRow& row,
                                     const Segment& line);

Result<part::PartGeometry> rack_shelf_front_face(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                           std::string name, const std::optional<ShelfVentRequest>& vent);
Result<part::PartGeometry> rack_shelf_rear_face(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                          std::string name, const std::optional<ShelfVentRequest>& vent);
Result<part::PartGeometry> rack_shelf_top(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                    const std::optional<ShelfVentRequest>& vent);

// Heights up a rail's rear end from its bottom edge of the rail's hooks.
Result<std::vector<double>> rail_hook_positions(const RackShelfLayout& layout);

// The rear face's opening for a hook `distance` along the line from A to B.
Result<geometry::Polygon> rear_hook_opening(const RackShelfLayout& layout, const Segment& line, double distance);

Result<Segment> top_slot_line(const RackShelfLayout& layout);
Result<Segment> strap_slot_line(const RackShelfLayout& layout, std::uint32_t strap, bool mirrored);

// Per X brace (row 1's bays, then row 2's): the diagonal and the
// counter-diagonal.
std::vector<std::pair<Segment, Segment>> rack_shelf_diagonal_lines(const RackShelfSupports& supports);

// The keep-outs of the top's grille: supports, bars, diagonals.
Result<std::vector<geometry::Rect>> top_vent_keep_outs(const RackShelfSupports& supports);

// The grille of a face, its field lifted by `lift` above the strap slots.
Result<part::PartGeometry> face_vent(part::PartGeometry part, const RackShelfLayout& layout, const ShelfVentRequest& vent,
                               double lift);

// Cuts the grille of `field` clear of `keep_outs` ("vent", tokens 1 and 0);
// a field of no width or height leaves the part as it is.
Result<part::PartGeometry> cut_shelf_vent(const ShelfVentRequest& vent, double tool, part::PartGeometry part,
                                    const geometry::Rect& field, const std::vector<geometry::Rect>& keep_outs);

}  // namespace kolvo::product
