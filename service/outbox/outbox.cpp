/*
 * Queues frames for a connection and passes them on in order, in one of two ways. With a sink, a
 * drainer thread takes one frame at a time and sends it; a pulled outbox has no thread and calls
 * `ready` so that its writer fetches frames and the close itself. Both share a core whose `closed`
 * flag is set once, so the first close decides the code and reason. The destructor closes first
 * and then joins the drainer.
 */
#include "service/outbox/outbox.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "base/log.h"

namespace kolvo::service {

ChannelSink::ChannelSink(ChannelSender<Outgoing> frames, ChannelSender<Outgoing> closes)
    : frames_(std::move(frames)), closes_(std::move(closes)) {}

// Blocks the drainer while the channel is full; any failure returned here makes the drainer close
// the outbox.
Status ChannelSink::send(std::string_view text) {
  switch (frames_.send(OutgoingText{std::string(text)}, kSendLimit)) {
    case SendOutcome::Sent:
      return ok();
    case SendOutcome::TimedOut:
      return fail("the connection took no frame for " + std::to_string(kSendLimit.count() / 1000) + " seconds");
    case SendOutcome::ReceiverGone:
    case SendOutcome::Cancelled:
      break;
  }
  return fail("connection closed");
}

void ChannelSink::close(std::uint16_t code, std::string_view reason) {
  // The close channel has no bound, so this send returns at once.
  (void)closes_.send(OutgoingClose{std::string(reason), code}, std::chrono::milliseconds(0));
  // Frees a drainer blocked in send without waiting out its limit. It comes after the close is
  // queued, so the request is already there when that send fails.
  frames_.cancel();
}

OutboxChannel outbox_channel() {
  // Room for one frame only, so a backlog stays in the outbox's queue, where a newer frame can
  // still replace an older one by key.
  auto [frame_sender, frame_receiver] = make_channel<Outgoing>(1);
  auto [close_sender, close_receiver] = make_channel<Outgoing>(0);
  return OutboxChannel{std::make_shared<ChannelSink>(std::move(frame_sender), std::move(close_sender)),
                       std::move(frame_receiver), std::move(close_receiver)};
}

namespace detail {

// Shared by the outbox and its drainer thread.
struct OutboxCore {
  std::shared_ptr<OutboxSink> sink;  // none for a pulled outbox
  std::function<void()> ready;       // a pulled outbox's wake of its writer
  std::mutex lock;
  std::condition_variable wake;
  std::deque<OutboxEntry> queue;  // guarded by lock; oldest first
  std::optional<OutgoingClose> close_request;  // a pulled outbox's, guarded by lock, until taken
  std::atomic<bool> closed{false};

  // The sink is called without the lock, possibly while the drainer is inside its send, so a sink
  // must allow both at once.
  void close(std::uint16_t code, std::string_view reason) {
    if (closed.exchange(true)) return;
    if (sink) sink->close(code, reason);
    {
      // The drainer tests `closed` under this lock; taking it before the notify keeps the wake-up
      // from falling between that test and its wait.
      std::lock_guard guard(lock);
      if (!sink) {
        close_request = OutgoingClose{std::string(reason), code};
        queue.clear();  // queued frames are never sent
      }
      wake.notify_all();
    }
    // Called outside the lock, so the callback may call take_close or take_frame directly.
    if (ready) ready();
  }

  // The drainer's body: one frame at a time, outside the lock, until a close
  // or a failed send.
  void drain() {
    log::set_thread_name("outbox-drainer");
    for (;;) {
      std::string frame;
      {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return closed.load() || !queue.empty(); });
        if (closed.load()) return;
        frame = std::move(queue.front().frame);
        queue.pop_front();
      }
      Status sent = fail("panicked");
      const bool ran = log::catch_logged("the outbox's sink", [&] { sent = sink->send(frame); });
      if (!ran || !sent) {
        // If the send failed because of an earlier close, this one does nothing and the first code
        // stands.
        close(kCloseInternal, "send error: " + (ran ? sent.error().message : std::string("panicked")));
        return;
      }
    }
  }
};

}  // namespace detail

std::shared_ptr<Outbox> Outbox::start(std::shared_ptr<OutboxSink> sink) {
  return start(std::move(sink), [](std::function<void()> body) { return std::thread(std::move(body)); });
}

// The thread shares the core, not the outbox, so a running drainer does not keep the outbox alive.
// When no thread starts, the caller still gets an outbox, already closed.
std::shared_ptr<Outbox> Outbox::start(std::shared_ptr<OutboxSink> sink, const ThreadLauncher& launch) {
  std::shared_ptr<Outbox> outbox(new Outbox());
  outbox->core_ = std::make_shared<detail::OutboxCore>();
  outbox->core_->sink = std::move(sink);
  try {
    outbox->drainer_ = launch([core = outbox->core_] { core->drain(); });
  } catch (...) {
    outbox->core_->close(kCloseInternal, "no drainer thread");
  }
  if (!outbox->drainer_.joinable()) outbox->core_->close(kCloseInternal, "no drainer thread");
  return outbox;
}

std::shared_ptr<Outbox> Outbox::start_pulled(std::function<void()> ready) {
  std::shared_ptr<Outbox> outbox(new Outbox());
  outbox->core_ = std::make_shared<detail::OutboxCore>();
  outbox->core_->ready = std::move(ready);
  return outbox;
}

// Hands the request out once; later calls return nothing.
std::optional<OutgoingClose> Outbox::take_close() {
  std::lock_guard guard(core_->lock);
  return std::exchange(core_->close_request, std::nullopt);
}

std::optional<std::string> Outbox::take_frame() {
  std::lock_guard guard(core_->lock);
  // A push that passed its own check just before a close may still queue a frame; this test keeps
  // it from being handed out.
  if (core_->closed.load() || core_->queue.empty()) return std::nullopt;
  std::string frame = std::move(core_->queue.front().frame);
  core_->queue.pop_front();
  return frame;
}

Outbox::~Outbox() {
  core_->close(kCloseNormal, "normal");
  join();
}

void Outbox::push(std::optional<std::string_view> replace_key, std::string frame) {
  detail::OutboxCore& core = *core_;
  if (core.closed.load()) return;
  std::unique_lock guard(core.lock);
  if (replace_key) {
    for (auto it = core.queue.begin(); it != core.queue.end(); ++it) {
      if (it->replace_key && *it->replace_key == *replace_key) {
        // The new frame goes to the back, not into the old one's place: a, k1, b becomes a, b, k2.
        // Removing first also lets a full queue accept a replacement. Each key is queued at most
        // once, so the search can stop.
        core.queue.erase(it);
        break;
      }
    }
  }
  if (core.queue.size() < kOutboxCapacity) {
    core.queue.push_back(OutboxEntry{std::move(frame),
                                     replace_key ? std::optional<std::string>(*replace_key) : std::nullopt});
    core.wake.notify_one();
    guard.unlock();
    if (core.ready) core.ready();
    return;
  }
  // close takes the same lock, so holding it here would deadlock. The frame that did not fit is
  // dropped.
  guard.unlock();
  core.close(kCloseQueueOverflow, "queue overflow");
}

void Outbox::close(std::uint16_t code, std::string_view reason) { core_->close(code, reason); }

bool Outbox::closed() const { return core_->closed.load(); }

std::size_t Outbox::queued() const {
  std::lock_guard guard(core_->lock);
  return core_->queue.size();
}

// Does not end the drainer itself: without a close or a failed send it waits on. Callers take
// turns, and a second one finds nothing left to join.
void Outbox::join() {
  std::lock_guard guard(join_lock_);
  if (!drainer_.joinable()) return;
  assert(drainer_.get_id() != std::this_thread::get_id() && "an outbox's drainer cannot join itself");
  drainer_.join();
}

}  // namespace kolvo::service
