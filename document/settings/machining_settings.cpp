/*
 * Reads stock and machine settings into typed values and derives the part spacing, the board
 * margins and the alignment pin row from them. Cut width is the base: the spacing builds on it,
 * and board_room combines both with the clamping border. The pin row's schema supplies the form
 * and also the fallback lengths, so a default changed there changes what pin_row_settings returns.
 * check_pin_row_on_bed then judges that finished row against the bed.
 */
#include "document/settings/machining_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/float_text.h"

namespace kolvo::document {
namespace {

constexpr std::string_view kMachiningDefault = "router_laser";
const std::vector<std::int32_t> kDefaultHoles{58, 203, 348, 493, 638, 783, 928, 1073, 1218};

// A missing value takes the default "router_laser", which is not "laser", and so follows the
// router branch.
bool is_laser(const mark_base::Settings& settings) { return settings.text("MACHINING", kMachiningDefault) == "laser"; }

// Negative and NaN give 0.
double at_least_zero(double value) { return value >= 0.0 ? value : 0.0; }

}  // namespace

ScoreEdges machining_settings(const mark_base::Settings& settings) {
  if (is_laser(settings)) return ScoreEdges::None;
  std::string mode = settings.text("SCORE_EDGES", "none");
  if (mode == "front_back") return ScoreEdges::FrontBack;
  if (mode == "front") return ScoreEdges::Front;
  return ScoreEdges::None;
}

double cut_width_setting(const mark_base::Settings& settings) {
  if (is_laser(settings)) return settings.number("KERF", 0.2);
  return settings.number("TOOL", 3.175);
}

double keep_stock_setting(const mark_base::Settings& settings) {
  double keep = settings.number("KEEP_STOCK", 3.0);
  // The negated comparison also catches NaN, which fails every ordering test.
  if (!(keep >= 3.0)) keep = 3.0;
  // With the defaults a router gives 3 + 2 × 3.175 = 9.35 mm and a laser 3 + 2 × 0.2 = 3.4 mm.
  return keep + 2.0 * cut_width_setting(settings);
}

double sheet_width_setting(const mark_base::Settings& settings) { return settings.number("SHEET_W", 800.0); }

double sheet_length_setting(const mark_base::Settings& settings) { return settings.number("SHEET_L", 1200.0); }

std::optional<std::pair<double, double>> trim_corner_settings(const mark_base::Settings& settings) {
  if (settings.text("TRIM_CORNER", "no") != "yes") return std::nullopt;
  double width = settings.number("TRIM_WIDTH", 2.0);
  double length = settings.number("TRIM_LENGTH", 40.0);
  return std::pair{width, length};
}

double clamp_border_setting(const mark_base::Settings& settings) {
  bool edge_stock = settings.text("SHEET_EDGE_STOCK", "no") == "yes";
  // Noted before the lookup, so the key counts as read even when it is absent or holds no number.
  settings.note_read("CLAMP_BORDER");
  if (const mark_base::SettingValue* value = settings.find("CLAMP_BORDER")) {
    if (const double* border = value->number_if()) return at_least_zero(*border);
  }
  return edge_stock ? 0.0 : 5.0;
}

BoardRoom board_room(const mark_base::Settings& settings) {
  BoardRoom room;
  room.board_width = sheet_width_setting(settings);
  room.board_length = sheet_length_setting(settings);
  room.border = clamp_border_setting(settings);
  room.cut = cut_width_setting(settings);
  room.spacing = keep_stock_setting(settings);
  // With the defaults the margin is 3.175 + 5 = 8.175 mm, more than half the 9.35 spacing, so it
  // becomes the edge. A laser job with no clamping border has a margin of 0.2, and its edge is
  // 1.7, half of 3.4.
  const double margin = room.cut + room.border;
  // fmax keeps the margin when half the spacing is NaN.
  room.edge = std::fmax(margin, room.spacing / 2.0);
  // The nest keeps a border by a strip the part spacing short of b + margin,
  // and none where that strip would have no width.
  const auto extra = [&](const char* key) {
    const double b = settings.number(key, 0.0);
    // With the default margin and spacing, a border of 1 gives 1 + 8.175 - 9.35 = -0.175 and
    // counts as none, while 10 gives 8.825 and is kept. NaN fails the first test and becomes 0.
    return b > 0.0 && b + margin - room.spacing > 0.0 ? b : 0.0;
  };
  room.extra_left = extra("BORDER_LEFT");
  room.extra_right = extra("BORDER_RIGHT");
  room.extra_bottom = extra("BORDER_BOTTOM");
  room.extra_top = extra("BORDER_TOP");
  // By the same figures a border of 10 holds outlines 18.175 mm from its side. With no extra
  // borders, an 800 mm width leaves 800 - 2 × 8.175 = 783.65 mm.
  const auto side = [&](double b) { return b > 0.0 ? std::fmax(room.edge, b + margin) : room.edge; };
  room.left = side(room.extra_left);
  room.right = side(room.extra_right);
  room.bottom = side(room.extra_bottom);
  room.top = side(room.extra_top);
  return room;
}

Result<SettingsSchema> PinRow::schema() {
  constexpr std::string_view group = "Alignment pins";
  SettingsSchema schema;
  std::string holes_help = "where the spoilboard's pin holes sit along the row, up to " +
                           std::to_string(kCapacity) + " (fewer than two = no row)";
  KOLVO_TRY(SettingEntry holes, int_list_setting(setting_def("PIN_HOLES", group, "Hole positions X (mm)", holes_help),
                                                 kDefaultHoles, 0, 5000, PinRow::kCapacity));
  schema.entries.push_back(std::move(holes));
  struct Row {
    std::string_view key, label, help;
    double default_value, min, max;
  };
  // These keys must match the ones pin_row_settings looks up: a length without a row here has no
  // default and falls to 0.
  constexpr Row rows[] = {
      {"PIN_ROW_Y", "Row Y (mm)", "the pin row's line on the machine", 20, 0, 5000},
      {"PIN_EDGE", "Edge to row (mm)", "the board's bottom edge to the pin row", 20, 5, 500},
      {"PIN_D", "Dowel diameter (mm)", "the alignment dowels' diameter", 6, 1, 25},
      {"PIN_FIT", "Dowel fit (mm)", "slip-fit clearance for a dowel, in the board's hole and the spoilboard's", 0.1, 0,
       1},
      {"PIN_DEPTH", "Spoilboard hole depth (mm)", "how deep the spoilboard's pin holes are drilled", 10, 1, 50},
      {"PIN_OVERCUT", "Pin hole overcut (mm)", "how far a board's pin holes are cut past the board, into the spoilboard",
       0.1, 0, 2},
  };
  for (const Row& row : rows) {
    KOLVO_TRY(SettingEntry entry, number_setting(setting_def(row.key, group, row.label, row.help), row.default_value,
                                                 row.min, row.max));
    schema.entries.push_back(std::move(entry));
  }
  return schema;
}

Result<PinRow> pin_row_settings(const mark_base::Settings& settings) {
  KOLVO_TRY(SettingsSchema schema, PinRow::schema());
  mark_base::Settings defaults = default_settings(schema.entries);

  PinRow row;
  std::vector<std::int32_t> positions = settings.int_list("PIN_HOLES", kDefaultHoles);
  std::vector<std::int32_t> distinct;
  for (std::int32_t position : positions) {
    // Repeats are dropped before the cut to capacity, so they use up no places, and sorting before
    // that cut means the largest positions are the ones lost. The list 50, 20, 50 ends as 20, 50.
    if (std::find(distinct.begin(), distinct.end(), position) == distinct.end()) distinct.push_back(position);
  }
  std::sort(distinct.begin(), distinct.end());
  if (distinct.size() > PinRow::kCapacity) distinct.resize(PinRow::kCapacity);
  for (std::int32_t position : distinct) row.holes.push_back(static_cast<double>(position));

  // Tries the settings, then the schema defaults; a value that is not a number counts as missing
  // at either step.
  auto length = [&](std::string_view key) {
    settings.note_read(key);
    if (const mark_base::SettingValue* value = settings.find(key)) {
      if (const double* number = value->number_if()) return *number;
    }
    if (const mark_base::SettingValue* value = defaults.find(key)) {
      if (const double* number = value->number_if()) return *number;
    }
    return 0.0;
  };
  row.row_y = length("PIN_ROW_Y");
  row.edge = length("PIN_EDGE");
  row.d = length("PIN_D");
  // Only the fit and the overcut are raised to 0; the other lengths pass through as given, even
  // outside the schema's range.
  row.fit = at_least_zero(length("PIN_FIT"));
  row.depth = length("PIN_DEPTH");
  row.overcut = at_least_zero(length("PIN_OVERCUT"));
  return row;
}

Status check_pin_row_on_bed(const mark_base::Settings& machine) {
  KOLVO_TRY(PinRow row, pin_row_settings(machine));
  const double bed_x = machine.number("BED_X", 0.0);
  const double bed_y = machine.number("BED_Y", 0.0);
  // Only a row the settings give is judged: the default row is laid out for
  // a large bed, and the boards' own bed check speaks for it.
  if (machine.find("PIN_HOLES") == nullptr && machine.find("PIN_ROW_Y") == nullptr) return ok();
  // Holes are ascending, so the last one decides for all. A bed length of 0 skips its test, fewer
  // than two holes make no row, and a hole exactly at the bed's reach passes.
  if (bed_x > 0.0 && row.holes.size() >= 2 && row.holes.back() > bed_x)
    return fail("PIN_HOLES holds a hole at " + format_display(row.holes.back()) + " mm, past the bed's X of " +
                format_display(bed_x) + " mm: every pin hole lies on the bed");
  if (bed_y > 0.0 && row.holes.size() >= 2 && row.row_y > bed_y)
    return fail("PIN_ROW_Y = " + format_display(row.row_y) + " mm is past the bed's Y of " + format_display(bed_y) +
                " mm: the pin row lies on the bed");
  return ok();
}

}  // namespace kolvo::document
