/*
 * Turns a rendered picture's packed pixel words into the bytes of a PNG file held in memory.
 * encode_view_png checks the sides and owns the output vector and the sink. write_png drives
 * libpng, which hands finished bytes back through write_png_bytes and failures through
 * on_png_error. The sink is the state they share: it carries the output, the scanline and the
 * message text across libpng's jump, so it has to outlive write_png.
 */
#include "assembly/render/view_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace kolvo::assembly {
namespace {

// Plain data only: libpng reports errors by a long jump out of its own calls,
// so nothing with a destructor may live in the frames it jumps across.
struct PngSink {
  std::vector<std::uint8_t>* out;
  png_bytep row;  // malloc'd scanline, freed by the caller of write_png, jump or not
  char message[256];
  char warning[200];
};

// Must not return to libpng: the jump lands at the setjmp in write_png, which then returns false.
// The text is copied into the sink first, so a caller may pass a buffer from a frame that the jump
// discards.
void on_png_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  // libpng warns of each bad header field, then fails with a summary: keep both.
  if (sink->warning[0] != '\0') {
    std::snprintf(sink->message, sizeof sink->message, "%s: %s", message, sink->warning);
  } else {
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
  }
  png_longjmp(png, 1);
}

// Returning lets libpng carry on. A later warning replaces an earlier one, so an error message
// quotes the latest.
void on_png_warning(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->warning, sizeof sink->warning, "%s", message);
}

void write_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    sink->out->insert(sink->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  // Outside the handler: the error call jumps.
  if (!stored) png_error(png, "out of memory for the PNG file");
}

// The vector needs no flushing, but a null callback would make libpng use its default, which
// treats the io pointer as a FILE.
void flush_png(png_structp) {}

bool write_png(PngSink* sink, const std::uint32_t* pixels, std::size_t pixel_count, png_uint_32 width,
               png_uint_32 height, PngPacking packing) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, on_png_error, on_png_warning);
  if (png == nullptr) {
    std::snprintf(sink->message, sizeof sink->message, "the PNG codec could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(sink->message, sizeof sink->message, "the PNG codec could not start");
    return false;
  }
  // png and info are not changed after this point, so their values still hold after a jump. The
  // scanline pointer is set later and therefore lives in the sink, not in a local.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, write_png_bytes, flush_png);
  if (packing == PngPacking::Quick) {
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  } else {
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  }
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  // The header is valid now, so width × height is a small product.
  if (pixel_count != static_cast<std::size_t>(width) * height) {
    char text[160];
    std::snprintf(text, sizeof text, "the image holds %zu pixels, not %u × %u", pixel_count,
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    png_error(png, text);
  }
  png_write_info(png, info);
  sink->row = static_cast<png_bytep>(std::malloc(static_cast<std::size_t>(width) * 4));
  if (sink->row == nullptr) png_error(png, "out of memory for a PNG scanline");
  for (png_uint_32 y = 0; y < height; ++y) {
    const std::uint32_t* word = pixels + static_cast<std::size_t>(y) * width;
    for (png_uint_32 x = 0; x < width; ++x) {
      const std::uint32_t p = word[x];
      png_bytep out = sink->row + static_cast<std::size_t>(x) * 4;
      // PNG wants the bytes as red, green, blue, alpha; shifts give that on any byte order.
      // 0xFFF2DEB9 becomes F2 DE B9 FF.
      out[0] = static_cast<png_byte>(p >> 16);
      out[1] = static_cast<png_byte>(p >> 8);
      out[2] = static_cast<png_byte>(p);
      out[3] = static_cast<png_byte>(p >> 24);
    }
    png_write_row(png, sink->row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result<std::vector<std::uint8_t>, nest::NestError> encode_view_png(const ViewImage& image, PngPacking packing) {
  constexpr std::uint64_t kSideLimit = std::uint64_t{1} << 32;
  // Checked before the casts below, which would otherwise wrap: a width of 2³² + 5 would pass as
  // 5.
  if (image.width >= kSideLimit || image.height >= kSideLimit) {
    return nest::fail(nest::NestError::from_message(std::string(kImageSideTooLong)));
  }
  std::vector<std::uint8_t> out;
  PngSink sink{&out, nullptr, {}, {}};
  const bool written = write_png(&sink, image.pixels.data(), image.pixels.size(),
                                 static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), packing);
  if (sink.row != nullptr) std::free(sink.row);
  // The bytes written before a failure are dropped with the vector.
  if (!written) return nest::fail(nest::NestError::from_message(sink.message));
  return out;
}

}  // namespace kolvo::assembly
