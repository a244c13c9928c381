// The memory of placement searches: every search's outcome (a place, or none)
// under the key of everything that decides it, so a repeated situation gets
// the search's own answer. A nest asks its thread's installed memory (a
// stock's: the next nest after an edit finds every unchanged placement,
// whatever nests meanwhile), then the process-wide one (a design opened again
// finds its nest), and stores to both. One lock per memory, held for a lookup
// or store, never during a search; failures are never stored. Two
// generations: the newer takes the stores and at half the bound's entries or
// bytes becomes the older, the older dropped; a hit in the older is copied
// into the newer, so what the last nests used survives.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "nest/nest_engine.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "nest/search/in_flight.h"
#include "nest/search/obstacle.h"
#include "nest/search/placement_key.h"
#include "nest/search/two_generations.h"

namespace kolvo::nest {

// One memory's bounds, both generations together, of placements and of
// obstacles built from placed shapes (a placement from memory takes its
// obstacle from memory too: building one costs more than many lookups).
inline constexpr std::size_t kPlacementMemoryEntries = 20000;
inline constexpr std::size_t kPlacementMemoryBytes = std::size_t{48} << 20;
inline constexpr std::size_t kObstacleMemoryEntries = 8192;
inline constexpr std::size_t kObstacleMemoryBytes = std::size_t{32} << 20;

// Where a strip compaction (strip_compact.cpp) left its pile: per piece, in
// the pile's order, its corner and quarter turns (`part` is the piece's index
// in the pile); no pieces where it found no shorter pile. The compaction is
// the costliest step of a strip's nest and gives the same answer for the same
// pile at any processor count, so an order whose parts did not change keeps
// its layout at the next nest instead of seconds of the same work again. A
// pile is at most a few hundred pieces of three words.
struct CompactedPile {
  std::vector<Placement> pieces;
};
inline constexpr std::size_t kCompactionMemoryEntries = 256;

class PlacementMemory {
 public:
  // None when nothing is stored; a stored "no place" is an empty inner value.
  std::optional<std::optional<PlacedShape>> lookup(const PlacementKey& key);
  void store(const PlacementKey& key, std::optional<PlacedShape> outcome);
  std::size_t size() const;
  std::size_t bytes() const;
  void clear();

  // From memory, else built (Obstacle::from_placed) and remembered. The shared
  // one is counted once against the bound however many boards hold it, and a
  // board holding it keeps it alive after the memory lets it go.
  Obstacle obstacle(const PlacedShape& shape);
  std::shared_ptr<const Obstacle> shared_obstacle(const PlacedShape& shape);
  // The same with the shape's obstacle_key already made.
  std::shared_ptr<const Obstacle> shared_obstacle(const PlacedShape& shape, const PlacementKey& key);
  std::size_t obstacle_count() const;
  std::size_t obstacle_bytes() const;

  // The compaction kept under the key (compaction_key in strip_compact.cpp),
  // or none.
  std::shared_ptr<const CompactedPile> compaction(const PlacementKey& key);
  void keep_compaction(const PlacementKey& key, std::shared_ptr<const CompactedPile> pile);
  std::size_t compaction_count() const;

  // Whether nests under this memory keep their search caches for the next nest
  // and start from those kept (carried_caches.h). A job's nest turns it on
  // where its board is the previous nest's (an edit of the pieces, mostly
  // followed by another): after a first nest or a new board size the copies
  // would serve no nest. Off until set.
  void set_carrying(bool carrying) { carrying_.store(carrying, std::memory_order_relaxed); }
  bool carrying() const { return carrying_.load(std::memory_order_relaxed); }

 private:
  template <class Value>
  struct Generation {
    std::unordered_map<PlacementKey, Value, PlacementKeyHash> map;
    std::size_t bytes = 0;
  };
  // Lock held. A generation turned out to make room goes to `retired`, for
  // the caller to drop once the lock is released: ten thousand shapes take a
  // while to free, and every pass side by side waits on this lock.
  // Outcomes are held shared, so that a lookup holds the lock for a pointer's
  // copy and copies the shape's rings after it: every pass side by side asks
  // this memory at every placement, and copying rings under the lock made the
  // passes wait for one another. `bytes`: placement_entry_bytes of the outcome.
  using KeptOutcome = std::shared_ptr<const std::optional<PlacedShape>>;
  void put(const PlacementKey& key, KeptOutcome outcome, std::size_t bytes, Generation<KeptOutcome>& retired);
  void put_obstacle(const PlacementKey& key, std::shared_ptr<const Obstacle> obstacle,
                    Generation<std::shared_ptr<const Obstacle>>& retired);

  std::atomic<bool> carrying_{false};
  mutable std::mutex mutex_;
  std::condition_variable obstacle_built_;  // an obstacle of obstacles_building_ is in, or its build failed
  std::unordered_set<PlacementKey, PlacementKeyHash> obstacles_building_;  // guarded by mutex_
  Generation<KeptOutcome> newer_;
  Generation<KeptOutcome> older_;
  Generation<std::shared_ptr<const Obstacle>> newer_obstacles_;
  Generation<std::shared_ptr<const Obstacle>> older_obstacles_;
  TwoGenerations<std::unordered_map<PlacementKey, std::shared_ptr<const CompactedPile>, PlacementKeyHash>>
      compactions_{kCompactionMemoryEntries};  // guarded by mutex_
};

// What one entry is counted as against kPlacementMemoryBytes, and one
// obstacle against kObstacleMemoryBytes.
std::size_t placement_entry_bytes(const std::optional<PlacedShape>& outcome);
std::size_t obstacle_entry_bytes(const Obstacle& obstacle);
// The key of a shape's obstacle: its shape_digest.
PlacementKey obstacle_key(const PlacedShape& shape);

// The installed one, else the process-wide one (the installed one alone:
// installed_placement_memory).
PlacementMemory& current_placement_memory();

// The installed memory first, then the process-wide one (a hit there copied
// into the installed one); a store goes to both.
std::optional<std::optional<PlacedShape>> lookup_placement(const PlacementKey& key);
void store_placement(const PlacementKey& key, std::optional<PlacedShape> outcome);
// The same for compactions: the installed memory first, then the
// process-wide one (a hit there copied into the installed one).
std::shared_ptr<const CompactedPile> lookup_compaction(const PlacementKey& key);
void store_compaction(const PlacementKey& key, std::shared_ptr<const CompactedPile> pile);
// One search per placement however many threads ask for it at once: a
// thread that misses the memory claims the key before it searches, and one
// that finds the key claimed waits for that search's outcome (in_flight.h)
// instead of searching it again, at most kPlacementSearchWait.
inline constexpr std::chrono::milliseconds kPlacementSearchWait{1000};
using PlacementSearchClaim = InFlight<PlacementKey, PlacementKeyHash>::Claim;
PlacementSearchClaim claim_placement_search(const PlacementKey& key);
// Waits while another thread holds the key's claim, then what memory holds.
std::optional<std::optional<PlacedShape>> await_placement(const PlacementKey& key);

// What memory holds for the key, else what `search()` finds, stored, the key
// claimed meanwhile; a failure is returned unstored.
template <class Search>
Result<std::optional<PlacedShape>, NestError> remembered_or_searched(const PlacementKey& key, Search&& search) {
  if (auto stored = lookup_placement(key)) return std::move(*stored);
  PlacementSearchClaim claim = claim_placement_search(key);
  if (!claim.held()) {
    if (auto stored = await_placement(key)) return std::move(*stored);
  } else if (auto stored = lookup_placement(key)) {
    return std::move(*stored);  // stored between the look and the claim
  }
  Result<std::optional<PlacedShape>, NestError> found = search();
  if (found) store_placement(key, *found);
  return found;
}

// The obstacle of the shape from the calling thread's memory.
Obstacle remembered_obstacle(const PlacedShape& shape);
// The shared one, the shape's obstacle_key given.
std::shared_ptr<const Obstacle> shared_remembered_obstacle(const PlacedShape& shape, const PlacementKey& key);

}  // namespace kolvo::nest
