// The art of one decal, in the art's own coordinates, for placement to fit
// into the decal's box: codes in module units, single-stroke text at a line
// height of 1, filled text as outline text lays it out, SVG artwork in its user
// units, raster images and rectangles in millimetres centred on the origin.
// Nothing here places, turns or mirrors the art.
//
// Codes and raster art come from their memos (the same decal gives the same
// shared art); the other kinds are drawn afresh at every call. Files named by
// a decal (fonts, PNG images, SVG artwork) go through the checked reader:
// absolute paths, regular files, a size cap, content checked for its kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "mark/art_fit.h"
#include "mark/base64.h"

namespace kolvo::mark {

// The fields of a decal that its art depends on. The views borrow the
// caller's decal for the length of the call.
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

// The decal's art. `cut_width` is the width the machine removes (the kerf on a
// laser, the tool diameter on a router), `laser` whether the machine is a
// laser. Fails with "unknown decal kind: {kind}" (kinds match exactly), with
// "a text decal holds {n} characters, more than the 10000 a text decal may
// hold; …" (text and filled text above kTextDecalMaxChars), with
// "not a valid font" (a font data URI that does not decode or load), "not a
// valid font: {path}: {reason}" (a font file that cannot be read), "not a
// valid font: {path}" (a file that does not load), with the polygon library's
// text for an empty rectangle or text bounds it refuses, or with the failure
// of the kind's renderer unchanged.
Result<std::shared_ptr<const Art>> render_decal_art(const DecalArtRequest& decal, double cut_width, bool laser);

// The segments of render_decal_art's art (art_segment_count of its geometry)
// or its failure. A code is counted from its modules without outlining it;
// every other kind is drawn and counted.
Result<std::size_t> decal_art_segments(const DecalArtRequest& decal, double cut_width, bool laser);

// The failure of art drawn under a cancelled token (the calling thread's
// current token, base/cancellation.h): raster dots, decoded images and fits
// stop at their next row or ring, and nothing of them is memoised.
inline constexpr std::string_view kArtCancelledText = "drawing the decal's art was cancelled";

// The decal art memos' clock: note it before a design is drawn.
std::uint64_t decal_art_clock();
// Drops from the memos of decoded images, raster dots, parsed SVG artwork,
// fitted art and laid-out filled text every entry no draw has used since
// `time`: what a design that was replaced or closed alone held. Art handed
// out stays valid.
void release_decal_art_unused_since(std::uint64_t time);

// Drops from those memos what was drawn from a decal of this kind and
// payload (SVG markup or the file it names, a PNG, a filled text) at any size,
// and the fits made from it: for a decal that went when no decal left in any
// open design draws the same. Art handed out stays valid; other kinds keep
// nothing counted here.
void release_decal_art_of(std::string_view kind, std::string_view payload);

// What those memos hold together, in bytes, as each weighs its entries: the
// one count of the decoded art the open design's decals keep.
std::size_t decal_art_memo_bytes();

}  // namespace kolvo::mark
