// The data URIs that decals carry (PNG images, fonts): their prefixes, with
// the Base64 coding they use (base/base64.h, read leniently).
#pragma once

#include <string_view>

#include "base/base64.h"

namespace kolvo::mark {

// The two data URIs decals carry, recognised exactly (letter case included) at
// the very start of a payload or font text; anything else is a file path.
inline constexpr std::string_view kPngDataUriPrefix = "data:image/png;base64,";
inline constexpr std::string_view kFontDataUriPrefix = "data:font/ttf;base64,";

}  // namespace kolvo::mark
