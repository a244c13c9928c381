// The kind builders of the stackable bin (`stackable_bin`) and of the clip
// that links two bins standing side by side (`bin_clip`), with the two
// placements of that clip on a linked pair and the side's front-most reach at
// the front clip's height, which places the front clip against the bin.
//
// Millimetres. A bin stands with its front plane at y = 0 and its back at
// y = D, its width along x from 0 to W and its feet on z = 0; two linked bins
// touch on the plane x = W. The clip is drawn flat: its slot opens on y = 0.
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

// Roles "bottom" (with the maker's mark), "back" (decorated from the
// "INSIDE_" settings), "retainer", "left_side" and "right_side" (decorated
// from "SIDE_") and "cross_bar". Fails with "{} is not part of a stackable
// bin", the layout's sentences, "a stackable bin part has a role", "no
// stackable bin role {}" (the role as written), or the panel's own sentence.
Result<part::PartGeometry> build_stackable_bin_part(definition::EvalScope& scope, std::string_view part,
                                              const mark_base::Settings& settings);

// The U-shaped clip, named "clip" whatever the part is called: 2T + lift wide
// between two 5 mm legs, 16 deep, its mouth narrowed by a grip lip with
// 45-degree lead-ins. Reads only the scope's cut values. Fails with the
// clip's cutter check or the outline's sentence.
Result<part::PartGeometry> build_bin_clip_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The height of the front clip's mid-plane above the feet: half a stock above
// the retainer's top slot.
double front_clip_height(const StackableBinLayout& layout);

// The least x of the left side within the band one stock high under the front
// clip's mid-plane: how far the bin reaches in front of its front plane
// there. Fails with "the front clip's band misses the bin side" when no part
// of the side lies in the band, or with the side's, the band's or the clip
// engine's sentence.
Result<double> bin_side_front_reach(const StackableBinLayout& layout);

// The placements of the two clips that link the bin to the one beside it,
// the front one and the back one: each clip's slot centred on x = W, the
// front clip turned over under the retainer's top, the back one over the
// backs' notches. Reads the layout of the part named "bottom" ("bottom is not
// part of a stackable bin" without it).
Result<std::pair<part::Frame3, part::Frame3>> bin_clip_frames(definition::EvalScope& scope);

}  // namespace kolvo::product
