// SVG artwork as engraving art: markup (an svg decal, a logo setting starting
// with '<') or an SVG file, read into closed polygons in mm with y UP: filled
// areas for filled shapes, outlines where the fill is none or transparent.
// Pieces are shared, immutable and fits_curves, so placing re-fits their curves
// at the placed size.
//
// Parsed pieces are memoised by their whole text (64, least recently used
// evicted): the same logo is read for every part and rebuild; the lock is not
// held while parsing. Files go through the checked reader (absolute, regular,
// at most 16 MiB, SVG only).
#pragma once

#include <memory>
#include <string_view>

#include "base/result.h"
#include "base/xml/checked_file.h"
#include "formats/svg_reader.h"
#include "mark/art_fit.h"

namespace kolvo::mark {

// Checked before fitting, inline markup too. The edge cap is needed because
// entities can expand a small file into far more path data than its bytes.
inline constexpr std::size_t kSvgArtMaxBytes = kCheckedFileMaxBytes;
inline constexpr std::size_t kSvgArtMaxSegments = 500'000;

// Fails with
// "SVG artwork of {n} bytes is more than the 16777216 bytes one artwork may have",
// "SVG artwork has more than 500000 segments, the most one artwork may have; simplify it before importing"
// (the read stops there), with "cannot parse SVG artwork: " and the reader's
// message, with
// "SVG artwork contains unsupported <text id=\"t\">, <image>; convert text to paths, and embed or trace images and used symbols, before importing", or
// with the polygon library's text for a ring it refuses. Nothing is memoised
// on failure.
Result<std::shared_ptr<const ArtPiece>> parse_svg_art(std::string_view text);

// `time` is a memo_clock_now reading.
void release_svg_memo_unused_since(std::uint64_t time);
void release_svg_memo_of(std::string_view text);
// Pieces and their texts.
std::size_t svg_memo_bytes();

// "cannot read SVG artwork: {path}: {reason}" when the checked reader refuses.
Result<std::shared_ptr<const ArtPiece>> read_svg_artwork(std::string_view path);

// False only when the properties hold a fill of "none" or "transparent"
// (white space around it and letter case ignored).
bool fill_is_visible(const formats::SvgProperties* properties);

}  // namespace kolvo::mark
