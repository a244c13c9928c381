#include "service/deferred_join.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "base/log.h"

namespace kolvo::service {
namespace {

struct Parked {
  std::thread thread;
  std::string name;
  EndWait ended;
};

// Never destroyed: a thread still running at exit must not meet a destructor
// that would end the process with std::terminate.
struct ParkedList {
  std::mutex lock;
  std::vector<Parked> threads;
};
ParkedList& parked() {
  static ParkedList* list = new ParkedList();
  return *list;
}

// The end of one self-parked thread's body, told by a thread-local guard
// whose destructor runs as the thread finishes (after everything the body
// ran, before its join returns).
struct EndSignal {
  std::mutex lock;
  std::condition_variable changed;
  bool ended = false;

  void note() {
    {
      std::lock_guard guard(lock);
      ended = true;
    }
    changed.notify_all();
  }
  bool wait(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock guard(lock);
    return changed.wait_until(guard, deadline, [this] { return ended; });
  }
};

struct EndGuard {
  std::vector<std::shared_ptr<EndSignal>> signals;
  ~EndGuard() {
    for (const auto& signal : signals) signal->note();
  }
};

std::shared_ptr<EndSignal> signal_this_thread_end() {
  thread_local EndGuard guard;
  auto signal = std::make_shared<EndSignal>();
  guard.signals.push_back(signal);
  return signal;
}

}  // namespace

void join_or_defer(std::thread& thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) {
    std::shared_ptr<EndSignal> signal = signal_this_thread_end();
    park_for_join(std::move(thread), log::thread_label(),
                  [signal](std::chrono::steady_clock::time_point deadline) { return signal->wait(deadline); });
    return;
  }
  thread.join();
}

void park_for_join(std::thread thread, std::string name, EndWait ended) {
  if (!thread.joinable()) return;
  ParkedList& list = parked();
  std::lock_guard guard(list.lock);
  list.threads.push_back({std::move(thread), std::move(name), std::move(ended)});
}

void start_parked_thread(std::string name, std::move_only_function<void()> body) {
  auto signal = std::make_shared<EndSignal>();
  std::thread thread([name, signal, body = std::move(body)]() mutable {
    log::set_thread_name(name);
    log::catch_logged(name, body);
    body = nullptr;  // what the body holds goes before its end is noted
    signal->note();
  });
  park_for_join(std::move(thread), std::move(name),
                [signal](std::chrono::steady_clock::time_point deadline) { return signal->wait(deadline); });
}

std::vector<std::string> join_deferred_threads(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  ParkedList& list = parked();
  std::vector<Parked> threads;
  {
    std::lock_guard guard(list.lock);
    threads.swap(list.threads);
  }
  std::vector<Parked> kept;
  std::vector<std::string> running;
  for (Parked& entry : threads) {
    if (entry.thread.get_id() == std::this_thread::get_id()) {
      // Shut-down run from a parked thread itself: keep it for a later call.
      kept.push_back(std::move(entry));
    } else if (!entry.ended || entry.ended(deadline)) {
      entry.thread.join();
    } else {
      running.push_back(entry.name);
      kept.push_back(std::move(entry));
    }
  }
  if (!kept.empty()) {
    std::lock_guard guard(list.lock);
    for (Parked& entry : kept) list.threads.push_back(std::move(entry));
  }
  return running;
}

std::size_t parked_thread_count() {
  ParkedList& list = parked();
  std::lock_guard guard(list.lock);
  return list.threads.size();
}

}  // namespace kolvo::service
