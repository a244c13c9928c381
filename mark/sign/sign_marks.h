// The whole-sign marks safety_sign, warning_sign and award_face, added to the
// part as fills of the CAM block "sign". Keys are expressions in the product's
// scope, read in a fixed order so the first broken rule decides the message;
// "{kind} has no {key}" names the mark's kind.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "mark/art_fit.h"
#include "mark_base/settings.h"
#include "mark/sign/sign_records.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

// Exactly two numbers: "expected a list of numbers, got {value}" for another
// value, the item message for an item that is not a number,
// "{key} is 2 numbers" for another count.
Result<std::array<double, 2>> require_number_pair(definition::EvalScope& scope, const definition::SpecTable& mark,
                                                  std::string_view key);

// A text, trimmed of white space at both ends: "{key} is {value}, not text".
Result<std::string> require_text(definition::EvalScope& scope, const definition::SpecTable& mark, std::string_view key);

// A list's values: "{key} is {value}, not a list".
Result<definition::ExprValue::List> require_list(definition::EvalScope& scope, const definition::SpecTable& mark,
                                              std::string_view key);

// The texts of `lines`: texts unchanged, numbers in their shortest decimal
// form without exponent; "lines holds {item}, not text" for anything else.
Result<std::vector<std::string>> require_line_texts(definition::EvalScope& scope, const definition::SpecTable& mark);

// `sizes` (numbers), then `lines`: line i takes sizes[i], lines past the last
// size the last size, every line 0 when there are no sizes.
Result<std::vector<MessageLine>> require_sized_lines(definition::EvalScope& scope, const definition::SpecTable& mark);

// The mark's own `art`: none for an empty text, SVG markup when it starts with
// '<', otherwise the path of an SVG file read through the checked reader (the
// text none is a path like any other).
Result<std::shared_ptr<const Art>> read_mark_art(definition::EvalScope& scope, const definition::SpecTable& mark);

// `finish`, then `groove` (always read): "outline" is an outline with groove
// max(groove, 0), any other text solid.
Result<Finish> read_finish(definition::EvalScope& scope, const definition::SpecTable& mark);

// `finish` itself when the mark has no `message_finish`; otherwise that key
// and `groove` read again as read_finish reads them.
Result<Finish> read_message_finish(definition::EvalScope& scope, const definition::SpecTable& mark, const Finish& finish);

// The row whose code matches the trimmed code, ASCII letter case ignored:
// "no ISO 7010 symbol {code}; the symbols drawn are W001, W004, ...".
Result<const SafetySymbol*> safety_sign_by_code(std::string_view code);

Result<part::PartGeometry> add_safety_sign(definition::EvalScope& scope, part::PartGeometry part,
                                              const definition::SpecTable& mark);
Result<part::PartGeometry> add_warning_sign(definition::EvalScope& scope, part::PartGeometry part,
                                               const definition::SpecTable& mark);
Result<part::PartGeometry> add_award_face(definition::EvalScope& scope, part::PartGeometry part,
                                             const definition::SpecTable& mark, const mark_base::Settings& settings);

}  // namespace kolvo::mark
