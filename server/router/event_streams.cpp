/*
 * Answers WebSocket upgrade requests for the two event streams. Each handler checks the handshake
 * first and returns 101 with a start and a finish closure, which run later, outside the handler.
 * The two closures share one optional subscriber key: start fills it when it registers the
 * connection's outbox with the hub, and finish reads it to take the connection off again. Both
 * hold the hub strongly but the design registry weakly, so they must lock the registry and cope
 * with its being gone. A design stream also waits for its nests before it sends a snapshot.
 */
#include "server/router/event_streams.h"

#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/log.h"
#include "base/saturate.h"
#include "base/unicode.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "server/designs/summary/sheet_summary.h"
#include "server/events/frames/frames.h"
#include "service/outbox/outbox.h"

namespace kolvo::server {

namespace {


service::Response plain(std::uint16_t status, std::string text) {
  return service::Response::with_body(status, "text/plain; charset=utf-8", std::move(text));
}

// Whether a comma-separated header value holds the token (ASCII case ignored).
bool has_token(const std::string* value, std::string_view token) {
  // A missing header counts as a header without the token, so callers can pass the lookup's result
  // straight in.
  if (value == nullptr) return false;
  std::string_view rest = *value;
  while (!rest.empty()) {
    // For "keep-alive, Upgrade" the first comma is at 10: the part "keep-alive" has the wrong
    // length and is skipped, then " Upgrade" loses its space and matches "upgrade".
    const std::size_t comma = rest.find(',');
    std::string_view part = rest.substr(0, comma);
    // After the last part `rest` becomes empty, which ends the loop; `part` and `rest` are views
    // into the header's own string.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    if (part.size() != token.size()) continue;
    if (equals_ignoring_ascii_case(part, token)) return true;
  }
  return false;
}

// A key is 16 bytes in base64: 22 digits and "==".
bool is_websocket_key(const std::string* key) {
  // The length test must come before substr(22), which throws on a key shorter than 22 characters.
  if (key == nullptr || key->size() != 24 || key->substr(22) != "==") return false;
  for (std::size_t i = 0; i < 22; ++i) {
    const char c = (*key)[i];
    // ASCII only: the C library's classes follow the locale.
    const bool base64 = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '/';
    if (!base64) return false;
  }
  return true;
}

std::string text_or_empty(const Result<std::string>& encoded) { return encoded ? *encoded : std::string(); }

}  // namespace

std::optional<service::Response> websocket_upgrade_refusal(const service::Request& request) {
  // The checks run in a fixed order and the first failure decides the answer: a POST with version
  // 8 gets 400, a GET with both tokens and version 8 gets 426.
  if (request.method != "GET") return plain(400, "a WebSocket upgrade is a GET request");
  if (!has_token(request.header("Connection"), "upgrade"))
    return plain(400, "Connection header did not include 'upgrade'");
  if (!has_token(request.header("Upgrade"), "websocket"))
    return plain(400, "`Upgrade` header did not include 'websocket'");
  const std::string* version = request.header("Sec-WebSocket-Version");
  // The value is compared as a whole, so a list such as "13, 8" is refused too.
  if (version == nullptr || *version != "13") {
    service::Response refusal = plain(426, "`Sec-WebSocket-Version` header did not have '13'");
    refusal.headers.push_back({"Sec-WebSocket-Version", "13"});
    return refusal;
  }
  if (!is_websocket_key(request.header("Sec-WebSocket-Key")))
    return plain(400, "`Sec-WebSocket-Key` header did not hold a 16-byte key");
  return std::nullopt;
}

std::optional<SnapshotFrame> design_snapshot_frame(const std::string& id, DesignSession& session,
                                                 std::chrono::milliseconds limit) {
  std::vector<std::string> stocks;
  {
    // Only the stock names are copied under the mutex. The waits below can be long and run without
    // this lock held.
    std::lock_guard lock(session.mutex);
    for (const auto& [stock, slot] : session.state.nest_slots) stocks.push_back(stock);
  }
  // The limit applies to each wait and not to their sum: three stocks can take up to three times
  // `limit`. The first wait that fails ends the snapshot.
  for (const std::string& stock : stocks) {
    if (!await_stock_job(session, stock, limit)) return std::nullopt;
  }
  std::optional<api_model::SheetSummary> summary;
  std::uint32_t revision = 0;
  {
    // Summary and revision are read under one lock, so they describe the same state, even if an
    // edit landed while the waits ran.
    std::lock_guard lock(session.mutex);
    summary = design_sheet_summary(session.state.nest_slots);
    revision = session.state.revision;
  }
  // Without a summary to merge, the event is still sent, with a default summary marked as not
  // fitting.
  if (!summary) {
    summary.emplace();
    summary->fits = false;
  }
  // The session's revision is an unsigned 32-bit count while the event carries a signed one. The
  // narrowed value goes both into the frame and beside it, so the two agree.
  const std::int32_t event_revision = saturating_narrow<std::int32_t>(revision);
  Result<std::string> frame = encode_design_updated(api_model::design_updated_event(id, event_revision, *summary));
  if (!frame) {
    log::warn(kEventsLogTarget, "an event frame did not encode: " + frame.error().message);
    return std::nullopt;
  }
  return SnapshotFrame{event_revision, std::move(*frame)};
}

service::Response design_events(const std::shared_ptr<EventHub>& hub, const std::shared_ptr<DesignRegistry>& registry,
                                service::Request& request) {
  // The handshake is judged before the design is looked up, so a malformed upgrade for an unknown
  // design gets the handshake's refusal and not "not_found".
  if (std::optional<service::Response> refusal = websocket_upgrade_refusal(request)) return std::move(*refusal);
  const std::string id = path_param(request, "id");
  if (!hub->design_is_open(id)) return error_response(api_error("not_found", "unknown design: " + id));

  auto upgrade = std::make_shared<service::StreamUpgrade>();
  upgrade->closing_type = "design-closed";
  upgrade->ping_every = hub->ping_every();
  // Start and finish are separate closures, so the key lives in a shared optional. It stays empty
  // until start has subscribed.
  auto key = std::make_shared<std::optional<EventHub::SubscriberKey>>();
  std::weak_ptr<DesignRegistry> weak_registry = registry;
  // Subscribing comes before the check that the design is still open: a close after that check
  // finds this follower already with the hub. It also comes before the snapshot, whose push needs
  // the key.
  upgrade->start = [hub, weak_registry, id, key](const std::shared_ptr<service::Outbox>& outbox) {
    *key = hub->subscribe_design(id, outbox);
    if (!hub->design_is_open(id)) {
      // Closed between the upgrade and now, perhaps before this follower
      // was there to take the hub's frame: the stream still ends on
      // "design-closed" (the connection closes after it), or a client would
      // take the end for a lost connection and ask again for a design gone.
      if (Result<std::string> closing = encode_design_closed(DesignClosed{.id = id}))
        outbox->push(std::nullopt, std::move(*closing));
      else
        outbox->close(service::kCloseNormal, "normal");
      return;
    }
    // The registry or the design may have gone since the upgrade. Then no snapshot is sent, but
    // the key is already set, so finish still unsubscribes.
    const std::shared_ptr<DesignRegistry> live = weak_registry.lock();
    const std::shared_ptr<DesignSession> session = live ? live->find(id) : nullptr;
    if (session == nullptr) return;
    if (std::optional<SnapshotFrame> snapshot = design_snapshot_frame(id, *session, kNestWaitLimit))
      hub->push_design_snapshot(id, **key, snapshot->revision, snapshot->frame);
  };
  upgrade->finish = [hub, weak_registry, id, key] {
    // An empty key means start never subscribed, so there is nothing to undo.
    if (!*key) return;
    // Unsubscribing must come first: its result tells whether this was the last follower, and only
    // then may a pending close of this same id go ahead.
    const bool last = hub->unsubscribe_design(id, **key);
    const std::shared_ptr<DesignRegistry> live = weak_registry.lock();
    // The design's last follower left: a close deferred for it happens now.
    if (last && live && live->pending_close() == id) close_session(*live, id);
  };
  service::Response accepted = service::Response::empty(101);
  accepted.upgrade = std::move(upgrade);
  return accepted;
}

service::Response global_events(const std::shared_ptr<EventHub>& hub, const std::shared_ptr<DesignRegistry>& registry,
                                service::Request& request) {
  if (std::optional<service::Response> refusal = websocket_upgrade_refusal(request)) return std::move(*refusal);
  auto upgrade = std::make_shared<service::StreamUpgrade>();
  upgrade->ping_every = hub->ping_every();
  auto key = std::make_shared<std::optional<EventHub::SubscriberKey>>();
  std::weak_ptr<DesignRegistry> weak_registry = registry;
  upgrade->start = [hub, weak_registry, key](const std::shared_ptr<service::Outbox>& outbox) {
    const std::shared_ptr<DesignRegistry> live = weak_registry.lock();
    // With the registry gone there is no announcement lock to take, so the connection is
    // registered with a frame that names no open design.
    if (!live) {
      *key = hub->register_global(outbox, text_or_empty(encode_current_design_changed(std::nullopt)));
      return;
    }
    // Read and register inside the announcement lock: every change of the
    // open design either came before the first frame or is announced to this
    // connection after it, so a client never ends on a stale id.
    std::lock_guard announcing(live->announcement_lock());
    // A frame that fails to encode is logged, and the connection is still registered, without a
    // first frame, so later changes can reach it.
    Result<std::string> first = encode_current_design_changed(live->open_design_id());
    if (!first) log::warn(kEventsLogTarget, "an event frame did not encode: " + first.error().message);
    *key = hub->register_global(outbox, first ? std::optional<std::string>(std::move(*first)) : std::nullopt);
  };
  // Unlike a design stream's finish, this one never closes a design: global followers do not hold
  // a close back.
  upgrade->finish = [hub, key] {
    if (*key) hub->remove_global(**key);
  };
  service::Response accepted = service::Response::empty(101);
  accepted.upgrade = std::move(upgrade);
  return accepted;
}

}  // namespace kolvo::server
