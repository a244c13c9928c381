// The application's About box, drawn from a plain description the UI hands
// over: title, heading, labelled lines, the application's buttons and the
// open-source notices (shown in a second window). Not modal; at most one box
// and one notices window are open at a time. Qt thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/shell_records.h"

namespace kolvo::ui::shell::about {

// A row of the box, the record the logic makes: its key names the row's
// widgets ("about-label-KEY", "about-line-KEY"), its label is the left column
// (shown with a colon added), its text the right (selectable).
using ui::AboutRow;

struct AboutButton {
  std::string key;   // reported when pressed; names the button "about-button-KEY"
  std::string text;  // caption
};

struct AboutBox {
  std::string title;
  std::string heading;
  std::vector<AboutRow> rows;
  std::vector<AboutButton> buttons;
  std::string notices;  // plain text, some 80 KB in the program
};

// Reports presses of the box's application buttons. The box owns it, shared
// by its buttons: it and its handler go when the box's last button goes.
class AboutEvents {
 public:
  using Handler = std::move_only_function<void(std::string_view key)>;
  explicit AboutEvents(Handler handler) : handler_(std::move(handler)) {}

  // Calls the handler with `key`; a handler that throws is logged and the
  // box stays open, the failure never unwinding into the Qt event loop.
  void pressed(std::string_view key);

 private:
  Handler handler_;
};

// Shows a new About box in place of (and at the position of) any open one.
// Without an application nothing is shown and `events` is dropped.
void show_about_box(AboutBox box, AboutEvents events);

// The open box and notices window as lines of text, empty when neither is
// open; starts with "about " exactly when the About box is open.
std::string about_box_text();

}  // namespace kolvo::ui::shell::about
