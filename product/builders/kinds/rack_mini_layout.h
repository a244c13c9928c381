// The 10-inch mini rack: a finger-jointed ring open front and back, rails
// tabbed into its sides, optionally on its side in a 19-inch rack behind a
// faceplate. Every part carries the same rack_mini section. Millimetres.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

struct RackMiniLayout {
  double t = 0.0;
  double fit = 0.0;     // joint allowance
  double slot_w = 0.0;  // takes a tab of the stock
  double cut_web = 0.0;
  double depth = 0.0;
  double corner = 0.0;  // of cut-outs: tool / 2 + 0.05
  definition::CutParams cut;
  std::uint32_t units = 0;
  std::uint32_t fingers = 0;  // corner fingers front to back, at least 3
  bool rear_rails = false;    // "yes"
  bool square_holes = false;  // "square": pocketed for cage nuts
  bool handles = false;       // "yes"
  bool mount_19 = false;      // "19": on its side in a 19-inch rack
};

// "{} is not part of a mini rack", then tool, depth, finger_pitch, u (the
// count rule), and the texts rear_rails, rail_holes, handles, mount
// ("rack_mini has no {}").
Result<RackMiniLayout> rack_mini_layout(definition::EvalScope& scope, std::string_view part);

// On its side, tab allowance included.
Result<std::uint32_t> rack_mini_face_units(const RackMiniLayout& layout);

// width, height, depth, rails, holes, fingers, handle_w, handle_room,
// face_units, mount_fits; "a mini rack gives no {}".
Result<definition::ExprValue> rack_mini_value(const RackMiniLayout& layout, std::string_view member);

}  // namespace kolvo::product
