// Opening, adopting and closing the one open design. A new session is built
// privately, id and first rebuild included, and only then made the open
// design in one step, so a failed open never touches the design open now.
//
// Locks: the registry's lock is held only to compare, swap or take out the
// session handle; the old session is closed and the change announced after
// it is released, under the registry's announcement lock, which orders the
// announcements of successive changes ("design-closed" of the old id before
// "current-design-changed"). A lookup never waits for a session's lock.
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

// The CAM settings of a new design: no tool or machine chosen, in their
// normal form (fill "pocket", entry "auto", fill and engrave depths 0.3 mm,
// pocket threshold 150 mm², ramp 45°).
api_model::CamSettings new_design_cam_settings();

// The setup values a new design's stock takes: each value of the setup
// section (in the section's key order) whose key the stock schema has and
// which, laid over the defaults and the values accepted before it, passes the
// schema's checks. A refused value is left out silently.
document::ParamSet setup_overlay(const mark_base::Settings& setup);

// Builds a new, unregistered session: a fresh version-4 id, the stock schema's
// defaults with `setup` laid over them (schema order kept, new keys appended)
// as stock "stock-1", default CAM settings, revision 0, and its first
// rebuild. A failed rebuild shuts the session down (its nests cancelled; the
// server's nest-thread owner joins them) and answers the failure through
// `api_error_from_edit` with `invalid_code`; a random source that cannot be
// read is a failed task (500 "internal", logged).
Result<std::shared_ptr<DesignSession>, ApiError> open_design_session(const DesignRegistry& registry,
                                                                     document::ParamSet setup,
                                                                     std::string_view invalid_code = "invalid_request");

// Makes `session` the open design: the pending close is cleared and the
// handle swapped under the registry's lock; then the replaced session (if any)
// is shut down and "design-closed" announced for it, then
// "current-design-changed" with the new id. With `drawn_since` (the decal art
// clock read before the new design was first drawn), the decal art memos then
// drop what no draw has used since: what the replaced design alone held.
void replace_current_design(DesignRegistry& registry, const std::shared_ptr<DesignSession>& session,
                            std::optional<std::uint64_t> drawn_since = std::nullopt);

// Closes the open design by id: false when `id` is not the open design's.
// While the design has followers its close is left pending (it stays open);
// otherwise it is taken out, shut down, and "design-closed" then
// "current-design-changed" with no id are announced, and the decal art
// memos are emptied.
bool close_session(DesignRegistry& registry, std::string_view id);

// Holds a session's rebuilds for a multi-step operation (a load, a component
// added): while any hold lives, edits neither rebuild nor commit. The hold is
// released however the operation ends; the operation then runs its one
// rebuild. Takes the session's lock briefly at either end, so it must not be
// made or dropped with that lock held.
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
