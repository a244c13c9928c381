// The QR plate: a rectangle or disc with a QR code of a link or text and a
// line above and below; a qr_plate section resolved for the current values and
// settings into what the QR plate geometry lays out. Millimetres.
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
  std::string bottom;  // likewise
  double width = 0.0;
  double height = 0.0;  // w for a disc
  double text_h = 0.0;
  bool round = false;
  std::string payload;  // never empty: a blank one is the maker's address
  bool verbatim = false;
  mark_base::QrLevel ec_level = mark_base::QrLevel::L;
};

// In order: round, w, h (a rectangle's only), payload, text_h, top, bottom
// (both may name PAYLOAD), ec, encoding. "{} is not a QR plate" without the
// section; else the readers' sentences.
Result<QrPlateLayout> qr_plate_layout(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

mark::QrPlate qr_plate_of(const QrPlateLayout& layout);

// top_h and bottom_h, the lines' cap heights as laid out; "a QR plate gives no {}".
Result<definition::ExprValue> qr_plate_value(const QrPlateLayout& layout, std::string_view member);

}  // namespace kolvo::product
