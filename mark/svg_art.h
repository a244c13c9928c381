// SVG artwork as engraving art: markup (a decal of kind svg, a logo setting
// that starts with '<') or an SVG file (any other logo or image setting) read
// into closed polygons in millimetres with y UP, filled areas for shapes with
// a fill and plain outlines for shapes whose fill is none or transparent.
// Pieces are shared and immutable and answer true to fits_curves, so placing
// them re-fits their flattened curves at the placed size.
//
// Parsed pieces are memoised by their whole text (64 entries, least recently
// used evicted), since the same logo is read for every part and every
// rebuild; the memo's lock is never held while parsing. Files go through the
// checked file reader: absolute paths, regular files, at most 16 MiB, SVG
// content only.
#pragma once

#include <memory>
#include <string_view>

#include "base/result.h"
#include "base/xml/checked_file.h"
#include "formats/svg_reader.h"
#include "mark/art_fit.h"

namespace kolvo::mark {

// What one artwork may be, checked before anything is fitted: its markup at
// most the checked reader's 16 MiB (inline markup too), its outlines at most
// kSvgArtMaxSegments edges together (entities can expand a small file into
// far more path data than its bytes suggest).
inline constexpr std::size_t kSvgArtMaxBytes = kCheckedFileMaxBytes;
inline constexpr std::size_t kSvgArtMaxSegments = 500'000;

// Fails with "SVG artwork of {n} bytes is more than the 16777216 bytes one
// artwork may have", "SVG artwork has more than 500000 segments, the most one
// artwork may have; simplify it before importing" (the read stops there), with
// "cannot parse SVG artwork: " and the reader's message, with
// "SVG artwork contains unsupported <text id=\"t\">, <image>; convert text to
// paths, and embed or trace images and used symbols, before importing", or
// with the polygon library's text for a ring it refuses. Nothing is memoised
// on failure.
Result<std::shared_ptr<const ArtPiece>> parse_svg_art(std::string_view text);

// Drops the parsed pieces not handed out since `time` (a memo_clock_now reading).
void release_svg_memo_unused_since(std::uint64_t time);
// Drops the piece parsed from exactly this markup, if the memo holds it.
void release_svg_memo_of(std::string_view text);
// What the parsed pieces and their texts weigh in the memo.
std::size_t svg_memo_bytes();

// The file through the checked reader ("cannot read SVG artwork: {path}:
// {reason}" when refused), then parse_svg_art.
Result<std::shared_ptr<const ArtPiece>> read_svg_artwork(std::string_view path);

// False only when the properties hold a fill of "none" or "transparent"
// (white space around it and letter case ignored).
bool fill_is_visible(const formats::SvgProperties* properties);

}  // namespace kolvo::mark
