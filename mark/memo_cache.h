// A bounded, least-recently-used, thread-safe memo of costly renders (fitted
// art, traced symbols, decoded images, loaded fonts). Values are immutable and
// shared: a value handed out stays valid after its entry is evicted.
//
// The lock is never held while rendering: two threads missing the same key
// both render, the first to store wins and both get its value. A failed render
// stores nothing. Every locked access advances the memo clock and stamps the
// entry it touches; past capacity the smallest stamp goes, never the new entry.
//
// A memo may also be bounded in bytes: each value is weighed once when stored,
// the oldest entries go until the weight is within the bound, and a value
// heavier than the bound is handed out unstored. One clock serves every memo,
// so a caller can read memo_clock_now before drawing a design and later
// drop_unused_since it (what only a closed design used), or drop_if (what a
// deleted decal made).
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

// Byte bounds of the art memos, so that what a design's decals decode stays
// within about half a gigabyte together however large each decal is (PNG
// images and their dots take kRasterMemoBytes each, raster_art.h).
inline constexpr std::size_t kSvgMemoBytes = std::size_t{96} << 20;
inline constexpr std::size_t kFitMemoBytes = std::size_t{96} << 20;
inline constexpr std::size_t kOutlineTextMemoBytes = std::size_t{64} << 20;

// Shared by every memo; it only moves forward.
inline std::atomic<std::uint64_t>& memo_clock() {
  static std::atomic<std::uint64_t> clock{0};
  return clock;
}
inline std::uint64_t memo_clock_now() { return memo_clock().load(); }

inline std::uint64_t float_bits(double value) { return std::bit_cast<std::uint64_t>(value); }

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

  // `render` returns a Result<V>; its failure is returned unchanged.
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

  // Stamps the entry as a lookup; renders nothing.
  Value find(const K& key) {
    std::lock_guard lock(mutex_);
    const std::uint64_t tick = ++memo_clock();
    auto found = map_.find(key);
    if (found == map_.end()) return nullptr;
    found->second.stamp = tick;
    return found->second.value;
  }

  // Drops every entry not touched after `time` (a memo_clock_now reading);
  // values already handed out stay valid.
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

  // Calls `drop(key, value)` under the lock, so it must not touch this memo;
  // gives how many went. Values already handed out stay valid.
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

  // Successful renders, stored or not.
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
