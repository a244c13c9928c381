// A bounded, thread-safe store of what a product computes from one settings
// map (built pieces, readouts, warnings: pure functions of the two, asked for
// many times per edit and again on every edit of another item). Keyed by the
// product instance (held weakly: a product that goes takes its entries with
// it; a reloaded pack's instance is a new key), the whole settings map with
// numbers bit for bit, and a caller's extra text. Bounded in entries and
// bytes, least recently used dropped first (where an entry used again is still
// among the most recent quarter, it keeps its place). Two threads that miss
// the same key may both compute it; the second keeps nothing.
//
// A store of kShardFrom entries or more is cut by the key's hash into
// kShards parts, each under a lock of its own with its share of the entries
// and its own order of use: an open's threads each keep an item's value at
// once, and behind one lock they queued for it. The bytes are bounded across
// the parts: a part over the bound drops its least recently used first, then
// the parts after it theirs, so one entry may take the whole bound.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mark_base/settings.h"
#include "product/product.h"

namespace kolvo::job {

// The key's hash: the instance's address, every key and value (numbers by
// their bits) and the extra text. Keys named in `left_out` count as absent.
std::size_t product_memo_hash(const product::Product* product, const mark_base::Settings::Map& settings,
                              std::string_view extra, std::span<const std::string> left_out = {});
// Equal maps, numbers compared by their bits: -0 and 0 differ (a build may
// print them) and a NaN equals itself. Keys named in `left_out` count as
// absent from both.
bool same_settings_bits(const mark_base::Settings::Map& a, const mark_base::Settings::Map& b,
                        std::span<const std::string> left_out = {});

struct ProductMemoCounts {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::size_t entries = 0;
  std::size_t bytes = 0;  // as the callers estimated them
};

// Stores this big or more are cut into kShards parts; smaller ones are one.
inline constexpr std::size_t kShardFrom = 1024;
inline constexpr std::size_t kShards = 16;

template <class Value>
class ProductMemo {
 public:
  ProductMemo(std::size_t max_entries, std::size_t max_bytes)
      : shard_count_(max_entries >= kShardFrom ? kShards : 1),
        max_entries_((max_entries + shard_count_ - 1) / shard_count_),
        max_bytes_(max_bytes),
        recent_(max_entries / 4),
        shards_(std::make_unique<Shard[]>(shard_count_)) {}

  // A copy of the kept value, or none (counted as a miss).
  std::optional<Value> find(const std::shared_ptr<const product::Product>& product,
                            const mark_base::Settings::Map& settings, std::string_view extra) {
    const std::size_t hash = product_memo_hash(product.get(), settings, extra);
    return take_found(matching(candidates(hash), product.get(), settings, extra));
  }

  // A copy of the value kept under these settings, else under the same
  // settings without the keys `left_out` names and `second_extra`, or none;
  // counted once either way.
  std::optional<Value> find_first(const std::shared_ptr<const product::Product>& product,
                                  const mark_base::Settings::Map& settings, std::string_view extra,
                                  std::string_view second_extra, std::span<const std::string> left_out) {
    const std::size_t hash = product_memo_hash(product.get(), settings, extra);
    const std::size_t second_hash = product_memo_hash(product.get(), settings, second_extra, left_out);
    std::shared_ptr<const Entry> found = matching(candidates(hash), product.get(), settings, extra);
    if (found == nullptr) found = matching(candidates(second_hash), product.get(), settings, second_extra, left_out);
    return take_found(std::move(found));
  }

  // Whether a value is kept (the keys `left_out` names taken as absent),
  // without copying it, counting it or making it the most recently used.
  bool holds(const std::shared_ptr<const product::Product>& product, const mark_base::Settings::Map& settings,
             std::string_view extra, std::span<const std::string> left_out = {}) {
    const std::size_t hash = product_memo_hash(product.get(), settings, extra, left_out);
    return matching(candidates(hash), product.get(), settings, extra, left_out) != nullptr;
  }

  void keep(const std::shared_ptr<const product::Product>& product, const mark_base::Settings::Map& settings,
            std::string_view extra, Value value, std::size_t bytes) {
    const std::size_t hash = product_memo_hash(product.get(), settings, extra);
    // Made and dropped outside the lock (a settings map is a few hundred
    // allocations, a dropped build may be thousands), so that threads looking
    // up meanwhile wait only for the list and index to change.
    std::shared_ptr<const Entry> made;
    if (bytes <= max_bytes_)
      made = std::make_shared<const Entry>(hash, product, settings, extra, std::move(value), bytes);
    std::list<std::shared_ptr<const Entry>> dropped;
    const std::size_t at = shard_of(hash);
    {
      Shard& shard = shards_[at];
      std::unique_lock lock(shard.mutex);
      // The sweep walks every entry of the part: once per half its size in
      // keeps, so that filling the store costs each keep a constant share.
      if (++shard.keeps_since_sweep > shard.order.size() / 2) {
        drop_expired(shard, dropped);
        shard.keeps_since_sweep = 0;
      }
      if (made == nullptr || lookup(shard, hash, product.get(), settings, extra) != shard.order.end()) return;
      made->touched.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      shard.order.push_front(std::move(made));
      shard.index.emplace(hash, shard.order.begin());
      bytes_.fetch_add(bytes, std::memory_order_relaxed);
      // The new entry, at the front, stays: it is no larger than the bound.
      while (shard.order.size() > max_entries_ ||
             (shard.order.size() > 1 && bytes_.load(std::memory_order_relaxed) > max_bytes_))
        drop(shard, std::prev(shard.order.end()), dropped);
    }
    // The other parts' oldest, one part's lock at a time, while the bytes
    // are still over.
    for (std::size_t step = 1; step < shard_count_ && bytes_.load(std::memory_order_relaxed) > max_bytes_; ++step) {
      Shard& other = shards_[(at + step) % shard_count_];
      std::unique_lock lock(other.mutex);
      while (!other.order.empty() && bytes_.load(std::memory_order_relaxed) > max_bytes_)
        drop(other, std::prev(other.order.end()), dropped);
    }
  }

  ProductMemoCounts counts() const {
    ProductMemoCounts counts{hits_.load(std::memory_order_relaxed), misses_.load(std::memory_order_relaxed), 0,
                             bytes_.load(std::memory_order_relaxed)};
    for (std::size_t at = 0; at < shard_count_; ++at) {
      std::shared_lock lock(shards_[at].mutex);
      counts.entries += shards_[at].order.size();
    }
    return counts;
  }

  // Drops every entry and the counts.
  void clear() {
    std::list<std::shared_ptr<const Entry>> dropped;
    for (std::size_t at = 0; at < shard_count_; ++at) {
      Shard& shard = shards_[at];
      std::unique_lock lock(shard.mutex);
      for (const std::shared_ptr<const Entry>& entry : shard.order)
        bytes_.fetch_sub(entry->bytes, std::memory_order_relaxed);
      shard.index.clear();
      dropped.splice(dropped.end(), shard.order);
    }
    hits_.store(0, std::memory_order_relaxed);
    misses_.store(0, std::memory_order_relaxed);
  }

 private:
  // Read-only once kept, and shared: a lookup compares a candidate's settings
  // (a map of a hundred keys) and copies its value after the lock is let go,
  // so that threads asking at once for different items wait only for the
  // index, not for each other's comparisons.
  struct Entry {
    Entry(std::size_t hash, const std::shared_ptr<const product::Product>& product,
          const mark_base::Settings::Map& settings, std::string_view extra, Value value, std::size_t bytes)
        : hash(hash),
          product(product.get()),
          owner(product),
          settings(settings),
          extra(extra),
          value(std::move(value)),
          bytes(bytes) {}
    std::size_t hash = 0;
    const product::Product* product = nullptr;
    std::weak_ptr<const product::Product> owner;
    mark_base::Settings::Map settings;
    std::string extra;
    Value value;
    std::size_t bytes = 0;
    // The store's clock when the entry last went to the front of the order.
    mutable std::atomic<std::uint64_t> touched{0};
  };
  using Position = typename std::list<std::shared_ptr<const Entry>>::iterator;
  // Mostly none or one: the entries under one hash.
  using Candidates = std::vector<std::shared_ptr<const Entry>>;

  static bool matches(const Entry& entry, const product::Product* product, const mark_base::Settings::Map& settings,
                      std::string_view extra, std::span<const std::string> left_out) {
    // An expired owner means the address may now be another product's.
    return entry.product == product && !entry.owner.expired() && entry.extra == extra &&
           same_settings_bits(entry.settings, settings, left_out);
  }

  Candidates candidates(std::size_t hash) {
    Candidates out;
    out.reserve(2);  // not allocated under the lock, as a rule
    const Shard& shard = shards_[shard_of(hash)];
    std::shared_lock lock(shard.mutex);
    auto [first, last] = shard.index.equal_range(hash);
    for (auto at = first; at != last; ++at) out.push_back(*at->second);
    return out;
  }

  static std::shared_ptr<const Entry> matching(Candidates&& found, const product::Product* product,
                                               const mark_base::Settings::Map& settings, std::string_view extra,
                                               std::span<const std::string> left_out = {}) {
    for (std::shared_ptr<const Entry>& entry : found)
      if (matches(*entry, product, settings, extra, left_out)) return std::move(entry);
    return nullptr;
  }

  // Counts the lookup; a value found becomes the most recently used, where it
  // is still kept (another thread may have dropped it meanwhile: its copy is
  // still the value kept under these settings). One that went to the front
  // less than a quarter of the store's entries ago stays where it is: it is
  // among that quarter, far from the end that is dropped, and the walks of a
  // design's items in turn, which find every item once a step, then take no
  // exclusive lock at all.
  std::optional<Value> take_found(std::shared_ptr<const Entry> found) {
    if (found == nullptr) {
      misses_.fetch_add(1, std::memory_order_relaxed);
      return std::nullopt;
    }
    hits_.fetch_add(1, std::memory_order_relaxed);
    if (clock_.load(std::memory_order_relaxed) - found->touched.load(std::memory_order_relaxed) >= recent_) {
      Shard& shard = shards_[shard_of(found->hash)];
      std::unique_lock lock(shard.mutex);
      auto [first, last] = shard.index.equal_range(found->hash);
      for (auto at = first; at != last; ++at)
        if (*at->second == found) {
          shard.order.splice(shard.order.begin(), shard.order, at->second);
          found->touched.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
          break;
        }
    }
    return found->value;
  }

  // One part of the store: its entries, most recently used first.
  struct Shard {
    // Lookups share it; keeps, drops and moves to the front hold it alone.
    mutable std::shared_mutex mutex;
    std::list<std::shared_ptr<const Entry>> order;
    std::unordered_multimap<std::size_t, Position> index;
    std::size_t keeps_since_sweep = 0;
  };

  // The hash mixed again (its bits vary little between settings that differ
  // in one number), the part from its top bits.
  std::size_t shard_of(std::size_t hash) const {
    std::uint64_t h = hash;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<std::size_t>((h >> 32) % shard_count_);
  }

  Position lookup(Shard& shard, std::size_t hash, const product::Product* product,
                  const mark_base::Settings::Map& settings, std::string_view extra) {
    auto [first, last] = shard.index.equal_range(hash);
    for (auto at = first; at != last; ++at)
      if (matches(**at->second, product, settings, extra, {})) return at->second;
    return shard.order.end();
  }

  // Moved to `dropped`, which the caller destroys once the lock is released.
  void drop(Shard& shard, Position at, std::list<std::shared_ptr<const Entry>>& dropped) {
    auto [first, last] = shard.index.equal_range((*at)->hash);
    for (auto it = first; it != last; ++it) {
      if (it->second == at) {
        shard.index.erase(it);
        break;
      }
    }
    bytes_.fetch_sub((*at)->bytes, std::memory_order_relaxed);
    dropped.splice(dropped.end(), shard.order, at);
  }

  void drop_expired(Shard& shard, std::list<std::shared_ptr<const Entry>>& dropped) {
    for (auto at = shard.order.begin(); at != shard.order.end();) {
      auto next = std::next(at);
      if ((*at)->owner.expired()) drop(shard, at, dropped);
      at = next;
    }
  }

  const std::size_t shard_count_;
  const std::size_t max_entries_;  // of each part
  const std::size_t max_bytes_;    // of the whole store
  const std::size_t recent_;       // keeps and moves: the front of the order not reordered
  std::unique_ptr<Shard[]> shards_;
  // Counts the moves to the front and the keeps (changed under a part's lock
  // held alone, read without it).
  std::atomic<std::uint64_t> clock_{0};
  // Of every part: changed under the changing part's lock, read without.
  std::atomic<std::size_t> bytes_{0};
  std::atomic<std::uint64_t> hits_{0};
  std::atomic<std::uint64_t> misses_{0};
};

}  // namespace kolvo::job
