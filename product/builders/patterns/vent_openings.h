// A panel rectangle filled with one pattern's openings, sized from a hole size
// or an open fraction, never below a least hole, the web apart, rounded, clear
// of keep-outs, dropped or trimmed at the edge; the caller cuts them.
// Millimetres, y up. Cost: the lattice fit dominates when on; only openings
// crossing the edge reach the clip engine.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "product/builders/patterns/tile_pattern.h"

namespace kolvo::product {

struct VentSizing {
  enum class Kind : std::uint32_t { Size = 0, TargetOpen = 1 };
  Kind kind = Kind::Size;
  double value = 0.0;  // hole size across flats (mm), or open fraction

  static VentSizing size(double across) { return {Kind::Size, across}; }
  static VentSizing target_open(double fraction) { return {Kind::TargetOpen, fraction}; }

  friend bool operator==(const VentSizing&, const VentSizing&) = default;
};

struct VentSpec {
  VentSizing sizing;
  std::vector<geometry::Rect> keep_outs;  // grown by min_web before use
  double min_web = 0.0;                   // between openings, and to a keep-out
  double min_hole = 0.0;                  // smaller computed holes are enlarged to this
  double corner = 0.0;                    // 0 or less is sharp
  bool fit = false;                       // run the lattice fit
  bool clip_edges = false;                // trim edge-crossing openings, not drop them
  TilePattern pattern = tile_pattern::kHexagons;

  friend bool operator==(const VentSpec&, const VentSpec&) = default;
};

// Inside openings in cell order, then the trimmed edge pieces. Fails with
// "minWeb must be > 0, got {}", "targetOpen must be in (0, 1), got {}",
// "the vent size must be > 0, got {}", or the fit's, lattice's, openings' or edge trimming's errors.
Result<std::vector<geometry::Polygon>> vent_openings(const geometry::Rect& rect, const VentSpec& spec);

// vent_openings with corner x, the fit on, minHole raised so even the
// pattern's smallest tile holds an opening at least 4x across.
Result<std::vector<geometry::Polygon>> vent_pattern(const geometry::Rect& rect, const VentSpec& spec, double x);

}  // namespace kolvo::product
