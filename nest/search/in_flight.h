// Work that threads side by side start on the same key at once: passes run
// beside one another place the same parts on the same boards for as long as
// their orders agree, and each would search every such placement again. The
// first thread to claim a key does the work; the others wait for its end and
// then read the outcome where the owner keeps it. Facts:
//  1. A thread waits only while it holds no claim of its own, so no two
//     threads wait for each other.
//  2. Every wait is bounded: past it, or where the owner's work failed (a
//     cancel, say) and kept nothing, the waiter does the work itself, as it
//     would have without the claim.
//  3. A claim ends with its scope, however the work ended, and wakes the
//     waiters.
// Header-only; one lock per set, held only to claim, release or look.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace kolvo::nest {

template <class Key, class Hash>
class InFlight {
 public:
  // Held when no other thread held the key; movable, released once.
  class Claim {
   public:
    Claim(InFlight& set, const Key& key) : set_(&set), key_(key) {
      std::lock_guard lock(set.mutex_);
      if (!set.keys_.insert(key_).second) set_ = nullptr;
    }
    Claim(Claim&& other) noexcept : set_(std::exchange(other.set_, nullptr)), key_(std::move(other.key_)) {}
    Claim& operator=(Claim&&) = delete;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim() { release(); }

    bool held() const { return set_ != nullptr; }
    // After the outcome is kept where the waiters look.
    void release() {
      if (set_ == nullptr) return;
      {
        std::lock_guard lock(set_->mutex_);
        set_->keys_.erase(key_);
      }
      set_->ended_.notify_all();
      set_ = nullptr;
    }

   private:
    InFlight* set_;
    Key key_;
  };

  // Returns once no thread holds the key, or after `most`.
  void wait(const Key& key, std::chrono::milliseconds most) {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, most, [&] { return !keys_.contains(key); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;  // a claim ended
  std::unordered_set<Key, Hash> keys_;  // guarded by mutex_
};

}  // namespace kolvo::nest
