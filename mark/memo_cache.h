// A bounded, least-recently-used, thread-safe memo of costly renders (fitted
// art, traced symbols, decoded images, loaded fonts). Values are immutable and
// shared: a value handed out stays valid after its entry is evicted.
//
// The lock is held only for lookups, the insertion and the eviction, never
// while rendering: two threads missing the same key both render, and the first
// to store wins (the other's value is dropped and the stored one returned to
// both). A failed render stores nothing. Every locked access advances the
// memo clock; a hit stamps its entry, an insertion stamps the new entry, and
// the entry with the smallest stamp is evicted once the map exceeds its
// capacity, so the new entry is never the one evicted.
//
// A memo may also be bounded in bytes: each value is weighed once when it is
// stored, and the oldest entries go until the stored weight is within the
// bound again. A value heavier than the whole bound is handed out unstored.
// Stamps come from one clock shared by every memo, so a caller can note the
// time (memo_clock_now) before drawing a design and later drop what no draw
// has touched since (drop_unused_since): what a closed design alone used;
// or drop the entries a predicate picks (drop_if): what a deleted decal made.
//
// Floating-point parts of a key are held as their bit patterns (`float_bits`),
// so 0.0 and -0.0 differ and a NaN matches only the same NaN.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "base/result.h"

namespace kolvo::mark {

// What the memos of drawn art may hold, each bounded in bytes besides its
// count of entries, so that the art a design's decals decode stays within
// about half a gigabyte together however large each decal is: decoded PNG
// images and their dots (kRasterMemoBytes each, raster_art.h), parsed SVG
// artwork with its text, fitted art, and laid-out filled text.
inline constexpr std::size_t kSvgMemoBytes = std::size_t{96} << 20;
inline constexpr std::size_t kFitMemoBytes = std::size_t{96} << 20;
inline constexpr std::size_t kOutlineTextMemoBytes = std::size_t{64} << 20;

// The shared clock of every memo's stamps; it only moves forward.
inline std::atomic<std::uint64_t>& memo_clock() {
  static std::atomic<std::uint64_t> clock{0};
  return clock;
}
inline std::uint64_t memo_clock_now() { return memo_clock().load(); }

inline std::uint64_t float_bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Mixes one more hash into a running one.
inline std::size_t hash_combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <class K, class V, class Hash = std::hash<K>>
class MemoCache {
 public:
  using Value = std::shared_ptr<const V>;

  using Weigh = std::function<std::size_t(const V&)>;
  using WeighKey = std::function<std::size_t(const K&)>;

  explicit MemoCache(std::size_t capacity) : capacity_(capacity) {}
  // At most `capacity` entries weighing at most `max_bytes` together.
  MemoCache(std::size_t capacity, std::size_t max_bytes, Weigh weigh)
      : capacity_(capacity), max_bytes_(max_bytes), weigh_(std::move(weigh)) {}
  // The same with the keys weighed too, for keys as large as their values
  // (the whole text of an artwork).
  MemoCache(std::size_t capacity, std::size_t max_bytes, Weigh weigh, WeighKey weigh_key)
      : capacity_(capacity), max_bytes_(max_bytes), weigh_(std::move(weigh)), weigh_key_(std::move(weigh_key)) {}
  MemoCache(const MemoCache&) = delete;
  MemoCache& operator=(const MemoCache&) = delete;

  // The stored value for `key`, or the value `render` makes (a Result<V>),
  // stored; a render failure is returned unchanged.
  template <class Render>
  Result<Value> get_or_render(const K& key, Render&& render) {
    {
      std::lock_guard lock(mutex_);
      const std::uint64_t tick = ++memo_clock();
      if (auto found = map_.find(key); found != map_.end()) {
        found->second.stamp = tick;
        return found->second.value;
      }
    }
    auto made = std::forward<Render>(render)();
    if (!made.has_value()) return Unexpected{std::move(made).error()};
    Value fresh = std::make_shared<const V>(std::move(made).value());
    const std::size_t weight = (weigh_ ? weigh_(*fresh) : 0) + (weigh_key_ ? weigh_key_(key) : 0);
    std::lock_guard lock(mutex_);
    const std::uint64_t tick = ++memo_clock();
    ++renders_;
    if (auto found = map_.find(key); found != map_.end()) {
      found->second.stamp = tick;
      return found->second.value;
    }
    if (weight > max_bytes_) return fresh;
    map_.emplace(key, Entry{fresh, tick, weight});
    bytes_ += weight;
    while (map_.size() > 1 && (map_.size() > capacity_ || bytes_ > max_bytes_)) evict_oldest();
    return fresh;
  }

  // The stored value for `key` (stamped as a lookup), or none; renders nothing.
  Value find(const K& key) {
    std::lock_guard lock(mutex_);
    const std::uint64_t tick = ++memo_clock();
    auto found = map_.find(key);
    if (found == map_.end()) return nullptr;
    found->second.stamp = tick;
    return found->second.value;
  }

  // Drops every entry not looked up or stored after `time` (a memo_clock_now
  // reading); values already handed out stay valid for their holders.
  void drop_unused_since(std::uint64_t time) {
    std::lock_guard lock(mutex_);
    for (auto it = map_.begin(); it != map_.end();) {
      if (it->second.stamp > time) {
        ++it;
        continue;
      }
      bytes_ -= it->second.weight;
      it = map_.erase(it);
    }
  }

  // Drops every entry for which `drop(key, value)` holds, under the lock (so
  // `drop` must not touch this memo); gives how many went. Values already
  // handed out stay valid for their holders.
  template <class Pred>
  std::size_t drop_if(Pred&& drop) {
    std::lock_guard lock(mutex_);
    std::size_t dropped = 0;
    for (auto it = map_.begin(); it != map_.end();) {
      if (!drop(it->first, *it->second.value)) {
        ++it;
        continue;
      }
      bytes_ -= it->second.weight;
      it = map_.erase(it);
      ++dropped;
    }
    return dropped;
  }

  // The stored weight of a memo bounded in bytes (0 for any other).
  std::size_t bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

  // How many renders have been stored or dropped after a successful render.
  std::uint64_t render_count() const {
    std::lock_guard lock(mutex_);
    return renders_;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return map_.size();
  }

  bool contains(const K& key) const {
    std::lock_guard lock(mutex_);
    return map_.contains(key);
  }

 private:
  struct Entry {
    Value value;
    std::uint64_t stamp = 0;
    std::size_t weight = 0;
  };

  void evict_oldest() {
    auto oldest = map_.begin();
    for (auto it = map_.begin(); it != map_.end(); ++it) {
      if (it->second.stamp < oldest->second.stamp) oldest = it;
    }
    bytes_ -= oldest->second.weight;
    map_.erase(oldest);
  }

  mutable std::mutex mutex_;
  std::unordered_map<K, Entry, Hash> map_;
  std::uint64_t renders_ = 0;
  std::size_t bytes_ = 0;
  std::size_t capacity_;
  std::size_t max_bytes_ = SIZE_MAX;
  Weigh weigh_;
  WeighKey weigh_key_;
};

}  // namespace kolvo::mark
