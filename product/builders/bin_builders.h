// Kind builders of the stackable bin and of the clip linking two bins side by
// side, the clip's two placements and the side's front-most reach at the
// front clip's height. Millimetres: a bin's front plane at y = 0, back at
// y = D, width x 0 to W, feet on z = 0; linked bins touch on x = W. The clip
// is drawn flat, its slot opening on y = 0.
#pragma once

#include <string_view>
#include <utility>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/kinds/stackable_bin_layout.h"
#include "definition/expr/eval_scope.h"
#include "part/frames.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Roles "bottom" (maker's mark), "back" ("INSIDE_" decoration), "retainer",
// "left_side" and "right_side" ("SIDE_") and "cross_bar". Fails with
// "{} is not part of a stackable bin", the layout's sentences,
// "a stackable bin part has a role", "no stackable bin role {}" or the panel's sentence.
Result<part::PartGeometry> build_stackable_bin_part(definition::EvalScope& scope, std::string_view part,
                                              const mark_base::Settings& settings);

// Named "clip" whatever the part: 2T + lift wide between 5 mm legs, 16 deep,
// its mouth narrowed by a grip lip with 45-degree lead-ins. Reads only the cut
// values; fails with the cutter check's or outline's sentence.
Result<part::PartGeometry> build_bin_clip_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Above the feet: half a stock above the retainer's top slot.
double front_clip_height(const StackableBinLayout& layout);

// How far the left side reaches in front of the front plane in the band one
// stock high under the front clip's mid-plane. Fails with
// "the front clip's band misses the bin side", or the side's, band's or clip engine's sentence.
Result<double> bin_side_front_reach(const StackableBinLayout& layout);

// Front and back clip, each slot centred on x = W: the front one turned over
// under the retainer's top, the back one over the backs' notches. Reads the
// "bottom" part's layout ("bottom is not part of a stackable bin").
Result<std::pair<part::Frame3, part::Frame3>> bin_clip_frames(definition::EvalScope& scope);

}  // namespace kolvo::product
