// A bounded, thread-safe store of what a product computes from one settings
// map (built pieces, readouts, warnings: pure functions of the two, asked for
// many times per edit and again on every edit of another item). Keyed by the
// product instance (held weakly: a product that goes takes its entries with
// it; a reloaded pack's instance is a new key), the whole settings map with
// numbers bit for bit, and a caller's extra text. Bounded in entries and
// bytes, least recently used dropped first. Two threads that miss the same key
// may both compute it; the second keeps nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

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

template <class Value>
class ProductMemo {
 public:
  ProductMemo(std::size_t max_entries, std::size_t max_bytes) : max_entries_(max_entries), max_bytes_(max_bytes) {}

  // A copy of the kept value, or none (counted as a miss).
  std::optional<Value> find(const std::shared_ptr<const product::Product>& product,
                            const mark_base::Settings::Map& settings, std::string_view extra) {
    const std::size_t hash = product_memo_hash(product.get(), settings, extra);
    std::lock_guard lock(mutex_);
    if (Position at = lookup(hash, product.get(), settings, extra); at != order_.end()) {
      order_.splice(order_.begin(), order_, at);
      ++hits_;
      return at->value;
    }
    ++misses_;
    return std::nullopt;
  }

  // A copy of the value kept under these settings, else under the same
  // settings without the keys `left_out` names and `second_extra`, or none;
  // counted once either way.
  std::optional<Value> find_first(const std::shared_ptr<const product::Product>& product,
                                  const mark_base::Settings::Map& settings, std::string_view extra,
                                  std::string_view second_extra, std::span<const std::string> left_out) {
    const std::size_t hash = product_memo_hash(product.get(), settings, extra);
    const std::size_t second_hash = product_memo_hash(product.get(), settings, second_extra, left_out);
    std::lock_guard lock(mutex_);
    Position at = lookup(hash, product.get(), settings, extra);
    if (at == order_.end()) at = lookup(second_hash, product.get(), settings, second_extra, left_out);
    if (at == order_.end()) {
      ++misses_;
      return std::nullopt;
    }
    order_.splice(order_.begin(), order_, at);
    ++hits_;
    return at->value;
  }

  // Whether a value is kept (the keys `left_out` names taken as absent),
  // without copying it, counting it or making it the most recently used.
  bool holds(const std::shared_ptr<const product::Product>& product, const mark_base::Settings::Map& settings,
             std::string_view extra, std::span<const std::string> left_out = {}) {
    const std::size_t hash = product_memo_hash(product.get(), settings, extra, left_out);
    std::lock_guard lock(mutex_);
    return lookup(hash, product.get(), settings, extra, left_out) != order_.end();
  }

  void keep(const std::shared_ptr<const product::Product>& product, const mark_base::Settings::Map& settings,
            std::string_view extra, Value value, std::size_t bytes) {
    const std::size_t hash = product_memo_hash(product.get(), settings, extra);
    // Made and dropped outside the lock (a settings map is a few hundred
    // allocations, a dropped build may be thousands), so that threads looking
    // up meanwhile wait only for the list and index to change.
    std::list<Entry> made;
    if (bytes <= max_bytes_)
      made.push_back(Entry{hash, product.get(), product, settings, std::string(extra), std::move(value), bytes});
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    // The sweep walks every entry: once per half the store's size in keeps,
    // so that filling the store costs each keep a constant share of it.
    if (++keeps_since_sweep_ > order_.size() / 2) {
      drop_expired(dropped);
      keeps_since_sweep_ = 0;
    }
    if (made.empty() || lookup(hash, product.get(), settings, extra) != order_.end()) return;
    order_.splice(order_.begin(), made);
    index_.emplace(hash, order_.begin());
    bytes_ += bytes;
    while (order_.size() > max_entries_ || bytes_ > max_bytes_) drop(std::prev(order_.end()), dropped);
  }

  ProductMemoCounts counts() const {
    std::lock_guard lock(mutex_);
    return ProductMemoCounts{hits_, misses_, order_.size(), bytes_};
  }

  // Drops every entry and the counts.
  void clear() {
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    index_.clear();
    dropped.splice(dropped.end(), order_);
    bytes_ = 0;
    hits_ = misses_ = 0;
  }

 private:
  struct Entry {
    std::size_t hash = 0;
    const product::Product* product = nullptr;
    std::weak_ptr<const product::Product> owner;
    mark_base::Settings::Map settings;
    std::string extra;
    Value value;
    std::size_t bytes = 0;
  };
  using Position = typename std::list<Entry>::iterator;

  Position lookup(std::size_t hash, const product::Product* product, const mark_base::Settings::Map& settings,
                  std::string_view extra, std::span<const std::string> left_out = {}) {
    auto [first, last] = index_.equal_range(hash);
    for (auto at = first; at != last; ++at) {
      const Entry& entry = *at->second;
      // An expired owner means the address may now be another product's.
      if (entry.product == product && !entry.owner.expired() && entry.extra == extra &&
          same_settings_bits(entry.settings, settings, left_out))
        return at->second;
    }
    return order_.end();
  }

  // Moved to `dropped`, which the caller destroys once the lock is released.
  void drop(Position at, std::list<Entry>& dropped) {
    auto [first, last] = index_.equal_range(at->hash);
    for (auto it = first; it != last; ++it) {
      if (it->second == at) {
        index_.erase(it);
        break;
      }
    }
    bytes_ -= at->bytes;
    dropped.splice(dropped.end(), order_, at);
  }

  void drop_expired(std::list<Entry>& dropped) {
    for (auto at = order_.begin(); at != order_.end();) {
      auto next = std::next(at);
      if (at->owner.expired()) drop(at, dropped);
      at = next;
    }
  }

  const std::size_t max_entries_;
  const std::size_t max_bytes_;
  mutable std::mutex mutex_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_multimap<std::size_t, Position> index_;
  std::size_t bytes_ = 0;
  std::size_t keeps_since_sweep_ = 0;
  std::uint64_t hits_ = 0;
  std::uint64_t misses_ = 0;
};

}  // namespace kolvo::job
