// The client side of one server event stream: a WebSocket whose frames the
// owner's decoder turns into events for exactly one consumer (an unbounded
// channel), reconnected after every drop with a growing delay and no limit
// until the owner stops it.
//
// Threads: the socket's thread runs the socket callbacks; at most one
// "kolvo-events-reconnect" thread runs per stream, parked for the shut-down's
// join, and `stop` wakes its delay, so it ends within one connect attempt;
// the owner's thread runs `open`, the first `connect` and `stop`.
//
// Ownership: the owner and a running reconnect thread hold the stream
// strongly, the socket callbacks and the consumer weakly. Every owner calls
// `stop` before letting go.
//
// Locks: the socket slot's lock is never held while connecting or while a
// socket is released (a release may join its thread).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"
#include "client/subscription/design_events.h"
#include "service/outbox/channel.h"
#include "service/ws_client.h"

namespace kolvo::ui {

inline constexpr std::string_view kStreamLogTarget = "kolvo_client::stream";
// The connect limit of every attempt.
inline constexpr std::chrono::seconds kStreamConnectLimit{10};

class EventSubscription {
 public:
  virtual ~EventSubscription() = default;
  // For good: closes, ends any reconnect and sends the consumer the stop
  // marker. A second call does nothing.
  virtual void stop() = 0;
  virtual bool is_stopped() const = 0;
};

// Stops the subscription when released, so a task carrying one stops it
// even when dropped unrun.
class StopOnRelease {
 public:
  StopOnRelease() = default;
  explicit StopOnRelease(std::shared_ptr<EventSubscription> held) : held_(std::move(held)) {}
  StopOnRelease(StopOnRelease&& other) noexcept = default;
  StopOnRelease& operator=(StopOnRelease&& other) noexcept {
    if (this != &other) {
      release();
      held_ = std::move(other.held_);
    }
    return *this;
  }
  ~StopOnRelease() { release(); }
  void release() {
    if (std::shared_ptr<EventSubscription> held = std::move(held_)) held->stop();
  }

 private:
  std::shared_ptr<EventSubscription> held_;
};

struct StreamStop {};

using SocketHandle = std::shared_ptr<service::WsHandle>;
// Blocks until the handshake completed or failed.
using Connector = std::function<Result<SocketHandle>(service::WsHandlers)>;
// The wait before reconnect attempt n (0 for the first after a drop).
using Backoff = std::function<std::chrono::milliseconds(std::uint32_t)>;

// `WsClient::create` with the 10 s limit.
Connector websocket_connector(std::string url, std::vector<service::WsHeader> upgrade_headers);

// The token goes only there: never into the URL or a log.
std::vector<service::WsHeader> stream_upgrade_headers(const std::optional<std::string>& token);

template <class Event>
class EventStream final : public EventSubscription, public std::enable_shared_from_this<EventStream<Event>> {
 public:
  using Item = std::variant<Event, StreamStop>;
  using Decoder = std::function<std::optional<Event>(nlohmann::ordered_json)>;

  struct Opened {
    std::shared_ptr<EventStream> stream;
    service::ChannelReceiver<Item> events;
  };

  // Not yet connected.
  static Opened open(Connector connector, Decoder decode, Backoff backoff);

  // Connections are numbered from 1 in the order opened.
  struct Connection {
    SocketHandle socket;
    std::uint64_t number = 0;
  };

  // Leaves the slot alone (the caller keeps the first socket, the reconnect
  // thread the others).
  Result<Connection> connect();
  // The first connection: closed at once when the stream was stopped
  // meanwhile, dropped when a reconnect already put a newer one in the slot.
  void keep_socket(Connection connection);
  // Starts the reconnect thread unless stopped, already reconnecting, or
  // `connection` is older than the one in the slot.
  void spawn_reconnect(const std::string& reason, std::uint64_t connection);

  void stop() override;
  bool is_stopped() const override { return stopped_.load(); }
  bool is_reconnecting() const { return reconnecting_.load(); }
  bool has_socket() const;

  // Private in spirit: `open` makes streams.
  struct Parts;
  explicit EventStream(Parts parts);

 private:
  void reconnect_loop();
  void send(Item item);

  service::ChannelSender<Item> sender_;
  Connector connector_;
  Backoff backoff_;
  Decoder decode_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> reconnecting_{false};
  // A drop is remembered by its number, so a drop of the newest socket while
  // the reconnect thread is still finishing is not lost.
  std::atomic<std::uint64_t> opened_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::mutex wait_lock_;  // the reconnect delay's wait, woken by stop
  std::condition_variable wake_;
  mutable std::mutex socket_lock_;
  SocketHandle socket_;
  std::uint64_t socket_number_ = 0;
};

using DesignStream = EventStream<client::DesignStreamEvent>;
using GlobalStream = EventStream<client::CurrentDesignChanged>;

// A consumer thread's body: events go to `deliver` in arrival order until
// the stop marker, or the stream is gone and its channel drained. `deliver`
// answers whether to stop. Each wait is bounded.
template <class Event>
void run_event_loop(service::ChannelReceiver<typename EventStream<Event>::Item>& events,
                    const std::weak_ptr<EventStream<Event>>& stream, const std::function<bool(Event&)>& deliver);

}  // namespace kolvo::ui
