/*
 * Appends warnings to a session's design state under its lock and words the one for lengthened
 * holding tabs.
 */
#include "server/designs/edits/design_warnings.h"

#include <mutex>
#include <utility>

namespace kolvo::server {

void add_design_warning(const std::shared_ptr<DesignSession>& session, api_model::CamWarning warning) {
  // The lock is taken here, so a caller already holding the session's mutex must not call this.
  std::lock_guard lock(session->mutex);
  session->state.warnings.push_back(std::move(warning));
}

api_model::CamWarning tab_size_raised_warning(double stored_size) {
  return api_model::CamWarning{"tab_size_raised",
                               "The holding tabs were " + api_model::format_mm_short(stored_size) +
                                   " mm long; raised to " + api_model::format_mm_short(3.0) +
                                   " mm, the shortest that holds a part when the sheet lifts.",
                               std::nullopt};
}

}  // namespace kolvo::server
