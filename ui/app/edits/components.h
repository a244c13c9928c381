// Adding a saved component from the server's shared library (listed on the
// quick lane, added as a design write) and saving the selected item or the
// cut list as one (no design change). Qt thread, except the lane steps; the
// model is held weakly across each request.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/client.h"
#include "client/design_view.h"

namespace kolvo::ui {

struct AppModel;

// "add_component": lists the library, asks, adds. Nothing without a current design.
void start_add_component(AppModel& model);
// Qt thread. A refusal or an empty library is worded in the status line; a
// chosen name marks the design changed and is added; a cancel does nothing.
void offer_components(AppModel& model, const std::string& design_id,
                      client::ClientResult<std::vector<client::ComponentSummary>> listed);

// "save_component": asks a name (trimmed; blank ends it); saves the selected
// item, else the whole cut list. Nothing without a current design.
void start_save_component(AppModel& model);
// Saves under `name`; a name the library holds already is asked about
// (Replace / Cancel) and saved again with `replace` only on Replace.
void send_save_component(AppModel& model, const std::string& design_id, std::string name,
                         std::optional<std::string> item_id, bool replace);
// Qt thread. "Saved component “{name}”" (the library holds it, whatever the
// window shows now) or "Couldn't save component: {message}"; a refusal once
// the window has left `design_id` says nothing.
void finish_save_component(AppModel& model, const std::string& design_id,
                           client::ClientResult<client::ComponentSummary> saved);

}  // namespace kolvo::ui
