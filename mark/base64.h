// The prefixes of the data URIs decals carry; their Base64 (base/base64.h) is
// read leniently.
#pragma once

#include <string_view>

#include "base/base64.h"

namespace kolvo::mark {

// Matched exactly, case included, at the very start of a payload or font text;
// anything else is a file path.
inline constexpr std::string_view kPngDataUriPrefix = "data:image/png;base64,";
inline constexpr std::string_view kFontDataUriPrefix = "data:font/ttf;base64,";

}  // namespace kolvo::mark
