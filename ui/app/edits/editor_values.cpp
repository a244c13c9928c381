/*
 * Copies the model's stock form fields, and answers the two-sided question through the overload
 * that takes the design and the form.
 */
#include "ui/app/edits/editor_values.h"

#include <mutex>

#include "ui/core/decal_form.h"

namespace kolvo::ui {

std::vector<client::FormFieldSpec> stock_form_snapshot(const AppModel& model) {
  std::lock_guard guard(model.state_lock);
  return model.state.stock_fields;
}

bool stock_is_two_sided(const EditorState& editor) {
  std::lock_guard guard(editor.lock);
  return stock_is_two_sided(editor.design, editor.stock_form);
}

}  // namespace kolvo::ui
