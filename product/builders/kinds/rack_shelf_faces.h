// A full-depth rack shelf's plates carrying the others' joinery (front and
// rear faces, top, their grilles), the rack_shelf section's role and vent
// readers, the shared tab rows, and the rails' rear hooks, on which rear face
// and rails must agree. Faces seen from the rack's front (the rear one from
// behind, x mirrored), the top in top coordinates. Millimetres.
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

struct ShelfVent {
  RackVentSpec spec;  // web, size, edge, pattern
  double border = 0.0;  // the top's only
};

// Handed to a face or the top whose vent is on.
struct ShelfVentRequest {
  RackVentSpec spec;
  double cutter_radius = 0.0;
  double border = 0.0;
};

// The section's "role" text, empty when absent or not a text.
std::string rack_shelf_part_role(const definition::SpecTable& section);

// None without "vent" or when false; fails with "expected true or false, got {}",
// then "border"'s and the vent settings' failures.
Result<std::optional<ShelfVent>> rack_shelf_vent(definition::EvalScope& scope, const definition::SpecTable& section);

// floor((L − 80) / 120 + 0.5) positions (at least 2) from 40 to L − 40, width
// 20. Below L = 105 two would stand under 5 mm apart: one tab at L / 2 instead.
Result<PositionRow> even_tab_row(double length);

// A rail-high member's end row across rail_h.
Result<PositionRow> rail_end_tabs(const RackShelfLayout& layout);

// One tab at 20 on a 40 mm strap's end.
PositionRow strap_row(const RackShelfLayout& layout);

// (row width + joint allowance) along the line, mortise_w across.
Result<part::PartGeometry> cut_shelf_slots(part::PartGeometry part, const RackShelfLayout& layout, const PositionRow& row,
                                     const Segment& line);

Result<part::PartGeometry> rack_shelf_front_face(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                           std::string name, const std::optional<ShelfVentRequest>& vent);
Result<part::PartGeometry> rack_shelf_rear_face(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                          std::string name, const std::optional<ShelfVentRequest>& vent);
Result<part::PartGeometry> rack_shelf_top(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                    const std::optional<ShelfVentRequest>& vent);

// The rail's hooks, up its rear end from the bottom edge.
Result<std::vector<double>> rail_hook_positions(const RackShelfLayout& layout);

// For a hook `distance` along the line from A to B.
Result<geometry::Polygon> rear_hook_opening(const RackShelfLayout& layout, const Segment& line, double distance);

Result<Segment> top_slot_line(const RackShelfLayout& layout);
Result<Segment> strap_slot_line(const RackShelfLayout& layout, std::uint32_t strap, bool mirrored);

// Per X brace (row 1's bays, then row 2's): diagonal, counter-diagonal.
std::vector<std::pair<Segment, Segment>> rack_shelf_diagonal_lines(const RackShelfSupports& supports);

// Supports, bars, diagonals.
Result<std::vector<geometry::Rect>> top_vent_keep_outs(const RackShelfSupports& supports);

// The field lifted by `lift` above the strap slots.
Result<part::PartGeometry> face_vent(part::PartGeometry part, const RackShelfLayout& layout, const ShelfVentRequest& vent,
                               double lift);

// "vent", tokens 1 and 0; a field of no width or height leaves the part as is.
Result<part::PartGeometry> cut_shelf_vent(const ShelfVentRequest& vent, double tool, part::PartGeometry part,
                                    const geometry::Rect& field, const std::vector<geometry::Rect>& keep_outs);

}  // namespace kolvo::product
