#include "service/deferred_join.h"

#include <mutex>
#include <utility>
#include <vector>

namespace kolvo::service {
namespace {

std::mutex parked_lock;
std::vector<std::thread>& parked() {
  static std::vector<std::thread> threads;
  return threads;
}

}  // namespace

void join_or_defer(std::thread& thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) {
    park_for_join(std::move(thread));
    return;
  }
  thread.join();
}

void park_for_join(std::thread thread) {
  if (!thread.joinable()) return;
  std::lock_guard lock(parked_lock);
  parked().push_back(std::move(thread));
}

void join_deferred_threads() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(parked_lock);
    threads.swap(parked());
  }
  for (std::thread& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      // Shut-down run from a parked thread itself: keep it for a later call.
      std::lock_guard lock(parked_lock);
      parked().push_back(std::move(thread));
    } else {
      thread.join();
    }
  }
}

}  // namespace kolvo::service
