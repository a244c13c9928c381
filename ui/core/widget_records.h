// The plain records the UI's logic hands to the Qt widgets as they are, and
// the ones the widgets hand back: a parameter form's rows and edits, a packs
// list's rows, the bug-report list's rows, a thumbnail's fit. Texts are UTF-8;
// every record is a value the receiver copies or consumes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kolvo::ui {

// The kinds of a form row (`FormField::kind`, `FormEdit::kind`).
namespace field_kind {
inline constexpr std::uint8_t number = 0;
inline constexpr std::uint8_t choice = 1;
inline constexpr std::uint8_t text = 2;
inline constexpr std::uint8_t list = 3;  // a text the logic reads as a list
}  // namespace field_kind

// One row of a parameter form. The form obeys it and interprets nothing: which
// rows are visible and what a committed value means is the logic's.
struct FormField {
  std::string key;      // unique in one form; names the widget "param_KEY" and comes back with its edits
  std::string section;  // a bold heading above the section's first row on its page
  std::string group;    // the tab of a tabbed form; ignored by an untabbed one
  std::string icon;     // the group's tab icon ":/icons/ICON.svg"; empty: the group's name as text
  std::string label;    // caption, word-wrapped
  std::string help;     // tooltip of caption and field
  std::uint8_t kind = field_kind::number;
  double number = 0.0;  // kind number: the value and its range
  double minimum = -1e9;
  double maximum = 1e9;
  bool whole = false;      // whole numbers only: no decimals, steps of 1
  std::string zero_label;  // shown instead of the value when it is 0 and `minimum` is exactly 0
  std::string text;        // kinds text and list: the value; kind choice: the selected option's value
  std::vector<std::string> options;        // kind choice: the values, in display order
  std::vector<std::string> option_labels;  // their captions; same length and order as `options`
  bool file = false;                       // kinds text and list: a "Choose…" button opening a file
  std::string file_title;
  std::string file_filter;  // the open-file dialog's filter ("SVG (*.svg);;All files (*.*)")
  bool visible = true;
};

// One finished edit of a form. Kind number carries `number` (and an empty
// text); the other kinds carry `text` (and 0). A file chosen with a row's
// "Choose…" button comes back as kind text, whatever the row's kind.
struct FormEdit {
  std::string key;
  std::uint8_t kind = field_kind::number;
  std::string text;
  double number = 0.0;
  friend bool operator==(const FormEdit&, const FormEdit&) = default;
};

// One tick box of a packs list: `id` comes back when it is ticked.
struct PackChoice {
  std::string id;
  std::string title;
  bool ticked = false;
};

// One row of the bug-report dialog's list: `id` comes back when it is chosen.
struct ReportEntry {
  std::string id;
  std::string title;
  bool italic = false;
};

// Where a thumbnail's shapes go in their drawing area: scale, then offset.
struct ThumbnailFit {
  double scale = 1.0;
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const ThumbnailFit&, const ThumbnailFit&) = default;
};

}  // namespace kolvo::ui
