// A channel between plain threads and the connection's writer: a queue of
// messages with an optional capacity, one sending side that may be copied and
// one receiving side. A send on a full channel blocks the sending thread (never
// call it from a run-time thread) for at most the given limit; a send after the
// receiver is gone fails at once. Dropping the last sender tells the receiver
// that nothing more comes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kolvo::service {

enum class SendOutcome { Sent, ReceiverGone, Cancelled, TimedOut };

namespace detail {

template <class T>
struct ChannelCore {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<T> queue;
  std::size_t capacity = 0;  // 0: unbounded
  std::size_t senders = 0;
  bool receiver_alive = true;
  bool cancelled = false;  // blocked and later sends fail
};

}  // namespace detail

template <class T>
class ChannelReceiver;

template <class T>
class ChannelSender {
 public:
  ChannelSender(const ChannelSender& other) : core_(other.core_) { attach(); }
  ChannelSender& operator=(const ChannelSender&) = delete;
  ChannelSender(ChannelSender&& other) noexcept : core_(std::move(other.core_)) {}
  ~ChannelSender() {
    if (!core_) return;
    std::lock_guard guard(core_->lock);
    if (--core_->senders == 0) core_->changed.notify_all();
  }

  // Appends the message, waiting up to `limit` while the channel is full.
  SendOutcome send(T message, std::chrono::milliseconds limit) {
    std::unique_lock guard(core_->lock);
    const bool room = core_->changed.wait_for(guard, limit, [&] {
      return !core_->receiver_alive || core_->cancelled || core_->capacity == 0 ||
             core_->queue.size() < core_->capacity;
    });
    if (!core_->receiver_alive) return SendOutcome::ReceiverGone;
    if (core_->cancelled) return SendOutcome::Cancelled;
    if (!room) return SendOutcome::TimedOut;
    core_->queue.push_back(std::move(message));
    core_->changed.notify_all();
    return SendOutcome::Sent;
  }

  // Wakes every blocked send of this channel and fails every later one; the
  // messages already queued stay receivable.
  void cancel() {
    std::lock_guard guard(core_->lock);
    core_->cancelled = true;
    core_->changed.notify_all();
  }

 private:
  template <class U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel(std::size_t capacity);
  explicit ChannelSender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) { attach(); }
  void attach() {
    std::lock_guard guard(core_->lock);
    ++core_->senders;
  }
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class ChannelReceiver {
 public:
  ChannelReceiver(ChannelReceiver&& other) noexcept : core_(std::move(other.core_)) {}
  ChannelReceiver& operator=(ChannelReceiver&&) = delete;
  ChannelReceiver(const ChannelReceiver&) = delete;
  ~ChannelReceiver() {
    if (!core_) return;
    std::lock_guard guard(core_->lock);
    core_->receiver_alive = false;
    core_->queue.clear();
    core_->changed.notify_all();
  }

  // The oldest message, waiting up to `limit`; nothing when the limit passed
  // or every sender is gone and the queue is empty.
  std::optional<T> receive(std::chrono::milliseconds limit) {
    std::unique_lock guard(core_->lock);
    core_->changed.wait_for(guard, limit, [&] { return !core_->queue.empty() || core_->senders == 0; });
    return take(guard);
  }
  std::optional<T> try_receive() {
    std::unique_lock guard(core_->lock);
    return take(guard);
  }
  // Whether every sender is gone and nothing is left to receive.
  bool finished() {
    std::lock_guard guard(core_->lock);
    return core_->senders == 0 && core_->queue.empty();
  }

 private:
  template <class U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel(std::size_t capacity);
  explicit ChannelReceiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  std::optional<T> take(std::unique_lock<std::mutex>&) {
    if (core_->queue.empty()) return std::nullopt;
    T message = std::move(core_->queue.front());
    core_->queue.pop_front();
    core_->changed.notify_all();
    return message;
  }
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

// A channel holding at most `capacity` messages (0: no bound).
template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel(std::size_t capacity) {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  core->capacity = capacity;
  return {ChannelSender<T>(core), ChannelReceiver<T>(core)};
}

// What the outbox's channels carry to the connection's writer: a text frame,
// or the request to close with a WebSocket close code and reason.
struct OutgoingText {
  std::string text;
  friend bool operator==(const OutgoingText&, const OutgoingText&) = default;
};
struct OutgoingClose {
  std::string reason;
  std::uint16_t code = 1000;
  friend bool operator==(const OutgoingClose&, const OutgoingClose&) = default;
};
using Outgoing = std::variant<OutgoingText, OutgoingClose>;

}  // namespace kolvo::service
