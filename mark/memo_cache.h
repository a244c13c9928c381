// A bounded, least-recently-used, thread-safe memo of costly renders (fitted
// art, traced symbols, decoded images, loaded fonts). Values are immutable and
// shared: a value handed out stays valid after its entry is evicted.
//
// The lock is held only for lookups, the insertion and the eviction, never
// while rendering: two threads missing the same key both render, and the first
// to store wins (the other's value is dropped and the stored one returned to
// both). A failed render stores nothing. Every locked access advances the
// cache's tick; a hit stamps its entry, an insertion stamps the new entry, and
// the entry with the smallest stamp is evicted once the map exceeds its
// capacity, so the new entry is never the one evicted.
//
// Floating-point parts of a key are held as their bit patterns (`float_bits`),
// so 0.0 and -0.0 differ and a NaN matches only the same NaN.
#pragma once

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

inline std::uint64_t float_bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Mixes one more hash into a running one.
inline std::size_t hash_combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <class K, class V, class Hash = std::hash<K>>
class MemoCache {
 public:
  using Value = std::shared_ptr<const V>;

  explicit MemoCache(std::size_t capacity) : capacity_(capacity) {}
  MemoCache(const MemoCache&) = delete;
  MemoCache& operator=(const MemoCache&) = delete;

  // The stored value for `key`, or the value `render` makes (a Result<V>),
  // stored; a render failure is returned unchanged.
  template <class Render>
  Result<Value> get_or_render(const K& key, Render&& render) {
    {
      std::lock_guard lock(mutex_);
      ++tick_;
      if (auto found = map_.find(key); found != map_.end()) {
        found->second.stamp = tick_;
        return found->second.value;
      }
    }
    auto made = std::forward<Render>(render)();
    if (!made.has_value()) return Unexpected{std::move(made).error()};
    Value fresh = std::make_shared<const V>(std::move(made).value());
    std::lock_guard lock(mutex_);
    ++tick_;
    ++renders_;
    if (auto found = map_.find(key); found != map_.end()) {
      found->second.stamp = tick_;
      return found->second.value;
    }
    map_.emplace(key, Entry{fresh, tick_});
    if (map_.size() > capacity_) evict_oldest();
    return fresh;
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
  };

  void evict_oldest() {
    auto oldest = map_.begin();
    for (auto it = map_.begin(); it != map_.end(); ++it) {
      if (it->second.stamp < oldest->second.stamp) oldest = it;
    }
    map_.erase(oldest);
  }

  mutable std::mutex mutex_;
  std::unordered_map<K, Entry, Hash> map_;
  std::uint64_t tick_ = 0;
  std::uint64_t renders_ = 0;
  std::size_t capacity_;
};

}  // namespace kolvo::mark
