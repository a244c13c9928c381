// The QR plate: a rectangle or a disc engraved with a QR code for a link or
// any text, a line above the code and one below. A part's qr_plate section
// resolves, for the current values and the build's settings, into the plate
// the QR plate geometry lays out. Millimetres.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "mark_base/qr_level.h"
#include "mark_base/settings.h"
#include "mark/qr/qr_plate.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"

namespace kolvo::product {

struct QrPlateLayout {
  std::string top;     // rendered and trimmed; empty for no line
  std::string bottom;  // the same
  double width = 0.0;
  double height = 0.0;  // w for a disc
  double text_h = 0.0;
  bool round = false;
  std::string payload;  // never empty: a blank one is the maker's address
  bool verbatim = false;
  mark_base::QrLevel ec_level = mark_base::QrLevel::L;
};

// Keys in order: round, w, h (a rectangle's only), payload, text_h, top,
// bottom (both may name PAYLOAD), ec, encoding. "{} is not a QR plate" for a
// part without the section; the readers' sentences otherwise.
Result<QrPlateLayout> qr_plate_layout(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The plate handed to the QR plate geometry.
mark::QrPlate qr_plate_of(const QrPlateLayout& layout);

// top_h and bottom_h, the cap heights the lines got on the laid-out plate;
// "a QR plate gives no {}".
Result<definition::ExprValue> qr_plate_value(const QrPlateLayout& layout, std::string_view member);

}  // namespace kolvo::product
