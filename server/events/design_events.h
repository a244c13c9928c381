// The sink of design events that the design sessions call whenever a design's
// state changes. None of the operations reports a failure to its caller; an
// event that cannot be delivered is logged or lost, never an error of the edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api_model/events.h"

namespace kolvo::server {

class DesignEvents {
 public:
  virtual ~DesignEvents() = default;
  // A recompute landed: the design's revision after it and its nest counts.
  virtual void design_updated(std::string_view id, std::int32_t revision, api_model::SheetSummary summary) = 0;
  // Work under way: stage "assemble", "nest", "render" or "export".
  virtual void design_progress(std::string_view id, std::string_view stage, std::size_t done,
                               std::size_t total) = 0;
  virtual void design_closed(std::string_view id) = 0;
  // The design now open; none when no design is.
  virtual void current_design_changed(const std::optional<std::string>& id) = 0;
};

// What the hub asks of the design registry, which lies above it: the id of
// the design open now, if any.
class OpenDesignQuery {
 public:
  virtual ~OpenDesignQuery() = default;
  virtual std::optional<std::string> open_design_id() const = 0;
};

}  // namespace kolvo::server
