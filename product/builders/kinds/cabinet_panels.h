// The carcass panels (sides, top/bottom) finger-jointed round a captured
// back, with its mortises, shelf-pin ladders and the drawers' engraved slide
// lines; the finger-jointed panel also serves the mini rack, dice tower and cut
// list boxes. Side: x up the height (0 outside the bottom), y back from the
// front edge; top/bottom: x along the width. Millimetres.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/kinds/cabinet_layout.h"
#include "definition/definition.h"
#include "definition/kind_records/cut_params.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// "role" as written; fails with "{} is not part of a cabinet".
Result<std::string> cabinet_part_role(const definition::Definition& definition, std::string_view part);

// Inset by t at the finger-jointed ends (`phase` 0 grows fingers from the
// edge's start, 1 the others; depth t − tabRecess). Edge 3 is the start end,
// edge 1 the far one.
Result<geometry::Polygon> finger_jointed_rect(double length, double width, int phase, const definition::CutParams& cut,
                                              std::int32_t fingers, bool start_fingers, bool end_fingers);

// Of the layout's depth, its finger count made odd.
Result<part::PartGeometry> cabinet_panel(const CabinetLayout& layout, std::string name, double length, int phase,
                                   bool start_fingers, bool end_fingers);

Result<part::PartGeometry> cabinet_side(const CabinetLayout& layout);
Result<part::PartGeometry> cabinet_top_bottom(const CabinetLayout& layout);

// (from, to) from the carcass's inside corner.
Result<std::vector<std::pair<double, double>>> back_tab_spans_height(const CabinetLayout& layout);
Result<std::vector<std::pair<double, double>>> back_tab_spans_width(const CabinetLayout& layout);

// On the back's mid-plane.
Result<part::PartGeometry> cut_back_mortises(const CabinetLayout& layout, part::PartGeometry part,
                                       const std::vector<std::pair<double, double>>& spans);

std::vector<double> roller_tick_positions(double runner_length);

// Lines (and roller runners' screw ticks) where each drawer's slides go;
// mirrored for the right side. "height must be > 0, got {}" without clear depth.
Result<part::PartGeometry> cabinet_slide_marks(const CabinetLayout& layout, part::PartGeometry part, bool mirror);

}  // namespace kolvo::product
