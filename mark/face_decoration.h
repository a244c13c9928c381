// Face decoration (a logo, a tiling pattern, or both) chosen by settings keys
// that share a prefix, so one product can decorate several faces apart. It
// keeps a border from the outline and every hole, avoids the keep-out boxes,
// and a pattern keeps clear of the logo. Millimetres in the part's coordinates;
// boxes are (min x, min y, max x, max y).
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "geometry/rect.h"
#include "mark_base/settings.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

// `{prefix}DECOR` (default `default_decor`) is "none", "logo", "pattern" or
// "logo_pattern"; anything else draws nothing. The other keys are {prefix}
// followed by BORDER (mm, 1.5), LOGO (the logo's art key, mode from LOGO_ART,
// default "logo"), LOGO_SIZE (% of the box's narrower side, 60), PATTERN_SIZE
// (mm, 5), PATTERN ("hex") and PATTERN_LOOK ("outline").
Result<part::PartGeometry> decorate_face(part::PartGeometry part, const geometry::Rect& face,
                                            const std::vector<geometry::Rect>& keep_outs, const mark_base::Settings& settings,
                                            std::string_view prefix, std::string_view default_decor);

// The union of the polygons grown outward; none gives an empty set.
Result<geometry::PolygonSet> grow_polygons(const std::vector<geometry::Polygon>& polygons, double distance);

// Whether the square of side `side` centred on (x, y) lies inside the region
// (within 1e-6 mm² of uncovered area).
Result<bool> logo_fits(const geometry::PolygonSet& region, double x, double y, double side);

}  // namespace kolvo::mark
