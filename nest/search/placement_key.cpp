#include "nest/search/placement_key.h"

#include <bit>
#include <cmath>

#include "base/siphash.h"

namespace kolvo::nest {
namespace {

constexpr std::uint64_t kCanonicalNaN = 0x7ff8000000000000ull;

// Feeds the two digests the same stream; each was started with its own byte.
class KeyStream {
 public:
  KeyStream() {
    first_.write_u8(0);
    second_.write_u8(1);
  }
  void u8(std::uint8_t v) {
    first_.write_u8(v);
    second_.write_u8(v);
  }
  void u64(std::uint64_t v) {
    first_.write_u64(v);
    second_.write_u64(v);
  }
  void count(std::size_t n) { u64(static_cast<std::uint64_t>(n)); }
  void bits(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void canonical(double v) { u64(std::isnan(v) ? kCanonicalNaN : std::bit_cast<std::uint64_t>(v)); }
  PlacementKey key() const { return {first_.finish(), second_.finish()}; }

 private:
  SipHasher13 first_;
  SipHasher13 second_;
};

void write_ring(KeyStream& s, const Ring& ring) {
  s.count(ring.size());
  for (const Point& p : ring) {
    s.bits(p.x);
    s.bits(p.y);
  }
}

void write_polygon(KeyStream& s, const geometry::Polygon& polygon) {
  s.count(polygon.vertices().size());
  for (const Point& p : polygon.vertices()) {
    s.canonical(p.x);
    s.canonical(p.y);
  }
  s.count(polygon.edge_arcs().size());
  for (const geometry::EdgeArc& arc : polygon.edge_arcs()) {
    const bool curved = arc.kind != geometry::EdgeArcKind::Straight;
    s.u64(curved ? 1 : 0);
    if (!curved) continue;
    s.canonical(arc.centre.x);
    s.canonical(arc.centre.y);
    s.u8(arc.clockwise ? 1 : 0);
    s.u8(static_cast<std::uint8_t>(arc.kind));
  }
}

}  // namespace

PlacementKey placement_key(const NestPart& part, const std::vector<PlacedShape>& placed,
                           const SearchSettings& settings) {
  KeyStream s;
  for (double v : {settings.area_width, settings.area_height, settings.spacing, settings.edge_clearance,
                   settings.in_hole_clearance, settings.spacing_b})
    s.bits(v);
  s.count(placed.size());
  for (const PlacedShape& shape : placed) {
    write_ring(s, shape.outline);
    s.count(shape.holes.size());
    for (const Ring& hole : shape.holes) write_ring(s, hole);
  }
  write_polygon(s, *part.outline);
  const std::size_t holes = part.holes ? part.holes->size() : 0;
  s.count(holes);
  for (std::size_t i = 0; i < holes; ++i) write_polygon(s, (*part.holes)[i]);
  s.u8(part.may_quarter_turn ? 1 : 0);
  return s.key();
}

}  // namespace kolvo::nest
