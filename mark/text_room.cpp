/*
 * Works out how small engraved letters may be and words the sentences for texts that break that
 * rule or find no room. Both least_letter_height overloads only fetch the machining and the beam
 * width, and leave the rule to one shared function. The sentence builders pass the user's text
 * through quoted_user_text, so a long or multi-line text stays short and on one line.
 */
#include "mark/text_room.h"

#include <algorithm>
#include <cmath>

#include "base/float_text.h"
#include "base/unicode.h"
#include "definition/definition.h"

namespace kolvo::mark {
namespace {

constexpr std::size_t kMostTextShown = 40;
constexpr double kBeamWidthsPerLetter = 6.0;

// MACHINING router_laser is the default: its laser engraves.
double least_for(std::string_view machining, double kerf) {
  if (machining != "laser" && machining != "router_laser") return kLeastLetterHeight;
  // A kerf that is NaN, infinite, zero or negative counts as no beam width, which leaves the fixed
  // minimum.
  const double beam = std::isfinite(kerf) && kerf > 0 ? kerf : 0.0;
  // The beam takes over above a kerf of 0.2: 0.15 gives 0.9, so 1.2 stands, while 0.3 gives 1.8.
  return std::max(kLeastLetterHeight, kBeamWidthsPerLetter * beam);
}

}  // namespace

double least_letter_height(definition::EvalScope& scope) {
  const Result<definition::ExprValue> machining = scope.resolve("MACHINING");
  const Result<double> kerf = scope.number("KERF");
  // A failed lookup is not reported: machining that is missing or not text counts as router_laser,
  // and a missing kerf as 0.
  return least_for(machining && machining->is_text() ? machining->as_text() : "router_laser", kerf ? *kerf : 0.0);
}

double least_letter_height(const mark_base::Settings& settings) {
  return least_for(settings.text("MACHINING", "router_laser"), settings.number("KERF", 0.0));
}

std::string quoted_user_text(std::string_view text) {
  // Lengths are counted in code points, so the cut never splits a UTF-8 sequence.
  const std::u32string chars = unicode::decode_utf8(text);
  std::string out = "'";
  // 40 characters are shown whole; 41 are cut to 37.
  const std::size_t shown = chars.size() > kMostTextShown ? kMostTextShown - 3 : chars.size();
  for (std::size_t i = 0; i < shown; ++i) unicode::append_utf8(out, chars[i] == U'\n' ? U' ' : chars[i]);
  if (shown == chars.size()) return out + "'";
  while (out.size() > 1 && out.back() == ' ') out.pop_back();
  return out + "\u2026' (" + std::to_string(chars.size()) + " characters)";
}

std::string text_left_off(std::string_view what, std::string_view text, std::string_view why,
                          std::string_view remedy) {
  return std::string(what) + " " + quoted_user_text(text) + " is left off: " + std::string(why) + " \u2014 " +
         std::string(remedy);
}

std::string text_below_cut_height(std::string_view what, std::string_view text, double height, double least,
                                  std::string_view remedy) {
  return std::string(what) + " " + quoted_user_text(text) + " is engraved " + format_fixed(height, 2) +
         " mm tall to fit, under the " + format_fixed(least, 1) + " mm its letters can be cut at \u2014 " +
         std::string(remedy);
}

std::string text_parameter_name(const definition::EvalScope& scope, const definition::TomlValue* argument,
                                std::string_view fallback) {
  // A string that is not a declared parameter, such as an expression, gets the fallback.
  if (argument != nullptr && argument->is_string() && scope.definition().params.contains(argument->as_string()))
    return argument->as_string();
  return std::string(fallback);
}

}  // namespace kolvo::mark
