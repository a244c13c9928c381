// The event frames of the two WebSocket streams: one compact JSON object per
// frame, "type" first, members in record order. A frame is encoded once per
// event and the same text is copied to every connection that receives it.
// Encoding fails only for a text that is not UTF-8 (or an absurdly long one):
// it then logs the warning "an event did not encode: {failure}" under
// "kolvo_server::events" and the caller sends nothing for that event.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api_model/events.h"
#include "base/result.h"

namespace kolvo::server {

inline constexpr std::string_view kEventsLogTarget = "kolvo_server::events";

// The frame records are the API's.
using api_model::CurrentDesignChanged;
using api_model::design_progress_event;
using api_model::DesignClosed;
using api_model::DesignProgress;
using api_model::kCurrentDesignChangedType;
using api_model::kDesignClosedType;
using api_model::kDesignProgressType;

Result<std::string> encode_design_updated(const api_model::DesignUpdated& event);
Result<std::string> encode_design_progress(const DesignProgress& event);
Result<std::string> encode_design_closed(const DesignClosed& event);
Result<std::string> encode_current_design_changed(const std::optional<std::string>& id);

}  // namespace kolvo::server
