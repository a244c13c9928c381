/*
 * Encodes the picture row by row through libpng, whose write callback appends each piece of output
 * to the returned string, so no file is involved.
 */
#include "tests/support/ramp_png.h"

#include <png.h>

#include <vector>

namespace kolvo::test_support {
namespace {

void append_png(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

std::string ramp_png(std::uint32_t side) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, append_png, nullptr);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(side);
  for (png_uint_32 y = 0; y < side; ++y) {
    // The grey rises by one every 64 steps of x + y: at side 8192 the largest sum, 16382, gives
    // 255; a larger side wraps round to 0.
    for (png_uint_32 x = 0; x < side; ++x) row[x] = static_cast<png_byte>((x + y) >> 6);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace kolvo::test_support
