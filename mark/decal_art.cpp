/*
 * Picks a renderer by the decal's kind string and brings its result to one type, a shared pointer
 * to const Art, with failures passed up as text. Stroke text and rectangles are built here; codes,
 * raster, SVG and filled text come from their own renderers. The segment count takes a shorter way
 * for the two code kinds and draws the art for the others. The release functions and the byte
 * count span the raster, SVG, fit and outline text memos, but not those of the codes.
 */
#include "mark/decal_art.h"

#include <string>
#include <utility>

#include "base/cancellation.h"
#include "base/unicode.h"
#include "base/xml/checked_file.h"
#include "document/decal.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "mark_base/line_font.h"
#include "mark/base64.h"
#include "mark/code_art.h"
#include "mark/engraving_font.h"
#include "mark/memo_cache.h"
#include "mark/outline_font.h"
#include "mark/raster_art.h"
#include "mark/svg_art.h"

namespace kolvo::mark {
namespace {

using SharedArt = std::shared_ptr<const Art>;
using mark_base::ArtRecord;
using mark_base::GlyphGroup;
using mark_base::LineFont;
using mark_base::LineGlyph;
using mark_base::TextWork;
using mark_base::art_segment_count;
using mark_base::flatten_glyph_paths;
using mark_base::stroke_text_within;

// Only the pointer changes type: it is moved and the art is not copied, so a piece that a memo
// shares stays one object.
template <class T>
Result<SharedArt> as_art(Result<std::shared_ptr<const T>> art) {
  if (!art) return fail(art.error());
  return SharedArt(std::move(art).value());
}

// One line at a line height of 1: left edge at x = 0, cap line at y = 1. The
// width is the advance sum over the text's UTF-16 units, a unit the font
// lacks counting as its first glyph.
Result<SharedArt> text_art(std::string_view font_name, std::string_view payload) {
  auto font = lookup_engraving_font(font_name);
  if (!font) return fail(font.error());
  const LineFont& line_font = **font;
  TextWork work;
  KOLVO_TRY(std::vector<GlyphGroup> strokes, stroke_text_within(line_font, payload, 0.0, 1.0, 1.0, work));
  ArtRecord art = flatten_glyph_paths(std::move(strokes));
  // Font units to line heights: with a cap height of 20, a glyph advance of 15 adds 15 / 20 = 0.75
  // to the width.
  const double unit = 1.0 / line_font.cap_height;
  double advance = 0.0;
  auto add = [&](std::uint32_t code_unit) {
    if (const LineGlyph* glyph = line_font.glyph_for(code_unit)) advance += glyph->advance() * unit;
  };
  for (char32_t c : unicode::decode_utf8(payload)) {
    if (c >= 0x10000) {
      // Splits a code point above U+FFFF into its surrogate pair, each half adding an advance of
      // its own: U+1F600 leaves v = 0xF600, which gives 0xD83D and 0xDE00.
      const auto v = static_cast<std::uint32_t>(c) - 0x10000;
      add(0xD800 + (v >> 10));
      add(0xDC00 + (v & 0x3FF));
    } else {
      add(static_cast<std::uint32_t>(c));
    }
  }
  // The box is the advance width by one line height, whatever the strokes themselves cover.
  auto bounds = geometry::Rect::create(0.0, 0.0, advance, 1.0);
  if (!bounds) return fail(bounds.error().text());
  return SharedArt(std::make_shared<const ArtPiece>(std::move(art), *bounds, false));
}

// A font that starts with the data URI prefix is decoded in memory; any other string is taken as a
// path. Both ways end in bytes for the same loader.
Result<SharedArt> filled_text_art(std::string_view font, std::string_view payload, double line_spacing,
                                  std::uint8_t text_align) {
  const bool embedded = font.starts_with(kFontDataUriPrefix);
  std::string bytes;
  if (embedded) {
    auto decoded = base64_decode(font.substr(kFontDataUriPrefix.size()));
    if (!decoded) return fail(kNotAValidFont);
    bytes = std::move(*decoded);
  } else {
    auto read = read_checked_file(font, CheckedFileKind::Font);
    if (!read) return fail(std::string(kNotAValidFont) + ": " + read.error().message);
    bytes = std::move(read).value();
  }
  auto loaded = load_outline_font(bytes);
  if (!loaded) {
    // A file's load failure names its path in place of the loader's reason; an embedded font has
    // no path, so the loader's own text goes through.
    if (embedded) return fail(loaded.error());
    return fail(std::string(kNotAValidFont) + ": " + std::string(font));
  }
  return as_art(outline_text(*loaded, payload, line_spacing, text_align));
}

Result<SharedArt> rect_art(double width, double height) {
  const double w = width > 0.0 ? width : 0.0;  // negative and NaN sizes count as 0
  const double h = height > 0.0 ? height : 0.0;
  // The polygon takes a corner and a size, the bounds below take two corners: 40 by 20 is (-20,
  // -10) with size 40 by 20 here, and (-20, -10) to (20, 10) there.
  auto rect = geometry::Polygon::rect(-w / 2.0, -h / 2.0, w, h);
  if (!rect) return fail(rect.error().text());
  auto bounds = geometry::Rect::create(-w / 2.0, -h / 2.0, w / 2.0, h / 2.0);
  if (!bounds) return fail(bounds.error().text());
  ArtRecord art;
  art.areas.push_back(std::move(rect).value());
  art.area_tokens.push_back(-1);
  return SharedArt(std::make_shared<const ArtPiece>(std::move(art), *bounds, false));
}

// Code points of UTF-8 text: every byte but the continuation bytes.
std::size_t character_count(std::string_view text) {
  // "é" is the bytes C3 A9; A9 masked with C0 gives 80 and is skipped, so the count is 1. Stray
  // continuation bytes in malformed text add nothing.
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// A text of exactly the limit passes. The check runs before the font is looked up or read, so an
// overlong text costs one pass over its bytes.
Status check_text_length(std::string_view payload) {
  const std::size_t count = character_count(payload);
  if (count <= document::kTextDecalMaxChars) return ok();
  return fail("a text decal holds " + std::to_string(count) + " characters, more than the " +
              std::to_string(document::kTextDecalMaxChars) +
              " a text decal may hold; shorten it or spread it over several decals");
}

}  // namespace

// The token is tested once, before any renderer is called, so a cancelled call fails even for art
// a memo already holds. The kinds are then compared in turn, and the last line catches whatever
// matched none, an empty kind included.
Result<std::shared_ptr<const Art>> render_decal_art(const DecalArtRequest& decal, double cut_width, bool laser) {
  if (current_token_cancelled()) return fail(std::string(kArtCancelledText));
  const std::string_view kind = decal.kind;
  if (kind == "svg") {
    // Markup when the first character after leading white space is "<";
    // otherwise the path of an SVG file.
    if (unicode::trim_white_space(decal.payload).starts_with('<')) return as_art(parse_svg_art(decal.payload));
    return as_art(read_svg_artwork(decal.payload));
  }
  if (kind == "text" || kind == "filledtext") KOLVO_TRY_STATUS(check_text_length(decal.payload));
  if (kind == "text") return text_art(decal.font, decal.payload);
  if (kind == "filledtext") return filled_text_art(decal.font, decal.payload, decal.line_spacing, decal.text_align);
  if (kind == "raster") {
    return as_art(render_raster_art(decal.payload, decal.width, decal.height, decal.pitch, cut_width, laser));
  }
  if (kind == "qr") return as_art(render_qr_art(decal.payload, decal.qr_level, decal.qr_encoding));
  if (kind == "datamatrix") return as_art(render_datamatrix_art(decal.payload));
  if (kind == "rect") return rect_art(decal.width, decal.height);
  return fail("unknown decal kind: " + std::string(kind));
}

Result<std::size_t> decal_art_segments(const DecalArtRequest& decal, double cut_width, bool laser) {
  // Tested here as well because the two code kinds return without reaching render_decal_art.
  if (current_token_cancelled()) return fail(std::string(kArtCancelledText));
  if (decal.kind == "qr") return qr_art_segments(decal.payload, decal.qr_level, decal.qr_encoding);
  if (decal.kind == "datamatrix") return datamatrix_art_segments(decal.payload);
  KOLVO_TRY(std::shared_ptr<const Art> art, render_decal_art(decal, cut_width, laser));
  return art_segment_count(art->geometry());
}

std::uint64_t decal_art_clock() { return memo_clock_now(); }

void release_decal_art_unused_since(std::uint64_t time) {
  release_raster_memos_unused_since(time);
  release_svg_memo_unused_since(time);
  release_fit_memo_unused_since(time);
  release_outline_text_memo_unused_since(time);
}

void release_decal_art_of(std::string_view kind, std::string_view payload) {
  if (kind == "svg") {
    if (unicode::trim_white_space(payload).starts_with('<')) {
      release_svg_memo_of(payload);
    } else if (auto text = read_checked_file(payload, CheckedFileKind::Svg)) {
      // SVG entries are released by their markup, so a path is read again to get the text. If that
      // read fails, no SVG entry is dropped, but the fits below are still swept.
      release_svg_memo_of(*text);
    }
  } else if (kind == "raster") {
    release_raster_memos_of(payload);
  } else if (kind == "filledtext") {
    release_outline_text_memo_of(payload);
  } else {
    return;
  }
  // Comes last: a memo has to let go of its art before that art can count as unheld.
  release_fits_of_unheld_art();
}

std::size_t decal_art_memo_bytes() {
  return raster_memo_bytes() + svg_memo_bytes() + fit_memo_bytes() + outline_text_memo_bytes();
}

}  // namespace kolvo::mark
