// A ViewImage as the bytes of an 8-bit RGBA PNG file: the guides keep their
// pictures so and the server answers with them. For a file that is kept or
// sent, libpng does the filtering (adaptive, the least sum of magnitudes per
// scanline) and zlib deflate at level 6; a file decoded again at once in
// this process may be written unfiltered at deflate's fastest level instead.
// (The guide's PDF takes its pictures' pixels without a PNG file between.)
// The pixels are the same either way, and the file holds IHDR, IDAT and IEND
// only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "assembly/render/view_image.h"
#include "base/result.h"
#include "nest/nest_error.h"

namespace kolvo::assembly {

inline constexpr std::string_view kImageSideTooLong = "an image side is too long";

// The PNG file of the picture. Pixel words are written as they are (red, green,
// blue, alpha; no premultiplication undone, no colour corrected). Fails with
// "an image side is too long" for a side of 2^32 or more, and with the codec's
// message for anything the codec refuses (a side of 0, a pixel list that is
// not width × height words); nothing partial is returned. Keeps no state.
enum class PngPacking {
  Compressed,  // a file kept or sent: filtered and deflated
  Quick,       // a file decoded again in this process: no filter, deflate's fastest level
};

Result<std::vector<std::uint8_t>, nest::NestError> encode_view_png(const ViewImage& image,
                                                                  PngPacking packing = PngPacking::Compressed);

}  // namespace kolvo::assembly
