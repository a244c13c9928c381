// The window checks in plain C++, for window tests of the folders that may
// not include Qt (the bridge): what a top-level window shows, bounded waits
// with the event loop turning, a bounded run of the event loop, and its
// screenshot kept under the build folder's screenshots/.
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

struct WindowFacts {
  bool visible = false;
  int width = 0;
  int height = 0;
  std::string title;
  // Every label's text and tooltip under the window (an elided label's whole
  // text is its tooltip).
  std::vector<std::string> label_texts;
};

// The first top-level widget whose object name is `name`, or none.
std::optional<WindowFacts> window_facts(std::string_view name);

// Runs `step` from the application's event loop once that loop runs (events
// processed before it starts do not count).
void run_from_event_loop(std::function<void()> step);

// Qt's own file dialogs and message boxes, not the desktop's, so that a test
// can find and answer them. Needs the application.
void use_qt_dialogs();

// Triggers the menu action whose object name is `action` inside the window
// `name`, as choosing its menu entry does; false without it or when it is
// disabled.
bool trigger_action(std::string_view name, std::string_view action);
// Whether that menu action is enabled; none without it.
std::optional<bool> action_enabled(std::string_view name, std::string_view action);

// The number of distinct colours in the picture of the widget named `child`
// inside the window `name` (the whole window when `child` is empty); none
// without that widget.
std::optional<std::size_t> distinct_colours(std::string_view name, std::string_view child);

// Turns the event loop until `done` holds or `limit` has passed.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Runs the application's event loop until it is quit, or ends it after
// `limit`: whether it was quit in time.
bool event_loop_quit_within(std::chrono::milliseconds limit);

// The build folder's screenshots/ (made on first use), where the saves below
// go.
std::filesystem::path screenshot_folder();

// Saves the window named `name` as screenshots/FILE.png; answers whether the
// picture shows something (false, and a test failure, without the window).
bool save_window_screenshot(std::string_view name, std::string_view file);

// The share (0 to 1) of the pixels of the widget named `child` inside the
// window `name` within `tolerance` of the colour (red, green, blue); none
// without that widget.
std::optional<double> colour_share(std::string_view name, std::string_view child, std::array<int, 3> rgb,
                                   int tolerance = 6);

// Makes the tab labelled `label` (its text, or the tooltip of a tab shown as
// an icon) of the tab widget named `tabs` inside the window `name` the
// current one; false without that widget or tab.
bool show_tab(std::string_view name, std::string_view tabs, std::string_view label);

// Input sent to the widget named `child` inside the window `name`, at
// positions in its own logical pixels: one wheel turn of `angle` eighths of
// a degree, and a left-button drag from one point to another in `steps`
// moves (no steps from a point to itself: a click). False without that
// widget.
// Whether the tab labelled `label` of the tab widget `tabs` is shown; none
// without that widget or tab.
std::optional<bool> tab_visible(std::string_view name, std::string_view tabs, std::string_view label);

// What a user does to the control named `child` inside the window `name`
// (a click of a button or tick box is dialog_probe.h's `click_button`):
// chooses entry `index` of a combo box (as an activation, which the
// program's own filling never raises), makes row `row` of a list current.
// False without that control or entry.
bool choose_combo_entry(std::string_view name, std::string_view child, int index);
bool set_list_row(std::string_view name, std::string_view child, int row);
// A combo box's entries, or none without it.
std::optional<std::vector<std::string>> combo_entries(std::string_view name, std::string_view child);

bool send_wheel(std::string_view name, std::string_view child, double x, double y, int angle);
bool send_drag(std::string_view name, std::string_view child, std::array<double, 2> from, std::array<double, 2> to,
               int steps = 4);

// The tree widget named `tree` inside the window `name`, its rows counted
// from 0 in display order (children after their parent): a left click on
// row `row` (scrolled into view first), and that row's tick box set as a
// user's click leaves it. False without that tree or row.
bool click_tree_row(std::string_view name, std::string_view tree, int row);
bool set_tree_row_checked(std::string_view name, std::string_view tree, int row, bool checked);

// The number field or count named `field` inside the window `name`: its
// text typed over with `text` and committed with Enter; and the value it
// holds. False or none without that field.
bool type_number(std::string_view name, std::string_view field, std::string_view text);
std::optional<double> number_value(std::string_view name, std::string_view field);
// Keys typed into that field one by one where its cursor stands, nothing
// finished; and the text it shows. False or none without that field.
bool type_keys(std::string_view name, std::string_view field, std::string_view text);
std::optional<std::string> field_text(std::string_view name, std::string_view field);
// The line edit named `field` inside the window `name`: its text typed over
// with `text` and finished with Enter. False without that line edit.
bool type_line(std::string_view name, std::string_view field, std::string_view text);

// What a user does at the keyboard and with the wheel, each delivered as the
// window system delivers it (the window `name` made the active one first,
// as clicking into it does): the text of the field named `field` (a number
// field, a count, a line edit, an editable drop-down) selected and typed
// over key by key, nothing finished; a key chord as QKeySequence names it
// ("Ctrl+S", "Escape") at the window's keyboard focus, its shortcuts first;
// `text` put on the clipboard and pasted into the field with the paste
// shortcut; one wheel turn of `angle` eighths of a degree over the middle of
// the widget named `child`, the focus rule and the passing on to the widgets
// around applying; and the window closed as its title bar's button closes
// it. False without the window or widget, or for a chord Qt cannot read.
bool type_over(std::string_view name, std::string_view field, std::string_view text);
bool press_chord(std::string_view name, std::string_view chord);
bool paste_text(std::string_view name, std::string_view field, std::string_view text);
bool wheel_as_user(std::string_view name, std::string_view child, int angle);
bool close_window(std::string_view name);
// The text a line edit shows (also an editable drop-down's); none without it.
std::optional<std::string> line_text(std::string_view name, std::string_view field);
// The value of the vertical scroll bar of the scroll area named `area`.
std::optional<int> scroll_value(std::string_view name, std::string_view area);

// Makes the locale named `name` ("de_DE", "fr_FR", "ar_EG") Qt's default,
// the one every widget made after it reads and shows numbers in, and
// answers the one it replaced: the setter of a test_support::ScopedOverride.
std::string exchange_default_locale(std::string name);

}  // namespace kolvo::gui_test
