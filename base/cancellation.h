// Cooperative cancellation of long work (nesting, parallel rendering, trial
// builds). Whoever owns the work holds a CancelToken; the work runs with a copy
// of it installed in the calling thread's current-token slot and tests
// current_token_cancelled() at its own check points. Nothing is interrupted.
//
// A token is a shared cell holding one atomic flag (and, for a child token,
// its parent's cell); copies share the cell, and a cancelled token stays
// cancelled (new work gets a new token). The slot is
// thread-local: a thread's slot starts empty and is released when the thread
// ends. Worker threads of parallel work receive the spawning thread's token and
// install it the same way (drain_work_items), so checks inside a worker see the
// token of the work that spawned it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kolvo {

// The text of the cancelled failure, wherever such a failure becomes a message.
inline constexpr std::string_view kCancelledText = "placement cancelled: its token was cancelled";

class CancelToken {
 public:
  // A fresh token, not cancelled.
  CancelToken() : cell_(std::make_shared<Cell>()) {}

  // A fresh token that also counts as cancelled once `parent` is: work done
  // for a caller can be stopped alone (cancelling the child) or with all the
  // caller's work (cancelling the parent), without anyone watching the parent.
  // No parent: a plain fresh token.
  static CancelToken child_of(const std::optional<CancelToken>& parent) {
    CancelToken child;
    if (parent) child.cell_->parent = parent->cell_;
    return child;
  }

  // Sets the flag (an atomic exchange). Any thread, any number of times; it
  // wakes nobody and waits for nothing.
  void cancel() const { cell_->flag.exchange(true); }
  bool is_cancelled() const {
    for (const Cell* cell = cell_.get(); cell != nullptr; cell = cell->parent.get())
      if (cell->flag.load(std::memory_order_relaxed)) return true;
    return false;
  }

  // Whether two tokens share one cell.
  friend bool operator==(const CancelToken& a, const CancelToken& b) { return a.cell_ == b.cell_; }

 private:
  struct Cell {
    std::atomic<bool> flag{false};
    std::shared_ptr<const Cell> parent;  // set once, before the token is shared
  };
  std::shared_ptr<Cell> cell_;
};

// Puts the token (or nothing) into the calling thread's slot, releasing what
// was there before.
void set_current_token(std::optional<CancelToken> token);
// A new handle to the calling thread's current token; none when the slot is empty.
std::optional<CancelToken> current_cancel_token();
// True when the calling thread's slot holds a cancelled token; false when empty.
bool current_token_cancelled();

// Puts the saved slot content back when it goes out of scope, on normal
// completion and while an exception unwinds alike.
class RestoreTokenOnUnwind {
 public:
  explicit RestoreTokenOnUnwind(std::optional<CancelToken> previous) : previous_(std::move(previous)) {}
  ~RestoreTokenOnUnwind() { set_current_token(std::move(previous_)); }
  RestoreTokenOnUnwind(const RestoreTokenOnUnwind&) = delete;
  RestoreTokenOnUnwind& operator=(const RestoreTokenOnUnwind&) = delete;

 private:
  std::optional<CancelToken> previous_;
};

// Runs `work` on the calling thread with the token installed. Without a token
// the work runs directly and the slot is left alone; with one, a copy replaces
// the slot's content for the duration of the work, and the previous content is
// put back afterwards, also when the work throws. Nested calls restore in
// reverse order. Returns what the work returns.
template <class Work>
decltype(auto) run_with_token(const CancelToken* token, Work&& work) {
  if (token == nullptr) return std::forward<Work>(work)();
  RestoreTokenOnUnwind restore(current_cancel_token());
  set_current_token(*token);
  return std::forward<Work>(work)();
}
template <class Work>
decltype(auto) run_with_token(const std::optional<CancelToken>& token, Work&& work) {
  return run_with_token(token ? &*token : nullptr, std::forward<Work>(work));
}

// The results of one parallel run, appended in completion order, each with its
// item index. The mutex is held only for one append.
template <class R>
class WorkResults {
 public:
  void append(std::size_t index, R result) {
    std::lock_guard lock(mutex_);
    items_.emplace_back(index, std::move(result));
  }
  // The results ordered by item index, once every worker has ended.
  std::vector<std::pair<std::size_t, R>> take_sorted() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::size_t, R>> out = std::move(items_);
    items_.clear();
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::size_t, R>> items_;
};

// The loop every worker thread of parallel work runs: with the spawning
// thread's token installed, claim the next item index (atomic fetch-and-add,
// so each item goes to exactly one worker), call `fn` on the item with no lock
// held, append (index, result), until the items run out. An exception from
// `fn` leaves the loop (the token slot restored); the thread that started the
// worker catches it at its boundary.
template <class Item, class Fn>
void drain_work_items(std::atomic<std::size_t>& next_index, std::span<Item> items, Fn& fn,
                      WorkResults<std::invoke_result_t<Fn&, Item&>>& results,
                      const std::optional<CancelToken>& token) {
  run_with_token(token, [&] {
    for (;;) {
      const std::size_t i = next_index.fetch_add(1);
      if (i >= items.size()) return;
      results.append(i, fn(items[i]));
    }
  });
}

}  // namespace kolvo
