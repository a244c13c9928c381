// The plain records passed between the UI's logic and the Qt widgets, as
// they are. Texts are UTF-8; each is a value the receiver copies or consumes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kolvo::ui {

namespace field_kind {
inline constexpr std::uint8_t number = 0;
inline constexpr std::uint8_t choice = 1;
inline constexpr std::uint8_t text = 2;
inline constexpr std::uint8_t list = 3;  // a text the logic reads as a list
}  // namespace field_kind

// The form obeys it and interprets nothing: visibility and what a committed
// value means are the logic's.
struct FormField {
  std::string key;      // unique in one form; names the widget "param_KEY" and comes back with its edits
  std::string section;  // a bold heading above the section's first row on its page
  std::string group;    // the tab of a tabbed form; ignored by an untabbed one
  std::string icon;     // the group's tab icon ":/icons/ICON.svg"; empty: the group's name as text
  std::string label;    // word-wrapped
  std::string help;     // tooltip of caption and field
  std::uint8_t kind = field_kind::number;
  double number = 0.0;  // kind number: the value and its range
  double minimum = -1e9;
  double maximum = 1e9;
  bool whole = false;      // whole numbers only: no decimals, steps of 1
  std::string zero_label;  // shown instead of the value when it is 0 and `minimum` is exactly 0
  std::string text;        // kinds text and list: the value; kind choice: the selected option's value
  std::vector<std::string> options;        // kind choice, in display order
  std::vector<std::string> option_labels;  // same length and order as `options`
  bool file = false;                       // kinds text and list: a "Choose…" button opening a file
  std::string file_title;
  std::string file_filter;  // the open-file dialog's filter ("SVG (*.svg);;All files (*.*)")
  bool visible = true;
};

// Kind number carries `number` (text empty); others `text` (number 0). A file
// chosen with "Choose…" comes back as kind text, whatever the row's kind.
struct FormEdit {
  std::string key;
  std::uint8_t kind = field_kind::number;
  std::string text;
  double number = 0.0;
  friend bool operator==(const FormEdit&, const FormEdit&) = default;
};

// `id` comes back when ticked.
struct PackChoice {
  std::string id;
  std::string title;
  bool ticked = false;
};

// `id` comes back when chosen.
struct ReportEntry {
  std::string id;
  std::string title;
  bool italic = false;
};

// Filled wholly by the logic on each refresh, converted from the bug-report
// library's own view record.
struct ReportView {
  std::vector<ReportEntry> entries;
  std::int32_t current = -1;
  bool editing = true;        // the form page; false: the view page
  bool editable = true;       // enables the form's eight controls
  std::string title;
  std::string happened;
  std::string expected;
  std::string steps;
  std::vector<std::string> categories;
  std::int32_t category = 0;
  bool damaged = false;
  std::string damaged_label;
  bool keep = false;
  std::string keep_label;
  bool test_case = false;
  std::string test_case_label;
  std::string heading;
  bool include = false;
  bool include_enabled = false;
  std::string summary;
  std::string details;
  std::vector<std::uint8_t> screenshot;  // an encoded image; empty for none
  bool can_send = false;
  std::string status;
};

// Scale, then offset, into the drawing area.
struct ThumbnailFit {
  double scale = 1.0;
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const ThumbnailFit&, const ThumbnailFit&) = default;
};

// A row of depth d is a child of the nearest row before it of depth d - 1; a
// heading has no key and cannot be added.
struct PickerRow {
  std::string label;
  std::uint8_t depth = 0;
  std::string key;
  std::string description;
};

// x and y alternating, in mm; rings start at ascending point indices, the last
// running to the end. `color` is 0xRRGGBB, always opaque.
struct FlatShape {
  std::vector<double> points;
  std::vector<std::uint32_t> ring_starts;
  std::uint32_t color = 0;
  bool filled = false;
};

// Index -1 selects nothing.
struct ChoiceList {
  std::vector<std::string> items;
  std::int32_t index = -1;
};

// One laser pass override: 0 power or speed keeps the tool preset's.
struct LaserPass {
  std::int32_t power = 0;  // percent
  double speed = 0.0;      // mm/min
  bool enabled = false;
};

struct ExportPanel {
  std::vector<std::string> cam_warnings;
  std::vector<std::string> export_warnings;
  std::string cam_note;
  bool cam_available = false;
  std::vector<std::string> materials;
  std::int32_t material_index = -1;
  bool material_enabled = false;
  ChoiceList machines;
  bool machine_enabled = false;
  bool router_available = false;
  bool laser_available = false;
  std::uint8_t engrave_on = 0;  // 0 router, 1 laser
  std::uint8_t cut_on = 0;      // 0 router, 1 laser
  ChoiceList engrave_tools;
  ChoiceList fill_tools;
  bool fill_beam_compensation = false;
  ChoiceList cut_tools;
  ChoiceList veneer_tools;
  bool veneer_enabled = false;
  std::string tool_warning;
  bool score_outlines = false;
  bool outline_filled = false;
  bool router_marking = false;
  std::uint8_t fill_mode = 0;  // 0 pocket, 1 V-carve
  double fill_depth = 0.0;     // mm
  double score_depth = 0.0;    // mm
  std::vector<LaserPass> laser_passes;  // veneer, engrave, fill, cut
  bool tabs = false;
  double tab_size = 0.0;          // mm
  double cut_pass = 0.0;          // mm, 0 = from the bit
  double ramp = 0.0;              // degrees
  std::int32_t entry_mode = 0;    // 0 automatic, 1 ramp, 2 helix
  bool router_cut = false;
  bool pocket = false;
  double pocket_threshold = 0.0;  // mm²
  bool pocket_tabbed = false;
  std::vector<std::string> panels;
  std::int32_t panel_index = -1;
  bool panel_enabled = false;
  std::string export_note;
  bool busy = false;
  bool include_models = false;
  bool include_printed = false;
  bool include_guides = false;
};

// The wizard shows the title each step brings.
struct SetupPageRow {
  std::string title;
  std::vector<FormField> fields;
};

// `page` 0 to n−1 the forms, n the summary; `leave_text` the fourth button's.
struct SetupStepView {
  std::int32_t page = 0;
  std::string title;
  std::vector<std::string> summary;
  bool back_enabled = false;
  bool next_enabled = false;
  bool save_enabled = false;
  std::string leave_text;
};

// Packs in display order; `theme` 0 Light, 1 Dark, 2 Follow system.
struct PreferencesView {
  std::vector<FormField> defaults;
  std::vector<FormField> machine;
  std::vector<FormField> maker;
  std::vector<PackChoice> packs;
  std::int32_t theme = 2;
  bool quorvane_export = true;
};

}  // namespace kolvo::ui
