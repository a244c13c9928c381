// A cantilever shelf's parts beyond the face: sides hooked at the front (and
// rear, with a back), the deck tabbed into face and sides (finger-jointed into
// a notched face's opening floor), the back on the rear hooks, and the face's
// hook slots and opening. Side: x back from the face, y up; deck: x across from
// its left edge, y back from its front; back: x across, y up. Millimetres.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "product/builders/joinery/t_slide/foot.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/rack_cantilever_layout.h"
#include "product/builders/kinds/rack_vents.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Down from the face's top edge.
Result<std::vector<double>> cantilever_hook_positions(const CantileverLayout& layout);

// Up from the sides' bottom edge.
Result<std::vector<double>> cantilever_rear_hook_positions(const CantileverLayout& layout);

// With the slide that seats it; hook_slot keeps only its outline.
Result<FootSlot> cantilever_hook_foot(const CantileverLayout& layout, const Segment& line, double distance);

Result<geometry::Polygon> hook_slot(const CantileverLayout& layout, const Segment& line, double distance);

// No group, tokens 0 and 1.
Result<part::PartGeometry> cut_hook_slots(const CantileverLayout& layout, part::PartGeometry part, const Segment& line,
                                    const std::vector<double>& positions);

// Group "opening"; corner radius max(4, cutter radius + 0.05), at most half
// the smaller side.
Result<part::PartGeometry> cut_opening(double tool, part::PartGeometry part, const geometry::Rect& rect);

// Fingers of a notched face's opening floor: round(width / 40), at least 3,
// made odd.
Result<std::int32_t> opening_finger_count(const CantileverLayout& layout);

// round((w − 60) / 90), at least 2, from 30 to w − 30; width 20.
Result<PositionRow> front_tab_positions(double w);

// round((d − 60) / 90), at least 1.
Result<PositionRow> depth_tab_positions(double d);

Result<part::PartGeometry> cantilever_side(const CantileverLayout& layout, std::string name);

// `cutter_radius` is the stock's (0 on a laser), for the grille.
Result<part::PartGeometry> cantilever_deck(definition::EvalScope& scope, const CantileverLayout& layout, const definition::SpecTable& section,
                                     std::string name, double cutter_radius);

Result<part::PartGeometry> cantilever_back(const CantileverLayout& layout, std::string name, bool back_opening);

// Inside `border`; one of half the deck's smaller side or more leaves it bare.
Result<part::PartGeometry> cut_deck_vent(const CantileverLayout& layout, part::PartGeometry part, const RackVentSpec& spec,
                                   double border, const std::vector<geometry::Rect>& keep_outs,
                                   double cutter_radius);

// Largest first, stable, by the total order of doubles.
std::vector<double> sort_positions_descending(std::vector<double> positions);

}  // namespace kolvo::product
