#include "nest/search/carried_caches.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "nest/search/packed_cache.h"
#include "nest/search/placement_cache.h"

namespace kolvo::nest {
namespace {

std::atomic<bool> carrying_on{true};
std::atomic<std::uint64_t> uses{0};

// The map's key: the shape by address (the entries hold it) and the bit
// patterns of the settings and the step.
struct MapKey {
  const PartShape* shape = nullptr;
  std::array<std::uint64_t, 7> bits{};
  friend bool operator==(const MapKey&, const MapKey&) = default;
};

struct MapKeyHash {
  std::size_t operator()(const MapKey& k) const noexcept {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.shape);
    for (const std::uint64_t v : k.bits) h = (h ^ v) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

MapKey map_key(const CarriedCacheKey& key) {
  const SearchSettings& s = key.settings;
  return {key.shape.get(),
          {std::bit_cast<std::uint64_t>(s.area_width), std::bit_cast<std::uint64_t>(s.area_length),
           std::bit_cast<std::uint64_t>(s.spacing), std::bit_cast<std::uint64_t>(s.edge_clearance),
           std::bit_cast<std::uint64_t>(s.in_hole_clearance), std::bit_cast<std::uint64_t>(s.spacing_b),
           std::bit_cast<std::uint64_t>(key.step)}};
}

// One kept cache, packed, and the board it was searched on.
struct Kept {
  std::shared_ptr<const PartShape> shape;  // keeps the map key's address from being reused
  std::vector<PlacementKey> keys;
  std::vector<Bounds> bounds;
  PackedSearchCache cache;
  std::size_t bytes = 0;
};

// What one entry is counted as against kCarriedCacheBytes: its blocks as
// allocated, each with the allocator's header, and the control block that
// holds it.
std::size_t kept_bytes(const Kept& kept) {
  constexpr std::size_t kBlockHeader = 16;
  return sizeof(Kept) + 2 * sizeof(void*) + kept.keys.capacity() * sizeof(PlacementKey) +
         kept.bounds.capacity() * sizeof(Bounds) + kept.cache.bytes() + 4 * kBlockHeader;
}

// The obstacles in which two boards differ: those at the same index with
// other keys, and those past the shorter list; SIZE_MAX once past `most`.
std::size_t differences(std::span<const PlacementKey> a, std::span<const PlacementKey> b, std::size_t most) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t count = std::max(a.size(), b.size()) - common;
  if (count > most) return std::numeric_limits<std::size_t>::max();
  for (std::size_t i = 0; i < common; ++i)
    if (!(a[i] == b[i]) && ++count > most) return std::numeric_limits<std::size_t>::max();
  return count;
}

class CarriedCaches {
 public:
  std::vector<std::shared_ptr<const Kept>> candidates(const MapKey& key) {
    std::vector<std::shared_ptr<const Kept>> out;
    const std::lock_guard lock(mutex_);
    for (const Generation* g : {&newer_, &older_})
      if (auto found = g->map.find(key); found != g->map.end())
        out.insert(out.end(), found->second.begin(), found->second.end());
    return out;
  }

  void keep(const MapKey& key, std::shared_ptr<const Kept> kept) {
    const std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<const Kept>>& list = newer_.map[key];
    std::erase_if(list, [&](const std::shared_ptr<const Kept>& k) {
      const bool same = k->keys == kept->keys;
      if (same) newer_.bytes -= k->bytes;
      return same;
    });
    newer_.bytes += kept->bytes;
    list.insert(list.begin(), std::move(kept));
    while (list.size() > kCarriedPerShape) {
      newer_.bytes -= list.back()->bytes;
      list.pop_back();
    }
    if (newer_.bytes > kCarriedCacheBytes / 2) {
      older_ = std::move(newer_);
      newer_ = Generation{};
    }
  }

  std::size_t count() {
    const std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const Generation* g : {&newer_, &older_})
      for (const auto& [key, list] : g->map) n += list.size();
    return n;
  }

  void clear() {
    const std::lock_guard lock(mutex_);
    newer_ = Generation{};
    older_ = Generation{};
  }

 private:
  struct Generation {
    std::unordered_map<MapKey, std::vector<std::shared_ptr<const Kept>>, MapKeyHash> map;  // latest first
    std::size_t bytes = 0;
  };
  std::mutex mutex_;
  Generation newer_;  // guarded by mutex_
  Generation older_;  // guarded by mutex_
};

CarriedCaches& carried_caches() {
  static CarriedCaches* caches = new CarriedCaches();  // asked for by nest threads up to the process's end
  return *caches;
}

std::vector<Bounds> bounds_of(const ObstacleList& obstacles) {
  std::vector<Bounds> out;
  out.reserve(obstacles.size());
  for (const Obstacle& o : obstacles) out.push_back(o.bounds);
  return out;
}

}  // namespace

std::optional<CarriedCache> carried_search_cache(const CarriedCacheKey& key, std::span<const PlacementKey> keys,
                                                 const ObstacleList& obstacles) {
  if (key.shape == nullptr || keys.size() != obstacles.size()) return std::nullopt;
  const std::vector<std::shared_ptr<const Kept>> kept = carried_caches().candidates(map_key(key));
  const std::size_t most = std::min(kMostCarriedChanges, keys.size() / 2);
  const Kept* best = nullptr;
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  for (const std::shared_ptr<const Kept>& k : kept) {
    const std::size_t d = differences(k->keys, keys, std::min(most, fewest));
    if (d < fewest) {
      fewest = d;
      best = k.get();
    }
    if (fewest == 0) break;
  }
  if (best == nullptr) return std::nullopt;
  std::vector<std::size_t> changed;
  const std::size_t common = std::min(best->keys.size(), keys.size());
  for (std::size_t i = 0; i < common; ++i)
    if (!(best->keys[i] == keys[i])) changed.push_back(i);
  // A copy that cannot be made leaves the search to start afresh.
  try {
    CarriedCache carried{best->cache.unpack(), fewest};
    const std::vector<Bounds> now = bounds_of(obstacles);
    carry_search_cache(carried.cache, best->bounds, now, changed);
    uses.fetch_add(1, std::memory_order_relaxed);
    return carried;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

void keep_search_cache(const CarriedCacheKey& key, std::span<const PlacementKey> keys, const ObstacleList& obstacles,
                       const ShapeSearchCache& cache) {
  if (key.shape == nullptr || keys.size() != obstacles.size()) return;
  // A copy that cannot be made is not kept: the next nest starts afresh there.
  try {
    auto kept = std::make_shared<Kept>();
    kept->shape = key.shape;
    kept->keys.assign(keys.begin(), keys.end());
    kept->bounds = bounds_of(obstacles);
    kept->cache = PackedSearchCache(cache);
    kept->bytes = kept_bytes(*kept);
    if (kept->bytes > kCarriedCacheBytes / 8) return;  // one cache would crowd out the rest
    carried_caches().keep(map_key(key), std::move(kept));
  } catch (const std::bad_alloc&) {
  }
}

bool cache_carrying_wanted() {
  if (!carrying_on.load(std::memory_order_relaxed)) return false;
  const std::shared_ptr<PlacementMemory> memory = installed_placement_memory();
  return memory != nullptr && memory->carrying();
}

bool set_cache_carrying_enabled(bool enabled) { return carrying_on.exchange(enabled, std::memory_order_relaxed); }

std::size_t carried_cache_count() { return carried_caches().count(); }
std::uint64_t carried_cache_uses() { return uses.load(std::memory_order_relaxed); }
void clear_carried_caches() { carried_caches().clear(); }

}  // namespace kolvo::nest
