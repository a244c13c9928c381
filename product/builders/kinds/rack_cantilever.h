// The parts of a cantilever rack shelf beyond its faceplate: the side with
// its hooked front (and, with a back, rear) edge, the deck tabbed into the
// face and the sides (finger-jointed into a notched face's opening floor),
// the back dropped onto the sides' rear hooks, and the pieces the faceplate
// takes from here (the slots of the sides' hooks and the opening). The side
// is drawn x back from the face, y up; the deck x across from its left edge,
// y back from its front edge; the back x across, y up. Millimetres.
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

// Distances of the sides' hooks down from the face's top edge.
Result<std::vector<double>> cantilever_hook_positions(const CantileverLayout& layout);

// Distances of the back's hooks up from the sides' bottom edge.
Result<std::vector<double>> cantilever_rear_hook_positions(const CantileverLayout& layout);

// The foot slot of one hook `distance` along the segment, with the slide
// that seats it; hook_slot keeps only its outline.
Result<FootSlot> cantilever_hook_foot(const CantileverLayout& layout, const Segment& line, double distance);

// The slot of one hook `distance` along the segment.
Result<geometry::Polygon> hook_slot(const CantileverLayout& layout, const Segment& line, double distance);

// A hook slot at each position along the segment (no group, tokens 0 and 1).
Result<part::PartGeometry> cut_hook_slots(const CantileverLayout& layout, part::PartGeometry part, const Segment& line,
                                    const std::vector<double>& positions);

// One rounded opening (group "opening"): corners of at least 4 mm radius, or
// the cutter's radius and 0.05 when larger, never more than half the smaller
// side.
Result<part::PartGeometry> cut_opening(double tool, part::PartGeometry part, const geometry::Rect& rect);

// Fingers of a notched face's opening floor: round(width / 40), at least 3,
// made odd.
Result<std::int32_t> opening_finger_count(const CantileverLayout& layout);

// Tab positions across a deck of width w: round((w − 60) / 90), at least 2,
// from 30 to w − 30; width 20.
Result<PositionRow> front_tab_positions(double w);

// Tab positions along a deck of depth d: round((d − 60) / 90), at least 1.
Result<PositionRow> depth_tab_positions(double d);

Result<part::PartGeometry> cantilever_side(const CantileverLayout& layout, std::string name);

// The deck; `cutter_radius` is the stock's (0 on a laser), for its grille.
Result<part::PartGeometry> cantilever_deck(definition::EvalScope& scope, const CantileverLayout& layout, const definition::SpecTable& section,
                                     std::string name, double cutter_radius);

Result<part::PartGeometry> cantilever_back(const CantileverLayout& layout, std::string name, bool back_opening);

// The deck's grille inside `border`, clear of `keep_outs`; a border of half
// the deck's smaller side or more leaves it bare.
Result<part::PartGeometry> cut_deck_vent(const CantileverLayout& layout, part::PartGeometry part, const RackVentSpec& spec,
                                   double border, const std::vector<geometry::Rect>& keep_outs,
                                   double cutter_radius);

// Largest first, stable, by the total order of doubles.
std::vector<double> sort_positions_descending(std::vector<double> positions);

}  // namespace kolvo::product
