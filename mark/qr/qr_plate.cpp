/*
 * Gives the text its place first and the symbol what remains. build_qr_plate encodes the payload
 * before anything else, since the module count sets how much of the free room the light margin
 * takes. It then hands one Lines to the rectangle or the disc layout, which fills in the engraved
 * lines and returns the symbol's square without that margin. The module pitch is judged last, from
 * that square, so a plate too crowded for its symbol is refused there and not in the layouts.
 */
#include "mark/qr/qr_plate.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "base/float_text.h"
#include "mark_base/arc_text.h"
#include "mark_base/line_font.h"
#include "definition/expr/line_text.h"

namespace kolvo::mark {
namespace {

using mark_base::ArtRecord;
using mark_base::engrave_arc_line;
using mark_base::flatten_glyph_paths;
using mark_base::line_font;
using mark_base::stroke_text;

// Kept between the plate's edge and a line of text, not around the symbol: without text the light
// margin may reach the edge.
constexpr double kEdgeMargin = 2.0;
constexpr double kLineSpacing = 1.3;
constexpr double kSmallestLine = 1.2;
constexpr double kSmallestModule = 0.5;
constexpr double kModuleTolerance = 1e-9;
constexpr double kQuietModules = 4.0;
// The arc a line on a disc may cover: 150 degrees.
constexpr double kDiscLineArc = 5.0 * std::numbers::pi / 6.0;

// The asked height, lowered to `limit` when the limit is a number below it.
double line_height(double text_h, double limit) { return std::fmin(text_h, limit); }

Error short_line_error(std::string_view key, std::string_view text, double height) {
  return Error{std::string(key) + ": \"" + std::string(text) + "\" fits this plate only " + format_fixed(height, 2) +
               " mm tall, under the " + format_fixed(kSmallestLine, 1) +
               " mm a line is readable at \u2014 shorten it, or enlarge the plate"};
}

Error small_module_error(double pitch, const QrPlate& plate) {
  return Error{"the QR would engrave at " + format_fixed(pitch, 2) + " mm modules, under the 0.5 mm floor on a " +
               format_fixed(plate.w, 0) + " mm " + (plate.round ? "round" : "rectangular") +
               " plate with its text \u2014 enlarge the plate, clear a line of text, or lower EC_LEVEL"};
}

struct Lines {
  ArtRecord top;
  ArtRecord bottom;
  double top_h = 0;
  double bottom_h = 0;
};

// The symbol's square: left edge, top edge and side.
struct Square {
  double x = 0;
  double y = 0;
  double side = 0;
};

Result<Square> lay_out_rectangle(const QrPlate& plate, double q, Lines& lines) {
  const double w = plate.w;
  double upper = plate.h;
  double lower = 0.0;
  if (!plate.top_text.empty()) {
    // At w = 60 a text measuring 20 gets at most 56 / 20 = 2.8 mm, even if 4 was asked.
    const double height = line_height(plate.text_h, (w - 2 * kEdgeMargin) / measure_line(plate.top_text));
    if (height < kSmallestLine) return fail(short_line_error("TOP_TEXT", plate.top_text, height));
    lines.top = engrave_centred_line(plate.top_text, height, w / 2, plate.h - kEdgeMargin);
    lines.top_h = height;
    upper = plate.h - kEdgeMargin - kLineSpacing * height;
  }
  if (!plate.bottom_text.empty()) {
    const double height = line_height(plate.text_h, (w - 2 * kEdgeMargin) / measure_line(plate.bottom_text));
    if (height < kSmallestLine) return fail(short_line_error("BOTTOM_TEXT", plate.bottom_text, height));
    // Both the line's cap line and the floor of the symbol's room. The baseline lands at 2 + 0.3 ×
    // height, which leaves a strip for descenders.
    lower = kEdgeMargin + kLineSpacing * height;
    lines.bottom = engrave_centred_line(plate.bottom_text, height, w / 2, lower);
    lines.bottom_h = height;
  }
  // Lines that meet or overlap leave no positive room; the side becomes 0 and the pitch check
  // refuses the plate.
  const double room = std::fmin(w, upper - lower);
  const double side = std::fmax(room / q, 0.0);
  return Square{w / 2 - side / 2, (upper + lower) / 2 + side / 2, side};
}

Result<Square> lay_out_disc(const QrPlate& plate, double q, Lines& lines) {
  const double r = plate.w / 2;
  double free_radius = r;
  if (!plate.top_text.empty()) {
    // Solves t × m = (r - 2 - t) × arc for t, as the baseline's radius shrinks while the letters
    // grow. With r = 30 and m = 10, t = 28 × 2.618 / 12.618 ≈ 5.81; the baseline at 22.19 then
    // offers the 58.1 mm the text needs.
    const double t =
        line_height(plate.text_h, (r - kEdgeMargin) * kDiscLineArc / (measure_line(plate.top_text) + kDiscLineArc));
    if (t < kSmallestLine) return fail(short_line_error("TOP_TEXT", plate.top_text, t));
    lines.top = engrave_arc_line(plate.top_text, t, r, r, r - kEdgeMargin - t, false);
    lines.top_h = t;
    free_radius = std::fmin(free_radius, r - kEdgeMargin - kLineSpacing * t);
  }
  if (!plate.bottom_text.empty()) {
    // The glyphs hang inward from a baseline 0.3 × t inside the rim margin,
    // so 0.3 of the arc allowance goes to that strip.
    const double t = line_height(plate.text_h, (r - kEdgeMargin) * kDiscLineArc /
                                                   (measure_line(plate.bottom_text) + std::numbers::pi / 4));
    if (t < kSmallestLine) return fail(short_line_error("BOTTOM_TEXT", plate.bottom_text, t));
    lines.bottom = engrave_arc_line(plate.bottom_text, t, r, r, r - kEdgeMargin - 0.3 * t, true);
    lines.bottom_h = t;
    free_radius = std::fmin(free_radius, r - kEdgeMargin - kLineSpacing * t);
  }
  // A centred square fits a circle when its diagonal is the diameter, so with its light margin the
  // symbol measures free_radius × √2. The smaller radius left by the two lines decides.
  const double side = std::fmax(free_radius * std::numbers::sqrt2 / q, 0.0);
  return Square{r - side / 2, r + side / 2, side};
}

}  // namespace

double measure_line(std::string_view text) { return definition::LineText(text, 1.0, line_font()).advance_width(1.0); }

ArtRecord engrave_centred_line(std::string_view text, double height, double x, double top_y) {
  const double width = definition::LineText(text, 1.0, line_font()).advance_width(height);
  return flatten_glyph_paths(stroke_text(line_font(), text, x - width / 2, top_y, height));
}

Result<QrPlateLayout> build_qr_plate(const QrPlate& plate) {
  KOLVO_TRY(QrSymbol symbol, encode_qr(plate.payload, plate.verbatim, plate.level));
  const double n = symbol.size();
  // Side with the light margin over side without it: 29 / 21 ≈ 1.38 for a version 1 symbol.
  const double q = 1.0 + 2 * kQuietModules / n;
  Lines lines;
  KOLVO_TRY(Square square, plate.round ? lay_out_disc(plate, q, lines) : lay_out_rectangle(plate, q, lines));
  const double pitch = square.side / n;
  // The tolerance admits a pitch that rounding left a hair under 0.5; the negated comparison
  // refuses a NaN as well.
  if (!(pitch >= kSmallestModule - kModuleTolerance)) return fail(small_module_error(pitch, plate));
  return QrPlateLayout{std::move(symbol), std::move(lines.top), std::move(lines.bottom), square.x, square.y,
                       square.side, lines.top_h, lines.bottom_h};
}

}  // namespace kolvo::mark
