// The stock table against its rows as a maker reads them (key, label, default, range), written out
// here by hand so that a typo in the table cannot hide behind a golden copy.
#include "document/settings/stock_settings.h"

#include <gtest/gtest.h>

#include <memory>

namespace kolvo::document {
namespace stock_settings_test {

// One shape serves all three kinds of setting through positional initialisation, so field order
// matters. The three numbers stand before text_default, which is why Text and Choice rows write 0,
// 0, 0 to reach it, while a Number row can stop after its maximum.
struct Row {
  const char* key;
  SettingKind kind;
  const char* group;
  const char* label;
  const char* help;
  // Number: default, min, max. Choice: default and "value=Label" options. Text: default.
  double number_default = 0, min = 0, max = 0;
  // For a Choice this is the stored value, such as "router_laser", and not the label shown beside
  // it. Number rows leave it empty, and the test does not read it for them.
  const char* text_default = "";
  // Value first, label second, in the order the choice offers them. The test splits the pairs into
  // two parallel lists, so swapping two pairs here changes both expected lists.
  std::vector<std::pair<const char*, const char*>> options = {};
};

// The table is built on the first call and lives until the program ends, so references into it
// stay valid between calls. Row order is part of the expectation, because rows are matched to
// schema entries by index and not by key.
const std::vector<Row>& rows() {
  using K = SettingKind;
  // Long help texts are split over adjacent literals, which the compiler joins with nothing
  // between them. The space at a break therefore has to stand inside the quotes, or two words
  // would run together and the comparison with the schema would fail.
  static const std::vector<Row> table = {
      {"MATERIAL", K::Text, "Board", "Material", "stock material", 0, 0, 0, "Baltic birch ply"},
      {"T", K::Number, "Board", "Thickness (mm)", "material thickness", 5, 0.1, 30},
      {"SHEET_W", K::Number, "Board", "Board width (mm)", "stock board width", 1200, 10, 3000},
      {"SHEET_L", K::Number, "Board", "Board length (mm)", "stock board length", 600, 10, 3000},
      {"SHEET_EDGE_STOCK", K::Choice, "Board", "Board edge",
       "whether the real panel continues past the board edge, so parts on the perimeter can be tabbed to it", 0, 0,
       0, "no", {{"yes", "Panel continues (tab to it)"}, {"no", "Panel ends here (no outer tabs)"}}},
      {"CLAMP_BORDER", K::Number, "Board", "Clamping border (mm)",
       "solid stock kept round the board's edge, outside every cut, to clamp it by (0 = held some other way)", 5, 0,
       100},
      {"BORDER_LEFT", K::Number, "Board", "Extra border, left (mm)",
       "extra solid stock kept clear of parts along the board's left edge, beyond the margin", 0, 0, 1000},
      {"BORDER_RIGHT", K::Number, "Board", "Extra border, right (mm)",
       "extra solid stock kept clear of parts along the board's right edge, beyond the margin", 0, 0, 1000},
      {"BORDER_TOP", K::Number, "Board", "Extra border, top (mm)",
       "extra solid stock kept clear of parts along the board's top edge, beyond the margin", 0, 0, 1000},
      {"BORDER_BOTTOM", K::Number, "Board", "Extra border, bottom (mm)",
       "extra solid stock kept clear of parts along the board's bottom edge, beyond the margin", 0, 0, 1000},
      {"MACHINING", K::Choice, "Machining", "Machining",
       "router + laser (the router cuts, with cutter-radius relief; the laser engraves), router (cuts and engraves) "
       "or laser (cuts with sharp corners, and engraves)",
       0, 0, 0, "router_laser", {{"router_laser", "Router + laser"}, {"router", "Router"}, {"laser", "Laser"}}},
      {"TOOL", K::Number, "Machining", "Cutter diameter (mm)",
       "cutter diameter — drives nesting gap and minimum feature sizes", 3.175, 0.5, 12.7},
      {"KERF", K::Number, "Machining", "Laser kerf (mm)", "beam width the laser removes (laser machining only)", 0.2,
       0, 1},
      {"CURVE_TOL", K::Number, "Machining", "Curve fit (mm)",
       "how closely artwork curves are fitted to lines and arcs at their placed size", 0.01, 0.001, 0.5},
      {"SCORE_EDGES", K::Choice, "Machining", "Score edges with engraver",
       "engraves a scoring layer just inside each cut edge of a router job, so the router does not tear the face "
       "veneer: on the front, or on the front and the back",
       0, 0, 0, "none", {{"none", "None"}, {"front", "Front only"}, {"front_back", "Front and back"}}},
      {"JOINT_FIT", K::Choice, "Joint fit", "Joint fit",
       "how much slack a slot is cut with against its tab: loose to slip together, none to press together, tight to "
       "grip",
       0, 0, 0, "loose",
       {{"loose", "Loose (slot over by the loose amount)"},
        {"none", "None (slot cut to the tab, 0 mm)"},
        {"tight", "Tight (slot under by the tight amount)"}}},
      {"FIT_LOOSE", K::Number, "Joint fit", "Loose amount (mm)",
       "how far over its tab a loose joint's slot is cut, and the slack a lid or shelf stands off with", 0.2, 0, 2},
      {"FIT_TIGHT", K::Number, "Joint fit", "Tight amount (mm)", "how far under its tab a tight joint's slot is cut",
       0.2, 0, 1},
      {"TAB_RECESS", K::Number, "Joint fit", "Tab recess (mm)",
       "how far finger/tab tips sit below the mating face (0 = flush)", 1, 0, 5},
      {"KEEP_STOCK", K::Number, "Nesting", "Keep stock (mm)",
       "solid stock kept between parts so tabs hold and scrap stays attached (3 mm at least)", 3, 3, 25},
      {"WEB_REMOVAL", K::Choice, "Nesting", "Web removal (beta)",
       "nest a part in another's window, or the copies in an array side by side, 1.1 bit widths apart, tabbed "
       "straight to each other, with no keep stock between",
       0, 0, 0, "off", {{"off", "Off"}, {"nested", "Nested parts"}, {"arrays", "Nested parts and arrays"}}},
      {"SHEET_FURNITURE", K::Choice, "Marking", "Board marks",
       "datum guides + panel number/order on each board; Alignment keeps only the datum alignment mark (no panel or "
       "order number)",
       0, 0, 0, "yes", {{"yes", "Marks"}, {"align", "Alignment"}, {"no", "None"}}},
      {"ITEM_MARKS", K::Choice, "Marking", "Item marks",
       "engrave each part's item number, and which copy when the item has several, on the skeleton beside it with an "
       "arrow pointing at the part; with the order, a part cut for an order leads with its order's number",
       0, 0, 0, "no", {{"no", "None"}, {"yes", "Item and copy"}, {"order", "Order, item and copy"}}},
      {"SHEET_SIDES", K::Choice, "Marking", "Board sides",
       "engrave the front only, or the back too, turning the board over end for end: products offer their back-face "
       "options only on a two-sided board",
       0, 0, 0, "one", {{"one", "Front only"}, {"two", "Front and back"}}},
      {"TRIM_CORNER", K::Choice, "Marking", "Trim the reference corner",
       "on a board registered by alignment pins, mill the reference corner square in the pins program, in the same "
       "zero as the pin holes, so every later zero is taken on two true faces",
       0, 0, 0, "no", {{"no", "No"}, {"yes", "Yes"}}},
      {"TRIM_WIDTH", K::Number, "Marking", "Corner trim width (mm)",
       "how far the trim cuts back each edge of the reference corner", 2, 0.5, 10},
      {"TRIM_LENGTH", K::Number, "Marking", "Corner trim length (mm)",
       "how far along each edge from the corner the trim runs", 40, 10, 300},
  };
  return table;
}

TEST(StockSettings, EveryRowAsDocumented) {
  auto schema = settings_schema();
  // The schema is dereferenced from here on, so a failed build has to end the test at this point,
  // with its own message printed.
  ASSERT_TRUE(schema) << schema.error().message;
  EXPECT_TRUE(schema->hidden.empty());
  // Both counts are checked before the loop. A shorter schema would be indexed past its end, and a
  // longer one would pass with its extra entries never looked at. Adding a stock setting means a
  // new row and both counts raised.
  ASSERT_EQ(schema->entries.size(), 27u);
  ASSERT_EQ(rows().size(), 27u);
  for (std::size_t i = 0; i < rows().size(); ++i) {
    const Row& row = rows()[i];
    const SettingEntry& entry = schema->entries[i];
    // Adds the key to any failure reported within this turn of the loop; without it a mismatch
    // would not say which row it belongs to.
    SCOPED_TRACE(row.key);
    // The definition is compared as a whole, so a wrong group or help text fails as surely as a
    // wrong key. The last field is expected to be unset for each stock row.
    EXPECT_EQ(entry.def, (SettingDef{row.key, row.group, row.label, row.help, std::nullopt}));
    // The kind has to match before the switch, because the branches dereference the accessor of
    // the row's own kind.
    ASSERT_EQ(entry.kind(), row.kind);
    switch (row.kind) {
      case SettingKind::Number:
        // The unset first field and the false at the end are expected of each number row. For T
        // the whole expectation is a default of 5 within 0.1 to 30.
        EXPECT_EQ(*entry.number(), (NumberSetting{std::nullopt, row.number_default, row.min, row.max, false}));
        break;
      case SettingKind::Text:
        EXPECT_EQ(*entry.text(), (TextSetting{row.text_default, "text", kSettingTextChars, true}));  // one line
        break;
      case SettingKind::Choice: {
        // Starts with empty option and label lists, which the loop fills in step. SCORE_EDGES ends
        // with the options none, front, front_back and the labels None, Front only, Front and
        // back, so position n of one list belongs to position n of the other.
        ChoiceSetting expected{{}, {}, row.text_default};
        for (const auto& [value, label] : row.options) {
          expected.options.emplace_back(value);
          expected.labels.emplace_back(label);
        }
        EXPECT_EQ(*entry.choice(), expected);
        break;
      }
      default:
        // Reached when a row above is given a kind that has no case here, so such a row fails
        // instead of passing unchecked.
        ADD_FAILURE() << "the stock table has no lists";
    }
  }
}

// Checks the map of defaults derived from the schema by sampling each kind of value, then holds
// the shared copy against that whole map.
TEST(StockSettings, DefaultMapAndTheSharedCopy) {
  auto schema = settings_schema();
  ASSERT_TRUE(schema);
  mark_base::Settings defaults = default_settings(schema->entries);
  EXPECT_EQ(defaults.values().size(), 27u);
  // The default of a choice is stored as its value text, not as its label "Router + laser".
  EXPECT_EQ(*defaults.find("MACHINING"), mark_base::SettingValue("router_laser"));
  EXPECT_EQ(*defaults.find("TOOL"), mark_base::SettingValue(3.175));
  EXPECT_EQ(*defaults.find("KERF"), mark_base::SettingValue(0.2));
  EXPECT_EQ(*defaults.find("T"), mark_base::SettingValue(5.0));
  EXPECT_EQ(*defaults.find("KEEP_STOCK"), mark_base::SettingValue(3.0));
  EXPECT_EQ(*defaults.find("BORDER_BOTTOM"), mark_base::SettingValue(0.0));
  EXPECT_EQ(*defaults.find("MATERIAL"), mark_base::SettingValue("Baltic birch ply"));
  EXPECT_EQ(stock_default_settings().values(), defaults.values());
  // The shared copy carries no read record, unlike settings constructed with one in the tests
  // below.
  EXPECT_EQ(stock_default_settings().read_keys(), nullptr);
  // Two builds are equal and independent.
  EXPECT_EQ(*settings_schema(), *schema);
}

TEST(StockSettings, DefaultsFillOnlyWhatTheStockLacks) {
  // A saved text stays a text and a key the form does not name stays: only
  // missing settings take the form's default.
  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  // Three of the four saved keys are stock keys and NOTE is not. SHEET_L holds a text where the
  // table has a number, and the record is attached to see whether filling in the defaults counts
  // as reading.
  const mark_base::Settings saved(
      mark_base::Settings::Map{{"SHEET_W", 700.0}, {"SHEET_L", "wide"}, {"NOTE", "kept"}, {"T", 3.0}}, record);
  const mark_base::Settings filled = with_stock_defaults(saved);
  // The 27 stock keys plus NOTE make 28; the three saved stock keys replace defaults and add
  // nothing to the count.
  EXPECT_EQ(filled.values().size(), 28u);
  EXPECT_EQ(*filled.find("SHEET_W"), mark_base::SettingValue(700.0));
  EXPECT_EQ(*filled.find("SHEET_L"), mark_base::SettingValue("wide"));
  EXPECT_EQ(*filled.find("NOTE"), mark_base::SettingValue("kept"));
  EXPECT_EQ(*filled.find("T"), mark_base::SettingValue(3.0));
  EXPECT_EQ(*filled.find("KERF"), mark_base::SettingValue(0.2));
  // The filled settings do not inherit the record of the saved ones, and the saved record stays
  // empty, so merging in defaults leaves no trace of keys having been read.
  EXPECT_EQ(filled.read_keys(), nullptr);
  EXPECT_TRUE(record->keys().empty());
  // With nothing saved, the result is the complete default map.
  EXPECT_EQ(with_stock_defaults(mark_base::Settings()).values(), stock_default_settings().values());
}

TEST(StockSettings, MaterialFallsBackAndIsNoted) {
  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  mark_base::Settings none({}, record);
  EXPECT_EQ(stock_material(none), "Baltic birch ply");
  // The key is noted although the settings hold no such value, so a caller looking at the record
  // learns that the result depended on MATERIAL even when the default was used.
  EXPECT_TRUE(record->contains("MATERIAL"));
  // A number stored under MATERIAL is not turned into the text "4"; it counts as no material and
  // gives the default.
  EXPECT_EQ(stock_material(mark_base::Settings(mark_base::Settings::Map{{"MATERIAL", 4.0}})), "Baltic birch ply");
  EXPECT_EQ(stock_material(mark_base::Settings(mark_base::Settings::Map{{"MATERIAL", "MDF"}})), "MDF");
}

}  // namespace
}  // namespace kolvo::document
