// The engraving art that travels between the mark builders: stroke paths with
// their group tokens, plain polygons, and filled areas with their tokens. A
// token groups the geometry of one glyph or one art piece; -1 means no group.
// Tokens need not be dense or ordered.
//
// Invariant: path_tokens.size() == paths.size() and
// area_tokens.size() == areas.size().
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/path.h"
#include "geometry/polygon.h"

namespace kolvo::mark {

struct ArtRecord {
  std::vector<geometry::Path> paths;        // open strokes, one edge entry per point
  std::vector<geometry::Polygon> polygons;  // plain polygons, no tokens
  std::vector<geometry::Polygon> areas;     // filled areas, one token each
  std::vector<std::int32_t> path_tokens;    // one per path
  std::vector<std::int32_t> area_tokens;    // one per area

  bool empty() const { return paths.empty() && polygons.empty() && areas.empty(); }

  friend bool operator==(const ArtRecord&, const ArtRecord&) = default;
};

}  // namespace kolvo::mark
