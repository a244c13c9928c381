#include "nest/search/placement_key.h"

#include <bit>
#include <cmath>

namespace kolvo::nest {
namespace {

constexpr std::uint64_t kCanonicalNaN = 0x7ff8000000000000ull;

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }
std::uint64_t canonical(double v) { return std::isnan(v) ? kCanonicalNaN : std::bit_cast<std::uint64_t>(v); }

template <class Write>
void write_ring(const Write& u64, const Ring& ring) {
  u64(ring.size());
  for (const Point& p : ring) {
    u64(bits(p.x));
    u64(bits(p.y));
  }
}

template <class Write>
void write_polygon(const Write& u64, const geometry::Polygon& polygon) {
  u64(polygon.vertices().size());
  for (const Point& p : polygon.vertices()) {
    u64(canonical(p.x));
    u64(canonical(p.y));
  }
  u64(polygon.edge_arcs().size());
  for (const geometry::EdgeArc& arc : polygon.edge_arcs()) {
    const bool curved = arc.kind != geometry::EdgeArcKind::Straight;
    u64(curved ? 1 : 0);
    if (!curved) continue;
    u64(canonical(arc.centre.x));
    u64(canonical(arc.centre.y));
    u64(arc.clockwise ? 1 : 0);
    u64(static_cast<std::uint64_t>(arc.kind));
  }
}

}  // namespace

PlacedKeyStream::PlacedKeyStream() {
  // Each digest starts with its own word, so the two are independent.
  first_.write_u64(0);
  second_.write_u64(1);
}

PlacementKey shape_digest(const PlacedShape& shape) {
  PlacedKeyStream s;
  const auto write = [&s](std::uint64_t v) { s.u64(v); };
  s.u64(1);
  write_ring(write, shape.outline);
  s.u64(shape.holes.size());
  for (const Ring& hole : shape.holes) write_ring(write, hole);
  s.u64(2);
  return {s.first_.finish(), s.second_.finish()};
}

PlacementKey part_digest(const NestPart& part) {
  PlacedKeyStream s;
  const auto write = [&s](std::uint64_t v) { s.u64(v); };
  s.u64(3);
  write_polygon(write, *part.outline);
  const std::size_t holes = part.holes ? part.holes->size() : 0;
  s.u64(holes);
  for (std::size_t i = 0; i < holes; ++i) write_polygon(write, (*part.holes)[i]);
  s.u64(part.may_quarter_turn ? 1 : 0);
  return {s.first_.finish(), s.second_.finish()};
}

void PlacedKeyStream::add(const PlacedShape& shape) { add(shape_digest(shape)); }

void PlacedKeyStream::add(const PlacementKey& shape_digest) {
  u64(1);
  u64(shape_digest.first);
  u64(shape_digest.second);
  ++count_;
}

PlacementKey stream_placement_key(const PlacementKey& part, const PlacedKeyStream& placed,
                                  const SearchSettings& settings) {
  PlacedKeyStream s = placed;
  s.u64(0);
  s.u64(placed.count());
  for (double v : {settings.area_width, settings.area_height, settings.spacing, settings.edge_clearance,
                   settings.in_hole_clearance, settings.spacing_b})
    s.u64(bits(v));
  s.u64(part.first);
  s.u64(part.second);
  return {s.first_.finish(), s.second_.finish()};
}

PlacementKey stream_placement_key(const NestPart& part, const PlacedKeyStream& placed, const SearchSettings& settings) {
  return stream_placement_key(part_digest(part), placed, settings);
}

PlacementKey placement_key(const NestPart& part, const std::vector<PlacedShape>& placed,
                           const SearchSettings& settings) {
  PlacedKeyStream stream;
  for (const PlacedShape& shape : placed) stream.add(shape);
  return stream_placement_key(part, stream, settings);
}

}  // namespace kolvo::nest
