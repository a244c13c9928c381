/*
 * Keeps one optional token per thread, so a token set here is seen by another thread only once
 * that thread installs a copy.
 */
#include "base/cancellation.h"

namespace kolvo {
namespace {

// Released when the thread ends.
thread_local std::optional<CancelToken> current_slot;

}  // namespace

void set_current_token(std::optional<CancelToken> token) {
  current_slot = std::move(token);
}

std::optional<CancelToken> current_cancel_token() { return current_slot; }

bool current_token_cancelled() { return current_slot.has_value() && current_slot->is_cancelled(); }

}  // namespace kolvo
