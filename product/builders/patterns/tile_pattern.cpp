/*
 * Finds a pattern's stored code by scanning a constant table of names, ending at the first exact
 * match.
 */
#include "product/builders/patterns/tile_pattern.h"

#include <array>
#include <utility>

namespace kolvo::product {

TilePattern tile_pattern_from_name(std::string_view name) noexcept {
  static constexpr std::array<std::pair<std::string_view, TilePattern>, 10> kNames{{
      {"cairo", tile_pattern::kCairo},
      {"triangles", tile_pattern::kTriangles},
      {"squares", tile_pattern::kSquares},
      {"rhombille", tile_pattern::kRhombille},
      {"asanoha", tile_pattern::kAsanoha},
      {"kisrhombille", tile_pattern::kKisrhombille},
      {"trihexagonal", tile_pattern::kTrihexagonal},
      {"octagons", tile_pattern::kOctagons},
      {"brick", tile_pattern::kBrick},
      {"basketweave", tile_pattern::kBasketweave},
  }};
  for (const auto& [known, code] : kNames) {
    if (known == name) return code;
  }
  // Nothing reports a miss: "Brick" and "hexagons" both end here, so a caller cannot tell a
  // misspelt name from a wish for hexagons.
  return tile_pattern::kHexagons;
}

}  // namespace kolvo::product
