// The key of the placement cache: two SipHash-1-3 digests (zero key) of one
// byte stream of everything that decides a placement search: the rings of the
// shapes on the board, the six search settings, the part's polygons and
// quarter-turn flag. The part's id and spacing flags, the board's number and
// the order of requests stay out, so identical requests share an entry. The
// placed shapes lead, each as its rings' digests, so a board keeps its stream
// as shapes are added (PlacedKeyStream); the part comes last as its polygons'
// digests, made once for every board it is tried on. A key then costs a few
// words, not every ring again; a shape's digests are also its obstacle's key
// in the placement memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/siphash.h"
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

// Both digests of the shape's outline ring and hole rings (counts, then x and
// y bit patterns), as a stream of that shape alone gives them.
PlacementKey shape_digest(const PlacedShape& shape);

// Both digests of the part's outline and holes (vertex counts and
// coordinates with every NaN written as the canonical quiet NaN, edge-arc
// entries) and its quarter-turn word.
PlacementKey part_digest(const NestPart& part);

// The digests the nest's stores are keyed by: part_digest, and `vertices`
// (SipHash-1-3 of the rings' sizes and vertices' bits: outline, hole count,
// holes; no arcs, no flag) for the prepared shapes' store. Kept by the polygon
// objects' identity (an entry holds them, so no address is reused): a part is
// looked up on every open board of every pass, and hashing every vertex each
// time cost more than the lookup. A null outline hashes as none, unkept.
struct PartDigests {
  PlacementKey part;
  std::uint64_t vertices = 0;
};
PartDigests part_digests(const NestPart& part);
PartDigests part_digests(const std::shared_ptr<const geometry::Polygon>& outline,
                         const std::shared_ptr<const std::vector<geometry::Polygon>>& holes, bool may_quarter_turn);

// Both digests fed the placed shapes, in order.
class PlacedKeyStream {
 public:
  PlacedKeyStream();
  // Each shape as the word 1 and the two words of its shape_digest.
  void add(const PlacedShape& shape);
  void add(const PlacementKey& shape_digest);
  std::size_t count() const { return count_; }

 private:
  friend PlacementKey stream_placement_key(const PlacementKey& part, const PlacedKeyStream& placed,
                                           const SearchSettings& settings);
  friend PlacementKey shape_digest(const PlacedShape& shape);
  friend PlacementKey part_digest(const NestPart& part);
  void u64(std::uint64_t v) {
    first_.write_u64(v);
    second_.write_u64(v);
  }
  SipHasher13 first_;
  SipHasher13 second_;
  std::size_t count_ = 0;
};

// The stream: the placed shapes (as PlacedKeyStream writes them); the word 0
// and their count; the settings as bit patterns; the two words of the part's
// part_digest. Every item is a little-endian 8-byte word.
PlacementKey stream_placement_key(const PlacementKey& part, const PlacedKeyStream& placed,
                                  const SearchSettings& settings);
PlacementKey stream_placement_key(const NestPart& part, const PlacedKeyStream& placed, const SearchSettings& settings);
// The same for shapes given as a list.
PlacementKey placement_key(const NestPart& part, const std::vector<PlacedShape>& placed,
                           const SearchSettings& settings);

}  // namespace kolvo::nest
