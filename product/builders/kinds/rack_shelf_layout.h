// The full-depth rack shelf: flat parts hung between a rack's front and rear
// rails (two faceplates, a top, side rails and centre supports on bottom
// straps, cross bars and X braces). One rack_shelf section, shared by every
// part, resolves into their layout, with the position rules built on it.
//
// Millimetres: face x from the faceplate's left edge (ears included), heights
// up from its bottom edge; top x from the top's left edge (face x becomes
// over_l + x − (ear + 1)), y along the depth from the front face's inner side.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geometry/rect.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/joinery/t_slide/foot.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

struct RackShelfLayout {
  RackPanelLayout face;  // the faceplate's: standard, units, cut web, tool
  definition::CutParams cut;
  double t = 0.0;
  double joint_allowance = 0.0;  // the effective joint fit
  double clearance = 0.0;        // max(joint allowance, effective loose clearance)
  double mortise_w = 0.0;        // a slot taking a t-thick part: max(t + joint allowance, tool)
  double cut_web = 0.0;
  double length = 0.0;  // between the faces' inner sides
  double over_l = 0.0;
  double inner_w = 0.0;  // the face opening less 1 mm each side
  double top_w = 0.0;
  double top_y = 0.0;    // centre of the top's slot row on the faces
  double strap_y = 0.0;  // centre of the straps' slot row
  double rail_y0 = 0.0;  // a side rail's bottom edge
  double rail_h = 0.0;
  std::uint32_t supports = 0;
};

struct RackShelfSupports {
  std::vector<double> lines;  // rail centre lines in top coordinates, left to right
  RackShelfLayout layout;
  double bay = 0.0;
  double rise = 0.0;  // how far along the depth one X brace reaches
  double cos = 0.0;
  double sin = 0.0;
  double end_allowance = 0.0;  // kept clear at each end of a diagonal
  double keep_out = 0.0;       // around every lap and at the ends of every tab row
};

// Fails with "a shelf part names its face", the face's rack panel sentences,
// over_r, over_l, the opening's rectangle sentence, spacing, then supports
// ("{} is not a count from 0 to 1000").
Result<RackShelfLayout> rack_shelf_layout(definition::EvalScope& scope, const definition::SpecTable& section);

// "{} is not part of a rack shelf".
Result<definition::SpecTable> rack_shelf_section(const definition::Definition& definition, std::string_view part);

// Between the ears, (ear, 0)–(panel_w − ear, H).
Result<geometry::Rect> rack_shelf_opening(const RackShelfLayout& layout);

// The supports + 2 rail centres in face coordinates, evenly spread.
Result<std::vector<double>> rack_shelf_rail_positions(const RackShelfLayout& layout);

// Rail i's centre line on the top, from (x, 0) to (x, length).
Result<Segment> rack_shelf_rail_line(const RackShelfLayout& layout, std::uint32_t i);

Result<RackShelfSupports> rack_shelf_supports(const RackShelfLayout& layout);

// Positions along [a, b] outside the blocked intervals: every gap of 20 mm or
// more gets floor((gap − 20) / 120 + 0.5) + 1 (1 to 1000), 10 mm in from its
// ends.
std::vector<double> positions_between_blocks(double a, double b, std::vector<std::pair<double, double>> blocks);

// Across the shelf between the side rails' inner faces, clear of the
// supports' laps (x from the left side rail's inner face).
PositionRow shelf_positions_clear_of_supports(const RackShelfSupports& supports);

// Along the depth, clear of the four cross bars.
PositionRow shelf_positions_clear_of_bars(const RackShelfSupports& supports);

// k is 0 to 3.
double rack_shelf_bar_y(const RackShelfSupports& supports, std::uint32_t k);

// φ is the angle between the two diagonals.
struct DiagonalSpan {
  double span = 0.0;       // hypot(bay, rise) less twice the end allowance
  double lap_width = 0.0;  // joint allowance + t / sin φ + t |cos φ| / sin φ
  double lap_reach = 0.0;  // lap_width / 2 + cut web
};
DiagonalSpan rack_shelf_diagonal_span(const RackShelfSupports& supports);

// The rails' hook profile: head 14, hook 6, neck t + 1, head t, ramp 1,
// round cornerRadius, tip 0.
Result<HookProfile> rack_shelf_hook_profile(const RackShelfLayout& layout);

// top_w, length, rail_h, min_tab, rail_gap, end_tab_room, hook_room,
// deep_enough, bars, crosses, uncrowded; "a rack shelf gives no {}".
Result<definition::ExprValue> rack_shelf_value(const RackShelfLayout& layout, std::string_view member);

}  // namespace kolvo::product
