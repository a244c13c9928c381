// Filling a rectangle of a panel with the openings of one pattern: sized from a
// hole size or a wanted open fraction, never below a least hole, at least the
// web apart, corners rounded, clear of keep-outs, and dropped or trimmed where
// they cross the rectangle's edge. The caller cuts the result out of the panel.
//
// Conventions: millimetres, y up. Cost: with the fit, the lattice fit
// dominates; the layout compares boxes before clipping, so only the openings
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
  double value = 0.0;  // the hole size across flats (mm), or the open fraction

  static VentSizing size(double across) { return {Kind::Size, across}; }
  static VentSizing target_open(double fraction) { return {Kind::TargetOpen, fraction}; }

  friend bool operator==(const VentSizing&, const VentSizing&) = default;
};

// The generator's input; read only.
struct VentSpec {
  VentSizing sizing;
  std::vector<geometry::Rect> keep_outs;  // grown by min_web before use
  double min_web = 0.0;                   // material between openings, and to a keep-out
  double min_hole = 0.0;                  // smaller computed holes are enlarged to this
  double corner = 0.0;                    // opening corner radius; 0 or less is sharp
  bool fit = false;                       // run the lattice fit
  bool clip_edges = false;                // trim edge-crossing openings instead of dropping them
  TilePattern pattern = tile_pattern::kHexagons;

  friend bool operator==(const VentSpec&, const VentSpec&) = default;
};

// The openings inside the rectangle in cell order, then the trimmed edge
// pieces. Fails with "minWeb must be > 0, got {}", "targetOpen must be in (0,
// 1), got {}", "the vent size must be > 0, got {}", or the errors of the fit,
// the lattice, the openings and the edge trimming.
Result<std::vector<geometry::Polygon>> vent_openings(const geometry::Rect& rect, const VentSpec& spec);

// vent_openings with corner x, the fit on, and minHole raised so that even the
// smallest tile of the pattern holds an opening at least 4x across.
Result<std::vector<geometry::Polygon>> vent_pattern(const geometry::Rect& rect, const VentSpec& spec, double x);

}  // namespace kolvo::product
