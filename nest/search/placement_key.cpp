/*
 * Reduces shapes, parts and search settings to pairs of 64-bit digests in two levels. shape_digest
 * and part_digest each boil geometry down to two words, and stream_placement_key hashes those
 * words together with the settings into the final key. Part digests pass through a process-wide
 * store behind one mutex, looked up by polygon address, while shape digests are computed at every
 * call. Equal inputs meet only because each writer emits its words in one fixed order, so both
 * sides of a comparison must come from the same writer.
 */
#include "nest/search/placement_key.h"

#include <bit>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "nest/search/two_generations.h"

namespace kolvo::nest {
namespace {

constexpr std::uint64_t kCanonicalNaN = 0x7ff8000000000000ull;

// 0.0 and -0.0 compare equal but have different bits, so they give different keys; that costs a
// repeated search, not a wrong answer.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }
std::uint64_t canonical(double v) { return std::isnan(v) ? kCanonicalNaN : std::bit_cast<std::uint64_t>(v); }

template <class Write>
void write_ring(const Write& u64, const Ring& ring) {
  // The size goes first so that ring boundaries count: rings of 3 and 4 points cannot hash like
  // rings of 4 and 3 over the same run of coordinates.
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
    // A straight edge ends at its 0 word, so whatever its centre and direction fields hold cannot
    // split the keys of equal outlines.
    if (!curved) continue;
    u64(canonical(arc.centre.x));
    u64(canonical(arc.centre.y));
    u64(arc.clockwise ? 1 : 0);
    u64(static_cast<std::uint64_t>(arc.kind));
  }
}

std::uint64_t vertices_digest(const geometry::Polygon* outline, const std::vector<geometry::Polygon>* holes) {
  SipHasher13 h;
  const auto ring = [&h](const geometry::Polygon& p) {
    h.write_u64(p.vertices().size());
    for (const geometry::Point& q : p.vertices()) {
      h.write_u64(std::bit_cast<std::uint64_t>(q.x));
      h.write_u64(std::bit_cast<std::uint64_t>(q.y));
    }
  };
  if (outline != nullptr) ring(*outline);
  // A null hole list writes nothing and an empty one writes a 0 count, so the two differ here,
  // though part_digest treats them alike.
  if (holes != nullptr) {
    h.write_u64(holes->size());
    for (const geometry::Polygon& hole : *holes) ring(hole);
  }
  return h.finish();
}

// Equality is by address, not by value: equal polygons in separate objects take separate entries,
// each hashed once to the same digests.
struct DigestKey {
  const geometry::Polygon* outline;
  const std::vector<geometry::Polygon>* holes;
  bool may_quarter_turn;
  friend bool operator==(const DigestKey&, const DigestKey&) = default;
};
struct DigestKeyHash {
  std::size_t operator()(const DigestKey& k) const noexcept {
    std::uint64_t h = std::bit_cast<std::uintptr_t>(k.outline) * 0x9e3779b97f4a7c15ull;
    h ^= std::bit_cast<std::uintptr_t>(k.holes) + 0x632be59bd9b4e019ull + (h << 6) + (h >> 2);
    h = (h ^ (k.may_quarter_turn ? 1 : 0)) * 0xbf58476d1ce4e5b9ull;
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
};
// The polygons are held beside their digests, so that their addresses stay
// theirs while the entry is kept.
struct KeptDigests {
  std::shared_ptr<const geometry::Polygon> outline;
  std::shared_ptr<const std::vector<geometry::Polygon>> holes;
  PartDigests digests;
};

constexpr std::size_t kKeptDigests = 4096;  // entries, in two generations (two_generations.h)

struct DigestStore {
  std::mutex mutex;
  using Map = std::unordered_map<DigestKey, KeptDigests, DigestKeyHash>;
  TwoGenerations<Map> map{kKeptDigests};
};

DigestStore& digest_store() {
  static DigestStore* store = new DigestStore;  // lives to the end of the process
  return *store;
}

}  // namespace

PartDigests part_digests(const std::shared_ptr<const geometry::Polygon>& outline,
                         const std::shared_ptr<const std::vector<geometry::Polygon>>& holes, bool may_quarter_turn) {
  // part_digest dereferences the outline, so a null one has to leave before that call.
  if (!outline) return {{}, vertices_digest(nullptr, holes.get())};
  const DigestKey key{outline.get(), holes.get(), may_quarter_turn};
  DigestStore& store = digest_store();
  {
    std::lock_guard lock(store.mutex);
    if (auto kept = store.map.find([&key](DigestStore::Map& map) { return map.find(key); })) return kept->digests;
  }
  // Hashing runs with the lock released, so a large part does not hold up other threads. Two
  // threads missing on the same key both hash it and get equal digests, so it does not matter
  // whose entry is kept.
  NestPart part;
  part.outline = outline;
  part.holes = holes;
  part.may_quarter_turn = may_quarter_turn;
  const PartDigests made{part_digest(part), vertices_digest(outline.get(), holes.get())};
  std::lock_guard lock(store.mutex);
  store.map.emplace(key, KeptDigests{outline, holes, made});
  return made;
}

PartDigests part_digests(const NestPart& part) { return part_digests(part.outline, part.holes, part.may_quarter_turn); }

PlacedKeyStream::PlacedKeyStream() {
  // Each digest starts with its own word, so the two are independent.
  first_.write_u64(0);
  second_.write_u64(1);
}

PlacementKey shape_digest(const PlacedShape& shape) {
  PlacedKeyStream s;
  const auto write = [&s](std::uint64_t v) { s.u64(v); };
  // The leading word, 1 here and 3 in part_digest, keeps a shape's stream from matching a part's.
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

// Order counts: the same shapes added in another order give another key.
void PlacedKeyStream::add(const PlacementKey& shape_digest) {
  u64(1);
  u64(shape_digest.first);
  u64(shape_digest.second);
  ++count_;
}

PlacementKey stream_placement_key(const PlacementKey& part, const PlacedKeyStream& placed,
                                  const SearchSettings& settings) {
  // Works on a copy, so the board's own stream stays open for further shapes. Each shape starts
  // with the word 1, so the 0 marks the end of the list. With two shapes placed, the words after
  // the stream's starting word are 6 for the shapes, 2 for the end mark and count, 6 settings and
  // 2 for the part, 16 in all.
  PlacedKeyStream s = placed;
  s.u64(0);
  s.u64(placed.count());
  for (double v : {settings.area_width, settings.area_length, settings.spacing, settings.edge_clearance,
                   settings.in_hole_clearance, settings.spacing_b})
    s.u64(bits(v));
  s.u64(part.first);
  s.u64(part.second);
  return {s.first_.finish(), s.second_.finish()};
}

PlacementKey stream_placement_key(const NestPart& part, const PlacedKeyStream& placed, const SearchSettings& settings) {
  return stream_placement_key(part_digests(part).part, placed, settings);
}

PlacementKey placement_key(const NestPart& part, const std::vector<PlacedShape>& placed,
                           const SearchSettings& settings) {
  PlacedKeyStream stream;
  for (const PlacedShape& shape : placed) stream.add(shape);
  return stream_placement_key(part, stream, settings);
}

}  // namespace kolvo::nest
