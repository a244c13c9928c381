// Collects what callbacks report from whatever thread they run on, and lets a
// test wait for them with a bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace kolvo::service::testing {

// Collects what tasks report, from whatever thread they run on.
class Record {
 public:
  void add(std::string entry) {
    std::lock_guard lock(lock_);
    entries_.push_back(std::move(entry));
    changed_.notify_all();
  }
  // Waits (bounded) until `count` entries arrived; returns them.
  std::vector<std::string> wait_for(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(lock_);
    changed_.wait_for(lock, limit, [&] { return entries_.size() >= count; });
    return entries_;
  }
  std::vector<std::string> now() {
    std::lock_guard lock(lock_);
    return entries_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> entries_;
};

}  // namespace kolvo::service::testing
