// The machining readers' defaults, clamps and the keys they note.
#include "document/settings/machining_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace kolvo::document {
namespace machining_settings_test {

using mark_base::Settings;
using mark_base::SettingValue;

// Settings with a fresh read-key record.
Settings with(std::initializer_list<std::pair<const std::string, SettingValue>> values) {
  // Gives the settings their own record, so a test can compare the exact set of keys that one
  // reader asked for.
  return Settings(Settings::Map(values), std::make_shared<mark_base::ReadKeyRecord>());
}

// For a laser the answer is None before SCORE_EDGES is looked at, so that key must stay out of the
// record. Without MACHINING the edges are still read, and a value of another case or kind, "Front"
// or 2.0, gives None.
TEST(MachiningSettings, ScoringModes) {
  const struct {
    Settings settings;
    ScoreEdges mode;
    std::set<std::string> read;
  } cases[] = {
      {with({{"MACHINING", "laser"}, {"SCORE_EDGES", "front"}}), ScoreEdges::None, {"MACHINING"}},
      {with({{"MACHINING", "router"}, {"SCORE_EDGES", "front_back"}}), ScoreEdges::FrontBack,
       {"MACHINING", "SCORE_EDGES"}},
      {with({{"SCORE_EDGES", "front"}}), ScoreEdges::Front, {"MACHINING", "SCORE_EDGES"}},
      {with({{"SCORE_EDGES", "Front"}}), ScoreEdges::None, {"MACHINING", "SCORE_EDGES"}},
      {with({{"SCORE_EDGES", 2.0}}), ScoreEdges::None, {"MACHINING", "SCORE_EDGES"}},
      {with({}), ScoreEdges::None, {"MACHINING", "SCORE_EDGES"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(machining_settings(c.settings), c.mode);
    EXPECT_EQ(c.settings.read_keys()->keys(), c.read);
  }
}

// The expected keep stock is KEEP_STOCK, raised to at least 3, plus twice the cut width: empty
// settings give 3 + 2 * 3.175 = 9.35, and 10 with a tool of 1 gives 12. A NaN is raised to 3 as
// well, and the tool is not clamped, so -1 gives 3 - 2 = 1.
TEST(MachiningSettings, CutWidthAndKeepStock) {
  const struct {
    const char* what;
    Settings settings;
    double cut, keep;
  } cases[] = {
      {"empty", with({}), 3.175, 9.35},
      {"laser without a kerf", with({{"MACHINING", "laser"}}), 0.2, 3.4},
      {"laser with a text kerf", with({{"MACHINING", "laser"}, {"KERF", "0.3"}}), 0.2, 3.4},
      {"laser kerf", with({{"MACHINING", "laser"}, {"KERF", 0.15}, {"TOOL", 6.0}}), 0.15, 3.3},
      {"thin keep stock raised", with({{"KEEP_STOCK", 1.0}, {"TOOL", 6.0}}), 6, 15},
      {"NaN keep stock raised", with({{"KEEP_STOCK", std::nan("")}, {"TOOL", 1.0}}), 1, 5},
      {"wide keep stock kept", with({{"KEEP_STOCK", 10.0}, {"TOOL", 1.0}}), 1, 12},
      {"negative tool unclamped", with({{"TOOL", -1.0}}), -1, 1},
  };
  for (const auto& c : cases) {
    // The width comes from KERF for a laser and from TOOL otherwise; a KERF that is text counts as
    // missing and gives 0.2.
    EXPECT_DOUBLE_EQ(cut_width_setting(c.settings), c.cut) << c.what;
    EXPECT_DOUBLE_EQ(keep_stock_setting(c.settings), c.keep) << c.what;
  }
}

TEST(MachiningSettings, TrimCorner) {
  // TRIM_WIDTH is given but must not be noted, since the reader stops once TRIM_CORNER is not
  // "yes".
  Settings none = with({{"TRIM_WIDTH", 9.0}});
  EXPECT_EQ(trim_corner_settings(none), std::nullopt);
  EXPECT_EQ(none.read_keys()->keys(), (std::set<std::string>{"TRIM_CORNER"}));
  EXPECT_EQ(trim_corner_settings(with({{"TRIM_CORNER", "Yes"}})), std::nullopt);
  // The text "5" is not taken for a number, so the width falls back to 2 and the missing length to
  // 40.
  EXPECT_EQ(trim_corner_settings(with({{"TRIM_CORNER", "yes"}, {"TRIM_WIDTH", "5"}})), std::pair(2.0, 40.0));
  // A negative width passes through unclamped.
  Settings given = with({{"TRIM_CORNER", "yes"}, {"TRIM_WIDTH", -3.0}, {"TRIM_LENGTH", 55.0}});
  EXPECT_EQ(trim_corner_settings(given), std::pair(-3.0, 55.0));
  EXPECT_EQ(given.read_keys()->keys(), (std::set<std::string>{"TRIM_CORNER", "TRIM_LENGTH", "TRIM_WIDTH"}));
}

// SHEET_EDGE_STOCK changes the default alone, from 5 to 0; a given number wins over it, a negative
// or NaN one becomes 0, and a text counts as missing.
TEST(MachiningSettings, ClampBorder) {
  const struct {
    const char* what;
    Settings settings;
    double border;
  } cases[] = {
      {"empty", with({}), 5},
      {"edge stock, no border", with({{"SHEET_EDGE_STOCK", "yes"}}), 0},
      {"negative border", with({{"CLAMP_BORDER", -4.0}}), 0},
      {"negative border with edge stock", with({{"CLAMP_BORDER", -4.0}, {"SHEET_EDGE_STOCK", "yes"}}), 0},
      {"NaN border", with({{"CLAMP_BORDER", std::nan("")}}), 0},
      {"given border", with({{"CLAMP_BORDER", 8.0}, {"SHEET_EDGE_STOCK", "yes"}}), 8},
      {"text border", with({{"CLAMP_BORDER", "8"}}), 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clamp_border_setting(c.settings), c.border) << c.what;
    // Both keys are noted even when the border is given and the edge stock cannot change the
    // result.
    EXPECT_EQ(c.settings.read_keys()->keys(), (std::set<std::string>{"CLAMP_BORDER", "SHEET_EDGE_STOCK"})) << c.what;
  }
}

TEST(PinRowSettings, SchemaEntries) {
  auto schema = PinRow::schema();
  ASSERT_TRUE(schema.has_value()) << schema.error().message;
  ASSERT_EQ(schema->entries.size(), 7u);
  EXPECT_TRUE(schema->hidden.empty());
  const IntListSetting* holes = schema->entries[0].int_list();
  ASSERT_NE(holes, nullptr);
  EXPECT_EQ(holes->default_value, (std::vector<std::int32_t>{58, 203, 348, 493, 638, 783, 928, 1073, 1218}));
  EXPECT_EQ(schema->entries[0].def.help,
            "where the spoilboard's pin holes sit along the row, up to 10 (fewer than two = no row)");
  std::vector<std::string> keys;
  for (const SettingEntry& entry : schema->entries) {
    keys.push_back(entry.key());
    EXPECT_EQ(entry.def.group, "Alignment pins");
    EXPECT_FALSE(entry.def.when.has_value());
    // PIN_HOLES is a list and has no number, so this check covers the six lengths.
    if (const NumberSetting* number = entry.number()) {
      EXPECT_FALSE(number->integer);
      EXPECT_FALSE(number->zero.has_value());
    }
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"PIN_HOLES", "PIN_ROW_Y", "PIN_EDGE", "PIN_D", "PIN_FIT", "PIN_DEPTH",
                                            "PIN_OVERCUT"}));
}

TEST(PinRowSettings, ReadsHolesAndLengths) {
  auto defaults = pin_row_settings(with({}));
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(defaults->holes, (std::vector<double>{58, 203, 348, 493, 638, 783, 928, 1073, 1218}));
  EXPECT_EQ(*defaults, (PinRow{defaults->holes, 20, 20, 6, 0.1, 10, 0.1}));

  SettingValue::List twelve;
  // Listed from 1200 down to 100, so the result shows that sorting comes before the cut to ten:
  // 100 to 1000 stay, whereas cutting first would keep 300 to 1200.
  for (int i = 12; i >= 1; --i) twelve.emplace_back(i * 100.0);
  const struct {
    const char* what;
    SettingValue holes;
    std::vector<double> expected;
  } cases[] = {
      {"text with a repeat", "600, 100, 600, 300", {100, 300, 600}},
      {"twelve positions", twelve, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
      {"an empty list", SettingValue::List{}, {}},
      {"an unreadable text", "1, x", {58, 203, 348, 493, 638, 783, 928, 1073, 1218}},
  };
  // An empty list stays empty, meaning no row, while one bad element in a text discards the whole
  // text in favour of the default positions.
  for (const auto& c : cases) {
    auto row = pin_row_settings(with({{"PIN_HOLES", c.holes}}));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->holes, c.expected) << c.what;
  }

  // A negative fit and a NaN overcut become 0, a negative edge is kept, and the text "8" for PIN_D
  // gives the default 6.
  Settings given = with({{"PIN_FIT", -0.2}, {"PIN_EDGE", -3.0}, {"PIN_D", "8"}, {"PIN_OVERCUT", std::nan("")}});
  auto row = pin_row_settings(given);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->fit, 0);
  EXPECT_EQ(row->edge, -3);
  EXPECT_EQ(row->d, 6);
  EXPECT_EQ(row->overcut, 0);
  EXPECT_EQ(given.read_keys()->keys(), (std::set<std::string>{"PIN_D", "PIN_DEPTH", "PIN_EDGE", "PIN_FIT", "PIN_HOLES",
                                                              "PIN_OVERCUT", "PIN_ROW_Y"}));
}

}  // namespace
}  // namespace kolvo::document
