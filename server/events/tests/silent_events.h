// A design's events that drop every one: for the tests and benchmarks that
// need a session or registry but never look at what it announces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/events/design_events.h"

namespace kolvo::server::testing {

class SilentEvents final : public DesignEvents {
 public:
  void design_updated(std::string_view, std::int32_t, api_model::SheetSummary) override {}
  void design_progress(std::string_view, std::string_view, std::size_t, std::size_t) override {}
  void design_closed(std::string_view) override {}
  void current_design_changed(const std::optional<std::string>&) override {}
};

}  // namespace kolvo::server::testing
