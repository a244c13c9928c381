/*
 * Lays text out as filled polygons in a frame of fixed cap height. load_outline_font yields a font
 * whose measured cap height sets the scale of everything drawn with it; on a memo miss
 * outline_text runs lay_out, which measures all lines for alignment before it draws the first.
 * Measuring and drawing both go through place_line, so a line's width is the sum of the same
 * advances that place its glyphs. The first failure on any line ends the whole layout.
 */
#include "mark/outline_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "base/unicode.h"
#include "mark/freetype_outline.h"
#include "mark/glyph_pen.h"
#include "mark/memo_cache.h"

namespace kolvo::mark {
namespace {

using mark_base::ArtRecord;
using mark_base::TextWork;
using mark_base::art_record_bytes;

constexpr double kTextSize = 100.0;
// Measured in the kTextSize frame, so it is a thousandth of the cap height.
constexpr double kTextTolerance = 0.1;
constexpr double kDefaultSpacing = 1.2;
// lay_out counts tokens in 64 bits and clamps to this before narrowing to 32, so a huge count
// repeats the last token instead of wrapping negative.
constexpr std::int64_t kMaxToken = 2147483647;

// parse_font accepts only Drawn for its reference glyph, while outline_line_glyphs stops on
// Refused alone, which lets a space through without contours.
enum class GlyphDrawing { Drawn, NoOutline, Refused };

// One FreeType library and face over borrowed bytes, for one call. A library
// is never shared between threads.
class FontReader {
 public:
  // FreeType reads a memory face straight from the caller's buffer, so the bytes must outlive the
  // reader. Empty or unreadable bytes leave face_ null; the other methods use face_ unchecked, so
  // ask ok() first.
  explicit FontReader(std::string_view bytes) {
    if (bytes.empty() || FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face_) != 0) {
      face_ = nullptr;
    }
  }
  ~FontReader() {
    // The face goes first: FT_Done_FreeType also destroys the library's remaining faces, and a
    // later FT_Done_Face would touch freed memory.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  FontReader(const FontReader&) = delete;
  FontReader& operator=(const FontReader&) = delete;

  bool ok() const { return face_ != nullptr; }

  // Unicode subtables in turn; a symbol subtable is also asked U+F000 plus
  // the code for codes up to U+00FF. Nothing mapped is glyph 0.
  FT_UInt glyph_for(char32_t code) {
    for (FT_Int i = 0; i < face_->num_charmaps; ++i) {
      FT_CharMap map = face_->charmaps[i];
      const bool unicode = map->encoding == FT_ENCODING_UNICODE;
      const bool symbol = map->encoding == FT_ENCODING_MS_SYMBOL;
      if (!unicode && !symbol) continue;
      if (FT_Set_Charmap(face_, map) != 0) continue;
      if (FT_UInt glyph = FT_Get_Char_Index(face_, code); glyph != 0) return glyph;
      // For example, 'A' (U+0041) is tried at U+0041 and then at U+F041 before the next subtable
      // gets its turn.
      if (symbol && code <= 0xFF) {
        if (FT_UInt glyph = FT_Get_Char_Index(face_, 0xF000 + code); glyph != 0) return glyph;
      }
    }
    return 0;
  }

  std::optional<float> advance(FT_UInt glyph) {
    FT_Fixed value = 0;
    // With FT_LOAD_NO_SCALE the advance comes back in font units, the same units draw gives the
    // pen, so one scale factor serves both.
    if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &value) != 0) return std::nullopt;
    return static_cast<float>(value);
  }

  // Draws the unscaled, unhinted outline into the pen: NoOutline for a glyph
  // that has none (a space, a bitmap-only glyph), Refused for one FreeType
  // cannot load or decompose.
  template <class Pen>
  GlyphDrawing draw(FT_UInt glyph, Pen& pen) {
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return GlyphDrawing::Refused;
    // The slot belongs to the face and the next load overwrites it, so the outline is fed to the
    // pen before returning.
    FT_GlyphSlot slot = face_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return GlyphDrawing::NoOutline;
    return decompose_outline(slot->outline, pen) ? GlyphDrawing::Drawn : GlyphDrawing::Refused;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Spacing is compared as bits, which keeps equality and hash in step. Alignment is kept as given,
// so 2 and 3 both align right but make separate entries.
struct TextKey {
  std::string text;
  const OutlineFont* font = nullptr;
  std::uint8_t alignment = 0;
  std::uint64_t spacing_bits = 0;

  friend bool operator==(const TextKey&, const TextKey&) = default;
};

struct TextKeyHash {
  std::size_t operator()(const TextKey& key) const {
    std::size_t seed = std::hash<std::string>{}(key.text);
    seed = hash_combine(seed, std::hash<const OutlineFont*>{}(key.font));
    seed = hash_combine(seed, key.alignment);
    return hash_combine(seed, std::hash<std::uint64_t>{}(key.spacing_bits));
  }
};

// Keyed on the file's whole contents, so equal bytes from different places share one font, and
// with it the address that TextKey compares.
MemoCache<std::string, OutlineFont>& font_memo() {
  static MemoCache<std::string, OutlineFont> memo(8);
  return memo;
}

MemoCache<TextKey, OutlineText, TextKeyHash>& text_memo() {
  static MemoCache<TextKey, OutlineText, TextKeyHash> memo(
      256, kOutlineTextMemoBytes, [](const OutlineText& text) { return sizeof text + art_record_bytes(text.geometry()); },
      [](const TextKey& key) { return key.text.capacity(); });
  return memo;
}

Result<OutlineFont> parse_font(std::string_view bytes) {
  FontReader reader(bytes);
  if (!reader.ok()) return fail(kNotAValidFont);
  ExtentPen pen;
  if (reader.draw(reader.glyph_for(U'H'), pen) != GlyphDrawing::Drawn) return fail(kNotAValidFont);
  if (!pen.seen()) return fail(kNotAValidFont);
  const double height = static_cast<double>(pen.largest_y()) - static_cast<double>(pen.smallest_y());
  // Later scales divide by this height, so zero must not pass; the negated test turns away NaN as
  // well.
  if (!(height > 0.0)) return fail(kNotAValidFont);
  return OutlineFont(std::string(bytes), height);
}

// Empty lines are kept: "a\n\nb" gives "a", "" and "b", a trailing feed adds an empty last line,
// and empty text is one empty line. The views borrow from the text.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
}

Result<OutlineText> lay_out(const std::shared_ptr<const OutlineFont>& font, std::string_view text, double spacing,
                            std::uint8_t alignment) {
  const std::vector<std::string_view> lines = split_lines(text);
  std::vector<double> widths;
  widths.reserve(lines.size());
  double widest = 0.0;
  for (std::string_view line : lines) {
    auto width = outline_line_width(*font, line, kTextSize);
    if (!width) return fail(width.error());
    widths.push_back(*width);
    if (*width > widest) widest = *width;  // a NaN width is ignored
  }
  ArtRecord art;
  std::int64_t token = 0;
  double top = kTextSize;
  // One budget spans all lines; making it inside the loop would give every line a fresh allowance.
  TextWork work;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    double start = 0.0;
    if (alignment == 1) {
      // With a widest line of 300, a line of 100 starts at 100 when centred and at 200 when
      // aligned right.
      start = (widest - widths[i]) / 2.0;
    } else if (alignment != 0) {
      start = widest - widths[i];
    }
    auto glyphs = outline_line_glyphs(*font, lines[i], start, top, kTextSize, kTextTolerance, &work);
    if (!glyphs) return fail(glyphs.error());
    for (auto& glyph : *glyphs) {
      const auto number = static_cast<std::int32_t>(std::min(token, kMaxToken));
      for (auto& polygon : glyph) {
        art.areas.push_back(std::move(polygon));
        art.area_tokens.push_back(number);
      }
      // Advances once per glyph that has polygons and runs on across lines, so spaces take no
      // number: in "A B", A is 0 and B is 1.
      ++token;
    }
    // At spacing 1.2 the cap tops fall at 100, -20, -140 and so on.
    top -= kTextSize * spacing;
  }
  geometry::Rect bounds;
  if (!art.areas.empty()) {
    // Starting from the first area keeps the default rectangle out of the union.
    bounds = art.areas.front().bounds();
    for (const auto& area : art.areas) {
      const geometry::Rect& box = area.bounds();
      bounds.min_x = std::min(bounds.min_x, box.min_x);
      bounds.min_y = std::min(bounds.min_y, box.min_y);
      bounds.max_x = std::max(bounds.max_x, box.max_x);
      bounds.max_y = std::max(bounds.max_y, box.max_y);
    }
  }
  return OutlineText(std::move(art), font, bounds);
}

// A line's glyphs left to right with their pen positions, font units: shaped
// when the font has a shaping face, else one glyph a character.
struct PlacedGlyph {
  FT_UInt glyph = 0;
  double x = 0.0;  // the glyph origin's offset from the line's start
  double y = 0.0;
  double advance = 0.0;
};

// Offsets shift only their own glyph, while advances move the pen for all that follow. Without
// shaping, advances of 500 and 600 put the glyphs at 0 and 500; an advance that cannot be read
// counts as 0.
std::vector<PlacedGlyph> place_line(const OutlineFont& font, FontReader& reader, std::string_view text) {
  std::vector<PlacedGlyph> placed;
  double pen = 0.0;
  if (const mark_base::ShapingFace* face = font.shaping()) {
    for (const mark_base::ShapedGlyph& g : mark_base::shape_line(*face, text)) {
      placed.push_back({static_cast<FT_UInt>(g.glyph), pen + g.x_offset, g.y_offset, g.x_advance});
      pen += g.x_advance;
    }
    return placed;
  }
  for (char32_t code : unicode::decode_utf8(text)) {
    const FT_UInt glyph = reader.glyph_for(code);
    const double advance = static_cast<double>(reader.advance(glyph).value_or(0.0F));
    placed.push_back({glyph, pen, 0.0, advance});
    pen += advance;
  }
  return placed;
}

}  // namespace

// The string sits behind a shared pointer so that its address holds when the font object is moved,
// and it must be in place before the shaping face is created over it.
OutlineFont::OutlineFont(std::string bytes, double cap_height)
    : bytes_(std::make_shared<const std::string>(std::move(bytes))), cap_height_(cap_height) {
  shaping_ = mark_base::ShapingFace::create(*bytes_, bytes_);
}

Result<std::shared_ptr<const OutlineFont>> load_outline_font(std::string_view bytes) {
  return font_memo().get_or_render(std::string(bytes), [&] { return parse_font(bytes); });
}

Result<std::u32string> outline_letters_without_glyph(const OutlineFont& font, std::string_view text) {
  FontReader reader(font.bytes());
  if (!reader.ok()) return fail(kFontStoppedParsing);
  std::u32string missing;
  for (const char32_t c : unicode::decode_utf8(text)) {
    if (c < 0x20 || unicode::is_white_space(c) || missing.find(c) != std::u32string::npos) continue;
    if (reader.glyph_for(c) == 0) missing.push_back(c);
  }
  return missing;
}

Result<double> outline_line_width(const OutlineFont& font, std::string_view text, double size) {
  FontReader reader(font.bytes());
  if (!reader.ok()) return fail(kFontStoppedParsing);
  // Negative zero is the exact identity of addition, so the sum starts without altering the first
  // advance; an empty line returns it and still compares equal to 0.
  double width = -0.0;
  for (const PlacedGlyph& glyph : place_line(font, reader, text)) width += glyph.advance;
  // At size 100 and a cap height of 700 units, an advance of 350 becomes 50.
  return width * (size / font.cap_height());
}

Result<std::vector<std::vector<geometry::Polygon>>> outline_line_glyphs(const OutlineFont& font, std::string_view text,
                                                                        double x, double y, double size,
                                                                        double tolerance, TextWork* work) {
  FontReader reader(font.bytes());
  if (!reader.ok()) return fail(kFontStoppedParsing);
  const double scale = size / font.cap_height();
  const double baseline = y - size;
  // The pen takes a squared distance, that of half the tolerance: 0.1 gives 0.0025.
  const double flatness = (tolerance / 2.0) * (tolerance / 2.0);
  std::vector<std::vector<geometry::Polygon>> glyphs;
  for (const PlacedGlyph& placed : place_line(font, reader, text)) {
    FlattenPen pen(scale, x + placed.x * scale, baseline + placed.y * scale, flatness);
    // Glyph 0 is the font's missing-glyph box: its place stays empty.
    if (placed.glyph != 0 && reader.draw(placed.glyph, pen) == GlyphDrawing::Refused) return fail(kFontStoppedParsing);
    pen.finish();
    // Charged before the contours are fitted, so a refusal comes ahead of that work.
    if (work != nullptr) {
      std::size_t points = 1;  // a glyph without an outline costs a point too
      for (const Contour& contour : pen.contours()) points += contour.size();
      KOLVO_TRY_STATUS(work->take(points));
    }
    auto polygons = contours_to_polygons(pen.contours(), tolerance);
    if (!polygons) return fail(polygons.error());
    // Glyphs without polygons are dropped, so an index into the result is not a character index.
    if (!polygons->empty()) glyphs.push_back(std::move(polygons).value());
  }
  return glyphs;
}

Result<std::shared_ptr<const OutlineText>> outline_text(const std::shared_ptr<const OutlineFont>& font,
                                                        std::string_view text, double line_spacing,
                                                        std::uint8_t alignment) {
  // Settled before the key is built, so NaN, 0, -1 and 1.2 all share one entry.
  const double spacing = std::isfinite(line_spacing) && line_spacing > 0.0 ? line_spacing : kDefaultSpacing;
  TextKey key{std::string(text), font.get(), alignment, float_bits(spacing)};
  return text_memo().get_or_render(key, [&] { return lay_out(font, text, spacing, alignment); });
}

void release_outline_text_memo_unused_since(std::uint64_t time) { text_memo().drop_unused_since(time); }
std::size_t outline_text_memo_bytes() { return text_memo().bytes(); }

void release_outline_text_memo_of(std::string_view text) {
  text_memo().drop_if([&](const TextKey& key, const OutlineText&) { return key.text == text; });
}

std::uint64_t outline_font_render_count() { return font_memo().render_count(); }
std::uint64_t outline_text_render_count() { return text_memo().render_count(); }

}  // namespace kolvo::mark
