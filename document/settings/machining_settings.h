// Typed readers of the stock settings the job pipeline needs. A missing or
// mistyped value falls back to its fixed default; every key looked at is noted
// as read, present or not. Out-of-range values are clamped only where stated;
// refusing them is validation's job.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.h"
#include "document/settings/settings_schema.h"
#include "mark_base/settings.h"

namespace kolvo::document {

// Settings texts "none", "front", "front_back".
enum class ScoreEdges : std::uint8_t { None = 0, Front = 1, FrontBack = 2 };

// A laser job (MACHINING "laser") is never scored and SCORE_EDGES is then not
// read; otherwise SCORE_EDGES exactly "front" or "front_back", else None.
ScoreEdges machining_settings(const mark_base::Settings& settings);

// The laser's KERF (0.2) for MACHINING "laser", else the router's TOOL (3.175); unclamped.
double cut_width_setting(const mark_base::Settings& settings);

// KEEP_STOCK (3; below 3 or NaN raised to 3) plus twice the cut width.
double keep_stock_setting(const mark_base::Settings& settings);

// (TRIM_WIDTH 2, TRIM_LENGTH 40) when TRIM_CORNER is exactly "yes"; nothing
// otherwise, reading no further key.
std::optional<std::pair<double, double>> trim_corner_settings(const mark_base::Settings& settings);

// The board in mm: width along x (SHEET_W), length along y (SHEET_L). A stock
// saved without the key (further stocks keep only their saved keys) is cut on
// 800 × 1200, not the schema's 1200 × 600; the nest, setup sheet and guide all
// read the board here so such a design exports unchanged.
double sheet_width_setting(const mark_base::Settings& settings);
double sheet_length_setting(const mark_base::Settings& settings);

// CLAMP_BORDER when it is a number (negative or NaN raised to 0); else 0 when
// SHEET_EDGE_STOCK is exactly "yes" and 5 otherwise.
double clamp_border_setting(const mark_base::Settings& settings);

// The room a board leaves for parts, as the nest keeps it: every outline stays
// `edge` from the board's sides (the cut width plus the clamping border, or
// half the part spacing when that is more), and a side with an extra border b
// keeps its outlines b past the clamping border and the cut, the nest's strip
// of b + cut + border - spacing along it (none, and so no more than `edge`,
// where that is not more than 0). Millimetres; x along the width.
struct BoardRoom {
  double board_width = 0.0;   // sheet_width_setting
  double board_length = 0.0;  // sheet_length_setting
  double border = 0.0;        // clamp_border_setting
  double cut = 0.0;           // cut_width_setting
  double spacing = 0.0;       // keep_stock_setting
  double edge = 0.0;
  // BORDER_LEFT, _RIGHT, _BOTTOM, _TOP as the nest keeps them: 0 for one it
  // keeps no strip for.
  double extra_left = 0.0, extra_right = 0.0, extra_bottom = 0.0, extra_top = 0.0;
  // How far outlines stay from each side.
  double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;

  double width() const { return board_width - left - right; }
  double length() const { return board_length - bottom - top; }
  bool has_extra_border() const { return extra_left > 0 || extra_right > 0 || extra_bottom > 0 || extra_top > 0; }
};

BoardRoom board_room(const mark_base::Settings& settings);

// Lengths in mm.
struct PinRow {
  static constexpr std::size_t kCapacity = 10;

  std::vector<double> holes;  // ascending, distinct, at most kCapacity
  double row_y = 0.0;
  double edge = 0.0;
  double d = 0.0;
  double fit = 0.0;  // never negative
  double depth = 0.0;
  double overcut = 0.0;  // never negative

  // The row's settings form: seven entries in group "Alignment pins", nothing
  // hidden.
  static Result<SettingsSchema> schema();

  friend bool operator==(const PinRow&, const PinRow&) = default;
};

// PIN_HOLES as integers (repeats dropped, sorted, the first ten kept); each
// length the settings' number, else the schema default. Fails only when the
// schema does.
// The machine's pin row, when the settings give its holes or its line,
// against its bed (BED_X and BED_Y, each 0 when not set): every hole along X
// within BED_X, the row's line within BED_Y; else the sentence naming the
// value and the bed's reach.
Status check_pin_row_on_bed(const mark_base::Settings& machine);

Result<PinRow> pin_row_settings(const mark_base::Settings& settings);

}  // namespace kolvo::document
