#include "nest/search/placement_cache.h"

#include <mutex>
#include <unordered_map>

#include "nest/search/placement_search.h"

namespace kolvo::nest {
namespace {

struct Cache {
  std::mutex mutex;
  std::unordered_map<PlacementKey, std::optional<PlacedShape>, PlacementKeyHash> map;
};

Cache& cache() {
  static Cache* instance = new Cache;  // lives to the end of the process
  return *instance;
}

}  // namespace

std::optional<std::optional<PlacedShape>> lookup_placement(const PlacementKey& key) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  auto found = c.map.find(key);
  if (found == c.map.end()) return std::nullopt;
  return found->second;
}

void store_placement(const PlacementKey& key, std::optional<PlacedShape> outcome) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  if (c.map.size() >= kPlacementCacheLimit) c.map.clear();
  c.map.insert_or_assign(key, std::move(outcome));
}

std::size_t placement_cache_size() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  return c.map.size();
}

void clear_placement_cache() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  c.map.clear();
}

Result<std::optional<PlacedShape>, NestError> place_with_cache(const NestPart& part,
                                                               const std::vector<PlacedShape>& placed,
                                                               const SearchSettings& settings) {
  const PlacementKey key = placement_key(part, placed, settings);
  if (auto stored = lookup_placement(key)) {
    if (*stored) (*stored)->part = part.id;
    return std::move(*stored);
  }
  auto found = search_placement(part, obstacles_of(placed), settings, nullptr, 0);
  if (!found) return found;
  store_placement(key, *found);
  return found;
}

}  // namespace kolvo::nest
