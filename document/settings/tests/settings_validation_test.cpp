// Validation messages against a schema's entries, and stock names.
#include "document/settings/settings_validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "document/settings/machining_settings.h"

namespace kolvo::document {
namespace settings_validation_test {

using mark_base::Settings;
using mark_base::SettingValue;

// Takes min, max and then the default, whereas number_setting takes the default first. With
// integer set, the three numbers must be whole, or count_setting gives no entry to dereference.
SettingEntry number_entry(double min, double max, double default_value, bool integer = false) {
  SettingEntry entry = *number_setting(setting_def("K", "G", "L", "H"), default_value, min, max);
  if (integer) entry = *count_setting(std::move(entry));
  return entry;
}

// Uses the same key K as number_entry, so a test that puts both in one schema has to rename one of
// them.
SettingEntry fit_choice() {
  return *choice_setting_def(setting_def("K", "G", "L", "H"), {"loose", "none", "tight"}, {"Loose", "None", "Tight"},
                             "none");
}

// Reduces the status to one string, "ok" or the message of the failure that validation reports, so
// that accepted and refused values fit one table.
std::string message(std::span<const SettingEntry> entries, Settings::Map values) {
  Status status = validate_settings(entries, Settings(std::move(values)));
  return status ? "ok" : status.error().message;
}

TEST(ValidateSettings, OneEntryAtATime) {
  const double nan = std::nan("");
  // The default 10 lies inside [1, 50], which is why values that cannot be read as a number pass:
  // the default is checked in their place. The text " 60" shows it, since a parsed 60 would be
  // refused.
  SettingEntry bounded = number_entry(1, 50, 10);
  // A count is checked for range before wholeness: 12.5 breaks both rules and is reported as
  // outside [0, 10], while 2.5 is in range and reported as not whole.
  SettingEntry count = number_entry(0, 10, 2, true);
  // The wide range leaves room for exponent texts. "1e9" is read as 1000000000 and passes; "1e13"
  // exceeds 1e12, and its message spells the number out in full digits.
  SettingEntry big_count = number_entry(1, 1e12, 2, true);
  SettingEntry choice = fit_choice();
  // A text given for a list is split at its commas and checked element by element. "-5, 6000" has
  // two bad holes, and only the first is named.
  SettingEntry holes = (*PinRow::schema()).entries[0];
  SettingEntry sides = *choice_setting_def(setting_def("S", "G", "L", "H"), {"a", "b"}, {"A", "B"}, "a");
  ChoiceListSetting side_list{{"left", "right"}, {"Left", "Right"}, {"left"}};
  SettingEntry choice_list{setting_def("SIDES", "G", "L", "H"), side_list};
  SettingEntry text = text_setting(setting_def("T", "G", "L", "H"), "x", "text");
  // The entry member is a reference to the locals above, so they must live as long as the table.
  // The value and message are held by the row itself.
  const struct {
    const char* what;
    const SettingEntry& entry;
    SettingValue value;
    std::string message;
  } cases[] = {
      {"above the range", bounded, 60.0, "K = 60 is outside [1, 50]"},
      {"below the range", bounded, 0.5, "K = 0.5 is outside [1, 50]"},
      {"inside the range", bounded, 50.0, "ok"},
      {"NaN", bounded, nan, "K = NaN is outside [1, 50]"},
      {"a fraction for a count", count, 2.5, "K = 2.5 is not a whole number; it counts"},
      {"a fraction out of range for a count", count, 12.5, "K = 12.5 is outside [0, 10]"},
      {"a numeric text is checked as its number", bounded, "12", "ok"},
      {"a numeric text out of range", bounded, "60", "K = 60 is outside [1, 50]"},
      {"an exponent text for a count", big_count, "1e9", "ok"},
      {"a large exponent text for a count", big_count, "1e13", "K = 10000000000000 is outside [1, 1000000000000]"},
      {"a fractional text for a count", count, "2.5", "K = 2.5 is not a whole number; it counts"},
      {"a NaN text", bounded, "nan", "K = NaN is outside [1, 50]"},
      {"a text that is no number checks the default", bounded, "12 mm", "ok"},
      {"a padded text is no number", bounded, " 60", "ok"},
      {"a list checks the default", bounded, SettingValue::List{99.0}, "ok"},
      {"a choice in other case", choice, "Loose", "K = 'Loose' is not one of [loose, none, tight]"},
      {"a number for a choice", choice, 3.0, "ok"},
      {"a choice", choice, "tight", "ok"},
      {"a hole beyond the bed", holes, "100, 6000", "PIN_HOLES element 6000 is outside [0, 5000]"},
      {"the first bad hole", holes, "-5, 6000", "PIN_HOLES element -5 is outside [0, 5000]"},
      {"an unknown side", choice_list, "left, up", "SIDES element 'up' is not one of [left, right]"},
      {"known sides", choice_list, SettingValue::List{"right", "left"}, "ok"},
      {"a text entry is not checked", text, 5.0, "ok"},
  };
  // The value is stored under the entry's own key, so validation finds it. A value under another
  // key would be ignored and the row would wrongly read "ok".
  for (const auto& c : cases) {
    std::vector<SettingEntry> entries{c.entry};
    EXPECT_EQ(message(entries, {{c.entry.key(), c.value}}), c.message) << c.what;
  }
}

TEST(ValidateSettings, FirstFailureInEntryOrderAndReadKeys) {
  SettingEntry a = number_entry(1, 50, 10);
  SettingEntry b = fit_choice();
  b.def.key = "B";
  SettingEntry text = text_setting(setting_def("T", "G", "L", "H"), "x", "text");
  // Both b and a get bad values below, and b stands first in this list, so its message is the one
  // returned. Values without a matching entry are ignored.
  std::vector<SettingEntry> entries{text, b, a};
  EXPECT_EQ(message(entries, {{"K", 60.0}, {"B", "wrong"}}), "B = 'wrong' is not one of [loose, none, tight]");
  EXPECT_EQ(message({}, {{"K", 60.0}}), "ok");
  EXPECT_EQ(message(entries, {{"OTHER", 60.0}}), "ok");

  Settings settings(Settings::Map{}, std::make_shared<mark_base::ReadKeyRecord>());
  EXPECT_TRUE(validate_settings(entries, settings).has_value());
  // Validation reads B and K even though the map is empty, and those reads are recorded. T is
  // absent because text entries are not checked, so their values are not looked up.
  EXPECT_EQ(settings.read_keys()->keys(), (std::set<std::string>{"B", "K"}));
}

TEST(StockNames, DisplayNameAndLabel) {
  EXPECT_EQ(stock_display_name(Settings()), "Baltic birch ply 5 mm");
  EXPECT_EQ(stock_display_name(Settings(Settings::Map{{"MATERIAL", "MDF"}, {"T", 6.35}})), "MDF 6.35 mm");
  // A thickness given as text falls back to the default 5 here, unlike validate_settings, which
  // reads a numeric text as its number.
  EXPECT_EQ(stock_display_name(Settings(Settings::Map{{"T", "6"}})), "Baltic birch ply 5 mm");
  Settings read(Settings::Map{}, std::make_shared<mark_base::ReadKeyRecord>());
  (void)stock_display_name(read);
  // Building the name records both keys as read, even when neither is set and the defaults are
  // used.
  EXPECT_EQ(read.read_keys()->keys(), (std::set<std::string>{"MATERIAL", "T"}));
  // A stock's own name is used as it stands. Only an empty name falls back to the material and
  // thickness, where 3.0 is written as 3.
  EXPECT_EQ(stock_label(Stock{"stock-1", "Shelf ply", Settings(Settings::Map{{"T", 3.0}})}), "Shelf ply");
  EXPECT_EQ(stock_label(Stock{"stock-1", "", Settings(Settings::Map{{"T", 3.0}})}), "Baltic birch ply 3 mm");
}

}  // namespace
}  // namespace kolvo::document
