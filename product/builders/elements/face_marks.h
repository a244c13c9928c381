// Face marks (scales, grids, ruled lines, logos, signs, badges) on a part's
// front or back, and the pivot part's foot edges. This element picks entries
// and face; the face-mark builder draws each kind.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "mark_base/settings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Other kinds (text, maker_mark, brand_strip, ...) have their own elements.
inline constexpr std::array<std::string_view, 13> kFaceMarkKinds{
    "ring",       "ray_scale",   "text_line",    "award_face",   "decoration",  "grid_lines",   "place_logo",
    "logo_brand", "ruled_lines", "safety_sign",  "linear_scale", "warning_sign", "angular_scale"};
bool is_face_mark_kind(std::string_view kind);

// Every key of the entry but `back` is the builder's.
using FaceMarkBuilder =
    std::function<Result<part::PartGeometry>(const definition::SpecTable& entry, definition::EvalScope& scope, part::PartGeometry part,
                                       const mark_base::Settings& settings)>;

// The marks' own build_face_mark.
const FaceMarkBuilder& face_mark_builder();

// Every face mark whose `when` holds, in order, on the front or (`back`) the
// back, keeping its earlier engraving. Solid areas then leave the holes and a
// 1 mm rim round each bare, so no raster runs into a cut-through. Unchanged
// for a part with no definition.
Result<part::PartGeometry> add_face_marks(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                    const mark_base::Settings& settings, const FaceMarkBuilder& build = face_mark_builder());

// Straight outline edges with both ends in |x| ≤ arm_outer and y ≤ reach, in
// outline order, neither flag set.
std::vector<part::EdgeMark> pivot_foot_edges(const geometry::Polygon& outline, double arm_outer, double reach);

}  // namespace kolvo::product
