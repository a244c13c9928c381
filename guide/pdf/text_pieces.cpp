#include "guide/pdf/text_pieces.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <set>

#include "base/unicode.h"
#include "guide/pdf/win_ansi.h"

namespace kolvo::guide {
namespace {

using mark_base::DirectionRun;
using mark_base::ShapedGlyph;
using mark_base::ShapingFace;

// Draws nothing of its own: a control or format character (a joiner, a
// direction mark, a byte-order mark).
bool is_invisible(char32_t c) {
  const std::int8_t category = u_charType(static_cast<UChar32>(c));
  return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

// Belongs with the letter before it: a combining mark, a joiner, a
// variation selector.
bool extends_letter(char32_t c) {
  const std::int32_t kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
  return kind == U_GCB_EXTEND || kind == U_GCB_SPACING_MARK || kind == U_GCB_ZWJ;
}

// The WinAnsi byte the Charter face prints for the character: white space
// as the space, nothing for an invisible character.
enum class Primary { Prints, Invisible, Lacks };

struct PrimaryGlyph {
  unsigned char byte = 0;
  double width = 0.0;
};

Primary primary_of(const GuideFont& font, char32_t c, PrimaryGlyph& glyph) {
  const std::optional<unsigned char> code = win_ansi_code(c);
  if (const std::optional<double> width = code ? glyph_width(font, c) : std::nullopt) {
    glyph = {*code, *width};
    return Primary::Prints;
  }
  if (const std::optional<double> space = glyph_width(font, U' '); space && unicode::is_white_space(c)) {
    glyph = {' ', *space};
    return Primary::Prints;
  }
  if (is_invisible(c)) return Primary::Invisible;
  return Primary::Lacks;
}

struct Letter {
  std::size_t begin = 0;
  std::size_t end = 0;
  char32_t code = 0;
};

std::vector<Letter> letters_of(std::string_view text, std::size_t begin, std::size_t end) {
  std::vector<Letter> letters;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  auto i = static_cast<std::int32_t>(begin);
  const auto stop = static_cast<std::int32_t>(end);
  while (i < stop) {
    const auto at = static_cast<std::size_t>(i);
    UChar32 c;
    U8_NEXT(s, i, stop, c);
    letters.push_back({at, static_cast<std::size_t>(i), c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c)});
  }
  return letters;
}

double thousandths(const ShapingFace& face, double units) { return units * 1000.0 / face.units_per_em(); }

// The fallback's glyphs for [begin, end) of the text, the letters it lacks
// left out; each glyph carries the letters of its cluster.
TextPiece fallback_piece(const GuideFont& font, std::string_view text, const DirectionRun& run) {
  const ShapingFace& face = *font.fallback;
  const std::vector<ShapedGlyph> shaped = mark_base::shape_run(face, text, run);
  std::set<std::size_t> starts{run.end};
  for (const ShapedGlyph& g : shaped) starts.insert(g.cluster);
  TextPiece piece;
  piece.fallback = true;
  std::set<std::size_t> named;
  for (const ShapedGlyph& g : shaped) {
    if (g.glyph == 0 || g.glyph > UINT16_MAX) continue;
    const std::size_t next = *starts.upper_bound(g.cluster);
    FallbackGlyph glyph;
    glyph.id = static_cast<std::uint16_t>(g.glyph);
    if (named.insert(g.cluster).second) {
      std::u32string letters = unicode::decode_utf8(text.substr(g.cluster, next - g.cluster));
      if (run.right_to_left) std::reverse(letters.begin(), letters.end());
      for (char32_t c : letters) unicode::append_utf8(glyph.text, c);
    }
    glyph.advance = thousandths(face, g.x_advance);
    glyph.x_offset = thousandths(face, g.x_offset);
    glyph.y_offset = thousandths(face, g.y_offset);
    glyph.width = thousandths(face, face.advance_of(g.glyph));
    piece.width += glyph.advance;
    piece.glyphs.push_back(std::move(glyph));
  }
  return piece;
}

void append_piece(std::vector<TextPiece>& pieces, TextPiece piece) {
  if (piece.bytes.empty() && piece.glyphs.empty()) return;
  if (!pieces.empty() && pieces.back().fallback == piece.fallback) {
    TextPiece& last = pieces.back();
    last.bytes += piece.bytes;
    last.glyphs.insert(last.glyphs.end(), piece.glyphs.begin(), piece.glyphs.end());
    last.width += piece.width;
    return;
  }
  pieces.push_back(std::move(piece));
}

// A left-to-right run: each letter with its marks printed by the Charter
// face where it has them all, the rest by the fallback.
void left_to_right_pieces(const GuideFont& font, std::string_view text, const DirectionRun& run,
                          std::vector<TextPiece>& pieces) {
  const std::vector<Letter> letters = letters_of(text, run.begin, run.end);
  std::size_t i = 0;
  while (i < letters.size()) {
    std::size_t j = i + 1;
    while (j < letters.size() && extends_letter(letters[j].code)) ++j;
    TextPiece piece;
    bool primary = true;
    for (std::size_t k = i; k < j && primary; ++k) {
      PrimaryGlyph glyph;
      const Primary kind = primary_of(font, letters[k].code, glyph);
      if (kind == Primary::Prints) {
        piece.bytes.push_back(static_cast<char>(glyph.byte));
        piece.width += glyph.width;
      }
      primary = kind != Primary::Lacks;
    }
    if (primary) {
      append_piece(pieces, std::move(piece));
      i = j;
      continue;
    }
    // The fallback takes the letters up to the next one the Charter face
    // prints whole, so its shaping sees them together.
    std::size_t end = j;
    while (end < letters.size()) {
      std::size_t next = end + 1;
      while (next < letters.size() && extends_letter(letters[next].code)) ++next;
      bool prints = true;
      for (std::size_t k = end; k < next && prints; ++k) {
        PrimaryGlyph glyph;
        prints = primary_of(font, letters[k].code, glyph) != Primary::Lacks;
      }
      if (prints) break;
      end = next;
    }
    append_piece(pieces, fallback_piece(font, text, {letters[i].begin, letters[end - 1].end, false}));
    i = end;
  }
}

}  // namespace

std::vector<TextPiece> text_pieces(const GuideFont& font, std::string_view given) {
  std::vector<TextPiece> pieces;
  const bool ascii = std::all_of(given.begin(), given.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::string text = ascii ? std::string(given) : unicode::to_nfc(given);
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return pieces;
  if (font.fallback == nullptr) {
    // Without a fallback (a font made for a test) only the Charter face prints.
    left_to_right_pieces(font, text, {0, text.size(), false}, pieces);
    std::erase_if(pieces, [](const TextPiece& piece) { return piece.fallback; });
    return pieces;
  }
  for (const DirectionRun& run : mark_base::visual_runs(text)) {
    if (run.right_to_left) {
      append_piece(pieces, fallback_piece(font, text, run));
    } else {
      left_to_right_pieces(font, text, run, pieces);
    }
  }
  return pieces;
}

double guide_text_width(const GuideFont& font, std::string_view text) {
  double width = 0.0;
  for (const TextPiece& piece : text_pieces(font, text)) width += piece.width;
  return width;
}

}  // namespace kolvo::guide
