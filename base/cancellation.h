// Cooperative cancellation of long work. The owner holds a CancelToken; the
// work runs with a copy in the calling thread's current-token slot and tests
// current_token_cancelled() at its own check points. Nothing is interrupted.
//
// Copies share one atomic flag (a child also its parent's), and a cancelled
// token stays cancelled. The slot is thread-local, empty at thread start and
// released at thread end. Parallel helpers install the calling thread's token
// (parallel_map), so checks inside a helper see the work's token.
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

// Wherever a cancelled failure becomes a message.
inline constexpr std::string_view kCancelledText = "placement cancelled: its token was cancelled";

class CancelToken {
 public:
  CancelToken() : cell_(std::make_shared<Cell>()) {}

  // Also cancelled once `parent` is: work for a caller can be stopped alone or
  // with all the caller's work, without anyone watching the parent.
  static CancelToken child_of(const std::optional<CancelToken>& parent) {
    CancelToken child;
    if (parent) child.cell_->parent = parent->cell_;
    return child;
  }

  // Any thread, any number of times; wakes nobody and waits for nothing.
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

// Releases what was there before.
void set_current_token(std::optional<CancelToken> token);
std::optional<CancelToken> current_cancel_token();
// False when the slot is empty.
bool current_token_cancelled();

// Puts the saved slot content back on scope exit, an unwinding exception
// included.
class RestoreTokenOnUnwind {
 public:
  explicit RestoreTokenOnUnwind(std::optional<CancelToken> previous) : previous_(std::move(previous)) {}
  ~RestoreTokenOnUnwind() { set_current_token(std::move(previous_)); }
  RestoreTokenOnUnwind(const RestoreTokenOnUnwind&) = delete;
  RestoreTokenOnUnwind& operator=(const RestoreTokenOnUnwind&) = delete;

 private:
  std::optional<CancelToken> previous_;
};

// Without a token the slot is left alone; with one, a copy replaces the slot's
// content for the work and the previous content is put back, also when the
// work throws. Nested calls restore in reverse order.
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

}  // namespace kolvo
