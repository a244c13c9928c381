// The window's two component actions on the server's shared library:
// adding a saved component to the open design (a design write, listed on
// the quick lane, added on the writes lane) and saving the selected item or
// the whole cut list as one (no design change). Qt thread, except the lane
// steps; the model is held weakly across each request.
#pragma once

#include <string>
#include <vector>

#include "client/client.h"
#include "client/design_view.h"

namespace kolvo::ui {

struct AppModel;

// "add_component": lists the library, lets the user choose, adds the
// choice. Nothing without a current design.
void start_add_component(AppModel& model);
// The list's answer on the Qt thread: a refusal or an empty library is
// worded in the status line; a chosen name marks the design changed and
// is added for `design_id`; a cancel does nothing.
void offer_components(AppModel& model, const std::string& design_id,
                      client::ClientResult<std::vector<client::ComponentSummary>> listed);

// "save_component": asks for a name (trimmed; blank ends it) and saves the
// selected item, or the whole cut list when none is selected. Nothing
// without a current design.
void start_save_component(AppModel& model);
// The answer of a save sent for `design_id`, on the Qt thread: "Saved
// component “{name}”" (the library holds it, whatever the window shows now)
// or "Couldn't save component: {message}"; a refusal that comes once the
// window has left that design says nothing.
void finish_save_component(AppModel& model, const std::string& design_id,
                           client::ClientResult<client::ComponentSummary> saved);

}  // namespace kolvo::ui
