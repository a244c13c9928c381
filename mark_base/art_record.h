// The engraving art passed between the mark builders. A token groups the
// geometry of one glyph or art piece; -1 means no group. Tokens need not be
// dense or ordered.
//
// Invariant: path_tokens.size() == paths.size() and
// area_tokens.size() == areas.size().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/path.h"
#include "geometry/polygon.h"

namespace kolvo::mark_base {

struct ArtRecord {
  std::vector<geometry::Path> paths;        // open strokes, one edge entry per point
  std::vector<geometry::Polygon> polygons;  // no tokens
  std::vector<geometry::Polygon> areas;     // filled
  std::vector<std::int32_t> path_tokens;
  std::vector<std::int32_t> area_tokens;

  bool empty() const { return paths.empty() && polygons.empty() && areas.empty(); }

  friend bool operator==(const ArtRecord&, const ArtRecord&) = default;
};

// The edges of the strokes, polygons and areas together, a vertex each, so an
// open stroke counts one more than it draws.
inline std::size_t art_segment_count(const ArtRecord& art) {
  std::size_t segments = 0;
  for (const geometry::Path& path : art.paths) segments += path.vertices.size();
  for (const geometry::Polygon& polygon : art.polygons) segments += polygon.vertices().size();
  for (const geometry::Polygon& polygon : art.areas) segments += polygon.vertices().size();
  return segments;
}

// About what the record holds in memory, for memos bounded in bytes.
inline std::size_t art_record_bytes(const ArtRecord& art) {
  std::size_t bytes = sizeof art;
  for (const geometry::Path& path : art.paths) {
    bytes += sizeof path + path.vertices.capacity() * sizeof(geometry::Point) +
             path.arcs.capacity() * sizeof(geometry::EdgeArc);
  }
  for (const auto* list : {&art.polygons, &art.areas}) {
    for (const geometry::Polygon& polygon : *list) {
      bytes += sizeof polygon + polygon.vertices().capacity() * sizeof(geometry::Point) +
               polygon.edge_arcs().capacity() * sizeof(geometry::EdgeArc);
    }
  }
  return bytes + (art.path_tokens.capacity() + art.area_tokens.capacity()) * sizeof(std::int32_t);
}

}  // namespace kolvo::mark_base
