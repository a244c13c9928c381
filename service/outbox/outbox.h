// The bounded queue of one WebSocket connection's outgoing text frames.
// Producers (the event hub on edit, nest and run-time threads) push without
// waiting for the client. Either one "outbox-drainer" thread per outbox hands
// the frames, oldest first, to a sink (`start`), or the connection's writer
// takes them when ready (`start_pulled`: no thread, so any number of
// connections share the writer's threads). At most 256 frames wait; the push
// that finds the queue full closes the outbox with 4001 "queue overflow". A
// frame with a replace key replaces the unsent frame of that key and goes to
// the back. An outbox closes once; the close request reaches the sink at
// once, ahead of every queued frame, which is never sent.
//
// Lock order: the outbox's lock is innermost; no sink operation runs under
// it. The drainer is joined by `join` (after a close) or by the last owner's
// release, never from the drainer itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.h"
#include "service/outbox/channel.h"

namespace kolvo::service {

inline constexpr std::size_t kOutboxCapacity = 256;

inline constexpr std::uint16_t kCloseNormal = 1000;
inline constexpr std::uint16_t kCloseInternal = 1011;
// Past the server's limit of event streams: try again later.
inline constexpr std::uint16_t kCloseTryAgainLater = 1013;
inline constexpr std::uint16_t kCloseQueueOverflow = 4001;

class OutboxSink {
 public:
  virtual ~OutboxSink() = default;
  // The error's message is the reason text ("connection closed").
  virtual Status send(std::string_view text) = 0;
  // Reports nothing.
  virtual void close(std::uint16_t code, std::string_view reason) = 0;
};

// For the server's event streams: a frame channel of capacity 1 and an
// unbounded close channel into the connection's writer. A close also wakes a
// send blocked on the full frame channel, so the drainer can end.
class ChannelSink final : public OutboxSink {
 public:
  // How long a send waits for the writer to take the previous frame.
  static constexpr std::chrono::milliseconds kSendLimit{120000};

  ChannelSink(ChannelSender<Outgoing> frames, ChannelSender<Outgoing> closes);
  // Blocks while the frame channel is full; "connection closed" once the
  // frame receiver is gone or the sink was closed.
  Status send(std::string_view text) override;
  // Never blocks; dropped silently when the close receiver is gone.
  void close(std::uint16_t code, std::string_view reason) override;

 private:
  ChannelSender<Outgoing> frames_;
  ChannelSender<Outgoing> closes_;
};

struct OutboxChannel {
  std::shared_ptr<ChannelSink> sink;
  ChannelReceiver<Outgoing> frames;
  ChannelReceiver<Outgoing> closes;
};

// A fresh pair of channels.
OutboxChannel outbox_channel();

struct OutboxEntry {
  std::string frame;
  std::optional<std::string> replace_key;
};

namespace detail {
struct OutboxCore;
}

class Outbox {
 public:
  // Tests replace it to fail the start.
  using ThreadLauncher = std::function<std::thread(std::function<void()>)>;

  // Open and empty, its drainer running. When the thread cannot start the
  // outbox comes back closed with 1011 "no drainer thread" and drops every
  // frame pushed.
  static std::shared_ptr<Outbox> start(std::shared_ptr<OutboxSink> sink);
  static std::shared_ptr<Outbox> start(std::shared_ptr<OutboxSink> sink, const ThreadLauncher& launch);
  // Open and empty, no drainer: the writer takes the close request and frames
  // itself (take_close, take_frame). `ready` runs after every push that queued
  // a frame and after the close, on that thread, never under the outbox's
  // lock; it must not block (it posts a wake to the writer).
  static std::shared_ptr<Outbox> start_pulled(std::function<void()> ready);

  // The pulled outbox's writer side. Given once; a close goes before every
  // queued frame.
  std::optional<OutgoingClose> take_close();
  // None when the queue is empty or the outbox closed.
  std::optional<std::string> take_frame();

  // Closes with 1000 "normal" if still open, then joins the drainer.
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Never blocks on the network, waits only for the lock. Dropped silently
  // once the outbox is closed.
  void push(std::optional<std::string_view> replace_key, std::string frame);
  // Only the first close sends the sink a close request.
  void close(std::uint16_t code, std::string_view reason);
  bool closed() const;
  // Frames waiting for the drainer.
  std::size_t queued() const;
  // The drainer ends only after a close or a failed send, so close first;
  // never call on the drainer thread or a run-time thread (it waits for the
  // sink's send in progress).
  void join();

 private:
  Outbox() = default;
  std::shared_ptr<detail::OutboxCore> core_;
  std::thread drainer_;
  std::mutex join_lock_;
};

}  // namespace kolvo::service
