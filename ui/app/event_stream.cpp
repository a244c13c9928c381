/*
 * Keeps one event stream alive over successive WebSocket connections and hands its decoded frames
 * to a consumer through a channel. `connect` numbers each attempt and binds the number into the
 * close and error callbacks, so a drop report can be compared with the socket now in the slot.
 * Reports go to `spawn_reconnect`, which lets a single `reconnect_loop` run until a connection
 * succeeds or the stream is stopped. `stop` raises its flag before taking the slot's lock, and
 * whoever fills the slot reads the flag under that lock, so no socket stays in it after a stop.
 */
#include "ui/app/event_stream.h"

#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/model_rules.h"
#include "base/log.h"
#include "service/deferred_join.h"

namespace kolvo::ui {

Connector websocket_connector(std::string url, std::vector<service::WsHeader> upgrade_headers) {
  std::shared_ptr<service::WsClient> client =
      service::WsClient::create(std::move(url), kStreamConnectLimit, std::move(upgrade_headers));
  return [client](service::WsHandlers handlers) -> Result<SocketHandle> {
    Result<std::shared_ptr<service::WsHandle>> socket = client->connect(std::move(handlers));
    if (!socket) return fail(socket.error().message);
    return SocketHandle(std::move(*socket));
  };
}

std::vector<service::WsHeader> stream_upgrade_headers(const std::optional<std::string>& token) {
  // An empty token counts as none, so no "Bearer " header goes out with nothing after it.
  if (!token || token->empty()) return {};
  return {{"Authorization", "Bearer " + *token}};
}

template <class Event>
struct EventStream<Event>::Parts {
  service::ChannelSender<Item> sender;
  Connector connector;
  Backoff backoff;
  Decoder decode;
};

template <class Event>
EventStream<Event>::EventStream(Parts parts)
    : sender_(std::move(parts.sender)),
      connector_(std::move(parts.connector)),
      backoff_(parts.backoff ? std::move(parts.backoff) : Backoff(api_model::reconnect_delay)),
      decode_(std::move(parts.decode)) {}

template <class Event>
typename EventStream<Event>::Opened EventStream<Event>::open(Connector connector, Decoder decode, Backoff backoff) {
  auto [sender, receiver] = service::make_channel<Item>(0);
  auto stream = std::make_shared<EventStream>(Parts{std::move(sender), std::move(connector), std::move(backoff),
                                                    std::move(decode)});
  return Opened{std::move(stream), std::move(receiver)};
}

template <class Event>
void EventStream<Event>::send(Item item) {
  // Unbounded: never waits; a consumer that has ended drops the item.
  (void)sender_.send(std::move(item), std::chrono::milliseconds(0));
}

template <class Event>
Result<typename EventStream<Event>::Connection> EventStream<Event>::connect() {
  // The first number is 1, which leaves 0 to mean "no connection yet" in `socket_number_` and
  // `dropped_`. A failed attempt uses up its number too, so numbers may have gaps but still grow.
  const std::uint64_t number = opened_.fetch_add(1) + 1;
  std::weak_ptr<EventStream> weak = this->weak_from_this();
  service::WsHandlers handlers;
  handlers.on_frame = [weak](nlohmann::ordered_json value) -> std::optional<std::string> {
    if (std::shared_ptr<EventStream> self = weak.lock()) {
      if (std::optional<Event> event = self->decode_(std::move(value))) self->send(Item(std::move(*event)));
    }
    return std::nullopt;
  };
  handlers.on_close = [weak, number](std::uint16_t code, std::string reason) {
    if (std::shared_ptr<EventStream> self = weak.lock())
      self->spawn_reconnect("closed by the server (" + std::to_string(code) + " " + reason + ")", number);
  };
  handlers.on_error = [weak, number](std::string message) {
    if (std::shared_ptr<EventStream> self = weak.lock()) self->spawn_reconnect(message, number);
  };
  Result<SocketHandle> socket = connector_(std::move(handlers));
  if (!socket) return fail(socket.error().message);
  if (!*socket) return fail("the connector gave no socket");
  return Connection{std::move(*socket), number};
}

template <class Event>
void EventStream<Event>::keep_socket(Connection connection) {
  // Declared outside the locked block so that the socket is released after the lock. Releasing may
  // join the socket's thread, and that thread may be waiting for this same lock in
  // `spawn_reconnect`.
  SocketHandle unused;
  {
    std::lock_guard guard(socket_lock_);
    if (stopped_.load()) {
      connection.socket->close();
      unused = std::move(connection.socket);
    } else if (socket_number_ > connection.number) {
      // For example, connection 1 drops before its owner gets here and the reconnect thread has
      // stored connection 2: as 2 > 1, the late first socket is let go.
      unused = std::move(connection.socket);
    } else {
      socket_ = std::move(connection.socket);
      socket_number_ = connection.number;
    }
  }
}

template <class Event>
bool EventStream<Event>::has_socket() const {
  std::lock_guard guard(socket_lock_);
  return socket_ != nullptr;
}

template <class Event>
void EventStream<Event>::spawn_reconnect(const std::string& reason, std::uint64_t connection) {
  // Raises `dropped_` to the highest number reported: with 3 stored, a late report of 2 changes
  // nothing. It comes before the early returns because `reconnect_loop` reads the mark when it
  // finishes.
  std::uint64_t seen = dropped_.load();
  while (seen < connection && !dropped_.compare_exchange_weak(seen, connection)) {
  }
  {
    std::lock_guard guard(socket_lock_);
    if (connection < socket_number_) return;  // an older socket's late word
  }
  if (stopped_.load() || reconnecting_.load()) return;
  log::debug(kStreamLogTarget, "event stream dropped (" + reason + "), reconnecting");
  if (stopped_.load()) return;
  // Two callbacks can both get past the plain loads above; the exchange lets just one of them
  // start the thread.
  if (reconnecting_.exchange(true)) return;
  try {
    service::start_parked_thread("kolvo-events-reconnect",
                                 [self = this->shared_from_this()] { self->reconnect_loop(); });
  } catch (const std::system_error&) {
    // No thread: the stream stays without a connection until its owner
    // stops it and opens a new one.
    reconnecting_.store(false);
  }
}

template <class Event>
void EventStream<Event>::reconnect_loop() {
  std::uint32_t attempt = 0;
  while (!stopped_.load()) {
    {
      std::unique_lock guard(wait_lock_);
      wake_.wait_for(guard, backoff_(attempt), [&] { return stopped_.load(); });
    }
    if (stopped_.load()) break;
    Result<Connection> opened = connect();
    if (!opened) {
      // Stays at the maximum, since wrapping to 0 would bring back the delay of a first attempt.
      if (attempt < std::numeric_limits<std::uint32_t>::max()) ++attempt;
      continue;
    }
    SocketHandle replaced;
    std::uint64_t number = 0;
    {
      std::lock_guard guard(socket_lock_);
      // Read under the slot's lock: either the stop is seen here and the new socket closed, or
      // `stop` takes the lock afterwards and finds that socket in the slot. On a stop `number`
      // stays 0, which skips the restart below.
      if (stopped_.load()) {
        opened->socket->close();
        replaced = std::move(opened->socket);
      } else {
        replaced = std::exchange(socket_, std::move(opened->socket));
        socket_number_ = number = opened->number;
      }
    }
    replaced.reset();
    // Must come before `dropped_` is read. A drop reported earlier is then caught by the check
    // below, and a later one finds the flag clear and starts its own thread; the other order would
    // leave a gap between them.
    reconnecting_.store(false);
    // The new socket dropped before this thread was done: start again, as
    // its own notification found the reconnect still running.
    if (number != 0 && dropped_.load() >= number) spawn_reconnect("the new connection ended at once", number);
    return;
  }
  reconnecting_.store(false);
}

template <class Event>
void EventStream<Event>::stop() {
  if (stopped_.exchange(true)) return;
  {
    // The flag was set without this lock. Taking it before notifying keeps the wake-up from
    // falling between the waiter's look at the flag and its sleep, which would cost the full
    // delay.
    std::lock_guard guard(wait_lock_);
    wake_.notify_all();
  }
  SocketHandle socket;
  {
    std::lock_guard guard(socket_lock_);
    socket = std::move(socket_);
    if (socket) socket->close();
  }
  socket.reset();
  send(Item(StreamStop{}));
}

template <class Event>
void run_event_loop(service::ChannelReceiver<typename EventStream<Event>::Item>& events,
                    const std::weak_ptr<EventStream<Event>>& stream, const std::function<bool(Event&)>& deliver) {
  using Item = typename EventStream<Event>::Item;
  for (;;) {
    std::optional<Item> item = events.receive(std::chrono::milliseconds(500));
    if (!item) {
      if (events.finished()) return;
      continue;
    }
    if (std::holds_alternative<StreamStop>(*item)) return;
    Event& event = std::get<Event>(*item);
    // Stays false if the listener throws before it answers, so one failed event does not count as
    // a wish to stop.
    bool last = false;
    log::catch_logged("an event listener", [&] { last = deliver(event); });
    if (last) {
      if (std::shared_ptr<EventStream<Event>> live = stream.lock()) live->stop();
      return;
    }
  }
}

// The template bodies live in this file, so another event type needs its own lines here to link.
template class EventStream<client::DesignStreamEvent>;
template class EventStream<client::CurrentDesignChanged>;
template void run_event_loop<client::DesignStreamEvent>(service::ChannelReceiver<DesignStream::Item>&,
                                                        const std::weak_ptr<DesignStream>&,
                                                        const std::function<bool(client::DesignStreamEvent&)>&);
template void run_event_loop<client::CurrentDesignChanged>(service::ChannelReceiver<GlobalStream::Item>&,
                                                           const std::weak_ptr<GlobalStream>&,
                                                           const std::function<bool(client::CurrentDesignChanged&)>&);

}  // namespace kolvo::ui
