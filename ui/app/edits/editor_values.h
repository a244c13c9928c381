// The editor's and the model's values that cards and handlers read as
// copies taken under the owner's lock.
#pragma once

#include <vector>

#include "client/forms/form_schema.h"
#include "ui/app/app_model.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

// Taken under the model's state lock.
std::vector<client::FormFieldSpec> stock_form_snapshot(const AppModel& model);

// Under the editor lock.
bool stock_is_two_sided(const EditorState& editor);

}  // namespace kolvo::ui
