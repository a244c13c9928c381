// The editor's and the model's values that cards and handlers read as
// copies taken under the owner's lock.
#pragma once

#include <vector>

#include "client/forms/form_schema.h"
#include "ui/app/app_model.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

// A copy of the stock settings form the model holds (under its state lock).
std::vector<client::FormFieldSpec> stock_form_snapshot(const AppModel& model);

// Whether the held design's stock is two-sided (under the editor lock).
bool stock_is_two_sided(const EditorState& editor);

}  // namespace kolvo::ui
