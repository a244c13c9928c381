// The fifteen decorative fretwork styles and the field a style is traced in.
// A tracer proposes candidate cut-outs (closed rings to be removed from the
// panel) roughly `web` apart and `minHole` wide; fretwork_outline settles both.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"

namespace kolvo::product {

// The style code, stored by the jack faces and windows; never renumbered.
using FretworkStyle = std::uint8_t;

namespace fretwork_style {
inline constexpr FretworkStyle kSunburst = 0;
inline constexpr FretworkStyle kSkyline = 1;
inline constexpr FretworkStyle kChevrons = 2;
inline constexpr FretworkStyle kStarfield = 3;
inline constexpr FretworkStyle kWaves = 4;
inline constexpr FretworkStyle kHarlequin = 5;
inline constexpr FretworkStyle kEightStars = 6;
inline constexpr FretworkStyle kShippo = 7;
inline constexpr FretworkStyle kDecoFans = 8;
inline constexpr FretworkStyle kSlattedCubes = 9;
inline constexpr FretworkStyle kStripedBlocks = 10;
inline constexpr FretworkStyle kHalftone = 11;
inline constexpr FretworkStyle kPebbles = 12;
inline constexpr FretworkStyle kNetwork = 13;
inline constexpr FretworkStyle kCircuit = 14;
inline constexpr FretworkStyle kLast = kCircuit;
}  // namespace fretwork_style

struct FretworkField {
  double x0 = 0.0;  // the field rectangle, x0 <= x1, y0 <= y1
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  double web = 0.0;       // least material between cut-outs and along the edge
  double min_hole = 0.0;  // least width of a cut-out: the tool's diameter
  double corner = 0.0;    // corner radius of the cut-outs: tool radius + 0.05
  bool clip = false;      // clip shapes crossing the region's edge, else keep only whole ones
};

// "sunburst" … "circuit", whole names, ASCII case ignored; none for any other
// name (a window's "rect", say) or one longer than 15 bytes.
std::optional<FretworkStyle> fretwork_style_from_name(std::string_view name);

// In drawing order, empty when nothing fits. The caller has checked web > 0,
// minHole > 0 and corner >= 0. A code above 14 fails with "no fretwork style {}".
Result<std::vector<geometry::Polygon>> trace_fretwork(FretworkStyle style, const FretworkField& field);

}  // namespace kolvo::product
