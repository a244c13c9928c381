// The art of one decal in its own coordinates, for placement to fit: codes in
// module units, stroke text at line height 1, filled text as outline text lays
// it out, SVG in its user units, raster and rectangles in mm centred on the
// origin. Nothing here places, turns or mirrors the art.
//
// Codes and raster art come from their memos (same decal, same shared art);
// the other kinds are drawn afresh. Named files go through the checked reader
// (absolute paths, regular files, a size cap, content checked for its kind).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "mark/art_fit.h"
#include "mark/base64.h"

namespace kolvo::mark {

// The views borrow the caller's decal for the length of the call.
struct DecalArtRequest {
  std::string_view kind;         // "qr", "datamatrix", "text", "filledtext", "svg", "raster", "rect"
  std::string_view payload;      // code text, text, SVG markup or path, PNG data URI or path
  std::string_view font;         // text: an engraving font name; filledtext: a font data URI or path
  std::string_view qr_level;     // qr: "L", "M", "Q" or "H"
  std::string_view qr_encoding;  // qr: "compact" or "verbatim"
  double width = 0.0;            // mm: rect's size, raster's box
  double height = 0.0;
  double line_spacing = 1.2;     // filledtext: cap tops apart, in cap heights
  double pitch = 0.0;            // raster: dot pitch in mm, 0 for the machine's own
  std::uint8_t text_align = 1;   // filledtext: 0 left, 1 centre, else right
};

// `cut_width` is the kerf on a laser, the tool diameter on a router. Fails
// with "unknown decal kind: {kind}" (kinds match exactly), with
// "a text decal holds {n} characters, more than the 10000 a text decal may hold; …"
// (text and filled text above kTextDecalMaxChars), with "not a valid font" (a
// font data URI that does not decode or load),
// "not a valid font: {path}: {reason}" (a font file that cannot be read),
// "not a valid font: {path}" (a file that does not load), with the polygon
// library's text for an empty rectangle or text bounds it refuses, or with the
// kind's renderer's failure unchanged.
Result<std::shared_ptr<const Art>> render_decal_art(const DecalArtRequest& decal, double cut_width, bool laser);

// art_segment_count of render_decal_art's art, or its failure. A code is
// counted from its modules without outlining; other kinds are drawn.
Result<std::size_t> decal_art_segments(const DecalArtRequest& decal, double cut_width, bool laser);

// Under the calling thread's cancelled token (base/cancellation.h): raster
// dots, decodes and fits stop at their next row or ring, nothing memoised.
inline constexpr std::string_view kArtCancelledText = "drawing the decal's art was cancelled";

// Note it before a design is drawn.
std::uint64_t decal_art_clock();
// Drops from every art memo (images, raster dots, SVG, fits, filled text) what
// no draw used since `time`: what only a replaced or closed design held. Art
// handed out stays valid.
void release_decal_art_unused_since(std::uint64_t time);

// Drops what was drawn from this kind and payload at any size, and its fits:
// for a decal gone when no open design still draws the same. Art handed out
// stays valid; other kinds keep nothing counted here.
void release_decal_art_of(std::string_view kind, std::string_view payload);

// As each memo weighs its entries: the one count of decoded art the open
// designs' decals keep.
std::size_t decal_art_memo_bytes();

}  // namespace kolvo::mark
