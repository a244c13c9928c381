// Face decoration: nothing, a logo, a tiling pattern across the face, or a
// logo standing on a pattern, chosen by settings keys that share a prefix (so
// that one product can decorate several faces apart). The decoration keeps a
// border from the outline and every hole, avoids the keep-out boxes, and a
// pattern keeps clear of the logo.
//
// Conventions: millimetres in the part's coordinates; boxes are (min x, min y,
// max x, max y).
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "mark/base/settings.h"
#include "product/part/part_geometry.h"

namespace kolvo::mark {

// The part with the decoration of `{prefix}DECOR` (default `default_decor`)
// engraved into the face box, outside the keep-out boxes.
Result<product::PartGeometry> decorate_face(product::PartGeometry part, const geometry::Rect& face,
                                            const std::vector<geometry::Rect>& keep_outs, const Settings& settings,
                                            std::string_view prefix, std::string_view default_decor);

}  // namespace kolvo::mark
