// The two design event streams' decoders: each frame's JSON value (as the
// WebSocket client hands it to `on_frame`) becomes one typed event or
// nothing. Tolerant of missing and unknown members, strict about kinds. No
// event of its stream (not an object, no string "type", another stream's or
// other letter case) is dropped silently; a known type breaking the rules is
// dropped with one debug record under "kolvo_client::subscription":
// "dropping an undecodable event frame: {fault}".
//
// Both run on their stream's socket thread, keep no state, take no lock.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "api_model/events.h"

namespace kolvo::client {

inline constexpr std::string_view kSubscriptionLogTarget = "kolvo_client::subscription";

// Missing members default (texts empty, counts 0, the summary zero, `fits` false).
using api_model::CurrentDesignChanged;
using api_model::DesignClosed;
using api_model::DesignProgress;
using api_model::DesignUpdated;
using api_model::SizingReport;

using DesignStreamEvent = std::variant<DesignUpdated, DesignProgress, DesignClosed>;

std::optional<DesignStreamEvent> decode_design_event(nlohmann::ordered_json value);
std::optional<CurrentDesignChanged> decode_global_event(nlohmann::ordered_json value);

SizingReport default_sizing_report();

}  // namespace kolvo::client
