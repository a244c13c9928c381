// Which artwork a logo shows, chosen by the settings, and its placement on a
// part at one fixed curve tolerance.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "mark/art_fit.h"
#include "mark_base/settings.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

// The default of CURVE_TOL. Logos and badges are fitted at this tolerance
// whatever the user sets, so that engraving does not change with a machining
// preference.
inline constexpr double kDefaultCurveTolerance = 0.01;

// `{key}_ART` (default `default_mode`) is "logo", "lettermark" or "own" (the
// SVG markup or file path in `key`; blank or "none" in any case gives null);
// any other mode, case included, gives null. Errors are the SVG readers' and
// the maker's art's.
Result<std::shared_ptr<const Art>> resolve_logo_art(const mark_base::Settings& settings, std::string_view key,
                                                    std::string_view default_mode);

// place_art_on_part at kDefaultCurveTolerance.
Result<part::PartGeometry> place_art(part::PartGeometry part, const std::shared_ptr<const Art>& art, double x,
                                        double y, double width, double height, const ArtPlacement& placement);

}  // namespace kolvo::mark
