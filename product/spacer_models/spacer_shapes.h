// The shapes of the pegboard spacers shipped with the program: each a block
// with rounded vertical edges (every corner arc in eight facets), one closed
// faceted solid. The generator writes their STEP texts at build time; the
// tests rebuild the same shapes to know what a reader must find.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>
#include <vector>

#include "formats/solid.h"
#include "formats/vec3.h"

namespace kolvo::product::spacers {

struct SpacerShape {
  std::string_view file;  // the shipped model's file name
  double width = 0.0;     // x, mm
  double depth = 0.0;     // y, mm
  double height = 0.0;    // z, mm
  double corner = 0.0;    // radius of the rounded vertical edges, mm
};

inline constexpr std::array<SpacerShape, 3> kSpacerShapes{{
    {"skadis_seam_spacer", 31.0, 57.8, 26.0, 4.0},
    {"skadis_bridge_spacer", 51.0, 30.5, 26.0, 4.0},
    {"skadis_end_spacer", 21.0, 21.0, 27.9, 3.0},
}};

inline constexpr int kCornerFacets = 8;

// The footprint, counter-clockwise from above, within [0, width] × [0, depth].
inline std::vector<formats::Vec3> spacer_footprint(const SpacerShape& shape) {
  const double r = shape.corner;
  const std::array<formats::Vec3, 4> centres{{{shape.width - r, r, 0},
                                                {shape.width - r, shape.depth - r, 0},
                                                {r, shape.depth - r, 0},
                                                {r, r, 0}}};
  std::vector<formats::Vec3> ring;
  for (int corner = 0; corner < 4; ++corner) {
    const double start = (corner - 1) * std::numbers::pi / 2;  // −90°, 0°, 90°, 180°
    for (int k = 0; k <= kCornerFacets; ++k) {
      const double angle = start + k * (std::numbers::pi / 2) / kCornerFacets;
      double x = centres[corner].x + r * std::cos(angle);
      double y = centres[corner].y + r * std::sin(angle);
      // The straight sides lie exactly on the bounds.
      if (k == 0 || k == kCornerFacets) {
        if (std::fabs(x - shape.width) < 1e-9) x = shape.width;
        if (std::fabs(y - shape.depth) < 1e-9) y = shape.depth;
        if (std::fabs(x) < 1e-9) x = 0;
        if (std::fabs(y) < 1e-9) y = 0;
      }
      ring.push_back({x, y, 0});
    }
  }
  return ring;
}

// The footprint's area times the height: the solid's volume, mm³.
inline double spacer_volume(const SpacerShape& shape) {
  const std::vector<formats::Vec3> ring = spacer_footprint(shape);
  double twice = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const formats::Vec3& a = ring[i];
    const formats::Vec3& b = ring[(i + 1) % ring.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2 * shape.height;
}

// The closed solid: bottom, top and one wall facet per footprint edge, every
// face wound outward.
inline formats::StepResult<formats::Solid> spacer_solid(const SpacerShape& shape) {
  const std::vector<formats::Vec3> ring = spacer_footprint(shape);
  const std::size_t n = ring.size();
  std::vector<formats::Vec3> top;
  top.reserve(n);
  for (const formats::Vec3& p : ring) top.push_back({p.x, p.y, shape.height});
  std::vector<formats::Face> faces;
  faces.push_back(formats::Face(ring.rbegin(), ring.rend()));
  faces.push_back(top);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    faces.push_back({ring[i], ring[j], top[j], top[i]});
  }
  return formats::Solid::from_faces(std::move(faces));
}

}  // namespace kolvo::product::spacers
