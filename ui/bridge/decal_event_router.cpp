// The decal card's, the part card's and the outline's drop handlers. Each
// decodes the control's report, opens the file choosers and reads and checks
// the SVG file before reaching the application (so an unknown key is settled
// even without one), then hands it to the editor's operation.
#include <string>

#include "base/log.h"
#include "base/uuid.h"
#include "ui/app/edits/decal_events.h"
#include "ui/app/edits/item_events.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/event_router.h"
#include "ui/bridge/ui_thread.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/main_window.h"

namespace kolvo::ui::bridge {

namespace {

// The message beside the decal card; dropped without a window.
void show_label(const std::string& text) {
  ui_thread_state().with_window([&](widgets::MainWindow& window) { window.set_label_text(text); });
}

}  // namespace

// Works in two stages. Choosers run first and leave their result in `change`; then the editor gets
// either that change or, for a button without one, the operation itself. A cancelled chooser ends
// the handler before the second stage.
void DecalEventRouter::decal_action(std::string_view key) {
  const std::optional<DecalButton> button = decal_button(key);
  if (!button) {
    log::catch_logged("kolvo_qt::bridge::DecalEventRouter::decal_action", [&] {
      log::warn(kOutlineEventsLogTarget, "the decal panel reported an unknown action: " + std::string(key));
    });
    return;
  }
  std::optional<DecalChange> change;
  if (*button == DecalButton::ChooseSvg) {
    // A `return` inside the lambda leaves only the lambda, so this flag tells the handler whether
    // a file was really read. It stays false on cancel and on a failed read.
    bool chosen = false;
    log::catch_logged("kolvo_qt::bridge::DecalEventRouter::decal_action", [&] {
      const std::string path = widgets::open_file_dialog("Choose SVG", "SVG (*.svg)");
      if (path.empty()) return;
      Result<std::string> text = read_decal_svg(path);
      if (!text) {
        // The reason is shown to the user and the decal keeps the image it had.
        show_label(text.error().message);
        return;
      }
      // The SVG's text itself goes into the change, so the decal does not depend on the chosen
      // path.
      change = DecalChange{DecalChange::PayloadSvg{std::move(*text)}};
      chosen = true;
    });
    if (!chosen) return;
  } else if (*button == DecalButton::ChooseFont) {
    log::catch_logged("kolvo_qt::bridge::DecalEventRouter::decal_action", [&] {
      const std::string path = widgets::open_file_dialog("Choose font", "Fonts (*.ttf *.otf)");
      // Unlike the SVG, the font is passed on as its path; the file is not opened here.
      if (!path.empty()) change = DecalChange{DecalChange::Font{path}};
    });
    // No separate flag is needed: an empty `change` already means that no font was chosen.
    if (!change) return;
  }
  frame("kolvo_qt::bridge::DecalEventRouter::decal_action", [&](AppModel& model) {
    if (!model.editor) return;
    // A chosen file takes precedence; Pick and Remove never fill `change`, so they are told apart
    // by the button.
    if (change) {
      // The change is moved out, so the lambda must run at most once. It also captures by
      // reference, which requires it to run before this handler returns.
      commit_decal_edit(*model.editor, std::move(*change));
    } else if (*button == DecalButton::Pick) {
      arm_decal_pick(*model.editor);
    } else if (*button == DecalButton::Remove) {
      remove_selected_decal(*model.editor);
    }
  });
}

void DecalEventRouter::decal_choice(std::string_view key, std::int32_t index) {
  // A report that decodes to no change is dropped silently here, before the application is
  // reached; the text and pair handlers do the same.
  std::optional<DecalChange> change = decal_choice_change(key, index);
  if (!change) return;
  frame("kolvo_qt::bridge::DecalEventRouter::decal_choice", [&](AppModel& model) {
    if (model.editor) commit_decal_edit(*model.editor, std::move(*change));
  });
}

void DecalEventRouter::decal_text(std::string_view key, std::string_view value) {
  std::optional<DecalChange> change = decal_text_change(key, value);
  if (!change) return;
  frame("kolvo_qt::bridge::DecalEventRouter::decal_text", [&](AppModel& model) {
    if (model.editor) commit_decal_edit(*model.editor, std::move(*change));
  });
}

void DecalEventRouter::decal_pair(std::string_view key, double first, double second) {
  std::optional<DecalChange> change = decal_pair_change(key, first, second);
  if (!change) return;
  frame("kolvo_qt::bridge::DecalEventRouter::decal_pair", [&](AppModel& model) {
    if (model.editor) commit_decal_edit(*model.editor, std::move(*change));
  });
}

// Level and encoding travel as one change, so editing either control sends the other's present
// value too. Both are copied into strings that the change owns.
void DecalEventRouter::decal_qr(std::string_view level, std::string_view encoding) {
  frame("kolvo_qt::bridge::DecalEventRouter::decal_qr", [&](AppModel& model) {
    if (model.editor)
      commit_decal_edit(*model.editor, DecalChange{DecalChange::Qr{std::string(level), std::string(encoding)}});
  });
}

void DecalEventRouter::part_add_decal() {
  frame("kolvo_qt::bridge::DecalEventRouter::part_add_decal", [](AppModel& model) {
    // The id comes from a function rather than a ready value, so one is made only when the
    // editor's operation asks for it.
    if (model.editor) add_decal_to_selected_part(*model.editor, [] { return new_uuid_text(); });
  });
}

// The mount number and field name go on as reported. `part_panel` gives each row the mount's own
// index as its id, not the row's place on the card.
void DecalEventRouter::mount_edit(std::int32_t mount, std::string_view field, double value) {
  frame("kolvo_qt::bridge::DecalEventRouter::mount_edit", [&](AppModel& model) {
    if (model.editor) edit_selected_mount(*model.editor, mount, field, value);
  });
}


}  // namespace kolvo::ui::bridge
