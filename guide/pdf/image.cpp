/*
 * Turns pictures into deflated sample planes, either from PNG bytes through libpng or straight
 * from pixel words. For a PNG, decode_png_image sets up the codec, read_frame expands the picture
 * into one buffer within the size limit, and the result is split into colour and alpha by its
 * colour type. libpng reports errors by calling on_error, which stores the message in the shared
 * Reader and jumps back into read_frame. The image joins the caller's list only as the last step.
 */
#include "guide/pdf/image.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <limits>

#include "guide/pdf/deflate.h"

namespace kolvo::guide {

namespace {

// Shared by both callbacks: libpng reads its input through it, and on_error leaves the message in
// it. `pos` never passes the end of `data`.
struct Reader {
  std::string_view data;
  std::size_t pos = 0;
  std::string error;
};

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below runs only when enough bytes are left.
  if (length > reader->data.size() - reader->pos) png_error(png, "the PNG data ends early");
  std::memcpy(out, reader->data.data() + reader->pos, length);
  reader->pos += length;
}

void on_error(png_structp png, png_const_charp message) {
  auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
  // Copied before the jump, since the text may live in a stack frame the jump abandons.
  reader->error = message ? message : "the PNG cannot be read";
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints to stderr; a warning does not stop the decode.
void on_warning(png_structp, png_const_charp) {}

// Owns the codec's state for one decode.
struct PngRead {
  // Both stay null until created, so the destructor also suits a decode that stopped halfway
  // through setup.
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct Frame {
  std::vector<unsigned char> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // As it stands after expansion, which may differ from the type in the file.
  int colour_type = 0;
};

// Everything between setjmp and the codec's calls lives in plain locals owned
// by the caller, so a longjmp skips no destructor.
bool read_frame(PngRead& read, Reader& reader, Frame& frame, std::string& reason, std::vector<png_bytep>& rows) {
  // setjmp gives 0 at first; a later codec error comes back here with a nonzero value. `reason` is
  // then still empty, which tells the caller to use the message in the Reader.
  if (setjmp(png_jmpbuf(read.png))) return false;
  png_set_read_fn(read.png, &reader, read_bytes);
  png_set_chunk_malloc_max(read.png, kImageDecodeLimit);
  png_read_info(read.png, read.info);
  // Palettes become RGB, grey below 8 bits becomes 8-bit, and a transparency chunk becomes an
  // alpha channel; the next call cuts 16-bit samples to 8.
  png_set_expand(read.png);
  png_set_strip_16(read.png);
  // Must follow the transforms and precede the queries, so that channels, depth and row size
  // describe the output and not the file.
  png_read_update_info(read.png, read.info);
  frame.width = png_get_image_width(read.png, read.info);
  frame.height = png_get_image_height(read.png, read.info);
  frame.colour_type = png_get_color_type(read.png, read.info);
  const unsigned channels = png_get_channels(read.png, read.info);
  const unsigned depth = png_get_bit_depth(read.png, read.info);
  // Adding 7 rounds up to whole bytes, and 128 bits cannot overflow for any PNG size. A 4096 by
  // 4096 RGBA picture needs exactly 67108864 bytes and is let through; one more row is refused.
  const unsigned __int128 row_bits = static_cast<unsigned __int128>(channels) * depth * frame.width + 7;
  const unsigned __int128 size = row_bits / 8 * frame.height;
  if (size > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max())) {
    reason = "too large";
    return false;
  }
  if (size > kImageDecodeLimit) {
    reason = "decoding needs more than the 64 MiB limit";
    return false;
  }
  const std::size_t row_bytes = png_get_rowbytes(read.png, read.info);
  frame.bytes.assign(static_cast<std::size_t>(size), 0);
  // libpng writes its own row size into each row, so a larger one would run past the buffer.
  if (static_cast<unsigned __int128>(row_bytes) * frame.height > frame.bytes.size()) {
    reason = "a short frame";
    return false;
  }
  rows.resize(frame.height);
  // The rows point into frame.bytes, which must not be resized before the read is done.
  for (std::uint32_t y = 0; y < frame.height; ++y) rows[y] = frame.bytes.data() + std::size_t{y} * row_bytes;
  png_read_image(read.png, rows.data());
  return true;
}

}  // namespace

// `pixels` must hold width * height words. The word 0x80FF4000 gives samples FF 40 00 and alpha
// 80. The alpha plane is set even when the picture is fully opaque.
GuidePdfImage pdf_image_of_pixels(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height) {
  const std::size_t count = std::size_t{width} * height;
  std::string samples(count * 3, '\0');
  std::string alpha(count, '\0');
  char* sample = samples.data();
  char* opacity = alpha.data();
  for (std::size_t p = 0; p < count; ++p) {
    const std::uint32_t word = pixels[p];
    *sample++ = static_cast<char>((word >> 16) & 0xFF);
    *sample++ = static_cast<char>((word >> 8) & 0xFF);
    *sample++ = static_cast<char>(word & 0xFF);
    *opacity++ = static_cast<char>(word >> 24);
  }
  GuidePdfImage image;
  image.width = width;
  image.height = height;
  image.samples = zlib_compress(samples);
  image.alpha = zlib_compress(alpha);
  return image;
}

Result<DecodedImage> decode_png_image(std::vector<GuidePdfImage>& images, std::string_view name, std::string_view png) {
  const auto failure = [&](std::string_view reason) { return fail(std::string(name) + ": " + std::string(reason)); };
  Reader reader{png, 0, {}};
  PngRead read;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_error, on_warning);
  if (!read.png) return failure("the PNG codec cannot start");
  read.info = png_create_info_struct(read.png);
  if (!read.info) return failure("the PNG codec cannot start");
  Frame frame;
  std::string reason;
  std::vector<png_bytep> rows;
  if (!read_frame(read, reader, frame, reason, rows)) return failure(reason.empty() ? reader.error : reason);
  rows.clear();

  GuidePdfImage image;
  image.width = frame.width;
  image.height = frame.height;
  const std::size_t pixels = std::size_t{frame.width} * frame.height;
  switch (frame.colour_type) {
    case PNG_COLOR_TYPE_GRAY:
      image.grey = true;
      // Without alpha the decoded rows already lie end to end in the wanted layout, so they are
      // compressed as they are.
      image.samples = zlib_compress({reinterpret_cast<const char*>(frame.bytes.data()), frame.bytes.size()});
      break;
    case PNG_COLOR_TYPE_RGB:
      image.samples = zlib_compress({reinterpret_cast<const char*>(frame.bytes.data()), frame.bytes.size()});
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA: {
      const std::size_t colour = frame.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 1 : 3;
      image.grey = colour == 1;
      // Written through plain pointers: the planes hold millions of bytes,
      // and a string call per byte costs more than the deflate after it.
      std::string samples(pixels * colour, '\0');
      std::string alpha(pixels, '\0');
      const unsigned char* px = frame.bytes.data();
      char* sample = samples.data();
      char* opacity = alpha.data();
      for (std::size_t p = 0; p < pixels; ++p) {
        // An RGBA pixel 10 20 30 255 sends 10 20 30 to the samples and 255 to the alpha plane.
        for (std::size_t c = 0; c < colour; ++c) *sample++ = static_cast<char>(*px++);
        *opacity++ = static_cast<char>(*px++);
      }
      // Frees the decoded frame before compressing, so it is not held alongside the compressed
      // output.
      frame.bytes = {};
      image.samples = zlib_compress(samples);
      image.alpha = zlib_compress(alpha);
      break;
    }
    default:
      return failure("an unexpanded palette");
  }
  images.push_back(std::move(image));
  return DecodedImage{images.size() - 1, frame.width, frame.height};
}

}  // namespace kolvo::guide
