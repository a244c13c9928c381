// The event frames of the two WebSocket streams: one compact JSON object per
// frame, "type" first, members in record order. A frame is encoded once per
// event and the same text is copied to every connection that receives it.
// Encoding fails only for a text that is not UTF-8 (or an absurdly long one):
// it then logs the warning "an event did not encode: {failure}" under
// "kolvo_server::events" and the caller sends nothing for that event.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api_model/events.h"
#include "base/result.h"

namespace kolvo::server {

inline constexpr std::string_view kEventsLogTarget = "kolvo_server::events";
inline constexpr std::string_view kDesignProgressType = "design-progress";
inline constexpr std::string_view kDesignClosedType = "design-closed";
inline constexpr std::string_view kCurrentDesignChangedType = "current-design-changed";

struct DesignProgress {
  std::string type{kDesignProgressType};
  std::string id;
  std::string stage;  // "assemble", "nest", "render" or "export"
  std::int32_t done = 0;
  std::int32_t total = 0;  // greater than 1 whenever a frame is sent
  friend bool operator==(const DesignProgress&, const DesignProgress&) = default;
};

struct DesignClosed {
  std::string type{kDesignClosedType};
  std::string id;
  friend bool operator==(const DesignClosed&, const DesignClosed&) = default;
};

struct CurrentDesignChanged {
  std::string type{kCurrentDesignChangedType};
  std::optional<std::string> id;  // none: no design is open
  friend bool operator==(const CurrentDesignChanged&, const CurrentDesignChanged&) = default;
};

// A progress record from unsigned 64-bit counts, each limited to 2147483647.
DesignProgress design_progress_event(std::string_view id, std::string_view stage, std::uint64_t done,
                                     std::uint64_t total);

Result<std::string> encode_design_updated(const api_model::DesignUpdated& event);
Result<std::string> encode_design_progress(const DesignProgress& event);
Result<std::string> encode_design_closed(const DesignClosed& event);
Result<std::string> encode_current_design_changed(const std::optional<std::string>& id);

}  // namespace kolvo::server
