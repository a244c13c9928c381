// A ViewImage as an 8-bit RGBA PNG file (IHDR, IDAT and IEND only), as the
// guides keep pictures and the server sends them. A file kept or sent is
// filtered by libpng (adaptive, least sum of magnitudes per scanline) and
// deflated at level 6; one decoded again at once in this process may be
// unfiltered at deflate's fastest level. The pixels are the same either way.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "assembly/render/view_image.h"
#include "base/result.h"
#include "nest/nest_error.h"

namespace kolvo::assembly {

inline constexpr std::string_view kImageSideTooLong = "an image side is too long";

enum class PngPacking {
  Compressed,  // a file kept or sent
  Quick,       // a file decoded again in this process
};

// Pixel words are written as they are (red, green, blue, alpha; no
// premultiplication undone, no colour corrected). Fails with
// "an image side is too long" for a side of 2^32 or more, and with the codec's
// message for what it refuses (a side of 0, a pixel list not width × height
// words).
Result<std::vector<std::uint8_t>, nest::NestError> encode_view_png(const ViewImage& image,
                                                                  PngPacking packing = PngPacking::Compressed);

}  // namespace kolvo::assembly
