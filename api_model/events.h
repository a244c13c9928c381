// The records of the event frames the server writes and its client reads;
// the frame encoders are the server's (server/events/frames).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/json_text.h"

namespace kolvo::api_model {

// The nest counts of a whole design (or of one stock), as "design-updated"
// and the sizing answer carry them.
struct SheetSummary {
  std::int32_t parts = 0;    // distinct part types
  std::int32_t pieces = 0;   // pieces in all
  bool fits = true;          // every piece fits on a board
  std::int32_t unplaced = 0;  // pieces on no board (0 when fits)
  std::vector<std::int32_t> back_boards;  // boards engraved on both faces, numbered from 1
  std::vector<double> board_use;          // share of each board used, 0 to 1, in board order
  friend bool operator==(const SheetSummary&, const SheetSummary&) = default;
};

// The client's name for the same record: the sizing check's answer, and the
// summary it reads from a "design-updated" frame.
using SizingReport = SheetSummary;

inline constexpr std::string_view kDesignUpdatedType = "design-updated";
inline constexpr std::string_view kDesignProgressType = "design-progress";
inline constexpr std::string_view kDesignClosedType = "design-closed";
inline constexpr std::string_view kCurrentDesignChangedType = "current-design-changed";

struct DesignUpdated {
  std::string type{kDesignUpdatedType};
  std::string id;  // the design-session id
  std::int32_t revision = 0;
  SheetSummary sheet_summary;
  friend bool operator==(const DesignUpdated&, const DesignUpdated&) = default;
};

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

DesignUpdated design_updated_event(std::string_view id, std::int32_t revision, SheetSummary summary);
// A progress record from unsigned 64-bit counts, each limited to 2147483647.
DesignProgress design_progress_event(std::string_view id, std::string_view stage, std::uint64_t done,
                                     std::uint64_t total);

// The members of a summary in their order: "parts", "pieces", "fits",
// "unplaced", "back_boards", "board_use" (a share not finite as null).
Status json_write_sheet_summary(JsonSink& sink, const SheetSummary& summary);
// A member whose value is the summary object.
Status json_field_sheet_summary(ObjectWriter& object, std::string_view name, const SheetSummary& summary);

}  // namespace kolvo::api_model
