// Every rack product's faceplate: a rack_panel section resolved to standard,
// units, cut web and mark strip, and the rack geometry from it (panel size,
// inset face, work field, screw holes, ear slots, screw length). Recomputed on
// every read. Seen from the front, origin lower-left, x along the width, y up, mm.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/rect.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"

namespace kolvo::product {

struct RackPanelLayout {
  std::optional<geometry::Rect> brand;  // maker's-mark strip; absent when the mark is off
  std::uint32_t units = 0;              // 1 to 1000
  bool ten_inch = false;
  double cut_web = 0.0;  // min(t, tool), t when tool is not a number
  double t = 0.0;
  double tool = 0.0;
};

// Fails with "minX ({}) must be <= maxX ({})" or "minY ({}) must be <= maxY ({})".
Result<geometry::Rect> checked_rect(double min_x, double min_y, double max_x, double max_y);

// Fails with "{} is not a rack panel", "rack_panel has no u",
// "{} is not a count from 0 to 1000", "a rack panel is at least 1U, got 0", or
// standard's, t's, tool's and brand_w's failures. An unresolvable MAKER_MARK
// leaves the strip off.
Result<RackPanelLayout> rack_panel_layout(definition::EvalScope& scope, std::string_view part);

// "a rack panel is at least 1U, got 0" for no units.
Status check_rack_units(std::uint32_t count);

// The face between the ears, inset by `margin` all round.
Result<geometry::Rect> rack_panel_inset_rect(std::uint32_t units, bool ten_inch, double margin);

// The inset face clear of the mark strip and an equal strip at the left (to
// stay centred); a strip wider than half the face leaves no width.
Result<geometry::Rect> rack_panel_face_rect(const RackPanelLayout& layout, double margin);

// 3 × count heights from the bottom edge, lowest first.
Result<std::vector<double>> rack_hole_positions(std::uint32_t count);

// Every hole height at the left ear's x, then every one at the right ear's x;
// empty for an invalid count.
std::vector<geometry::Point> rack_ear_hole_points(std::uint32_t units, bool ten_inch);

// mm; 0 for NaN.
std::int32_t rack_screw_length(double t);

// Failure code for a name no rack panel has, so a kind that is a rack panel
// only in part can look further.
inline constexpr std::string_view kNoRackPanelMemberCode = "no_rack_panel_member";

// {part}.{member}: units, holes, panel_w, panel_h, field_x0 … field_h,
// screw_len and brand_*; else "a rack panel gives no {}" or
// "a rack panel gives no brand_{}" (kNoRackPanelMemberCode).
Result<definition::ExprValue> rack_panel_value(const RackPanelLayout& layout, std::string_view member);

}  // namespace kolvo::product
