// Driving a modal dialog from a window test of a folder that may not
// include Qt: a step run inside the dialog's own event loop, and the few
// inputs and readings a test needs of its fields, tree, buttons and labels.
// Widgets are found by object name under a top-level window, as in
// window_probe.h.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvo::gui_test {

// Runs `during` inside the next modal dialog's event loop once one is
// active (waited for up to `limit`); a dialog still active after it is
// rejected, so the code that opened it always gets its answer back.
void run_in_next_modal(std::function<void()> during, std::chrono::milliseconds limit = std::chrono::seconds(20));

// What the active modal dialog is: its class ("QMessageBox", "QFileDialog",
// ...), its object name, its window title and, for a message box, its text.
struct ModalFacts {
  std::string kind;
  std::string name;
  std::string title;
  std::string text;
};
std::optional<ModalFacts> active_modal();

// Runs `during` inside the first modal dialog for which `match` holds once
// one is active, looked for every 50 ms for up to `limit` from whatever event
// loop turns: also a dialog that a posted task opens later, inside the
// nested loop of a dialog that shows meanwhile. A dialog still active after
// `during` is rejected. Whether it ran is `during`'s to record.
void run_in_modal_when(std::function<bool(const ModalFacts&)> match, std::function<void()> during,
                       std::chrono::milliseconds limit = std::chrono::seconds(60));

// The active modal dialog grabbed and saved as screenshots/FILE.png; whether
// there was one and it shows something.
bool save_modal_screenshot(std::string_view file);

// Clicks the active modal dialog's button labelled `label` (its mnemonic's
// "&" ignored); false without such a button.
bool click_modal_button(std::string_view label);

// The active modal file dialog (Qt's own, see use_qt_dialogs) answered with
// `path`: a file to save or open, or, in a folder chooser, the folder.
// False without one.
bool choose_in_file_dialog(const std::filesystem::path& path);

// Replaces a line edit's text as typing would (its change signal fires).
bool set_line_text(std::string_view name, std::string_view child, std::string_view text);
// Types the text into a line edit key by key, as a user's typing (its
// edited signal fires too).
bool type_line_text(std::string_view name, std::string_view child, std::string_view text);
// A tree widget's rows in order, each "{depth} {label}".
std::vector<std::string> tree_rows(std::string_view name, std::string_view child);
// Makes the first row labelled `label` the tree's current one.
bool make_tree_row_current(std::string_view name, std::string_view child, std::string_view label);
// Clicks a button; false without it or when it is disabled.
// The text of the tree's current row, none without one.
std::optional<std::string> current_tree_row(std::string_view name, std::string_view child);
// Focuses the child and types one key as QKeySequence names it ("Down",
// "Tab", "Shift+Tab"); false without the child or for a name Qt cannot read.
bool press_key(std::string_view name, std::string_view child, std::string_view key);
// The object name of the widget that has (or, in a window not active, last
// had) the keyboard focus in the top-level window `name`.
std::optional<std::string> focused_child(std::string_view name);
// The visible child's left and top edges in its window's coordinates.
std::optional<int> widget_left(std::string_view name, std::string_view child);
std::optional<int> widget_top(std::string_view name, std::string_view child);
bool click_button(std::string_view name, std::string_view child);
std::optional<bool> widget_enabled(std::string_view name, std::string_view child);
std::optional<std::string> label_text(std::string_view name, std::string_view child);

// The share (0 to 1) of the widget's pixels for which `accept(red, green,
// blue)` holds; none without the widget.
std::optional<double> pixel_share(std::string_view name, std::string_view child,
                                  const std::function<bool(int, int, int)>& accept);
// The widget grabbed and saved as screenshots/FILE.png; whether it shows
// something.
bool save_widget_screenshot(std::string_view name, std::string_view child, std::string_view file);

}  // namespace kolvo::gui_test
