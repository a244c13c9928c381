// The stackable bin: an open-fronted parts bin whose sides stand on a stacking
// edge (a foot at each end, a raised middle) with the same profile turned over
// on top, so a bin set on another registers; a captured, tabbed bottom, a back
// on its back edge and a retainer leaning out at 45° from its front edge.
// Clips (their own product) link bins through notches in the backs.
//
// Millimetres; heights on a side up from its foot line (the feet's underside),
// lengths from its end. The profile for thickness T: on the foot line for 4T,
// then rising 2T over 2T√3 as two arcs of radius 2T, about (4T, 2T) from −90°
// to −30° and about (4T + 2T√3, 0) from 150° to 90°; 2T up beyond.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

struct StackableBinLayout {
  double rise = 0.0;        // 2T: the profile's rise and arc radius
  double foot = 0.0;        // 4T: the foot's length
  double t = 0.0;
  double joint_gap = 0.0;   // J: the effective joint fit
  double joint_play = 0.0;  // max(J, 0)
  double cut_web = 0.0;     // c = min(T, tool)
  double slot_width = 0.0;  // s = max(T + J, tool)
  double bottom_mid = 0.0;  // the captured bottom's mid-plane height
  double floor = 0.0;       // the bottom's top face height
  double w = 0.0;
  double d = 0.0;
  double h = 0.0;
  double front = 0.0;       // the retainer's share of the inside height
  double tab_len = 0.0;     // the bottom's tabs' length
  double foot_reach = 0.0;  // E: how far from a side's end the bottom's slots may reach
  double end_clear = 0.0;   // q = max(c, 1.1 tool)
  definition::CutParams cut;
  bool clip_pair = false;     // "clips" reads "pair"
  bool jig_bars = false;      // "jig" reads "bars"
  bool back_notches = false;  // the back takes the clip's notches
  bool two_tabs = false;      // a tab over the back foot as well
};

// Reads the cut parameters, `tool`, "w", "d", "h", "clips", "jig", "front"
// and, unless "clips" reads "pair", "link". Nothing is range-checked: the
// product's checks report sizes that do not work.
Result<StackableBinLayout> stackable_bin_layout(definition::EvalScope& scope, const definition::SpecTable& table);

// Whether (x, y) lies above the stacking profile and at least `web` from it
// (1e-9 mm tolerance).
bool profile_clear(double rise, double foot, double x, double y, double web);
// Distance from `point` to the arc (degrees, counter-clockwise, end points
// given): to the circle within the angles, else to the nearer end point.
double arc_distance(double radius, geometry::Point point, geometry::Point centre, double start_deg, double end_deg,
                    geometry::Point first_end, geometry::Point second_end);
// The largest x in [0, foot + rise√3] where height y clears the profile by
// `web`; 0 when x = 0 does not. 60 bisection steps.
double foot_reach(double rise, double foot, double y, double web);

// Bottom tab positions along the depth, each over a foot: the middle of
// [end_clear, foot_reach] and, with two tabs, of
// [d − foot_reach, d − end_clear − joint_play].
std::vector<double> bin_clip_positions(const StackableBinLayout& layout);

// The retainer's mid-plane on a side, up the 45° front: from (−(T/2)√½,
// floor − (T/2)√½) to (−(T/2 + A)√½, floor + (A − T/2)√½), A = (h − floor) ×
// front × √2; on the right side x becomes d − x.
std::array<geometry::Point, 2> retainer_line(const StackableBinLayout& layout, bool right);

// `rise`, `reach` (how far the retainer reaches forward and up) and `bot_z`
// (the bottom's underside above the foot line); "a stackable bin gives no {}".
Result<definition::ExprValue> stackable_bin_value(const StackableBinLayout& layout, std::string_view member);

// "{} is not part of a stackable bin".
Result<StackableBinLayout> part_stackable_bin_layout(definition::EvalScope& scope, std::string_view part);

}  // namespace kolvo::product
