// A map bounded by entries and bytes, dropping the least recently stored or
// touched first. No lock: it lives in a pane state whose lock callers hold.
// Values are weighed once, when stored. A trim passes over what `keep` names
// (those in use) and never the entry just stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "ui/core/cache_bounds.h"

namespace kolvo::ui {

template <class K, class V>
class BoundedCache {
 public:
  using Weigh = std::function<std::size_t(const K&, const V&)>;

  BoundedCache(CacheBound bound, Weigh weigh) : bound_(bound), weigh_(std::move(weigh)) {}

  template <class Key>
  bool contains(const Key& key) const {
    return map_.find(key) != map_.end();
  }
  // Looking does not count as use.
  template <class Key>
  const V* find(const Key& key) const {
    auto found = map_.find(key);
    return found == map_.end() ? nullptr : &found->second.value;
  }
  template <class Key>
  const V& at(const Key& key) const {
    return map_.at(key).value;
  }
  // Marks as just used; nothing when absent.
  template <class Key>
  void touch(const Key& key) {
    if (auto found = map_.find(key); found != map_.end()) found->second.stamp = ++clock_;
  }

  // Replaces any, then trims.
  template <class Keep>
  void insert_or_assign(K key, V value, const Keep& keep) {
    const std::size_t weight = weigh_ ? weigh_(key, value) : 0;
    auto it = map_.find(key);
    if (it != map_.end()) {
      bytes_ -= it->second.weight;
      it->second = Entry{std::move(value), ++clock_, weight};
    } else {
      it = map_.emplace(std::move(key), Entry{std::move(value), ++clock_, weight}).first;
    }
    bytes_ += weight;
    trim(keep, &it->first);
  }
  void insert_or_assign(K key, V value) {
    insert_or_assign(std::move(key), std::move(value), [](const K&) { return false; });
  }

  // Drops the least recently used, sparing `keep`'s entries and `spare`,
  // until within bound or only those are left.
  template <class Keep>
  void trim(const Keep& keep, const K* spare = nullptr) {
    while (map_.size() > bound_.entries || bytes_ > bound_.bytes) {
      auto oldest = map_.end();
      for (auto it = map_.begin(); it != map_.end(); ++it) {
        if ((spare != nullptr && it->first == *spare) || keep(it->first)) continue;
        if (oldest == map_.end() || it->second.stamp < oldest->second.stamp) oldest = it;
      }
      if (oldest == map_.end()) return;
      bytes_ -= oldest->second.weight;
      map_.erase(oldest);
    }
  }

  void clear() {
    map_.clear();
    bytes_ = 0;
  }
  std::size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  std::size_t bytes() const { return bytes_; }
  CacheBound bound() const { return bound_; }

 private:
  struct Entry {
    V value;
    std::uint64_t stamp = 0;
    std::size_t weight = 0;
  };

  CacheBound bound_;
  Weigh weigh_;
  std::map<K, Entry, std::less<>> map_;
  std::uint64_t clock_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace kolvo::ui
