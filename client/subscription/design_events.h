// The decoders of the two design event streams: one JSON value, as the
// WebSocket client hands each frame to `on_frame`, becomes one typed event or
// nothing. Tolerant of missing and unknown members, strict about the kinds
// of the members present. A value that is no event of its stream (not an
// object, no string "type", a type of another stream or in other letter case)
// is dropped silently; a frame of a known type whose members break the rules
// is dropped with one debug record under "kolvo_client::subscription":
// "dropping an undecodable event frame: {fault}".
//
// Both run on the socket thread of their stream, keep no state and take no lock.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "api_model/events.h"

namespace kolvo::client {

inline constexpr std::string_view kSubscriptionLogTarget = "kolvo_client::subscription";

// The frame records the server writes: every member defaults when missing
// (texts empty, counts 0, the summary all zero with `fits` false).
using api_model::CurrentDesignChanged;
using api_model::DesignClosed;
using api_model::DesignProgress;
using api_model::DesignUpdated;
using api_model::SizingReport;

// One event of the per-design stream.
using DesignStreamEvent = std::variant<DesignUpdated, DesignProgress, DesignClosed>;

std::optional<DesignStreamEvent> decode_design_event(nlohmann::ordered_json value);
std::optional<CurrentDesignChanged> decode_global_event(nlohmann::ordered_json value);

// The summary with every member at its missing value (fits false).
SizingReport default_sizing_report();

}  // namespace kolvo::client
