// Pictures as the guide PDF embeds them: 8-bit colour samples and, with
// transparency, an alpha plane for the soft mask, both deflated. A decode
// holds one picture's pixels, bounded by 64 MiB.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kolvo::guide {

struct GuidePdfImage {
  std::string samples;               // rows top first, 1 (grey) or 3 (RGB) bytes a pixel, zlib-compressed
  std::optional<std::string> alpha;  // one byte a pixel, zlib-compressed
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool grey = false;
};

struct DecodedImage {
  std::uint64_t index = 0;  // in the guide's image list
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline constexpr std::size_t kImageDecodeLimit = 64u * 1024u * 1024u;

// Pixel words (alpha in bits 24-31, red 16-23, green 8-15, blue 0-7, not
// premultiplied), rows top first, split and deflated exactly as an RGBA PNG of
// them decodes to, so a picture drawn here need not go through a PNG file.
GuidePdfImage pdf_image_of_pixels(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height);

// Appends to `images`. Fails, leaving the list unchanged, with "{name}: " and
// the codec's message, "too large", "a short frame" or "an unexpanded palette".
Result<DecodedImage> decode_png_image(std::vector<GuidePdfImage>& images, std::string_view name, std::string_view png);

}  // namespace kolvo::guide
