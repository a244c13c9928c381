/*
 * Turns a PNG, given as a data URI or a file path, into an ArtPiece made of round dots. The bytes
 * are decoded by libpng into one darkness byte per pixel, the pixels are averaged over a grid of
 * square cells, and each cell becomes a dot or nothing: equal dots with error diffusion for a
 * laser, dots sized by darkness otherwise. Two memo caches hold the results, grids under the image
 * bytes and finished pieces under the payload and the drawing sizes. Decoding and drawing both
 * look at the current cancellation token and end with the cancelled text when it is set.
 */
#include "mark/raster_art.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "base/cancellation.h"
#include "base/numeric.h"
#include "base/xml/checked_file.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "mark/base64.h"
#include "mark/decal_art.h"
#include "mark/memo_cache.h"

namespace kolvo::mark {
namespace {

constexpr std::string_view kNotPng = "not a PNG image";
// PNG allows 2^31 - 1 pixels a side; libpng's own default stops at a million,
// which also bounds the row pointers a frame needs.
constexpr png_uint_32 kPngMaxSide = 1'000'000;

// Plain data only: libpng reports errors by a long jump out of its own calls,
// so nothing with a destructor may live in the frames it jumps across.
struct PngSource {
  // Borrowed from the caller's view, which must outlive the decode. read_png_bytes keeps offset at
  // or below size.
  const unsigned char* data;
  std::size_t size;
  std::size_t offset;
  // Filled by on_png_error; a longer message is cut to 199 characters.
  char message[200];
  std::size_t checked_at = 0;  // the offset the stop was last looked at
  // Tells a stop from a broken image, since both leave libpng through the same error path.
  bool cancelled = false;
};

// Every chunk passes through the byte reader, so the stop is looked at here
// once a mebibyte, whatever the chunks hold.
constexpr std::size_t kPngStopCheckBytes = std::size_t{1} << 20;

// Ancillary chunks that nothing here reads, the compressed ones above all: a
// text chunk can inflate to far more than its bytes, so they are passed over
// unread instead of decompressed and dropped.
constexpr png_byte kIgnoredChunks[] = {
    'z', 'T', 'X', 't', '\0', 'i', 'T', 'X', 't', '\0', 't', 'E', 'X', 't', '\0', 'i', 'C', 'C', 'P', '\0',
    's', 'P', 'L', 'T', '\0', 'e', 'X', 'I', 'f', '\0', 'h', 'I', 'S', 'T', '\0', 'p', 'C', 'A', 'L', '\0',
    's', 'C', 'A', 'L', '\0', 't', 'I', 'M', 'E', '\0', 'b', 'K', 'G', 'D', '\0', 'p', 'H', 'Y', 's', '\0',
    'o', 'F', 'F', 's', '\0', 's', 'B', 'I', 'T', '\0', 'c', 'H', 'R', 'M', '\0', 'g', 'A', 'M', 'A', '\0',
    's', 'R', 'G', 'B', '\0'};

void read_png_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Subtracting from the size cannot wrap, because offset never passes it, whereas offset + length
  // could overflow for a huge length.
  if (length > source->size - source->offset) png_error(png, "the image data ends early");
  if (source->offset - source->checked_at >= kPngStopCheckBytes) {
    source->checked_at = source->offset;
    if (current_token_cancelled()) {
      // Set before png_error, which does not return here; png_failure reads it later to choose the
      // cancelled text.
      source->cancelled = true;
      png_error(png, "the read was cancelled");
    }
  }
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

// libpng requires its error handler not to return. The text is copied first because it may sit in
// a buffer of a frame the jump discards, and the jump lands in the setjmp of the read helper that
// is running.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void on_png_warning(png_structp, png_const_charp) {}

// Taken after png_read_update_info, so it describes the rows as they will be delivered, not as
// stored: a 4-bit palette image with tRNS reports 4 channels of 8 bits.
struct PngHeader {
  png_uint_32 width;
  png_uint_32 height;
  int colour_type;
  int bit_depth;
  int channels;
  png_size_t row_bytes;  // libpng's row length after the transforms
};

// Reads the header and sets the transforms; false after a decoder error.
bool read_png_header(png_structp png, png_infop info, PngHeader* header) {
  // An error in any call below comes back here with a nonzero value. The header is written through
  // a pointer to the caller's frame, so no local of this one changes between setjmp and the jump.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  // Palettes and grey depths below 8 bits become 8-bit samples and tRNS
  // becomes an alpha channel, so transparent pixels read as alpha 0.
  png_set_expand(png);
  // 16-bit samples keep their high byte.
  png_set_strip_16(png);
  png_set_interlace_handling(png);
  // Applies the transforms requested above to the info struct; the getters below would otherwise
  // report the stored format.
  png_read_update_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->colour_type = png_get_color_type(png, info);
  header->bit_depth = png_get_bit_depth(png, info);
  header->channels = png_get_channels(png, info);
  header->row_bytes = png_get_rowbytes(png, info);
  return true;
}

bool read_png_frame(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

// Arms its own setjmp on every call, because the jump buffer left by an earlier helper points into
// a frame that has already returned.
bool read_png_row(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

// Describes 8-bit samples as darken_row reads them: alpha, when present, is the last channel, and
// without colour only the first sample counts as lightness.
struct SampleLayout {
  std::size_t channels;
  bool alpha;
  bool colour;
};

// One row of 8-bit samples as darkness bytes (255 for opaque black), rounded
// to the nearest in whole numbers: thousandths of a level before the alpha.
void darken_row(const unsigned char* sample, std::size_t width, const SampleLayout& layout, std::uint8_t* out) {
  for (std::size_t x = 0; x < width; ++x, sample += layout.channels) {
    // The weights add up to 1000, so white is 255,000. Opaque red (255, 0, 0) has lightness 76,245
    // and dark 178,755, which rounds to level 179.
    const std::uint32_t lightness = layout.colour ? 299u * sample[0] + 587u * sample[1] + 114u * sample[2]
                                                  : 1000u * sample[0];
    const std::uint32_t dark = 255'000u - lightness;
    // Alpha scales the darkness, as if the pixel lay on white: red at alpha 128 gives 90, and
    // alpha 0 gives 0 whatever the colour. The largest product, 255,000 × 255, still fits in 32
    // bits.
    const std::uint32_t level = layout.alpha ? (dark * sample[layout.channels - 1] + 127'500u) / 255'000u
                                             : (dark + 500u) / 1000u;
    out[x] = static_cast<std::uint8_t>(level);
  }
}

// Frees the libpng structs on every return from the decoder. It copes with a null info, so it can
// be made before that allocation is checked.
class PngReadGuard {
 public:
  PngReadGuard(png_structp png, png_infop info) : png_(png), info_(info) {}
  PngReadGuard(const PngReadGuard&) = delete;
  PngReadGuard& operator=(const PngReadGuard&) = delete;
  ~PngReadGuard() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }

 private:
  png_structp png_;
  png_infop info_;
};

Unexpected<Error> png_failure(std::string_view reason) { return fail(std::string(kNotPng) + ": " + std::string(reason)); }

// A decoder failure, or the stop when the read was cancelled.
Unexpected<Error> png_failure(const PngSource& source) {
  if (source.cancelled) return fail(std::string(kArtCancelledText));
  return png_failure(source.message);
}

// Half-open: end is one past the last pixel.
struct PixelRange {
  std::size_t first;
  std::size_t end;
};

// The pixels whose centres lie in [start, end), or the one pixel at the middle
// when none does.
PixelRange pixel_range(double start, double end, std::uint32_t size) {
  // The size must be at least 1, or the upper bound last - 1 would fall below 0.
  const auto last = static_cast<std::int64_t>(size);
  // The centre of pixel i is at i + 0.5, so the first one at or after start is ceil(start - 0.5).
  // For [1.2, 3.6) this gives first 1 and stop 4, the pixels with centres 1.5, 2.5 and 3.5.
  const std::int64_t first = clamp(saturating_cast<std::int64_t>(std::ceil(start - 0.5)), std::int64_t{0}, last - 1);
  const std::int64_t stop = clamp(saturating_cast<std::int64_t>(std::ceil(end - 0.5)), std::int64_t{0}, last);
  if (stop > first) return {static_cast<std::size_t>(first), static_cast<std::size_t>(stop)};
  // Reached when cells are finer than pixels: [2.1, 2.4) holds no centre, and its middle 2.25
  // picks pixel 2. The range is therefore never empty.
  const std::int64_t middle =
      clamp(saturating_cast<std::int64_t>(std::floor((start + end) / 2.0)), std::int64_t{0}, last - 1);
  return {static_cast<std::size_t>(middle), static_cast<std::size_t>(middle) + 1};
}

// Everything that shapes a drawing. The sizes are kept as bits so that equality is exact and a NaN
// size still matches itself, which it would not do as a double.
struct RasterKey {
  std::string payload;
  std::uint64_t box_width;
  std::uint64_t box_height;
  std::uint64_t pitch;
  std::uint64_t cut_width;
  bool laser;

  friend bool operator==(const RasterKey&, const RasterKey&) = default;
};

struct RasterKeyHash {
  std::size_t operator()(const RasterKey& key) const {
    std::size_t seed = std::hash<std::string>{}(key.payload);
    for (std::uint64_t bits : {key.box_width, key.box_height, key.pitch, key.cut_width}) {
      seed = hash_combine(seed, std::hash<std::uint64_t>{}(bits));
    }
    return hash_combine(seed, key.laser ? 1 : 0);
  }
};

// Keyed by the image bytes and not by the payload, so the same picture given as a path and as a
// data URI shares one grid.
MemoCache<std::string, DarknessGrid>& darkness_cache() {
  static MemoCache<std::string, DarknessGrid> cache(
      16, kRasterMemoBytes, [](const DarknessGrid& grid) { return sizeof grid + grid.darkness.capacity(); });
  return cache;
}

MemoCache<RasterKey, ArtPiece, RasterKeyHash>& raster_cache() {
  static MemoCache<RasterKey, ArtPiece, RasterKeyHash> cache(
      32, kRasterMemoBytes, [](const ArtPiece& piece) { return sizeof piece + mark_base::art_record_bytes(piece.geometry()); });
  return cache;
}

// A data URI carries its image in the payload; anything else is taken as a path. Bad Base64 is
// reported as not being a PNG, while a file error keeps the reader's own reason.
Result<std::string> raster_bytes(std::string_view payload) {
  if (payload.starts_with(kPngDataUriPrefix)) {
    auto bytes = base64_decode(payload.substr(kPngDataUriPrefix.size()));
    if (!bytes) return fail(std::string(kNotPng));
    return std::move(*bytes);
  }
  auto bytes = read_checked_file(payload, CheckedFileKind::Png);
  if (!bytes) return fail("cannot read the raster image: " + bytes.error().message);
  return std::move(bytes).value();
}

}  // namespace

Result<DarknessGrid> decode_darkness_grid(std::string_view bytes) {
  PngSource source{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, {}, 0, false};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_png_error, on_png_warning);
  if (png == nullptr) return png_failure("the decoder could not start");
  png_infop info = png_create_info_struct(png);
  PngReadGuard guard(png, info);
  if (info == nullptr) return png_failure("the decoder could not start");
  // The same PngSource is already the error pointer, so the reader's stop flag and the handler's
  // message end up in one place.
  png_set_read_fn(png, &source, read_png_bytes);
  png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
  png_set_chunk_malloc_max(png, kPngDecodeLimitBytes);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                              static_cast<int>(sizeof kIgnoredChunks / 5));
  // With no list and a count of 0, this sets the default for chunks libpng does not know, which
  // are dropped as well.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);

  PngHeader header{};
  if (!read_png_header(png, info, &header)) return png_failure(source);
  if (header.colour_type == PNG_COLOR_TYPE_PALETTE) return png_failure("an unexpanded palette");
  if (header.channels < 1 || header.channels > 4 || header.bit_depth != 8) {
    return png_failure("an unexpected sample layout");
  }

  // Sized from the header alone, so it is checked before anything is allocated.
  const std::uint64_t row_bytes =
      (static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.bit_depth) *
           static_cast<std::uint64_t>(header.channels) +
       7) /
      8;
  // Dividing the limit avoids overflow in row_bytes × height. Passing this also bounds the grid,
  // which needs one byte per pixel where a row has at least one.
  if (header.height != 0 && row_bytes > kPngDecodeLimitBytes / header.height) return png_failure("too large");
  // libpng writes its own row length into the buffers below, which are sized by row_bytes, so a
  // longer row would run past them.
  if (header.row_bytes > row_bytes) return png_failure("a short frame");

  const SampleLayout layout{static_cast<std::size_t>(header.channels),
                            (header.colour_type & PNG_COLOR_MASK_ALPHA) != 0,
                            (header.colour_type & PNG_COLOR_MASK_COLOR) != 0};
  DarknessGrid grid;
  grid.width = header.width;
  grid.height = header.height;
  grid.darkness.resize(static_cast<std::size_t>(header.width) * header.height);
  const auto width = static_cast<std::size_t>(header.width);
  if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
    // Row by row through one row of samples: the grid is the only frame held.
    std::vector<unsigned char> row(static_cast<std::size_t>(row_bytes), 0);
    for (std::size_t y = 0; y < header.height; ++y) {
      // The check in the byte reader is not enough here: a blank image can inflate to a great many
      // rows from few bytes.
      if (y % 256 == 0 && current_token_cancelled()) return fail(std::string(kArtCancelledText));
      if (!read_png_row(png, row.data())) return png_failure(source);
      darken_row(row.data(), width, layout, grid.darkness.data() + y * width);
    }
    return grid;
  }
  // Interlaced passes fill the whole frame before any row is final.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(row_bytes) * header.height, 0);
  std::vector<png_bytep> rows(header.height);
  // The pointers refer into buffer, which must not be resized while they are in use.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = buffer.data() + y * row_bytes;
  if (!read_png_frame(png, rows.data())) return png_failure(source);
  for (std::size_t y = 0; y < header.height; ++y) darken_row(rows[y], width, layout, grid.darkness.data() + y * width);
  return grid;
}

// The largest dot is 0.9 of the pitch, so the pitch may not go below cut_width / 0.9. With a cut
// width of 0.9 the floor is 1.0: a decal pitch of 0.5 is raised to it and a laser without a pitch
// uses it. Other tools default to 1.8, which leaves dots room to vary from 0.9 to 1.62.
double resolve_raster_pitch(double decal_pitch, double cut_width, bool laser) {
  const double smallest = std::fmax(cut_width, 1e-9) / 0.9;
  if (std::isfinite(decal_pitch) && decal_pitch > 1e-9) return std::fmax(decal_pitch, smallest);
  if (laser) return smallest;
  return std::fmax(2.0 * cut_width, smallest);
}

// Fits the image into the box with its proportions kept, centred on the origin: 400 × 200 pixels
// in a 50 × 50 box give s = 0.125 and a piece of 50 × 25. The grid's darkness must hold width ×
// height bytes, row by row from the top.
Result<ArtPiece> raster_art_from_grid(const DarknessGrid& grid, double box_width, double box_height, double pitch,
                                      double cut_width, bool laser) {
  const double w = grid.width;
  const double h = grid.height;
  double s = 0.0;
  if (grid.width > 0 && grid.height > 0) {
    s = std::fmin(box_width / w, box_height / h);  // a NaN ratio yields the other
    // Written as a negation so that a NaN scale becomes 0 too.
    if (!(s > 0.0)) s = 0.0;
  }
  const double iw = s * w;
  const double ih = s * h;
  auto bounds = geometry::Rect::create(-iw / 2.0, -ih / 2.0, iw / 2.0, ih / 2.0);
  if (!bounds) return fail(bounds.error().text());

  const auto cols = saturating_cast<std::uint64_t>(std::floor(iw / pitch));
  const auto rows = saturating_cast<std::uint64_t>(std::floor(ih / pitch));
  mark_base::ArtRecord art;
  // An image smaller than one cell, or an empty one, yields a piece with bounds but no dots. The
  // steps below can then rely on at least one row and column.
  if (cols < 1 || rows < 1) return ArtPiece(std::move(art), *bounds, false);
  if (cols > kRasterMaxCells / rows) {
    return fail("a raster image of " + std::to_string(cols) + " × " + std::to_string(rows) +
                " cells is more than the " + std::to_string(kRasterMaxCells) +
                " cells a raster decal may have: use a larger pitch or a smaller box");
  }
  // Only whole cells are drawn and the remainder is split between both sides: a width of 50 at
  // pitch 1.5 takes 33 cells and leaves 0.25 at each edge.
  const double offx = (iw - static_cast<double>(cols) * pitch) / 2.0;
  const double offy = (ih - static_cast<double>(rows) * pitch) / 2.0;
  const auto ncols = static_cast<std::size_t>(cols);
  const auto nrows = static_cast<std::size_t>(rows);

  // The pixels each column and each row of cells covers.
  auto ranges = [&](std::size_t count, double offset, std::uint32_t size) {
    std::vector<PixelRange> out(count);
    for (std::size_t i = 0; i < count; ++i) {
      double start = 0.0;
      double end = 0.0;
      // Dividing by s turns drawing lengths into pixel positions; for a scale near zero the range
      // stays at 0 and picks the first pixel.
      if (s > 1e-9) {
        start = (offset + static_cast<double>(i) * pitch) / s;
        end = (offset + static_cast<double>(i + 1) * pitch) / s;
      }
      out[i] = pixel_range(start, end, size);
    }
    return out;
  };
  const std::vector<PixelRange> across = ranges(ncols, offx, grid.width);
  const std::vector<PixelRange> down = ranges(nrows, offy, grid.height);

  // The mean darkness of every cell, 0 to 1, is computed before any dot is drawn, because the
  // laser branch changes cells it has yet to visit.
  std::vector<double> cells(ncols * nrows, 0.0);
  for (std::size_t r = 0; r < nrows; ++r) {
    for (std::size_t c = 0; c < ncols; ++c) {
      double sum = 0.0;
      std::size_t taken = 0;
      for (std::size_t y = down[r].first; y < down[r].end; ++y) {
        const std::uint8_t* line = grid.darkness.data() + y * grid.width;
        for (std::size_t x = across[c].first; x < across[c].end; ++x) sum += line[x];
        taken += across[c].end - across[c].first;
      }
      cells[r * ncols + c] = taken == 0 ? 0.0 : sum / (255.0 * static_cast<double>(taken));
    }
  }

  for (std::size_t r = 0; r < nrows; ++r) {
    if (current_token_cancelled()) return fail(std::string(kArtCancelledText));
    // Rows count downward while y points upward, so row 0 lies at the top.
    const double y = ih / 2.0 - ((static_cast<double>(r) + 0.5) * pitch + offy);
    for (std::size_t c = 0; c < ncols; ++c) {
      double radius = 0.0;
      const double v = cells[r * ncols + c];
      if (laser) {
        // Floyd–Steinberg diffusion: the difference between wanted and drawn darkness moves to
        // neighbours not yet visited, so the row and column order matters. A cell of 0.6 gets a
        // dot and error -0.4, which passes -0.175 right, -0.075 below left, -0.125 below and
        // -0.025 below right. Shares that would fall outside the grid are dropped.
        double error = v;
        if (v >= 0.5) {
          radius = 0.45 * pitch;
          error = v - 1.0;
        }
        if (c + 1 < ncols) cells[r * ncols + c + 1] += error * (7.0 / 16.0);
        if (r + 1 < nrows) {
          const std::size_t below = (r + 1) * ncols + c;
          if (c > 0) cells[below - 1] += error * (3.0 / 16.0);
          cells[below] += error * (5.0 / 16.0);
          if (c + 1 < ncols) cells[below + 1] += error * (1.0 / 16.0);
        }
      } else {
        // The square root makes the dot's area, not its diameter, follow the darkness: at pitch 2
        // a cell of 0.25 gets a diameter of 0.9.
        const double diameter = 0.9 * pitch * std::sqrt(clamp(v, 0.0, 1.0));
        // A dot narrower than the cut is left out. The tolerance keeps a fully dark cell at the
        // smallest pitch, whose diameter equals the cut width except for rounding.
        if (diameter > 1e-9 && diameter >= cut_width - 1e-9) radius = diameter / 2.0;
      }
      if (radius <= 0.0) continue;
      const double x = (static_cast<double>(c) + 0.5) * pitch + offx - iw / 2.0;
      auto dot = geometry::Polygon::circle(x, y, radius);
      if (!dot) return fail(dot.error().text());
      art.areas.push_back(std::move(dot).value());
      // Kept in step with areas, one token for each dot.
      art.area_tokens.push_back(-1);
    }
  }
  return ArtPiece(std::move(art), *bounds, false);
}

Result<std::shared_ptr<const ArtPiece>> render_raster_art(std::string_view payload, double box_width,
                                                          double box_height, double decal_pitch, double cut_width,
                                                          bool laser) {
  // Resolved before the key is built, so different decal pitches that end at the same pitch share
  // one drawing.
  const double pitch = resolve_raster_pitch(decal_pitch, cut_width, laser);
  RasterKey key{std::string(payload), float_bits(box_width), float_bits(box_height), float_bits(pitch),
                float_bits(cut_width), laser};
  return raster_cache().get_or_render(key, [&]() -> Result<ArtPiece> {
    auto bytes = raster_bytes(payload);
    if (!bytes) return fail(bytes.error());
    // Nested inside the drawing's cache so that the same image at another size can reuse its
    // decoded grid.
    auto grid = darkness_cache().get_or_render(*bytes, [&] { return decode_darkness_grid(*bytes); });
    if (!grid) return fail(grid.error());
    return raster_art_from_grid(**grid, box_width, box_height, pitch, cut_width, laser);
  });
}

// Reads the size the header claims without decoding any pixels, and returns 0 when the bytes
// cannot be read, are too short or do not begin as a PNG.
std::uint64_t raster_image_pixels(std::string_view payload) {
  // The signature, then the IHDR chunk's length and type, then its width and
  // height, big-endian: 24 bytes, 32 Base64 characters.
  constexpr std::size_t kHeader = 24;
  Result<std::string> bytes = payload.starts_with(kPngDataUriPrefix)
                                  ? [&]() -> Result<std::string> {
                                      auto head = base64_decode(payload.substr(kPngDataUriPrefix.size(), 32));
                                      if (!head) return fail(std::string(kNotPng));
                                      return std::move(*head);
                                    }()
                                  : raster_bytes(payload);
  if (!bytes || bytes->size() < kHeader) return 0;
  const std::string_view head(bytes->data(), kHeader);
  if (head.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8) || head.substr(12, 4) != "IHDR") return 0;
  const auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    // The cast keeps bytes of 0x80 and above from being sign-extended into the higher bits. Bytes
    // 0, 0, 1, 44 give 300.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  // Widened before multiplying, since 65,536 × 65,536 already overflows 32 bits.
  return std::uint64_t{be32(16)} * be32(20);
}

void release_raster_memos_unused_since(std::uint64_t time) {
  darkness_cache().drop_unused_since(time);
  raster_cache().drop_unused_since(time);
}

// Drops the drawings made from this payload, then its grid, which can be found only through the
// image bytes. A data URI goes on even when no drawing was dropped, as its bytes need no file.
void release_raster_memos_of(std::string_view payload) {
  const std::size_t dropped =
      raster_cache().drop_if([&](const RasterKey& key, const ArtPiece&) { return key.payload == payload; });
  // Nothing drawn from it is held (or it was pushed out long ago): its image
  // is not read again just to look.
  if (dropped == 0 && !payload.starts_with(kPngDataUriPrefix)) return;
  Result<std::string> bytes = raster_bytes(payload);
  if (!bytes) return;
  // Another payload with the same bytes loses this grid too, but its finished drawings stay, since
  // they are held under their own payload.
  darkness_cache().drop_if([&](const std::string& key, const DarknessGrid&) { return key == *bytes; });
}

std::size_t raster_memo_bytes() { return darkness_cache().bytes() + raster_cache().bytes(); }

std::uint64_t darkness_decode_count() { return darkness_cache().render_count(); }
std::uint64_t raster_art_render_count() { return raster_cache().render_count(); }

}  // namespace kolvo::mark
