// The cabinet's carcass panels: the two sides and the top/bottom pair,
// finger-jointed into a ring around a captured back, with the back's
// mortises, shelf-pin ladders and the engraved slide lines of the drawer
// openings. The finger-jointed panel is shared with the mini rack's ring, the
// dice tower's walls and the cut list's boxes. A side runs x along the
// carcass's height (0 at the outside of the bottom), y across its depth from
// the front edge; the top/bottom x along the width. Millimetres.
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

// The part's "role" as written: "{} is not part of a cabinet".
Result<std::string> cabinet_part_role(const definition::Definition& definition, std::string_view part);

// The rectangle length × width, its body inset by t at the ends that take
// fingers, each such end finger-jointed (`phase` 0 grows the fingers from the
// edge's start, 1 the others; depth t − tabRecess). Edge 3 is the start end,
// edge 1 the far one.
Result<geometry::Polygon> finger_jointed_rect(double length, double width, int phase, const definition::CutParams& cut,
                                              std::int32_t fingers, bool start_fingers, bool end_fingers);

// A finger-jointed rectangle of the layout's depth as a part, its finger
// count made odd.
Result<part::PartGeometry> cabinet_panel(const CabinetLayout& layout, std::string name, double length, int phase,
                                   bool start_fingers, bool end_fingers);

Result<part::PartGeometry> cabinet_side(const CabinetLayout& layout);
Result<part::PartGeometry> cabinet_top_bottom(const CabinetLayout& layout);

// The back's tab spans (from, to) measured from the carcass's inside corner.
Result<std::vector<std::pair<double, double>>> back_tab_spans_height(const CabinetLayout& layout);
Result<std::vector<std::pair<double, double>>> back_tab_spans_width(const CabinetLayout& layout);

// A mortise for each span, on the back's mid-plane.
Result<part::PartGeometry> cut_back_mortises(const CabinetLayout& layout, part::PartGeometry part,
                                       const std::vector<std::pair<double, double>>& spans);

// The roller runner's screw ticks for its length, or none.
std::vector<double> roller_tick_positions(double runner_length);

// Engraved lines (and, for roller runners, screw ticks) where each drawer
// opening's slides go; mirrored for the right side. "height must be > 0, got
// {}" when there is no clear depth.
Result<part::PartGeometry> cabinet_slide_marks(const CabinetLayout& layout, part::PartGeometry part, bool mirror);

}  // namespace kolvo::product
