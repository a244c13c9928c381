// The conversions between the logic's form fields and the widgets' rows, the
// window view's record builders, and the action keys, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/captured_log.h"
#include "tests/support/temp_folder.h"
#include "ui/app/testing/test_model.h"
#include "ui/bridge/dialogs.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/window.h"

namespace kolvo::ui::bridge {
namespace form_fields_test {

using Json = nlohmann::ordered_json;
// Stands for a limit left open; the rows and the edit reader each treat it in their own way, as
// the tests below show.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Without a zero text the field shows 0 as a number. The group matters only to the icon and
// section checks, so the other tests leave it at its default.
client::FormFieldSpec number_field(std::string key, double min, double max, double value,
                                   std::optional<std::string> zero = std::nullopt, std::string group = "Tray") {
  client::FormFieldSpec field;
  field.key = std::move(key);
  field.group = std::move(group);
  field.label = "Width";
  field.kind = client::NumberKind{std::move(zero), value, min, max, false};
  return field;
}

// Views the one field as a span of length 1 and returns its row. The size check is an EXPECT
// because ASSERT needs a function returning void; after a failed check an empty row is returned,
// so front() is not called on an empty vector.
FormField only_row(const client::FormFieldSpec& field, const Json& values = Json::object()) {
  const std::vector<FormField> rows = build_form_fields(std::span(&field, 1), values);
  EXPECT_EQ(rows.size(), 1u);
  return rows.empty() ? FormField{} : rows.front();
}

TEST(BuildFormFields, NumberRowsTakeTheirLimitsAndTellTheirDefault) {
  const FormField plain = only_row(number_field("w", 0, 100, 25));
  EXPECT_EQ(plain.kind, field_kind::number);
  EXPECT_EQ(plain.number, 25);
  EXPECT_EQ(plain.minimum, 0);
  EXPECT_EQ(plain.maximum, 100);
  EXPECT_EQ(plain.help, "Default 25, from 0 to 100.");

  // The zero text stands for 0 wherever 0 is written, and the field shows it.
  const FormField zero = only_row(number_field("w", 0, 100, 0, "auto"));
  EXPECT_EQ(zero.help, "Default auto, from auto to 100.");
  EXPECT_EQ(zero.zero_label, "auto");

  // An open limit is the form's own bound, and the sentence leaves the range out.
  const FormField open = only_row(number_field("w", 0, kInf, 25));
  // The infinite maximum becomes 1e9. One open end is enough to drop the whole range from the
  // help, although the minimum here is a finite 0; the next case shows the same for an open
  // minimum.
  EXPECT_EQ(open.maximum, 1e9);
  EXPECT_EQ(open.help, "Default 25.");
  const FormField below = only_row(number_field("w", -kInf, 5, 2.5));
  EXPECT_EQ(below.minimum, -1e9);
  EXPECT_EQ(below.help, "Default 2.5.");

  // The value comes from the values when it is a number, whatever its JSON form.
  EXPECT_EQ(only_row(number_field("w", 0, 100, 25), Json{{"w", 40}}).number, 40);
  EXPECT_EQ(only_row(number_field("w", 0, 100, 25), Json{{"w", 12.5}}).number, 12.5);
  // Text that looks like a number is not parsed: "40" is a JSON string, so the default 25 stays.
  EXPECT_EQ(only_row(number_field("w", 0, 100, 25), Json{{"w", "40"}}).number, 25);
}

TEST(BuildFormFields, DescriptionsChoicesTextsAndLists) {
  client::FormFieldSpec choice;
  choice.key = "finish";
  choice.group = "Tray";
  choice.label = "Finish";
  choice.description = "  élan finish ";
  choice.kind = client::ChoiceKind{{{"oil", "Oiled"}, {"raw", "Raw"}}, "wax"};
  // The description loses its outer spaces and gets a capital first letter. The é takes two bytes
  // in UTF-8, so raising only the first byte would not give É.
  const FormField unmatched = only_row(choice);
  // No option has the default's value: no default sentence.
  EXPECT_EQ(unmatched.help, "Élan finish");
  // The default is still the row's text although no option carries it; it is neither replaced by
  // the first option nor cleared.
  EXPECT_EQ(unmatched.text, "wax");
  EXPECT_EQ(unmatched.options, (std::vector<std::string>{"oil", "raw"}));
  EXPECT_EQ(unmatched.option_labels, (std::vector<std::string>{"Oiled", "Raw"}));
  std::get<client::ChoiceKind>(choice.kind).default_value = "raw";
  // The sentence names the option by its label, Raw, while the row's text holds the value, raw. It
  // is joined to the description by one space, with no full stop put between them.
  EXPECT_EQ(only_row(choice).help, "Élan finish Default Raw.");
  // A value that is no string shows as its JSON text.
  EXPECT_EQ(only_row(choice, Json{{"finish", 3}}).text, "3");

  client::FormFieldSpec list;
  list.key = "holes";
  list.group = "Tray";
  list.label = "Holes";
  list.kind = client::IntListKind{{1, 2}, 1, 9};
  const FormField defaults = only_row(list);
  EXPECT_EQ(defaults.kind, field_kind::list);
  EXPECT_EQ(defaults.text, "1, 2");
  EXPECT_EQ(defaults.help, "Default 1, 2, each from 1 to 9.");
  // The elements are read one by one: 3 stays, 4.7 is cut to 4, "x" is dropped, and -2 stays
  // although the limits are 1 to 9. The limits bind what is typed in, not what is shown.
  EXPECT_EQ(only_row(list, Json{{"holes", Json::array({3, 4.7, "x", -2})}}).text, "3, 4, -2");
  // A value that is no array does not count as a list of one; the field falls back to its default.
  EXPECT_EQ(only_row(list, Json{{"holes", "3"}}).text, "1, 2");
  std::get<client::IntListKind>(list.kind).values.clear();
  // An empty default is written as "none", so the sentence does not break off after "Default".
  EXPECT_EQ(only_row(list).help, "Default none, each from 1 to 9.");

  const struct {
    const char* widget;
    bool file;
    const char* title;
    const char* filter;
  } widgets[] = {
      {"text", false, "", ""},
      {"", false, "", ""},
      {"svg", true, "Choose an SVG image", "SVG images (*.svg);;All files (*.*)"},
      {"file", true, "Choose an SVG image", "SVG images (*.svg);;All files (*.*)"},
      {"fontfile", true, "Choose a font file", "Fonts (*.ttf *.otf);;All files (*.*)"},
      {"picture", true, "Choose a file", "All files (*.*);;SVG images (*.svg);;Fonts (*.ttf *.otf)"},
  };
  // An empty widget name and "text" give a plain row. A name outside the table's known ones, such
  // as "picture", still gives a file row, with all files as the first filter. An empty default
  // text leaves the help empty.
  for (const auto& w : widgets) {
    client::FormFieldSpec text;
    text.key = "logo";
    text.group = "Tray";
    text.kind = client::TextKind{"", w.widget};
    const FormField row = only_row(text);
    EXPECT_EQ(row.kind, field_kind::text) << w.widget;
    EXPECT_EQ(row.file, w.file) << w.widget;
    EXPECT_EQ(row.file_title, w.title) << w.widget;
    EXPECT_EQ(row.file_filter, w.filter) << w.widget;
    EXPECT_EQ(row.help, "") << w.widget;
  }
}

TEST(BuildFormFields, TabsIconsAndVisibility) {
  // The Tray fields stand first and last with two other groups between them, so the checks by
  // index also show that rows keep the order of the fields and are not gathered by group. Lid is a
  // group without an icon.
  std::vector<client::FormFieldSpec> fields{number_field("a", 0, 1, 0, std::nullopt, "Tray"),
                                            number_field("t", 0, 1, 0, std::nullopt, "Board"),
                                            number_field("b", 0, 1, 0, std::nullopt, "Lid"),
                                            number_field("c", 0, 1, 0, std::nullopt, "Tray")};
  // The condition names field t, which comes earlier in the list, so the third row's visibility
  // depends on another row's value.
  fields[2].when = "t == 1";
  const std::vector<FormField> rows = build_form_fields(fields, Json::object());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].icon, "item");
  EXPECT_EQ(rows[1].icon, "board");
  EXPECT_EQ(rows[2].icon, "");
  EXPECT_EQ(rows[3].icon, "item");
  for (const FormField& row : rows) {
    EXPECT_EQ(row.group, row.section);
  }
  EXPECT_EQ(rows[1].group, "Board");
  // The condition sees the field's default (0) until the values say otherwise.
  EXPECT_FALSE(rows[2].visible);
  EXPECT_TRUE(rows[0].visible);
  EXPECT_TRUE(build_form_fields(fields, Json{{"t", 1}})[2].visible);
  // Then the surrounding values, for a name no field has.
  fields[2].when = "outer == 2";
  EXPECT_TRUE(build_form_fields(fields, Json::object(), Json{{"outer", 2}})[2].visible);
}

TEST(FormEditValue, ReadsByTheFieldsKind) {
  client::FormFieldSpec list;
  list.key = "holes";
  list.label = "Holes";
  list.kind = client::IntListKind{{}, 1, 9};
  const std::vector<client::FormFieldSpec> fields{number_field("w", 0, 100, 25), list};

  // Spaces and commas both separate numbers, also mixed in one text: "3 4,5" reads as three of
  // them.
  const auto numbers = form_edit_value(fields, FormEdit{"holes", field_kind::list, "3 4,5", 0});
  ASSERT_TRUE(numbers);
  EXPECT_EQ(numbers->first, "holes");
  EXPECT_EQ(numbers->second, Json::array({3, 4, 5}));
  // An empty text is a valid answer, the empty list, and differs from the refusals below, which
  // give no value at all.
  EXPECT_EQ(form_edit_value(fields, FormEdit{"holes", field_kind::list, "", 0})->second, Json::array());
  // One bad entry refuses the whole edit rather than being skipped: first a word that is no
  // number, then 10, which is above the maximum of 9.
  EXPECT_FALSE(form_edit_value(fields, FormEdit{"holes", field_kind::list, "3 x", 0}));
  EXPECT_FALSE(form_edit_value(fields, FormEdit{"holes", field_kind::list, "3 10", 0}));

  EXPECT_EQ(form_edit_value(fields, FormEdit{"w", field_kind::number, "", 12.5})->second, Json(12.5));
  // JSON cannot write NaN or an infinity. The library would hold such a double as a number and
  // only print it as null, so the check asks for a real null in the value.
  for (double bad : {std::nan(""), kInf, -kInf}) {
    EXPECT_TRUE(form_edit_value(fields, FormEdit{"w", field_kind::number, "", bad})->second.is_null());
  }
  // A file chosen for a text row reports kind text; the field's kind decides.
  client::FormFieldSpec logo;
  logo.key = "logo";
  logo.kind = client::TextKind{};
  const std::vector<client::FormFieldSpec> texts{logo};
  // The text is passed on with its outer spaces; unlike a description, it is not trimmed.
  EXPECT_EQ(form_edit_value(texts, FormEdit{"logo", field_kind::text, " a.svg ", 0})->second, Json(" a.svg "));
  // Keys are matched with their case: the field is "w", so "W" finds no field and the edit gives
  // nothing.
  EXPECT_FALSE(form_edit_value(fields, FormEdit{"W", field_kind::number, "", 1}));
}

TEST(WindowRecords, WarningLinesNotesAndIndexes) {
  client::DesignItemView tray;
  tray.product = "tray";
  tray.quantity = 2;
  tray.warnings = {"too deep", "no lid"};
  client::DesignItemView box;
  box.product = "box";
  box.quantity = 1;
  // The tray has two warnings and gives two lines, each repeating the product and its quantity so
  // that it can be read alone; the box has none and adds no line.
  const std::vector<std::string> lines = warning_lines({tray, box});
  EXPECT_EQ(lines, (std::vector<std::string>{"tray  \u00d72  \u26a0: too deep", "tray  \u00d72  \u26a0: no lid"}));
  EXPECT_TRUE(warning_lines({box}).empty());

  OutlineRow noted;
  noted.selection.row = OutlineSelection::Item{box};
  noted.selection.row = OutlineSelection::Item{[&] {
    client::DesignItemView enabled = box;
    enabled.enabled = true;
    return enabled;
  }()};
  noted.label = "kept";
  noted.depth = 1;
  OutlineRow order;
  order.selection.row = OutlineSelection::Order{"12"};
  // The order row has no label of its own and is named after the order's number. The item row
  // starts from product and quantity, and its own label, "kept", follows the dot as a note.
  const std::vector<OutlineTreeRow> rows = outline_tree_rows({order, noted});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].label, "Order 12");
  EXPECT_EQ(rows[0].kind, outline_kind::order);
  EXPECT_FALSE(rows[0].in_job);
  EXPECT_EQ(rows[1].label, "box  \u00d71  \u00b7 kept");
  EXPECT_EQ(rows[1].kind, outline_kind::item);
  EXPECT_TRUE(rows[1].in_job);
  EXPECT_EQ(rows[1].depth, 1);

  // The largest 32-bit int is 2147483647. An index of 2^31 is one more, so the second argument is
  // returned in its place, whatever it is; 0x7fffffff still passes unchanged.
  EXPECT_EQ(widget_index(3, -1), 3);
  EXPECT_EQ(widget_index(std::size_t{1} << 31, -1), -1);
  EXPECT_EQ(widget_index(std::size_t{1} << 31, 0), 0);
  EXPECT_EQ(widget_index(0x7fffffff, 0), 0x7fffffff);
}

TEST(WindowActions, KeysAreComparedByteForByte) {
  EXPECT_EQ(window_action("save_as"), WindowAction::SaveAs);
  EXPECT_EQ(window_action("sheet_back"), WindowAction::SheetBack);
  EXPECT_EQ(window_action("export_job"), WindowAction::ExportJob);
  // Case, a space at either end and the empty text each make a key unknown; nothing is tidied
  // before the comparison.
  for (const char* unknown : {"Save", "save ", " save", "", "save_As"}) EXPECT_FALSE(window_action(unknown)) << unknown;
}

// Without an application nothing happens, not even for an unknown key; with
// one, an unknown key is one warning carrying the key exactly.
TEST(WindowActions, UnknownKeysAreLoggedOnlyWithAnApplication) {
  auto slot = std::make_shared<AppSlot>();
  widgets::WindowEvents events = route_window_events(slot);
  // This capture also covers the building of the model further down, so the count of two lines at
  // the end requires that step to log nothing either.
  test_support::CapturedLog captured;
  events.shell->action("Save ");
  events.shell->close_requested();
  events.sheet->sheet_press(1, 2);
  // All three calls run with an empty slot: an unknown key, a close request and a press on the
  // sheet. None may log, and none may reach for the missing application.
  EXPECT_TRUE(captured.lines().empty());

  test_support::TempFolder folder;
  testing::TestModel t(client::Client::create("http://127.0.0.1:9"), folder.path());
  slot->publish(t.model);
  events.shell->action("Save ");
  events.shell->action("save");  // known: its operation is not the frame's business
  events.shell->action("QUIT");
  const std::vector<std::string> lines = captured.lines();
  // Three actions were sent once the model was published, and only the two unknown keys leave a
  // line. "Save " before it must not appear late.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("WARN ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("kolvo_qt::events: the window reported an unknown action: Save ")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("kolvo_qt::events: the window reported an unknown action: QUIT")) << lines[1];
}

}  // namespace form_fields_test
}  // namespace kolvo::ui::bridge
