#include "nest/search/placement_cache.h"

#include <chrono>
#include <utility>

#include "nest/search/placement_search.h"

namespace kolvo::nest {
namespace {

// How long a thread waits for the obstacle another is building (a few
// milliseconds at most) before it builds it too.
constexpr std::chrono::seconds kObstacleBuildWait{1};

PlacementMemory& process_memory() {
  static PlacementMemory* instance = new PlacementMemory;  // lives to the end of the process
  return *instance;
}

thread_local std::shared_ptr<PlacementMemory> installed;

}  // namespace

std::size_t placement_entry_bytes(const std::optional<PlacedShape>& outcome) {
  // The map's node and bucket beside the key and the value's pointer, the
  // value with its shared count.
  std::size_t bytes = sizeof(PlacementKey) + sizeof(std::shared_ptr<const std::optional<PlacedShape>>) +
                      sizeof(std::optional<PlacedShape>) + 8 * sizeof(void*);
  if (!outcome) return bytes;
  bytes += ring_bytes(outcome->footprint) + ring_bytes(outcome->outline);
  for (const Ring& hole : outcome->holes) bytes += ring_bytes(hole);
  // The ring the part was placed from, which the entry keeps alive: shared
  // with its shape and other entries, but counted with each, so that the
  // bound holds whatever outlives the shape.
  if (outcome->core_source) bytes += sizeof(OutlineCore) + ring_bytes(outcome->core_source->points());
  return bytes;
}

std::size_t obstacle_entry_bytes(const Obstacle& o) {
  std::size_t bytes = sizeof(PlacementKey) + sizeof(Obstacle) + sizeof(std::shared_ptr<const Obstacle>) + 8 * sizeof(void*);
  bytes += ring_bytes(o.outline) + ring_bytes(o.falling) + ring_bytes(o.rightmost) + ring_bytes(o.hull) +
           bands_bytes(o.bands) + bands_bytes(o.columns) + bands_bytes(o.hull_bands) + o.holes.capacity() * sizeof(ObstacleHole);
  for (const ObstacleHole& hole : o.holes) {
    bytes += ring_bytes(hole.points);
    // A hole's bands are made when first tested, mostly after the store:
    // counted as if made (each edge in about one band, both ways), so the
    // bound holds whichever tests come.
    if (const HoleEdges::Made* made = hole.edges.made())
      bytes += bands_bytes(made->bands) + bands_bytes(made->columns) + sizeof(HoleEdges::Made);
    else
      bytes += 2 * hole.points.size() * (sizeof(Edge) + sizeof(std::uint32_t) + 2 * sizeof(double)) +
               sizeof(HoleEdges::Made);
  }
  return bytes;
}

PlacementKey obstacle_key(const PlacedShape& shape) { return shape_digest(shape); }

std::optional<std::optional<PlacedShape>> PlacementMemory::lookup(const PlacementKey& key) {
  KeptOutcome kept;
  {
    Generation<KeptOutcome> retired;
    std::lock_guard lock(mutex_);
    if (auto found = newer_.map.find(key); found != newer_.map.end()) {
      kept = found->second;
    } else if (auto old = older_.map.find(key); old != older_.map.end()) {
      kept = old->second;
      put(key, kept, placement_entry_bytes(*kept), retired);
    }
  }
  if (kept == nullptr) return std::nullopt;
  return *kept;
}

void PlacementMemory::store(const PlacementKey& key, std::optional<PlacedShape> outcome) {
  const std::size_t bytes = placement_entry_bytes(outcome);
  KeptOutcome kept = std::make_shared<const std::optional<PlacedShape>>(std::move(outcome));
  Generation<KeptOutcome> retired;
  std::lock_guard lock(mutex_);
  put(key, std::move(kept), bytes, retired);
}

void PlacementMemory::put(const PlacementKey& key, KeptOutcome outcome, std::size_t bytes,
                          Generation<KeptOutcome>& retired) {
  if (auto present = newer_.map.find(key); present != newer_.map.end()) {
    newer_.bytes -= placement_entry_bytes(*present->second);
    newer_.bytes += bytes;
    present->second = std::move(outcome);
    return;
  }
  if (newer_.map.size() + 1 > kPlacementMemoryEntries / 2 || newer_.bytes + bytes > kPlacementMemoryBytes / 2) {
    retired = std::exchange(older_, std::move(newer_));
    newer_ = {};
  }
  newer_.map.emplace(key, std::move(outcome));
  newer_.bytes += bytes;
}

Obstacle PlacementMemory::obstacle(const PlacedShape& shape) { return *shared_obstacle(shape); }

std::shared_ptr<const Obstacle> PlacementMemory::shared_obstacle(const PlacedShape& shape) {
  return shared_obstacle(shape, obstacle_key(shape));
}

std::shared_ptr<const Obstacle> PlacementMemory::shared_obstacle(const PlacedShape& shape, const PlacementKey& key) {
  bool own = true;  // this thread builds the obstacle and tells the waiters
  Generation<std::shared_ptr<const Obstacle>> retired;
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (auto at = newer_obstacles_.map.find(key); at != newer_obstacles_.map.end()) return at->second;
      if (auto old = older_obstacles_.map.find(key); old != older_obstacles_.map.end()) {
        std::shared_ptr<const Obstacle> found = old->second;
        put_obstacle(key, found, retired);
        return found;
      }
      // Passes side by side often commit the same shape at the same place
      // at once: the obstacle another thread is building now is waited for,
      // not built twice; past a generous wait, built here as well.
      if (!obstacles_building_.contains(key)) break;
      if (obstacle_built_.wait_for(lock, kObstacleBuildWait) == std::cv_status::timeout &&
          obstacles_building_.contains(key)) {
        own = false;
        break;
      }
    }
    if (own) obstacles_building_.insert(key);
  }
  // Whatever happens to the build, the waiters are let go (to build it
  // themselves where this one failed).
  struct LetGo {
    PlacementMemory& memory;
    const PlacementKey& key;
    bool own;
    ~LetGo() {
      if (!own) return;
      {
        std::lock_guard lock(memory.mutex_);
        memory.obstacles_building_.erase(key);
      }
      memory.obstacle_built_.notify_all();
    }
  } let_go{*this, key, own};
  auto built = std::make_shared<const Obstacle>(Obstacle::from_placed(shape));
  std::lock_guard lock(mutex_);
  if (!newer_obstacles_.map.contains(key)) put_obstacle(key, built, retired);
  return built;
}

void PlacementMemory::put_obstacle(const PlacementKey& key, std::shared_ptr<const Obstacle> obstacle,
                                   Generation<std::shared_ptr<const Obstacle>>& retired) {
  // An obstacle in both generations is counted in both, though held once:
  // the bound errs on the side of less.
  const std::size_t bytes = obstacle_entry_bytes(*obstacle);
  if (newer_obstacles_.map.size() + 1 > kObstacleMemoryEntries / 2 ||
      newer_obstacles_.bytes + bytes > kObstacleMemoryBytes / 2) {
    retired = std::exchange(older_obstacles_, std::move(newer_obstacles_));
    newer_obstacles_ = {};
  }
  newer_obstacles_.map.emplace(key, std::move(obstacle));
  newer_obstacles_.bytes += bytes;
}

std::size_t PlacementMemory::obstacle_count() const {
  std::lock_guard lock(mutex_);
  return newer_obstacles_.map.size() + older_obstacles_.map.size();
}

std::size_t PlacementMemory::obstacle_bytes() const {
  std::lock_guard lock(mutex_);
  return newer_obstacles_.bytes + older_obstacles_.bytes;
}

std::size_t PlacementMemory::size() const {
  std::lock_guard lock(mutex_);
  return newer_.map.size() + older_.map.size();
}

std::size_t PlacementMemory::bytes() const {
  std::lock_guard lock(mutex_);
  return newer_.bytes + older_.bytes;
}

void PlacementMemory::clear() {
  std::lock_guard lock(mutex_);
  // Builds under way put their obstacles in after the clear, as if built
  // just after it.
  newer_ = {};
  older_ = {};
  newer_obstacles_ = {};
  older_obstacles_ = {};
  compactions_.clear();
}

std::shared_ptr<const CompactedPile> PlacementMemory::compaction(const PlacementKey& key) {
  std::lock_guard lock(mutex_);
  return compactions_.find([&key](auto& map) { return map.find(key); }).value_or(nullptr);
}

void PlacementMemory::keep_compaction(const PlacementKey& key, std::shared_ptr<const CompactedPile> pile) {
  if (pile == nullptr) return;
  std::lock_guard lock(mutex_);
  compactions_.emplace(key, std::move(pile));
}

std::size_t PlacementMemory::compaction_count() const {
  std::lock_guard lock(mutex_);
  return compactions_.size();
}

PlacementMemory& current_placement_memory() { return installed ? *installed : process_memory(); }
std::shared_ptr<PlacementMemory> installed_placement_memory() { return installed; }

ScopedPlacementMemory::ScopedPlacementMemory(std::shared_ptr<PlacementMemory> memory)
    : previous_(std::exchange(installed, std::move(memory))) {}
ScopedPlacementMemory::~ScopedPlacementMemory() { installed = std::move(previous_); }

std::optional<std::optional<PlacedShape>> lookup_placement(const PlacementKey& key) {
  if (installed == nullptr) return process_memory().lookup(key);
  if (auto own = installed->lookup(key)) return own;
  auto shared = process_memory().lookup(key);
  if (shared) installed->store(key, *shared);
  return shared;
}

void store_placement(const PlacementKey& key, std::optional<PlacedShape> outcome) {
  if (installed != nullptr) installed->store(key, outcome);
  process_memory().store(key, std::move(outcome));
}

std::shared_ptr<const CompactedPile> lookup_compaction(const PlacementKey& key) {
  if (installed == nullptr) return process_memory().compaction(key);
  if (auto own = installed->compaction(key)) return own;
  auto shared = process_memory().compaction(key);
  if (shared) installed->keep_compaction(key, shared);
  return shared;
}

void store_compaction(const PlacementKey& key, std::shared_ptr<const CompactedPile> pile) {
  if (installed != nullptr) installed->keep_compaction(key, pile);
  process_memory().keep_compaction(key, std::move(pile));
}

namespace {

InFlight<PlacementKey, PlacementKeyHash>& placement_searches() {
  static auto* searches = new InFlight<PlacementKey, PlacementKeyHash>;  // lives to the end of the process
  return *searches;
}

}  // namespace

PlacementSearchClaim claim_placement_search(const PlacementKey& key) { return {placement_searches(), key}; }

std::optional<std::optional<PlacedShape>> await_placement(const PlacementKey& key) {
  placement_searches().wait(key, kPlacementSearchWait);
  return lookup_placement(key);
}

Obstacle remembered_obstacle(const PlacedShape& shape) { return current_placement_memory().obstacle(shape); }
std::shared_ptr<const Obstacle> shared_remembered_obstacle(const PlacedShape& shape, const PlacementKey& key) {
  return current_placement_memory().shared_obstacle(shape, key);
}

std::size_t placement_cache_size() { return current_placement_memory().size(); }

void clear_placement_cache() { current_placement_memory().clear(); }

Result<std::optional<PlacedShape>, NestError> place_with_cache(const NestPart& part,
                                                               const std::vector<PlacedShape>& placed,
                                                               const SearchSettings& settings) {
  // Each shape's digest, made once: it goes into the key and names the
  // shape's obstacle in memory (the key is placement_key's).
  std::vector<PlacementKey> digests;
  digests.reserve(placed.size());
  PlacedKeyStream stream;
  for (const PlacedShape& shape : placed) {
    digests.push_back(shape_digest(shape));
    stream.add(digests.back());
  }
  const PlacementKey key = stream_placement_key(part, stream, settings);
  auto found = remembered_or_searched(key, [&] {
    // The shapes' obstacles from memory, read where it keeps them: a strip
    // packed member by member would otherwise build every earlier member's
    // obstacle again for each.
    std::vector<std::shared_ptr<const Obstacle>> held;
    std::vector<const Obstacle*> addresses;
    held.reserve(placed.size());
    addresses.reserve(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
      held.push_back(shared_remembered_obstacle(placed[i], digests[i]));
      addresses.push_back(held.back().get());
    }
    return search_placement(part, ObstacleList(addresses), settings, nullptr, 0);
  });
  if (found && *found) (*found)->part = part.id;
  return found;
}

}  // namespace kolvo::nest
