// The warnings the open design keeps from its opening on (repairs made while
// it opened, such as holding tabs raised to their shortest length), reported
// by the warnings route in the order they were added while the design is open.
#pragma once

#include <memory>

#include "api_model/cam_settings.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// Appends the warning under the session's lock.
void add_design_warning(const std::shared_ptr<DesignSession>& session, api_model::CamWarning warning);

// The warning a design opened with enabled holding tabs shorter than 3 mm
// keeps: code "tab_size_raised",
// "The holding tabs were {size} mm long; raised to 3 mm, the shortest that holds a part when the sheet lifts."
api_model::CamWarning tab_size_raised_warning(double stored_size);

}  // namespace kolvo::server
