// The values of an item's readouts that this library computes: the rating of
// a QR code's module size, the maker's QR module rows of a part, a QR plate's
// and an upright fob's module texts, the text height row, a box's three sizes
// and the depth under an edge-notched lid. The kind checks call the same
// routines and keep only their failures.
//
// Every length is in millimetres. A mark that is switched off or carries no
// QR code gives no rows: that is not a failure.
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

// One readout row as the item shows it.
struct ReadoutRow {
  std::string label;
  std::string text;
  friend bool operator==(const ReadoutRow&, const ReadoutRow&) = default;
};

// "{:.2} mm modules ({word})": best from 1 mm, good from 0.75, marginal from
// 0.5 (each threshold 1e-9 lower), else "below the 0.5 mm floor". The size is
// correctly rounded (2.675 gives 2.67).
std::string qr_module_rating(double module_size);

// One "Maker QR modules" row when the size is above 0, none otherwise.
std::vector<ReadoutRow> maker_qr_modules_row(double module_size);

// "Text height": "{:.1} mm".
ReadoutRow text_height_row(double height);

// "{a} × {b} × {c} mm", each with no decimals (176.4, 125.5, 56 gives
// 176 × 126 × 56 mm).
std::string format_size_triple(double a, double b, double c);

// The cavity height of the first `captured_bottom` joint (its name followed by
// ".cavity_height"); "no captured bottom" without one.
Result<double> captured_bottom_cavity_height(definition::EvalScope& scope);

// How high the first `captured_bottom` joint's slots reach up the walls (its
// ".band_top"; 0 for a rebated bottom); "no captured bottom" without one.
Result<double> captured_bottom_slots_top(definition::EvalScope& scope);

// The depth left under an edge-notched lid: none without an `edge_notch`
// joint or when the first one's `when` is false; else `height` less `t`.
Result<std::optional<double>> edge_notch_depth(definition::EvalScope& scope, double height);

// The maker QR row of the mark the bottom branding engraves on an a × b box
// bottom: none when MAKER_MARK is not "yes" or the mark has no QR code. The
// QR side is min(0.7 b, (0.4 a − gap) / (k + 1), 40), k the logo's aspect
// (0 without one) and gap 2 mm beside a logo. Fails with the logo's, the
// encoder's or the module floor's sentence.
Result<std::vector<ReadoutRow>> bottom_maker_mark_readouts(double inside_length, double inside_width,
                                                          const mark_base::Settings& settings);

// The maker QR rows of part P, by its first matching kind: the game box's,
// the dice tower's back, the bin's, the part's own maker's-mark entry (or,
// without one, the box bottom's branding), the divider tray's. A layout's or
// mark's failure is the failure.
Result<std::vector<ReadoutRow>> maker_qr_modules_rows(definition::EvalScope& scope, std::string_view part,
                                                     const mark_base::Settings& settings);

// The dice tower's back mark: "{} is not part of a dice tower" for a part
// without the section; none when the mark is off.
Result<std::optional<MakerMarkLayout>> dice_tower_back_mark(definition::EvalScope& scope, std::string_view part,
                                                            const mark_base::Settings& settings);

// The rating of a QR plate's modules: its built code's side over its module
// count. The layout's or the plate's refusal otherwise.
Result<std::string> qr_plate_module_text(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The ratings of the QR codes an upright fob's features carry, in feature
// order.
Result<std::vector<std::string>> upright_fob_qr_readouts(definition::EvalScope& scope, std::string_view part,
                                                        const mark_base::Settings& settings);

}  // namespace kolvo::product
