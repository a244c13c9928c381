// The two WebSocket event streams: GET /designs/{id}/events follows the open
// design (its first frame a snapshot "design-updated", then every frame the
// hub raises for it, closed after "design-closed"), GET /events the open
// design's changes ("current-design-changed" at once, then on every change).
//
// The routes check the upgrade request and the design, then answer 101 with
// the stream's start and finish (service::StreamUpgrade).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/designs/state/design_state.h"
#include "server/events/event_hub.h"
#include "server/state/design_registry.h"
#include "service/router/http.h"

namespace kolvo::server {

// The refusal of a request that is no valid WebSocket upgrade (GET, the
// Connection and Upgrade tokens, version 13, a 16-byte key): 400, or 426 with
// "Sec-WebSocket-Version: 13" for another version; none for a valid one.
std::optional<service::Response> websocket_upgrade_refusal(const service::Request& request);

// The per-design stream's first frame: waits (at most `limit` per stock)
// until every stock's nest has landed, then "design-updated" with the
// revision and the merged summary. None when a nest failed, the design
// closed, the server stops or a wait timed out: the stream starts without it.
struct SnapshotFrame {
  std::int32_t revision = 0;
  std::string frame;
};
std::optional<SnapshotFrame> design_snapshot_frame(const std::string& id, DesignSession& session,
                                                 std::chrono::milliseconds limit);

service::Response design_events(const std::shared_ptr<EventHub>& hub, const std::shared_ptr<DesignRegistry>& registry,
                                service::Request& request);
service::Response global_events(const std::shared_ptr<EventHub>& hub, const std::shared_ptr<DesignRegistry>& registry,
                                service::Request& request);

}  // namespace kolvo::server
