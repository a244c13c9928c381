/*
 * Parses the built-in glyph texts into fonts and lays text out as polylines, one group per drawn
 * character. Parsing chains each glyph's strokes once, and layout then only scales and shifts the
 * stored chains. Layout and width both walk the text as UTF-16 units and look glyphs up by the
 * same rule, so they agree on which glyph stands for a unit. Flattening turns the groups into an
 * art record whose tokens are the group numbers. The bounded layout differs from the plain one in
 * charging each glyph to a work counter before building it.
 */
#include "mark_base/line_font.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "base/cancellation.h"
#include "base/unicode.h"

namespace kolvo::mark_base {

namespace {

// The committed glyph data texts, in the order of line_fonts().
constexpr std::string_view kFontTexts[] = {
#include "mark_base/line_font_texts.inc"
};

struct BuiltinFont {
  const char* name;
  double cap_height;
};
// Row i belongs to text i of kFontTexts. The assertion below compares only the counts, so a change
// of order has to be made in both lists.
constexpr BuiltinFont kBuiltinFonts[] = {
    {"Hershey-Sans", 662},        {"Hershey-Serif", 672},       {"Hershey-Script", 672},
    {"Hershey-Gothic", 672},      {"Hershey-Sans-Bold", 672},   {"Hershey-Italic", 672},
    {"Hershey-Serif-Bold", 672},  {"Hershey-Script-Bold", 672}, {"Hershey-Gothic-German", 800},
};
static_assert(std::size(kFontTexts) == std::size(kBuiltinFonts));

// The whole text must be one number: "12x", " 12" and "+12" are all refused.
bool read_number(std::string_view text, double& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Splits at every `sep`, keeping empty pieces.
std::vector<std::string_view> split(std::string_view text, char sep) {
  // There is one piece more than there are separators, so even an empty text gives one empty piece
  // and the caller may read pieces[0] unchecked. The pieces are views into `text`.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// "300|0,0 0,662|" gives advance 300 and one stroke of two points; the empty piece after the last
// bar is skipped.
LineGlyph parse_glyph(std::string_view line) {
  std::vector<std::string_view> pieces = split(line, '|');
  double advance = 0.0;
  if (!read_number(pieces[0], advance)) advance = 0.0;
  GlyphStrokes strokes;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i].empty()) continue;
    std::vector<geometry::Point> stroke;
    for (std::string_view point : split(pieces[i], ' ')) {
      std::size_t comma = point.find(',');
      if (comma == std::string_view::npos) continue;
      double x = 0.0;
      double y = 0.0;
      if (read_number(point.substr(0, comma), x) && read_number(point.substr(comma + 1), y)) {
        stroke.push_back({x, y});
      }
    }
    // Still empty if none of its points could be read; chain_strokes leaves such a stroke out of
    // the chains.
    strokes.push_back(std::move(stroke));
  }
  return LineGlyph(std::move(strokes), advance);
}

// Calls f(unit) for each UTF-16 code unit of the UTF-8 text; invalid
// sequences are one U+FFFD each.
template <class F>
void for_each_utf16_unit(std::string_view text, F&& f) {
  for (char32_t cp : unicode::decode_utf8(text)) {
    if (cp < 0x10000) {
      f(static_cast<std::uint32_t>(cp));
    } else {
      // U+1F600 leaves v = 0xF600 and so the units 0xD83D and 0xDE00. A font with no glyphs at
      // those codes therefore advances twice by its first glyph for this one character.
      const std::uint32_t v = static_cast<std::uint32_t>(cp) - 0x10000;
      f(0xD800 + (v >> 10));
      f(0xDC00 + (v & 0x3FF));
    }
  }
}

// Both lists must hold a point. The ends are compared exactly, with no tolerance, so strokes that
// nearly meet stay apart.
bool touches(const std::vector<geometry::Point>& chain, const std::vector<geometry::Point>& s) {
  return chain.back() == s.front() || chain.back() == s.back() || chain.front() == s.back() ||
         chain.front() == s.front();
}

// Joins stroke s onto the chain by the first rule that applies.
void join(std::vector<geometry::Point>& chain, const std::vector<geometry::Point>& s) {
  // The shared point is kept once, and s is reversed where needed. Chain A B with stroke C B
  // matches the second rule and becomes A B C. The caller must have checked touches(), since the
  // last branch tests nothing.
  if (chain.back() == s.front()) {
    chain.insert(chain.end(), s.begin() + 1, s.end());
  } else if (chain.back() == s.back()) {
    chain.insert(chain.end(), s.rbegin() + 1, s.rend());
  } else if (chain.front() == s.back()) {
    chain.insert(chain.begin(), s.begin(), s.end() - 1);
  } else {  // chain.front() == s.front()
    chain.insert(chain.begin(), s.rbegin(), s.rend() - 1);
  }
}

}  // namespace

// chains_ is made from strokes_, not from the moved-out parameter, so strokes_ must stay declared
// before chains_ in the class.
LineGlyph::LineGlyph(GlyphStrokes strokes, double advance)
    : strokes_(std::move(strokes)), chains_(chain_strokes(strokes_)), advance_(advance) {}

const LineGlyph* LineFont::glyph_for(std::uint32_t unit) const {
  if (glyphs.empty()) return nullptr;
  // The first test keeps the unsigned subtraction from wrapping. With first_code 32, "A" (65) is
  // glyph 33. The pointer is into `glyphs` and lasts only while that list is unchanged.
  if (unit >= first_code && unit - first_code < glyphs.size()) return &glyphs[unit - first_code];
  return &glyphs.front();
}

bool LineFont::draws(char32_t code_point) const {
  // Code points from 0x10000 up are laid out as two units, so no single glyph can be theirs.
  return code_point < 0x10000 && code_point >= first_code && code_point - first_code < glyphs.size();
}

std::u32string letters_without_glyph(const LineFont& font, std::string_view text) {
  std::u32string missing;
  for (const char32_t c : unicode::decode_utf8(text)) {
    if (c < 0x20 || unicode::is_white_space(c) || font.draws(c)) continue;
    if (missing.find(c) == std::u32string::npos) missing.push_back(c);
  }
  return missing;
}

LineFont parse_line_font(std::string name, double cap_height, std::string_view data) {
  LineFont font;
  font.name = std::move(name);
  font.cap_height = cap_height;
  // Only one break is removed. A blank line elsewhere must stay as a glyph of advance 0, because a
  // glyph's place in the list decides its code.
  if (!data.empty() && data.back() == '\n') data.remove_suffix(1);  // a final break adds no glyph
  // Without this, splitting an empty text would give one blank glyph instead of a font with none.
  if (data.empty()) return font;
  for (std::string_view line : split(data, '\n')) font.glyphs.push_back(parse_glyph(line));
  return font;
}

const std::vector<LineFont>& line_fonts() {
  // A function-local static: built once, concurrent first callers wait.
  static const std::vector<LineFont> fonts = [] {
    std::vector<LineFont> list;
    for (std::size_t i = 0; i < std::size(kBuiltinFonts); ++i) {
      list.push_back(parse_line_font(kBuiltinFonts[i].name, kBuiltinFonts[i].cap_height, kFontTexts[i]));
    }
    return list;
  }();
  return fonts;
}

const LineFont& line_font() {
  // Having no glyphs, this font draws nothing and measures every text as 0 wide.
  static const LineFont empty_default{"Hershey-Sans", {}, 662.0, 32};
  const auto& fonts = line_fonts();
  return fonts.empty() ? empty_default : fonts.front();
}

GlyphStrokes chain_strokes(const GlyphStrokes& strokes) {
  GlyphStrokes work = strokes;
  GlyphStrokes chains;
  while (!work.empty()) {
    // Each chain starts from the last stroke left, so chains need not follow the data's order. For
    // AB, CD, BC the chain starts as BC, takes AB at its front to become ABC, then CD at its end
    // to become ABCD.
    std::vector<geometry::Point> chain = std::move(work.back());
    work.pop_back();
    if (chain.empty()) continue;  // an empty stroke draws nothing
    bool joined = true;
    while (joined && !work.empty()) {
      joined = false;
      for (std::size_t i = 0; i < work.size(); ++i) {
        // touches() reads the first and last points, so empty strokes must be passed over here;
        // the outer loop drops them later.
        if (work[i].empty() || !touches(chain, work[i])) continue;
        join(chain, work[i]);
        work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
        joined = true;
        // The chain has new ends now, so the search starts again from the first stroke, which may
        // fit only at this point.
        break;
      }
    }
    chains.push_back(std::move(chain));
  }
  return chains;
}

namespace {

// One glyph's chains at pen position `pen` and scale `s`.
GlyphGroup glyph_strokes(const LineFont& font, const LineGlyph& glyph, double pen, double y, double s) {
  GlyphGroup group;
  group.reserve(glyph.chains().size());
  for (const auto& polyline : glyph.chains()) {
    geometry::Path path;
    path.vertices.reserve(polyline.size());
    for (const geometry::Point& p : polyline) {
      // `y` is the cap line, so the baseline falls one text height below it. With cap height 662,
      // height 6.62 and y = 10, s is 0.01: a point at 662 lands on 10 and one at 0 on 3.38.
      path.vertices.push_back({pen + s * p.x, y - s * (font.cap_height - p.y)});
    }
    // One entry per vertex, the last included, although an open stroke has no edge after it.
    path.arcs.assign(path.vertices.size(), geometry::EdgeArc::straight());
    group.push_back(std::move(path));
  }
  return group;
}

// Counts the strokes before chaining. Joining only removes shared points, so the chains never hold
// more than this.
std::size_t stroke_points(const LineGlyph& glyph) {
  std::size_t points = 0;
  for (const auto& stroke : glyph.strokes()) points += stroke.size();
  return points;
}

}  // namespace

Status TextWork::take(std::size_t points) {
  // Compared with what is left, because a sum could overflow. With a most of 500,000 and 499,990
  // taken, 10 more pass and 11 fail. After a failure taken_ is past the most, so nothing is left
  // and a further take of a point or more fails too.
  if (points > max_ - std::min(taken_, max_)) {
    taken_ = max_ + 1;
    return fail("the text draws more than " + std::to_string(max_) + " points, the most one text may draw; shorten it");
  }
  taken_ += points;
  if (current_token_cancelled()) return fail(std::string(kTextCancelledText));
  return ok();
}

std::vector<GlyphGroup> stroke_text(const LineFont& font, std::string_view text, double x, double y,
                                    double height) {
  std::vector<GlyphGroup> groups;
  const double s = height / font.cap_height;
  double pen = x;
  for_each_utf16_unit(text, [&](std::uint32_t unit) {
    const LineGlyph* glyph = font.glyph_for(unit);
    if (glyph == nullptr) return;
    GlyphGroup group = glyph_strokes(font, *glyph, pen, y, s);
    if (!group.empty()) groups.push_back(std::move(group));
    pen += s * glyph->advance();
  });
  return groups;
}

Result<std::vector<GlyphGroup>> stroke_text_within(const LineFont& font, std::string_view text, double x, double y,
                                                   double height, TextWork& work) {
  std::vector<GlyphGroup> groups;
  const double s = height / font.cap_height;
  double pen = x;
  Status within = ok();
  for_each_utf16_unit(text, [&](std::uint32_t unit) {
    // The walk cannot be stopped from inside this callback, so after the first failure the
    // remaining units are passed over.
    if (!within) return;
    const LineGlyph* glyph = font.glyph_for(unit);
    if (glyph == nullptr) return;
    // A glyph costs a point at least, so a text of blanks is bounded too.
    within = work.take(std::max<std::size_t>(1, stroke_points(*glyph)));
    if (!within) return;
    GlyphGroup group = glyph_strokes(font, *glyph, pen, y, s);
    if (!group.empty()) groups.push_back(std::move(group));
    pen += s * glyph->advance();
  });
  if (!within) return fail(within.error());
  return groups;
}

std::vector<geometry::Path> stroke_text_paths(const LineFont& font, std::string_view text, double x, double y,
                                              double height) {
  std::vector<geometry::Path> paths;
  paths.reserve(4);
  for (GlyphGroup& group : stroke_text(font, text, x, y, height))
    for (geometry::Path& path : group) paths.push_back(std::move(path));
  return paths;
}

namespace {

// Both lists at their final size at once: a text of a hundred letters has a
// few hundred paths, and each list grown path by path was allocated anew
// eight or nine times over.
void reserve_paths(ArtRecord& art, const std::vector<GlyphGroup>& groups) {
  std::size_t paths = 0;
  for (const GlyphGroup& group : groups) paths += group.size();
  art.paths.reserve(paths);
  art.path_tokens.reserve(paths);
}

// Groups past 2^31 - 1 all share the last token, as a plain cast could turn negative and be read
// as "no group".
std::int32_t group_token(std::size_t g) {
  constexpr std::size_t kMaxToken = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(g < kMaxToken ? g : kMaxToken);
}

}  // namespace

ArtRecord flatten_glyph_paths(const std::vector<GlyphGroup>& groups) {
  ArtRecord art;
  reserve_paths(art, groups);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const geometry::Path& path : groups[g]) {
      art.paths.push_back(path);
      art.path_tokens.push_back(group_token(g));
    }
  }
  return art;
}

// Chosen when the groups are a temporary, such as stroke_text's result passed straight in. The
// caller's groups keep their number but their paths are left moved from.
ArtRecord flatten_glyph_paths(std::vector<GlyphGroup>&& groups) {
  ArtRecord art;
  reserve_paths(art, groups);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (geometry::Path& path : groups[g]) {
      art.paths.push_back(std::move(path));
      art.path_tokens.push_back(group_token(g));
    }
  }
  return art;
}

double line_text_width(const LineFont& font, std::string_view text, double height, double scale) {
  return line_text_width_after(0.0, font, text, height, scale);
}

double line_text_width_after(double width, const LineFont& font, std::string_view text, double height,
                             double scale) {
  for_each_utf16_unit(text, [&](std::uint32_t unit) {
    const LineGlyph* glyph = font.glyph_for(unit);
    const double advance = glyph != nullptr ? glyph->advance() : 0.0;
    // Multiplied out afresh for each unit, since taking scale x height / cap_height out as one
    // factor could round differently. Measuring "A" and carrying its width on over "B" adds the
    // same terms in the same order as "AB". A text may be cut only between whole characters.
    width += advance * scale * height / font.cap_height;
  });
  return width;
}

double number_label_radius(double height) {
  const double w = line_text_width(line_font(), "88", height);
  // Half the diagonal of a box as tall as the text and 0.51 of its height wider. For height 10 and
  // w = 12 the box is 17.1 by 10 and the radius about 9.9.
  return 0.5 * std::hypot(0.51 * height + w, height);
}

}  // namespace kolvo::mark_base
