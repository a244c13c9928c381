// A value computed at most once, on first use, safely from several threads, and
// still copyable: a copy takes the value if computed, else computes its own
// later. T must be default-constructible.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace kolvo::geometry {

template <class T>
class OnceCell {
 public:
  OnceCell() = default;
  OnceCell(const OnceCell& other) {
    if (other.ready_.load(std::memory_order_acquire)) {
      value_ = other.value_;
      ready_.store(true, std::memory_order_release);
    }
  }
  OnceCell& operator=(const OnceCell& other) {
    if (this != &other) {
      if (other.ready_.load(std::memory_order_acquire)) {
        value_ = other.value_;
        ready_.store(true, std::memory_order_release);
      } else {
        value_ = T{};
        ready_.store(false, std::memory_order_release);
      }
    }
    return *this;
  }
  OnceCell(OnceCell&& other) noexcept : OnceCell(static_cast<const OnceCell&>(other)) {}
  OnceCell& operator=(OnceCell&& other) noexcept { return *this = static_cast<const OnceCell&>(other); }

  bool is_set() const { return ready_.load(std::memory_order_acquire); }

  // The value, computing it with `make()` when no reader has yet. Concurrent
  // first readers wait for the single computation.
  template <class F>
  const T& get(F&& make) const {
    if (!ready_.load(std::memory_order_acquire)) {
      std::lock_guard lock(mutex_);
      if (!ready_.load(std::memory_order_relaxed)) {
        value_ = std::forward<F>(make)();
        ready_.store(true, std::memory_order_release);
      }
    }
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  mutable T value_{};
  mutable std::atomic<bool> ready_{false};
};

}  // namespace kolvo::geometry
