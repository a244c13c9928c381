// The pattern code of vents, face tile patterns and the design store: 8-bit,
// stored in designs and vent settings, so the values never change. Codes 0 to 3
// are laid out by the cell geometry; 4 to 10 are tiling.h's tilings.
#pragma once

#include <cstdint>
#include <string_view>

namespace kolvo::product {

using TilePattern = std::uint8_t;

namespace tile_pattern {
inline constexpr TilePattern kHexagons = 0;
inline constexpr TilePattern kCairo = 1;
inline constexpr TilePattern kTriangles = 2;
inline constexpr TilePattern kSquares = 3;
inline constexpr TilePattern kRhombille = 4;
inline constexpr TilePattern kAsanoha = 5;
inline constexpr TilePattern kKisrhombille = 6;
inline constexpr TilePattern kTrihexagonal = 7;
inline constexpr TilePattern kOctagons = 8;
inline constexpr TilePattern kBrick = 9;
inline constexpr TilePattern kBasketweave = 10;
inline constexpr TilePattern kLast = kBasketweave;
}  // namespace tile_pattern

// "cairo", "brick", ... compared exactly, case included; hexagons have no name,
// so any other name gives code 0.
TilePattern tile_pattern_from_name(std::string_view name) noexcept;

}  // namespace kolvo::product
