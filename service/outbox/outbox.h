// The bounded queue of outgoing text frames of one WebSocket connection.
// Producers (the event hub on edit, nest and run-time threads) push without
// ever waiting for the client. Either one "outbox-drainer" thread per outbox
// hands the frames, oldest first, to a sink (`start`), or the connection's own
// writer takes them as it is ready for the next (`start_pulled`: no thread,
// so any number of connections share the writer's threads). At most 256
// frames wait; the push that
// finds the queue full closes the outbox with 4001 "queue overflow". A frame
// with a replace key replaces the queued, unsent frame of the same key and
// goes to the back. An outbox closes once; the close request reaches the sink
// at once, ahead of every queued frame, and queued frames are never sent.
//
// Lock order: the outbox's lock is innermost; neither sink operation runs
// under it. The drainer is joined by `join` (after a close) or by the last
// owner's release; never from the drainer itself.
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
// A connection past the server's limit of event streams: try again later.
inline constexpr std::uint16_t kCloseTryAgainLater = 1013;
inline constexpr std::uint16_t kCloseQueueOverflow = 4001;

// Where an outbox's frames and its close request go.
class OutboxSink {
 public:
  virtual ~OutboxSink() = default;
  // Hands one frame over; the error's message is the reason text ("connection closed").
  virtual Status send(std::string_view text) = 0;
  // Asks the receiving side to close with this code and reason; reports nothing.
  virtual void close(std::uint16_t code, std::string_view reason) = 0;
};

// The sink of the server's event streams: a frame channel of capacity 1 and an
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

// The sink and both receiving ends of a fresh pair of channels.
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
  // Starts a thread running the body; tests replace it to fail the start.
  using ThreadLauncher = std::function<std::thread(std::function<void()>)>;

  // An open, empty outbox around the sink with its drainer running. When the
  // thread cannot be started the outbox comes back closed with 1011 "no
  // drainer thread", and drops every frame pushed to it.
  static std::shared_ptr<Outbox> start(std::shared_ptr<OutboxSink> sink);
  static std::shared_ptr<Outbox> start(std::shared_ptr<OutboxSink> sink, const ThreadLauncher& launch);
  // An open, empty outbox without a drainer: the writer takes the close
  // request and the frames itself (take_close, take_frame). `ready` is
  // called after every push that queued a frame and after the close, on the
  // pushing or closing thread, never under the outbox's lock; it must not
  // block (it posts a wake to the writer).
  static std::shared_ptr<Outbox> start_pulled(std::function<void()> ready);

  // The pulled outbox's writer side. The close request, once: a close goes
  // before every queued frame.
  std::optional<OutgoingClose> take_close();
  // The oldest queued frame; none when the queue is empty or the outbox closed.
  std::optional<std::string> take_frame();

  // Closes with 1000 "normal" if still open, then joins the drainer.
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Queues one frame; never blocks on the network, waits only for the lock.
  // Dropped without a word once the outbox is closed.
  void push(std::optional<std::string_view> replace_key, std::string frame);
  // The first close sends the sink one close request; later ones do nothing.
  void close(std::uint16_t code, std::string_view reason);
  bool closed() const;
  // Frames waiting for the drainer.
  std::size_t queued() const;
  // Waits for the drainer to end. The drainer ends only after a close or a
  // failed send, so callers close first; never call it on the drainer thread
  // or on a run-time thread (it waits for the sink's send in progress).
  void join();

 private:
  Outbox() = default;
  std::shared_ptr<detail::OutboxCore> core_;
  std::thread drainer_;
  std::mutex join_lock_;
};

}  // namespace kolvo::service
