// What an engraved text loses to the room it is given, said rather than done
// in silence: the least cap height its letters can be cut at, and the
// sentences a piece carries (PartGeometry::text_notes) when a text is left
// off or set below that height. The item's warnings, the design's and the
// job's README say them.
#pragma once

#include <string>
#include <string_view>

#include "definition/expr/eval_scope.h"
#include "mark_base/settings.h"

namespace kolvo::mark {

// Under 1.2 mm capitals close up whatever cuts them.
inline constexpr double kLeastLetterHeight = 1.2;

// The least cap height a text is engraved at: 1.2 mm, or six widths of the
// laser's beam (KERF) where the laser engraves (MACHINING laser or
// router_laser), since a wider line fills the letters' counters.
double least_letter_height(definition::EvalScope& scope);
// The same rule over a stock's settings (MACHINING, KERF).
double least_letter_height(const mark_base::Settings& settings);

// The text in quotes, cut to 37 characters and "…" when longer than 40, line
// breaks shown as spaces; past 40 characters its length follows
// ("'AAAA…' (1000 characters)").
std::string quoted_user_text(std::string_view text);

// "{what} {quoted text} is left off: {why} — {remedy}".
std::string text_left_off(std::string_view what, std::string_view text, std::string_view why,
                          std::string_view remedy);

// "{what} {quoted text} is engraved {height} mm tall to fit, under the
// {least} mm its letters can be cut at — {remedy}".
std::string text_below_cut_height(std::string_view what, std::string_view text, double height, double least,
                                  std::string_view remedy);

// The parameter a mark's argument names when it is a plain parameter name
// ("TEXT"), else `fallback`.
std::string text_parameter_name(const definition::EvalScope& scope, const definition::TomlValue* argument,
                                std::string_view fallback);

}  // namespace kolvo::mark
