// Readers of the few stock settings the job pipeline needs as typed values:
// edge scoring, the cut width, the stock kept round the parts, a trimmed board
// corner, the clamp border and the alignment pin row. None fails on a missing or
// mistyped value: each falls back to its fixed default. Every key a reader looks
// at is noted as read, present or not. Out-of-range values are clamped only
// where stated; refusing them is validation's job.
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

// The board a job is cut on, in mm: its width along x (SHEET_W) and its
// length along y (SHEET_L). A stock saved without the key (a further stock keeps
// only the keys it was saved with) has always been cut on 800 × 1200, not on the
// schema's 1200 × 600; the nest, the setup sheet and the guide's nest all read
// the board here so that such a design still exports as it did.
double sheet_width_setting(const mark_base::Settings& settings);
double sheet_length_setting(const mark_base::Settings& settings);

// CLAMP_BORDER when it is a number (negative or NaN raised to 0); else 0 when
// SHEET_EDGE_STOCK is exactly "yes" and 5 otherwise.
double clamp_border_setting(const mark_base::Settings& settings);

// The alignment pin row, lengths in mm.
struct PinRow {
  // How many pin holes a row holds at most.
  static constexpr std::size_t kCapacity = 10;

  std::vector<double> holes;  // ascending, distinct, at most kCapacity
  double row_y = 0.0;
  double edge = 0.0;
  double d = 0.0;
  double fit = 0.0;  // never negative
  double depth = 0.0;
  double overcut = 0.0;  // never negative

  // The seven entries of the row's settings form (group "Alignment pins"),
  // nothing hidden.
  static Result<SettingsSchema> schema();

  friend bool operator==(const PinRow&, const PinRow&) = default;
};

// PIN_HOLES read as a list of integers (repeats dropped, sorted, the first ten
// kept); each length the settings' number, else the schema default. Fails only
// when the schema does.
Result<PinRow> pin_row_settings(const mark_base::Settings& settings);

}  // namespace kolvo::document
