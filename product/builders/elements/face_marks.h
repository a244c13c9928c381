// Face marks (scales, grids, ruled lines, logos, signs, badges and the like)
// on the front or the back of a part, and the two pivot operations of the part
// a `pivot` joint hangs between two walls. This element picks the entries and
// the face; how each kind is drawn is the face-mark builder's business.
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

// The thirteen kinds of `marks` entry drawn by the face-mark builder; other
// kinds (text, maker_mark, brand_strip, ...) belong to their own elements.
inline constexpr std::array<std::string_view, 13> kFaceMarkKinds{
    "ring",       "ray_scale",   "text_line",    "award_face",   "decoration",  "grid_lines",   "place_logo",
    "logo_brand", "ruled_lines", "safety_sign",  "linear_scale", "warning_sign", "angular_scale"};
bool is_face_mark_kind(std::string_view kind);

// Draws one face-mark entry on a record (its keys other than `back` are the
// builder's).
using FaceMarkBuilder =
    std::function<Result<part::PartGeometry>(const definition::SpecTable& entry, definition::EvalScope& scope, part::PartGeometry part,
                                       const mark_base::Settings& settings)>;

// The program's face-mark builder: the marks' own build_face_mark.
const FaceMarkBuilder& face_mark_builder();

// Every face-mark entry of the part whose `when` holds, in the order written,
// drawn on the front, or with `back` true on the back face (the back's earlier
// engraving kept). Solid areas on either face then leave the part's holes and
// a 1 mm rim round each bare, so that no raster runs into a cut-through.
// Unchanged for a part with no definition or no face marks.
Result<part::PartGeometry> add_face_marks(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                    const mark_base::Settings& settings, const FaceMarkBuilder& build = face_mark_builder());

// The straight outline edges of a pivot part's two feet: both ends within
// |x| ≤ arm_outer and y ≤ reach, in outline order, neither flag set.
std::vector<part::EdgeMark> pivot_foot_edges(const geometry::Polygon& outline, double arm_outer, double reach);

}  // namespace kolvo::product
