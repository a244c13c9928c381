// The readout values this library computes: QR module ratings, a part's maker
// QR rows, QR plate and upright fob module texts, text height, a box's sizes
// and the depth under an edge-notched lid. The kind checks call the same
// routines for their failures. Millimetres; a mark switched off or without a
// QR code gives no rows, which is no failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/elements/maker_qr_fit.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

struct ReadoutRow {
  std::string label;
  std::string text;
  friend bool operator==(const ReadoutRow&, const ReadoutRow&) = default;
};

// "{:.2} mm modules ({word})": best from 1 mm, good from 0.75, marginal from
// 0.5 (each 1e-9 lower), else "below the 0.5 mm floor". Correctly rounded
// (2.675 gives 2.67).
std::string qr_module_rating(double module_size);

// One "Maker QR modules" row when the size is above 0, none otherwise.
std::vector<ReadoutRow> maker_qr_modules_row(double module_size);

// "Text height": "{:.1} mm".
ReadoutRow text_height_row(double height);

// "{a} × {b} × {c} mm", no decimals (176.4, 125.5, 56 gives 176 × 126 × 56).
std::string format_size_triple(double a, double b, double c);

// The first `captured_bottom` joint's ".cavity_height"; "no captured bottom"
// without one.
Result<double> captured_bottom_cavity_height(definition::EvalScope& scope);

// The first `captured_bottom` joint's ".band_top" (0 for a rebated bottom);
// "no captured bottom" without one.
Result<double> captured_bottom_slots_top(definition::EvalScope& scope);

// None without an `edge_notch` joint or when the first one's `when` is false;
// else `height` less `t`.
Result<std::optional<double>> edge_notch_depth(definition::EvalScope& scope, double height);

// The branding mark's QR row on an a × b box bottom: none unless MAKER_MARK is
// "yes" and the mark has a QR code. QR side min(0.7 b, (0.4 a − gap) / (k +
// 1), 40), k the logo's aspect (0 without), gap 2 mm beside a logo. Fails with
// the logo's, encoder's or module floor's sentence.
Result<std::vector<ReadoutRow>> bottom_maker_mark_readouts(double inside_length, double inside_width,
                                                          const mark_base::Settings& settings);

// By the part's first matching kind: game box, dice tower back, bin, its own
// maker's-mark entry (else the box bottom's branding), divider tray.
Result<std::vector<ReadoutRow>> maker_qr_modules_rows(definition::EvalScope& scope, std::string_view part,
                                                     const mark_base::Settings& settings);

// "{} is not part of a dice tower" without the section; none when the mark is
// off.
Result<std::optional<MakerMarkLayout>> dice_tower_back_mark(definition::EvalScope& scope, std::string_view part,
                                                            const mark_base::Settings& settings);

// Its built code's side over its module count.
Result<std::string> qr_plate_module_text(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// In feature order.
Result<std::vector<std::string>> upright_fob_qr_readouts(definition::EvalScope& scope, std::string_view part,
                                                        const mark_base::Settings& settings);

}  // namespace kolvo::product
