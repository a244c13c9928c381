// A piece as bytes, field by field, floats as bit patterns: equal bytes build
// the same solid and draw the same pixels. Keys the guides' picture memo and
// the export's solid store, by their digest, without keeping a piece alive.
// Cost: one pass over the rings, about 16 bytes a vertex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/vec3.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

// 128 bits of a key's bytes (SipHash-1-3 under two fixed keys): what the
// stores keep of a key, since a vented panel's bytes are megabytes. Two keys
// of different bytes share a digest with odds of about 2^-128 a pair.
struct KeyDigest {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  friend bool operator==(const KeyDigest&, const KeyDigest&) = default;
};

struct KeyDigestHash {
  std::size_t operator()(const KeyDigest& digest) const { return static_cast<std::size_t>(digest.first); }
};

class PieceKeyWriter {
 public:
  std::string bytes;

  void number(double v);
  void raw(std::uint64_t v);
  void text(const std::string& t);
  void vec(const part::Vec3& v);
  void vec(const formats::Vec3& v);
  // Every field the pieces' equality compares: a new field that changes what
  // is built or drawn belongs here, or pieces differing in it would share a
  // solid and a picture.
  void piece(const part::PartGeometry& p);

  KeyDigest digest() const;

 private:
  void point(const geometry::Point& p);
  void arcs(const std::vector<geometry::EdgeArc>& list);
  void points(const std::vector<geometry::Point>& list);
  void ring(const geometry::Polygon& polygon);
  void rings(const std::vector<geometry::Polygon>& list);
  void texts(const std::vector<std::string>& list);
  template <class Int>
  void integers(const std::vector<Int>& list) {
    raw(list.size());
    for (const Int v : list) raw(static_cast<std::uint64_t>(v));
  }
};

}  // namespace kolvo::assembly
