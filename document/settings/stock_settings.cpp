/*
 * Builds the schema of the stock settings and the default values drawn from it. settings_schema
 * passes one StockTable through three group functions, whose calls append entries in form order,
 * and the first row a builder refuses ends the build with its message. stock_default_settings
 * turns the finished schema into a map once and keeps it for the life of the program.
 * with_stock_defaults lays a stock's own values over a copy of that map.
 */
#include "document/settings/stock_settings.h"

#include <cctype>
#include <utility>

#include "base/ascii.h"

namespace kolvo::document {

namespace {

// Shared by the MATERIAL row and the fallback in stock_material, so the schema and a stock without
// a material agree on it.
constexpr const char* kDefaultMaterial = "Baltic birch ply";

// `value` is the text that settings hold and validate_settings compares; `label` is only for
// display. Renaming a value makes settings that still hold the old text fail validation, while a
// label can change without that effect.
struct Option {
  const char* value;
  const char* label;
};

// Collects entries in call order, which becomes their order in the schema. Keys are not compared
// with each other, so a repeated key would leave two entries, and default_settings would keep the
// later one's default.
class StockTable {
 public:
  // The one-line builder returns a plain entry and cannot report a failure; the Status lets this
  // row be wrapped in KOLVO_TRY_STATUS like the others.
  Status text(const char* key, const char* group, const char* label, const char* help, const char* dflt) {
    entries_.push_back(one_line_text_setting(setting_def(key, group, label, help), dflt));
    return ok();
  }
  // Takes strings where the other rows take literals, because the border loop puts its key, label
  // and help together at run time. Entries are never passed through count_setting, so fractions
  // such as a thickness of 6.35 are accepted.
  Status number(const std::string& key, const char* group, const std::string& label, const std::string& help,
                double dflt, double min, double max) {
    KOLVO_TRY(SettingEntry entry, number_setting(setting_def(key, group, label, help), dflt, min, max));
    entries_.push_back(std::move(entry));
    return ok();
  }
  Status choice(const char* key, const char* group, const char* label, const char* help,
                std::initializer_list<Option> options, const char* dflt) {
    std::vector<std::string> values, labels;
    // Each option adds one value and one label, so the two lists always match in size. What
    // choice_setting_def can still refuse here is a default that is not among the values.
    for (const Option& option : options) {
      values.emplace_back(option.value);
      labels.emplace_back(option.label);
    }
    KOLVO_TRY(SettingEntry entry,
              choice_setting_def(setting_def(key, group, label, help), std::move(values), std::move(labels), dflt));
    entries_.push_back(std::move(entry));
    return ok();
  }
  // Callable only on an rvalue, as in `std::move(table).take()`, because it moves the entries out.
  // Make it the last use of the table.
  std::vector<SettingEntry> take() && { return std::move(entries_); }

 private:
  std::vector<SettingEntry> entries_;
};

Status board_group(StockTable& t) {
  const char* g = "Board";
  KOLVO_TRY_STATUS(t.text("MATERIAL", g, "Material", "stock material", kDefaultMaterial));
  KOLVO_TRY_STATUS(t.number("T", g, "Thickness (mm)", "material thickness", 5, 0.1, 30));
  KOLVO_TRY_STATUS(t.number("SHEET_W", g, "Board width (mm)", "stock board width", 1200, 10, 3000));
  KOLVO_TRY_STATUS(t.number("SHEET_L", g, "Board length (mm)", "stock board length", 600, 10, 3000));
  KOLVO_TRY_STATUS(t.choice("SHEET_EDGE_STOCK", g, "Board edge",
                            "whether the real panel continues past the board edge, so parts on the perimeter can "
                            "be tabbed to it",
                            {{"yes", "Panel continues (tab to it)"}, {"no", "Panel ends here (no outer tabs)"}}, "no"));
  // Zero is inside the bounds and is a real choice here, not a missing value; a missing key gives
  // 5.
  KOLVO_TRY_STATUS(t.number("CLAMP_BORDER", g, "Clamping border (mm)",
                            "solid stock kept round the board's edge, outside every cut, to clamp it by (0 = held "
                            "some other way)",
                            5, 0, 100));
  // Makes four rows, in this order. "left" gives the key BORDER_LEFT and the label "Extra border,
  // left (mm)", so changing a word here changes the settings key as well as the text shown.
  for (const char* side : {"left", "right", "top", "bottom"}) {
    KOLVO_TRY_STATUS(t.number("BORDER_" + ascii_upper(side), g, std::string("Extra border, ") + side + " (mm)",
                              std::string("extra solid stock kept clear of parts along the board's ") + side +
                                  " edge, beyond the margin",
                              0, 0, 1000));
  }
  return ok();
}

Status machining_and_joint_groups(StockTable& t) {
  const char* g = "Machining";
  KOLVO_TRY_STATUS(t.choice("MACHINING", g, "Machining",
                            "router + laser (the router cuts, with cutter-radius relief; the laser engraves), router "
                            "(cuts and engraves) or laser (cuts with sharp corners, and engraves)",
                            {{"router_laser", "Router + laser"}, {"router", "Router"}, {"laser", "Laser"}},
                            "router_laser"));
  KOLVO_TRY_STATUS(t.number("TOOL", g, "Cutter diameter (mm)",
                            "cutter diameter — drives nesting gap and minimum feature sizes", 3.175, 0.5, 12.7));
  KOLVO_TRY_STATUS(
      t.number("KERF", g, "Laser kerf (mm)", "beam width the laser removes (laser machining only)", 0.2, 0, 1));
  // The lower bound is above zero, so a tolerance of 0 is refused, unlike KERF, where 0 is
  // allowed.
  KOLVO_TRY_STATUS(t.number("CURVE_TOL", g, "Curve fit (mm)",
                            "how closely artwork curves are fitted to lines and arcs at their placed size", 0.01,
                            0.001, 0.5));
  KOLVO_TRY_STATUS(t.choice("SCORE_EDGES", g, "Score edges with engraver",
                            "engraves a scoring layer just inside each cut edge of a router job, so the router does "
                            "not tear the face veneer: on the front, or on the front and the back",
                            {{"none", "None"}, {"front", "Front only"}, {"front_back", "Front and back"}}, "none"));
  const char* j = "Joint fit";
  KOLVO_TRY_STATUS(t.choice("JOINT_FIT", j, "Joint fit",
                            "how much slack a slot is cut with against its tab: loose to slip together, none to "
                            "press together, tight to grip",
                            {{"loose", "Loose (slot over by the loose amount)"},
                             {"none", "None (slot cut to the tab, 0 mm)"},
                             {"tight", "Tight (slot under by the tight amount)"}},
                            "loose"));
  // Both amounts are separate entries with their own bounds, and each is kept and checked
  // whichever fit is chosen. Choosing "none" does not set them to 0.
  KOLVO_TRY_STATUS(t.number("FIT_LOOSE", j, "Loose amount (mm)",
                            "how far over its tab a loose joint's slot is cut, and the slack a lid or shelf stands "
                            "off with",
                            0.2, 0, 2));
  KOLVO_TRY_STATUS(
      t.number("FIT_TIGHT", j, "Tight amount (mm)", "how far under its tab a tight joint's slot is cut", 0.2, 0, 1));
  KOLVO_TRY_STATUS(t.number("TAB_RECESS", j, "Tab recess (mm)",
                            "how far finger/tab tips sit below the mating face (0 = flush)", 1, 0, 5));
  return ok();
}

Status nesting_and_marking_groups(StockTable& t) {
  const char* n = "Nesting";
  // The default sits exactly on the minimum, which passes because bounds are inclusive. Raising
  // only the minimum to 4 would make number_setting fail with "KEEP_STOCK: default 3 outside [4,
  // 25]", and the whole schema with it.
  KOLVO_TRY_STATUS(t.number("KEEP_STOCK", n, "Keep stock (mm)",
                            "solid stock kept between parts so tabs hold and scrap stays attached (3 mm at least)", 3,
                            3, 25));
  KOLVO_TRY_STATUS(t.choice("WEB_REMOVAL", n, "Web removal (beta)",
                            "nest a part in another's window, or the copies in an array side by side, 1.1 bit widths "
                            "apart, tabbed straight to each other, with no keep stock between",
                            {{"off", "Off"}, {"nested", "Nested parts"}, {"arrays", "Nested parts and arrays"}},
                            "off"));
  const char* m = "Marking";
  // Three values, so a reader that tests only for "no" or only for "yes" misplaces "align".
  KOLVO_TRY_STATUS(t.choice("SHEET_FURNITURE", m, "Board marks",
                            "datum guides + panel number/order on each board; Alignment keeps only the datum "
                            "alignment mark (no panel or order number)",
                            {{"yes", "Marks"}, {"align", "Alignment"}, {"no", "None"}}, "yes"));
  KOLVO_TRY_STATUS(t.choice("ITEM_MARKS", m, "Item marks",
                            "engrave each part's item number, and which copy when the item has several, on the "
                            "skeleton beside it with an arrow pointing at the part; with the order, a part cut for an "
                            "order leads with its order's number",
                            {{"no", "None"}, {"yes", "Item and copy"}, {"order", "Order, item and copy"}}, "no"));
  KOLVO_TRY_STATUS(t.choice("SHEET_SIDES", m, "Board sides",
                            "engrave the front only, or the back too, turning the board over end for end: products "
                            "offer their back-face options only on a two-sided board",
                            {{"one", "Front only"}, {"two", "Front and back"}}, "one"));
  // A Choice holding the texts "no" and "yes", not a truth value. The two trim sizes below stay in
  // the schema and are checked even when this is "no".
  KOLVO_TRY_STATUS(t.choice("TRIM_CORNER", m, "Trim the reference corner",
                            "on a board registered by alignment pins, mill the reference corner square in the pins "
                            "program, in the same zero as the pin holes, so every later zero is taken on two true "
                            "faces",
                            {{"no", "No"}, {"yes", "Yes"}}, "no"));
  KOLVO_TRY_STATUS(t.number("TRIM_WIDTH", m, "Corner trim width (mm)",
                            "how far the trim cuts back each edge of the reference corner", 2, 0.5, 10));
  KOLVO_TRY_STATUS(t.number("TRIM_LENGTH", m, "Corner trim length (mm)",
                            "how far along each edge from the corner the trim runs", 40, 10, 300));
  return ok();
}

}  // namespace

// The order of these calls is the form order, and the JSON export numbers entries by position, so
// moving a call or a row renumbers what follows it. `hidden` starts empty.
Result<SettingsSchema> settings_schema() {
  StockTable table;
  KOLVO_TRY_STATUS(board_group(table));
  KOLVO_TRY_STATUS(machining_and_joint_groups(table));
  KOLVO_TRY_STATUS(nesting_and_marking_groups(table));
  return SettingsSchema{std::move(table).take(), {}};
}

const mark_base::Settings& stock_default_settings() {
  // Runs on the first call only; C++ guarantees that threads arriving together wait for the one
  // initialization. The returned reference stays valid afterwards, and callers share the one map.
  static const mark_base::Settings defaults = [] {
    Result<SettingsSchema> schema = settings_schema();
    assert(schema.has_value() && "the stock table's fixed entries are valid");
    // With assertions compiled out, a schema that failed to build gives an empty map, and
    // with_stock_defaults then returns just the params it was given.
    return schema ? default_settings(schema->entries) : mark_base::Settings();
  }();
  return defaults;
}

mark_base::Settings with_stock_defaults(const mark_base::Settings& params) {
  // A copy, so the shared defaults are not changed by the merge below.
  mark_base::Settings::Map map = stock_default_settings().values();
  // insert_or_assign lets the stock's value replace the default, where a plain insert would keep
  // the default. Params holding only T = 6.35 give T = 6.35 beside SHEET_W = 1200 and the other
  // defaults. Keys the table does not know are carried over, and no value is checked here.
  for (const auto& [key, value] : params.values()) map.insert_or_assign(key, value);
  return mark_base::Settings(std::move(map));
}

std::string stock_material(const mark_base::Settings& settings) { return settings.text("MATERIAL", kDefaultMaterial); }

}  // namespace kolvo::document
