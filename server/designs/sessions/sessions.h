// Opening, adopting and closing the one open design. A new session is built
// privately, id and first rebuild included, then made the open design in one
// step, so a failed open never touches the open design.
//
// Locks: the registry's lock is held only to compare, swap or take out the
// handle; the old session is closed and the change announced after, under the
// registry's announcement lock, which orders successive changes
// ("design-closed" of the old id before "current-design-changed"). A lookup
// never waits for a session's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api_model/cam_settings.h"
#include "base/result.h"
#include "document/design_document.h"
#include "mark_base/settings.h"
#include "server/designs/state/design_state.h"
#include "server/error/api_error.h"
#include "server/state/design_registry.h"

namespace kolvo::server {

// No tool or machine, normal form (fill "pocket", entry "auto", fill and
// engrave depths 0.3 mm, pocket threshold 150 mm², ramp 45°).
api_model::CamSettings new_design_cam_settings();

// Each setup value (in the section's key order) whose key the stock schema has
// and which, over the defaults and the values accepted before it, passes the
// schema's checks; a refused value is left out silently.
document::ParamSet setup_overlay(const mark_base::Settings& setup);

// Unregistered: a fresh version-4 id, the stock schema's defaults with `setup`
// over them (schema order kept, new keys appended) as "stock-1", default CAM
// settings, revision 0, and its first rebuild. A failed rebuild shuts it down
// (nests cancelled; the server's nest-thread owner joins them) and answers
// through `api_error_from_edit` with `invalid_code`; an unreadable random
// source is a failed task (500 "internal", logged).
Result<std::shared_ptr<DesignSession>, ApiError> open_design_session(const DesignRegistry& registry,
                                                                     document::ParamSet setup,
                                                                     std::string_view invalid_code = "invalid_request");

// The pending close cleared and the handle swapped under the registry's lock;
// then the replaced session (if any) shut down and "design-closed" announced
// for it, then "current-design-changed" with the new id. With `drawn_since`
// (the decal art clock read before the new design was first drawn) the decal
// art memos then drop what no draw used since: the replaced design's alone.
void replace_current_design(DesignRegistry& registry, const std::shared_ptr<DesignSession>& session,
                            std::optional<std::uint64_t> drawn_since = std::nullopt);

enum class CloseOutcome : std::uint8_t {
  NotOpen,  // `id` is not the open design's
  Closed,
  Pending,  // followed: it stays open until its last follower leaves
};

// NotOpen when `id` is not the open design's. With followers the close is
// left pending (it stays open); else it is taken out, shut down,
// "design-closed" then "current-design-changed" with no id announced, and
// the decal art memos emptied.
CloseOutcome close_session(DesignRegistry& registry, std::string_view id);

// For a multi-step operation (a load, a component added): while any hold
// lives, edits neither rebuild nor commit; released however the operation
// ends, which then runs its one rebuild. Takes the session's lock briefly at
// each end: never make or drop one with that lock held.
class RebuildHold {
 public:
  explicit RebuildHold(std::shared_ptr<DesignSession> session);
  ~RebuildHold();
  RebuildHold(const RebuildHold&) = delete;
  RebuildHold& operator=(const RebuildHold&) = delete;

 private:
  std::shared_ptr<DesignSession> session_;
};

}  // namespace kolvo::server
