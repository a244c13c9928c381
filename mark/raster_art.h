// Raster decals: a PNG engraved as round dots, scaled to the decal's box,
// centred on the origin, in square cells one pitch wide. A laser's dots have
// one size, grey levels from error diffusion; a router's dot area follows the
// cell's darkness, dots narrower than the cutter left out.
//
// Decoded images (by bytes, 16) and raster art (by payload, box, pitch, cut
// width and machine, 32) are memoised process-wide, each memo within
// kRasterMemoBytes, released when the design that drew them closes; no lock is
// held while reading, decoding or making dots. One byte a pixel: an 8192 ×
// 8192 frame is 64 MiB.
//
// Refused before allocating: a decoded frame over 64 MiB, and a cell grid over
// kRasterMaxCells (a near-zero cut width gives a nanometre pitch).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "mark/art_fit.h"
#include "mark/base64.h"

namespace kolvo::mark {

inline constexpr std::size_t kPngDecodeLimitBytes = 64 * 1024 * 1024;
inline constexpr std::uint64_t kRasterMaxCells = 2'000'000;
inline constexpr std::size_t kRasterMemoBytes = std::size_t{128} << 20;

// Row-major from the top; 0 for white or fully transparent, 255 for opaque
// black (rounded, so a level is within 1/510 of its exact darkness).
struct DarknessGrid {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> darkness;

  double at(std::size_t index) const { return darkness[index] / 255.0; }
};

// The PNG's first frame as darkness. Palettes, tRNS transparency and grey
// depths below 8 bits are expanded to 8-bit samples; 16-bit samples keep
// their high byte. Grey g reads 1 - g, RGB reads 1 - (0.299 r + 0.587 g +
// 0.114 b), and an alpha channel multiplies either. Fails with
// "not a PNG image: " and the decoder's text, or "too large" (a frame beyond
// 64 MiB).
Result<DarknessGrid> decode_darkness_grid(std::string_view png);

// The dot pitch in mm: never below max(cut width, 1e-9) / 0.9; the decal's own
// pitch when finite and > 1e-9, else that smallest pitch on a laser and twice
// the cut width on a router.
double resolve_raster_pitch(double decal_pitch, double cut_width, bool laser);

// Box in mm, `pitch` resolved; bounds those of the fitted image. Fails when the
// cell grid is larger than kRasterMaxCells.
Result<ArtPiece> raster_art_from_grid(const DarknessGrid& grid, double box_width, double box_height, double pitch,
                                      double cut_width, bool laser);

// The payload is a "data:image/png;base64," URI or the absolute path of a PNG
// (through the checked reader). Fails with "not a PNG image" (the URI's Base64
// does not decode), "cannot read the raster image: {path}: {reason}", the
// decoder's failure or the grid's.
Result<std::shared_ptr<const ArtPiece>> render_raster_art(std::string_view payload, double box_width,
                                                          double box_height, double decal_pitch, double cut_width,
                                                          bool laser);

// From the PNG header alone (for a data URI, only its Base64); 0 when there is
// no header the decoder could start on, for the decoding to refuse in its own
// words.
std::uint64_t raster_image_pixels(std::string_view payload);

// Drops what neither memo has handed out since `time` (a memo_clock_now
// reading); the art already handed out stays valid for its holders.
void release_raster_memos_unused_since(std::uint64_t time);
// Drops the raster art drawn from this payload at any size and pitch, and the
// image it names decoded (when its bytes can still be read).
void release_raster_memos_of(std::string_view payload);
// For tests.
std::size_t raster_memo_bytes();

// Decodes and renders through the memos, for tests.
std::uint64_t darkness_decode_count();
std::uint64_t raster_art_render_count();

}  // namespace kolvo::mark
