// The About box, drawn from a plain description, with the open-source
// notices in a second window. Not modal; at most one box and one notices
// window open at a time. Qt thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/shell_records.h"

namespace kolvo::ui::shell::about {

// The key names the row's widgets ("about-label-KEY", "about-line-KEY"); the
// label is the left column (a colon added), the text the right (selectable).
using ui::AboutRow;

struct AboutButton {
  std::string key;   // reported when pressed; names the button "about-button-KEY"
  std::string text;
};

struct AboutBox {
  std::string title;
  std::string heading;
  std::vector<AboutRow> rows;
  std::vector<AboutButton> buttons;
  std::string notices;  // plain text, some 80 KB in the program
};

// Owned by the box, shared by its buttons: it and its handler go with the
// last button.
class AboutEvents {
 public:
  using Handler = std::move_only_function<void(std::string_view key)>;
  explicit AboutEvents(Handler handler) : handler_(std::move(handler)) {}

  // A throwing handler is logged, the box stays open, nothing unwinds into Qt.
  void pressed(std::string_view key);

 private:
  Handler handler_;
};

// In place of (and at the position of) any open one. Without an application
// nothing is shown and `events` is dropped.
void show_about_box(AboutBox box, AboutEvents events);

// Empty when neither is open; starts with "about " exactly when the box is.
std::string about_box_text();

}  // namespace kolvo::ui::shell::about
