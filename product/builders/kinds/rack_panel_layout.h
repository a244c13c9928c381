// The faceplate under every rack product: a rack_panel section resolved into
// its standard, unit count, cut web and maker's-mark strip, and the fixed
// rack geometry derived from it (panel size, inset face, work field, screw
// holes, ear slot points, screw length). Recomputed on every read; nothing is
// cached. Coordinates: the panel seen from the front, origin at its lower-left
// corner, x along its width, y up, millimetres.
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
  std::optional<geometry::Rect> brand;  // the maker's-mark strip; absent when the mark is off
  std::uint32_t units = 0;              // 1 to 1000
  bool ten_inch = false;
  double cut_web = 0.0;  // min(t, tool), t when tool is not a number
  double t = 0.0;
  double tool = 0.0;
};

// A rectangle checked with the rectangle messages "minX ({}) must be <= maxX
// ({})" and "minY ({}) must be <= maxY ({})" as they stand.
Result<geometry::Rect> checked_rect(double min_x, double min_y, double max_x, double max_y);

// Resolves the named part's rack_panel section: "{} is not a rack panel",
// "rack_panel has no u", "{} is not a count from 0 to 1000", "a rack panel is
// at least 1U, got 0", and the failures of standard, t, tool and brand_w
// unchanged. A MAKER_MARK that fails to resolve leaves the strip off.
Result<RackPanelLayout> rack_panel_layout(definition::EvalScope& scope, std::string_view part);

// "a rack panel is at least 1U, got 0" for no units.
Status check_rack_units(std::uint32_t count);

// The face between the ears inset by `margin` on all four sides.
Result<geometry::Rect> rack_panel_inset_rect(std::uint32_t units, bool ten_inch, double margin);

// The work field for `margin`: the inset face, kept clear of the maker's-mark
// strip and of an equal strip at the left end so that it stays centred; a
// strip wider than half the face leaves a field of no width.
Result<geometry::Rect> rack_panel_face_rect(const RackPanelLayout& layout, double margin);

// The 3 × count screw-hole heights from the panel's bottom edge, lowest first.
Result<std::vector<double>> rack_hole_positions(std::uint32_t count);

// Every hole height at the left ear's x, then every one at the right ear's x;
// empty for an invalid count.
std::vector<geometry::Point> rack_ear_hole_points(std::uint32_t units, bool ten_inch);

// The rack screw length (mm) for stock of thickness t; 0 for NaN.
std::int32_t rack_screw_length(double t);

// The code of the failure for a name that is no member of a rack panel, so
// that a kind which is a rack panel only in part can look further.
inline constexpr std::string_view kNoRackPanelMemberCode = "no_rack_panel_member";

// The member {part}.{member} of a rack panel: units, holes, panel_w, panel_h,
// field_x0 … field_h, screw_len and the brand_ members; "a rack panel gives
// no {}" or "a rack panel gives no brand_{}" (kNoRackPanelMemberCode) for
// another name.
Result<definition::ExprValue> rack_panel_value(const RackPanelLayout& layout, std::string_view member);

}  // namespace kolvo::product
