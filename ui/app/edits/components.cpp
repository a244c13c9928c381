/*
 * Adds a saved component to the shown design, and saves an item or the whole cut list as one.
 * Adding lists the library on the quick lane, lets the user choose on the Qt thread, then posts a
 * design write. Saving asks for a name first and sends the request without leave to replace; if
 * the name is taken, the user is asked and the same request goes out again with leave. The design
 * id is read once at the start and carried through each step, so late answers can be compared with
 * what the window shows by then.
 */
#include "ui/app/edits/components.h"

#include <optional>
#include <utility>

#include "base/unicode.h"
#include "client/calls_design.h"
#include "ui/app/answer_rule.h"
#include "ui/app/app_model.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/edits/editor_lookups.h"
#include "ui/app/shell/design_files.h"

namespace kolvo::ui {

namespace {

// Runs `step` on the quick lane and `done` with its result on the Qt
// thread while the model lives; a step that reads the design runs after the
// edits made before it.
template <class Step, class Done>
void on_quick_lane(AppModel& model, Step step, Done done, bool reads_design = false) {
  // Everything the lane needs is copied or moved into the task. The model is reached again only on
  // the Qt thread, through the weak handle, so `done` is skipped if the window closed meanwhile.
  service::Task task = [client = model.client, ui = model.context->ui_executor(), weak = model.self_ref,
                        step = std::move(step), done = std::move(done)]() mutable {
    auto result = step(client);
    // The step has already run by now: without an executor its result is lost, but whatever it did
    // on the server stands.
    if (!ui || !*ui) return;
    (*ui)([weak = std::move(weak), result = std::move(result), done = std::move(done)]() mutable {
      if (const std::shared_ptr<AppModel> model = weak.lock()) done(*model, std::move(result));
    });
  };
  if (reads_design)
    after_design_writes(model, LaneKind::Quick, std::move(task));
  else
    model.context->lane(LaneKind::Quick)(std::move(task));
}

}  // namespace

void start_add_component(AppModel& model) {
  if (!model.context) return;
  const std::optional<std::string> design_id = model.context->current_design_id();
  if (!design_id) return;
  // A false answer stops here, before any request is sent.
  if (!finish_typed_value(model, "No component added")) return;
  // Listing the library does not depend on the design's content, so it need not wait for earlier
  // design writes.
  on_quick_lane(
      model, [](const client::Client& client) { return client::list_components(client); },
      [design_id = *design_id](AppModel& model, client::ClientResult<std::vector<client::ComponentSummary>> listed) {
        offer_components(model, design_id, std::move(listed));
      });
}

void offer_components(AppModel& model, const std::string& design_id,
                      client::ClientResult<std::vector<client::ComponentSummary>> listed) {
  if (!listed) {
    model.context->show_status("Couldn't list components: " + listed.error().message);
    return;
  }
  if (listed->empty()) {
    model.context->show_status("No saved components yet \u2014 save one first.");
    return;
  }
  std::vector<std::string> names;
  for (const client::ComponentSummary& component : *listed) names.push_back(component.name);
  // Having no dialogs counts as a cancelled choice: both give an empty optional and end below.
  const std::optional<std::string> chosen =
      model.dialogs ? model.dialogs->ask_choice("Add component", "Add a saved component to this design", names)
                    : std::nullopt;
  if (!chosen || !model.editor) return;
  // The window moved to another design while the list or the choice was
  // open: the component was chosen for a design no longer shown.
  if (design_left(*model.context, design_id)) return;
  EditorState& editor = *model.editor;
  // Marked before the request leaves; a refusal does not take it back.
  if (editor.mark_design_changed) editor.mark_design_changed();
  // Sent under the id the choice was made for, not one looked up again here.
  post_design_write(
      editor, design_id,
      [name = *chosen](const client::Client& client, const std::string& id) {
        return client::add_component(client, id, name);
      },
      {}, [](const client::ClientError& error) { return "Couldn't add component: " + error.message; });
}

void start_save_component(AppModel& model) {
  if (!model.context || !model.dialogs) return;
  const std::optional<std::string> design_id = model.context->current_design_id();
  if (!design_id) return;
  if (!finish_typed_value(model, "No component saved")) return;
  std::optional<std::string> item_id = model.editor ? selected_item_id(*model.editor) : std::nullopt;
  // A blank selected id counts as no selection, so both the label and the request turn to the
  // whole cut list.
  if (item_id && unicode::trim_white_space(*item_id).empty()) item_id.reset();
  const std::string label = item_id ? "Save the selected item as a reusable component"
                                    : "Save the whole cut list as a reusable component set";
  const std::optional<std::string> entered = model.dialogs->ask_text("Save as component", label);
  if (!entered) return;
  // Copied out trimmed, so "  Leg " is saved as "Leg"; a name of white space alone ends the save
  // without a message.
  std::string name(unicode::trim_white_space(*entered));
  if (name.empty()) return;
  // The first attempt never replaces, so a name already taken comes back as a refusal that can be
  // put to the user.
  send_save_component(model, *design_id, std::move(name), std::move(item_id), false);
}

namespace {

// A name in use is replaced only once the user says so.
void ask_to_replace_component(AppModel& model, const std::string& design_id, const std::string& name,
                              std::optional<std::string> item_id) {
  if (!model.dialogs) return;
  const std::optional<std::size_t> pressed = model.dialogs->ask_buttons(
      "Save as component", "A component named \u201c" + name + "\u201d is in the library already.",
      "Replace it with this one, or cancel and save under another name.", {"Replace", "Cancel"});
  // Index 0 is "Replace". Cancel gives 1 and a dialog closed without a button gives none; neither
  // equals 0, so nothing more is sent.
  if (pressed != std::size_t{0}) return;
  send_save_component(model, design_id, name, std::move(item_id), true);
}

}  // namespace

void send_save_component(AppModel& model, const std::string& design_id, std::string name,
                         std::optional<std::string> item_id, bool replace) {
  // The final `true` queues the save behind the design writes already made, so the component
  // includes the user's latest edits.
  on_quick_lane(
      model,
      [design_id, name, item_id, replace](const client::Client& client) {
        return client::save_component(client, design_id, name,
                                     item_id ? std::optional(client::ItemId(*item_id)) : std::nullopt, replace);
      },
      [design_id, name, item_id](AppModel& model, client::ClientResult<client::ComponentSummary> saved) {
        // The question is asked only while the refusal still concerns the window. Otherwise the
        // answer falls through to `finish_save_component`, where the same test drops it silently.
        if (!saved && saved.error().code == "name_in_use" && model.context &&
            !refusal_dropped(*model.context, design_id, saved.error())) {
          ask_to_replace_component(model, design_id, name, item_id);
          return;
        }
        finish_save_component(model, design_id, std::move(saved));
      },
      true);
}

void finish_save_component(AppModel& model, const std::string& design_id,
                           client::ClientResult<client::ComponentSummary> saved) {
  if (!model.context) return;
  // Success is reported whichever design is shown by now, as the message speaks of the library;
  // only a failure is tied to the design it came from.
  if (saved) {
    model.context->show_status("Saved component \u201c" + saved->name + "\u201d");
    return;
  }
  if (refusal_dropped(*model.context, design_id, saved.error())) return;
  model.context->show_status("Couldn't save component: " + answer_message(saved.error()));
}

}  // namespace kolvo::ui
