// The key of the process-wide placement cache: two SipHash-1-3 digests (zero
// key) of one byte stream holding everything that decides a placement search:
// the six search settings, the rings of the shapes already on the board and
// the polygons and quarter-turn flag of the part. The part's id and spacing
// flags, the board's number and the order of requests stay out of it, so that
// identical requests share an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nest/records.h"
#include "nest/search/obstacle.h"

namespace kolvo::nest {

struct PlacementKey {
  std::uint64_t first = 0;   // over the byte 0, then the stream
  std::uint64_t second = 0;  // over the byte 1, then the stream
  friend bool operator==(const PlacementKey&, const PlacementKey&) = default;
};

struct PlacementKeyHash {
  std::size_t operator()(const PlacementKey& key) const noexcept {
    return static_cast<std::size_t>(key.first ^ (key.second * 0x9e3779b97f4a7c15ull));
  }
};

// The stream: settings as bit patterns; the count of placed shapes, then each
// shape's outline and hole rings (counts, then x and y bit patterns); the
// part's outline and holes (vertex counts and coordinates with every NaN
// written as the canonical quiet NaN, edge-arc entries); its quarter-turn byte.
// Counts are 8 bytes, everything little-endian.
PlacementKey placement_key(const NestPart& part, const std::vector<PlacedShape>& placed,
                           const SearchSettings& settings);

}  // namespace kolvo::nest
