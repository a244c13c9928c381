// The event stream's loop, the callbacks event_stream.h describes; the stream
// closes once, whichever end asks first.
#include "server/serve/event_stream.h"

#include <utility>

#include "base/log.h"

namespace kolvo::server {

namespace {

// Whether a frame's "type" member is exactly `type`; a text that is not a
// JSON object, or whose "type" is missing, repeated or not a string, is not.
bool frame_has_type(std::string_view text, std::string_view type) {
  const std::string key = "\"type\"";
  std::size_t count = 0;
  bool matches = false;
  // The frames are the hub's own compact JSON: a member name is a quoted key
  // followed by ':'. A cheap scan avoids a parse of every frame.
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + key.size())) {
    std::size_t after = at + key.size();
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t' || text[after] == '\n' || text[after] == '\r')) ++after;
    // A value that reads "type", as in {"kind":"type"}, has no colon after it and is passed over.
    if (after >= text.size() || text[after] != ':') continue;
    ++after;
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t' || text[after] == '\n' || text[after] == '\r')) ++after;
    ++count;
    const std::string quoted = "\"" + std::string(type) + "\"";
    // The closing quote is part of the comparison, so a longer type that merely begins with `type`
    // does not match.
    matches = text.substr(after, quoted.size()) == quoted;
  }
  return count == 1 && matches && !text.empty() && text.front() == '{';
}

}  // namespace

// The stream must already be owned by a shared_ptr, since its callbacks keep it alive through
// shared_from_this. A refused stream has no `upgrade`, so it has to leave before the ping lines,
// which read it.
void EventStream::run() {
  started = true;
  read_next();
  if (refusal) return write_close(refusal->code, refusal->reason);
  next_ping = std::chrono::steady_clock::now() + upgrade->ping_every;
  schedule_ping();
  pump();
}

// Beast handles Pings, Pongs and the client's Close only within a read, so one stays pending
// although the messages are dropped. Its failure also tells the loop that the connection is gone.
void EventStream::read_next() {
  ws.async_read(read_buffer, [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
    if (ec) return self->end();
    self->read_buffer.consume(self->read_buffer.size());
    self->read_next();
  });
}

// Ticks are planned from the previous due time, not from now. With a ping_every of 10 s, a tick
// due at 10 s that runs at 35 s is followed at once by those of 20 s and 30 s.
void EventStream::schedule_ping() {
  ping_timer.expires_at(next_ping);
  ping_timer.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
    if (ec || self->ended) return;
    ++self->pings_due;
    self->next_ping += self->upgrade->ping_every;  // late ticks come in a burst
    self->schedule_ping();
    self->pump();
  });
}

// Starts at most one write; the callback of a frame or Ping calls it again for the next. With
// nothing waiting it just returns, and a ping tick or a call from outside has to wake it.
void EventStream::pump() {
  if (ended || writing || !started || !outbox) return;
  if (std::optional<service::OutgoingClose> close = outbox->take_close()) return write_close(close->code, close->reason);
  // With both waiting, a frame goes on one turn and a Ping on the next, so neither starves the
  // other. A turn that finds no frame sends the Ping anyway.
  const bool ping_now = pings_due > 0 && !frames_first;
  frames_first = !frames_first;
  if (!ping_now) {
    if (std::optional<std::string> frame = outbox->take_frame()) return write_frame(std::move(*frame));
  }
  if (pings_due > 0) {
    --pings_due;
    return write_ping();
  }
}

// Has to come before each write, as `writing` is what keeps pump from starting a second one. On a
// time-out the forced close makes the stuck operation fail, and its callback then runs end().
void EventStream::arm_write_timer() {
  writing = true;
  write_timer.expires_after(write_timeout);
  write_timer.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
    if (ec || !self->writing) return;
    log::debug(kLogTarget, "an event stream's write took too long; closing it");
    self->force_close();
  });
}

void EventStream::write_done() {
  writing = false;
  write_timer.cancel();
}

void EventStream::write_frame(std::string text) {
  // async_write does not copy the text, so it stays in a member until the callback.
  out = std::move(text);
  const bool closing = upgrade->closing_type && frame_has_type(out, *upgrade->closing_type);
  arm_write_timer();
  ws.text(true);
  ws.async_write(asio::buffer(out), [self = shared_from_this(), closing](const boost::system::error_code& ec,
                                                                        std::size_t) {
    self->write_done();
    if (ec) return self->end();
    if (closing) return self->write_close(service::kCloseNormal, "the design closed");
    self->pump();
  });
}

void EventStream::write_ping() {
  arm_write_timer();
  ws.async_ping({}, [self = shared_from_this()](const boost::system::error_code& ec) {
    self->write_done();
    if (ec) return self->end();
    self->pump();
  });
}

// Call it only with no write under way. async_close also waits for the client's Close, so the
// write timer bounds that wait too. `reason` may have at most 123 bytes: the 125 of a control
// frame less two for the code.
void EventStream::write_close(std::uint16_t code, const std::string& reason) {
  if (ended) return;
  arm_write_timer();
  websocket::close_reason why;
  why.code = code;
  why.reason = reason;
  ws.async_close(why, [self = shared_from_this()](const boost::system::error_code&) {
    self->write_done();
    self->end();
  });
}

void EventStream::going_away(std::chrono::milliseconds bound) {
  if (going || ended) return;
  going = true;
  // Left in the outbox for pump to send between writes; a Close written from here could overlap a
  // frame.
  if (outbox) outbox->close(1001, "the server is stopping");
  stop_timer.expires_after(bound);
  stop_timer.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
    if (!ec && !self->ended) self->force_close();
  });
}

// Does not set `ended`: the pending read fails and its callback runs end(), which calls this
// again, hence the ignored error.
void EventStream::force_close() {
  boost::system::error_code ignored;
  beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(ws).close();
}

void EventStream::end() {
  if (ended) return;
  ended = true;
  boost::system::error_code ignored;
  ping_timer.cancel(ignored);
  write_timer.cancel(ignored);
  stop_timer.cancel(ignored);
  force_close();
  // Emptied before the call, so it runs once and what it captured is released, even a pointer back
  // to this stream.
  if (on_end) std::exchange(on_end, nullptr)();
}

}  // namespace kolvo::server
