#include "tools/hershey/jhf_convert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "base/numeric.h"

namespace kolvo::tools::hershey {

namespace {

constexpr std::size_t kGlyphCount = 95;  // the space (32) to the tilde (126)
constexpr int kCoordinateOrigin = 'R';   // a .jhf coordinate is its character minus 'R'

struct JhfPoint {
  int x = 0;
  int y = 0;  // grows downward in the .jhf data
};

struct JhfGlyph {
  int left = 0;
  int right = 0;
  std::vector<std::vector<JhfPoint>> strokes;
};

// Reads the next record. A record is a 5-character number, a 3-character pair
// count, then that many character pairs (the first pair is the left and right
// bound, " R" lifts the pen); long records wrap over several lines, and the
// line breaks inside them carry no meaning.
Result<JhfGlyph> read_record(std::string_view text, std::size_t& pos, std::size_t index) {
  auto where = [&] { return "glyph " + std::to_string(index + 1); };
  if (pos + 8 > text.size()) return fail("The .jhf data ends inside the header of " + where() + ".");
  std::string_view count_text = text.substr(pos + 5, 3);
  int count = 0;
  bool any_digit = false;
  for (char c : count_text) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') return fail("The pair count of " + where() + " is not a number.");
    count = count * 10 + (c - '0');
    any_digit = true;
  }
  if (!any_digit || count < 1) return fail("The pair count of " + where() + " is missing.");
  pos += 8;

  std::string pairs;
  while (pairs.size() < static_cast<std::size_t>(count) * 2) {
    if (pos >= text.size()) return fail("The .jhf data ends inside " + where() + ".");
    char c = text[pos++];
    if (c == '\n' || c == '\r') continue;
    pairs.push_back(c);
  }

  JhfGlyph glyph;
  glyph.left = pairs[0] - kCoordinateOrigin;
  glyph.right = pairs[1] - kCoordinateOrigin;
  glyph.strokes.emplace_back();
  for (std::size_t i = 2; i < pairs.size(); i += 2) {
    if (pairs[i] == ' ' && pairs[i + 1] == 'R') {
      glyph.strokes.emplace_back();
      continue;
    }
    glyph.strokes.back().push_back({pairs[i] - kCoordinateOrigin, pairs[i + 1] - kCoordinateOrigin});
  }
  std::erase_if(glyph.strokes, [](const auto& s) { return s.empty(); });
  return glyph;
}

Result<std::vector<JhfGlyph>> read_glyphs(std::string_view text) {
  std::vector<JhfGlyph> glyphs;
  std::size_t pos = 0;
  while (glyphs.size() < kGlyphCount) {
    while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
    if (pos >= text.size()) break;
    KOLVO_TRY(JhfGlyph glyph, read_record(text, pos, glyphs.size()));
    glyphs.push_back(std::move(glyph));
  }
  if (glyphs.size() < kGlyphCount) {
    return fail("The .jhf data holds " + std::to_string(glyphs.size()) + " glyphs, fewer than " +
                std::to_string(kGlyphCount) + ".");
  }
  return glyphs;
}

long to_units(double value) { return saturating_cast<long>(round_half_away(value)); }

}  // namespace

const std::vector<FontSpec>& builtin_font_specs() {
  // The Sans data make the A narrower (18 data units) and the space wider (16)
  // than the metrics the system's layouts were drawn against; those two
  // advances are pinned here. Every other advance comes from the data.
  static const std::vector<FontSpec> specs = {
      {"Hershey-Sans", "futural.jhf", "hershey-sans.txt", 662, {{' ', 378}, {'A', 630}}},
      {"Hershey-Serif", "timesr.jhf", "hershey-serif.txt", 672, {}},
      {"Hershey-Script", "scripts.jhf", "hershey-script.txt", 672, {}},
      {"Hershey-Gothic", "gothiceng.jhf", "hershey-gothic.txt", 672, {}},
      {"Hershey-Sans-Bold", "futuram.jhf", "hershey-sans-bold.txt", 672, {}},
      {"Hershey-Italic", "timesi.jhf", "hershey-italic.txt", 672, {}},
      {"Hershey-Serif-Bold", "timesrb.jhf", "hershey-serif-bold.txt", 672, {}},
      {"Hershey-Script-Bold", "scriptc.jhf", "hershey-script-bold.txt", 672, {}},
      // The German Gothic H reaches below the other letters; taking it as the
      // cap gives the 800-unit cap height and brackets that reach 928.
      {"Hershey-Gothic-German", "gothicger.jhf", "hershey-gothic-german.txt", 800, {}},
  };
  return specs;
}

Result<std::string> convert_jhf(std::string_view jhf_text, const FontSpec& font_spec) {
  KOLVO_TRY(std::vector<JhfGlyph> glyphs, read_glyphs(jhf_text));

  // The capital H sets the baseline (its lowest point) and the scale (its height).
  const JhfGlyph& h = glyphs['H' - 32];
  int top = std::numeric_limits<int>::max();
  int bottom = std::numeric_limits<int>::min();
  for (const auto& stroke : h.strokes) {
    for (const JhfPoint& p : stroke) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  }
  if (h.strokes.empty() || bottom <= top) return fail("The H of " + font_spec.name + " has no height.");
  const double scale = static_cast<double>(font_spec.cap_height) / (bottom - top);

  std::string out;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const JhfGlyph& g = glyphs[i];
    long advance = to_units((g.right - g.left) * scale);
    long shift = 0;
    for (const AdvanceOverride& o : font_spec.overrides) {
      if (static_cast<std::size_t>(o.character - 32) == i) {
        shift = (o.advance - advance) / 2;
        advance = o.advance;
      }
    }
    out += std::to_string(advance);
    for (const auto& stroke : g.strokes) {
      out += '|';
      for (std::size_t k = 0; k < stroke.size(); ++k) {
        if (k > 0) out += ' ';
        out += std::to_string(to_units((stroke[k].x - g.left) * scale) + shift);
        out += ',';
        out += std::to_string(to_units((bottom - stroke[k].y) * scale));
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace kolvo::tools::hershey
