// The fallback fonts as a guide embeds them: a TrueType subset holding only
// the glyphs the guide shows, each at its own glyph number (so a CID is the
// glyph number), and the metrics its font descriptor states.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "base/result.h"
#include "mark_base/text_shaping.h"

namespace kolvo::guide {

// Fails with "the guide's fallback font could not be cut down to its glyphs"
// when HarfBuzz's subsetter refuses the font.
Result<std::string> subset_font(const mark_base::ShapingFace& face, const std::set<std::uint16_t>& glyphs);

// Thousandths of the em.
struct FontMetrics {
  std::array<double, 4> bbox{};  // x min, y min, x max, y max
  double ascent = 0.0;
  double descent = 0.0;
  double cap_height = 0.0;
};

FontMetrics font_metrics(const mark_base::ShapingFace& face);

}  // namespace kolvo::guide
