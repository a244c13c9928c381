/*
 * Builds the lettering of a face by handing the part through one builder, chosen by the mark's
 * kind, which returns it with art added. Arguments are evaluated in the scope as they are needed,
 * and a missing or bad number ends the mark with an error. Lettering too wide for its place is not
 * an error: it is shrunk or left off, and a note in the part's text_notes says so where it is
 * dropped or becomes too small to cut.
 */
#include "mark/lettering_marks.h"

#include <string>
#include <utility>
#include <vector>

#include "base/float_text.h"
#include "base/unicode.h"
#include "mark_base/line_font.h"
#include "mark/engraving_font.h"
#include "mark/logo_marks.h"
#include "mark/mark_readers.h"
#include "mark/part_art.h"
#include "mark/sign/sign_marks.h"
#include "mark/text_room.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/line_text.h"

namespace kolvo::mark {
namespace {

using mark_base::GlyphGroup;
using mark_base::LineFont;
using mark_base::SettingValue;
using mark_base::Settings;
using mark_base::TextWork;
using mark_base::flatten_glyph_paths;
using mark_base::line_font;
using mark_base::stroke_text_within;
using definition::EvalScope;
using definition::ExprValue;
using part::PartGeometry;
using definition::SpecTable;
using definition::TomlValue;

constexpr double kFieldLabelHeight = 2.5;
constexpr double kFieldLabelGap = 1.0;

// The text is settled before the other arguments are read, so an empty line never fails over a
// missing height, font or width.
Result<PartGeometry> build_text_line(EvalScope& scope, PartGeometry part, const SpecTable& mark) {
  // A text that is absent, does not evaluate, is not a text or is blank is
  // simply left out: the lines of a tag are optional.
  const TomlValue* text_value = mark.arg("text");
  if (text_value == nullptr) return part;
  auto evaluated = definition::eval_toml_value(scope, *text_value);
  if (!evaluated || !evaluated->is_text()) return part;
  const std::string text(unicode::trim_white_space(evaluated->as_text()));
  if (text.empty()) return part;

  std::string font_name;
  if (const TomlValue* font_value = mark.arg("font")) {
    auto font = definition::eval_toml_value(scope, *font_value);
    if (font && font->is_text()) font_name = font->as_text();
  }
  KOLVO_TRY(double height, definition::spec_table_require_number(scope, mark, "text_h"));
  KOLVO_TRY(const LineFont* font, lookup_engraving_font(font_name));
  definition::LineText line(text, height, *font);
  double width = line.advance_width(1.0);

  KOLVO_TRY(double max_width, definition::spec_table_require_number(scope, mark, "max_width"));
  // Negated so that a width that is not a number also comes in here; the second negated test then
  // leaves it off, along with a zero width, which the fitting would divide by.
  if (!(width <= max_width)) {
    const std::string key = text_parameter_name(scope, text_value, "the text");
    bool fit = false;
    if (const TomlValue* fit_value = mark.arg("fit")) {
      KOLVO_TRY(ExprValue fit_evaluated, definition::eval_toml_value(scope, *fit_value));
      KOLVO_TRY(fit, expect_bool(std::move(fit_evaluated)));
    }
    if (!fit || !(width > 0)) {
      part.text_notes.push_back(text_left_off(key, text,
                                              "it runs " + format_fixed(width, 1) + " mm at " +
                                                  format_fixed(height, 1) + " mm tall, and its line holds " +
                                                  format_fixed(max_width, 1) + " mm",
                                              "shorten it, or enlarge the part"));
      return part;
    }
    // Height shrinks in proportion: 80 mm of text at 10 mm tall on a 60 mm line becomes 7.5 mm
    // tall. The width is measured again because centring uses it.
    line = definition::LineText(text, height * max_width / width, *font);
    width = line.advance_width(1.0);
    // A fitted text under the least height is still drawn, with a note; a ruled-line label in that
    // state is left off instead.
    if (const double least = least_letter_height(scope); line.height() < least)
      part.text_notes.push_back(text_below_cut_height(key, text, line.height(), least, "shorten it, or enlarge the part"));
  }
  KOLVO_TRY(auto at, require_point(scope, mark, "at"));
  // Fitted, a text of any length is drawn: its points are what bound it.
  TextWork work;
  // The point is the middle of the cap line, so the left edge is half a width back: 60 mm centred
  // on x 50 starts at 20.
  KOLVO_TRY(std::vector<GlyphGroup> glyphs,
            stroke_text_within(*font, text, at[0] - width / 2, at[1], line.height(), work));
  return add_part_art(flatten_glyph_paths(std::move(glyphs)), std::move(part), "text", "");
}

// The declared text list of the product's parameter `name`, or none.
std::vector<std::string> declared_text_list(const EvalScope& scope, std::string_view name) {
  const definition::ParamDef* param = scope.definition().params.find(name);
  if (param == nullptr || !param->text_list) return {};
  return *param->text_list;
}

Result<PartGeometry> build_ruled_lines(EvalScope& scope, PartGeometry part, const SpecTable& mark,
                                       const Settings& settings) {
  const TomlValue* lines = mark.arg("lines");
  if (lines == nullptr || !lines->is_string()) return fail("ruled_lines has no lines");
  const std::string& key = lines->as_string();

  std::vector<std::string> entries;
  const SettingValue* set = settings.find(key);
  const std::string* set_text = set != nullptr ? set->text_if() : nullptr;
  // Blank text leaves the entries empty and so draws no rules, where the other branch can fall
  // back on the declared list.
  if (set_text != nullptr && unicode::trim_white_space(*set_text).empty()) {
    settings.note_read(key);  // a blank setting clears the list on purpose
  } else {
    entries = settings.text_list(key, declared_text_list(scope, key));
    for (std::string& entry : entries) entry = std::string(unicode::trim_white_space(entry));
  }

  KOLVO_TRY(auto band, require_ruled_lines_pair(scope, mark, "band"));
  KOLVO_TRY(auto across, require_ruled_lines_pair(scope, mark, "across"));
  const double inset = across[0];
  // The second number of across is the full width, and the margin is the same on both sides: 5 and
  // 60 give rules from 5 to 55.
  const double x1 = across[1] - inset;
  const double n = static_cast<double>(entries.size());
  // The band runs from top to bottom, and n entries split it into n + 1 equal steps, so neither
  // edge gets a line. With band 40 to 10 and two entries the pitch is 10 and the lines fall at y
  // 30 and 20, first entry on top.
  const double pitch = (band[0] - band[1]) / (n + 1);
  const double least = least_letter_height(scope);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const double y = band[1] + pitch * (n - static_cast<double>(i));
    double x0 = inset;
    // A blank entry keeps its place and gets an unlabelled rule over the full width.
    if (!entries[i].empty()) {
      definition::LineText label(entries[i] + ":", kFieldLabelHeight, line_font());
      // A label longer than the line is set smaller to stay on the part, and
      // left off, said, where that would be too small to cut.
      const double room = x1 - inset;
      if (const double width = label.advance_width(1.0); width > room) {
        // A 50 mm label in 40 mm of room goes from 2.5 to 2 mm tall. No room gives height 0
        // instead of a negative one.
        const double height = room > 0 ? kFieldLabelHeight * room / width : 0.0;
        if (!(height >= least)) {
          part.text_notes.push_back(text_left_off(key, entries[i],
                                                  "it runs " + format_fixed(width, 1) + " mm at " +
                                                      format_fixed(kFieldLabelHeight, 1) +
                                                      " mm tall, and its line holds " +
                                                      format_fixed(std::max(room, 0.0), 1) + " mm",
                                                  "shorten it, or enlarge the part"));
          // Skips the rule as well; the slot stays empty, and the other lines keep their places
          // because n counts this entry.
          continue;
        }
        label = definition::LineText(entries[i] + ":", height, line_font());
      }
      KOLVO_TRY(part, add_part_art(label.stroke_paths(inset, y, 1.0), std::move(part), "field", ""));
      x0 = inset + label.advance_width(1.0) + kFieldLabelGap;
    }
    // A label that was shrunk fills the room, so with the gap added x0 lies past x1 and its line
    // gets no rule.
    if (x0 < x1) {
      // Drops by the full label height even under a smaller label, so the rules stay evenly
      // spaced.
      const double rule_y = y - kFieldLabelHeight;
      part = add_named_path(std::move(part), part::path_from_points({{x0, rule_y}, {x1, rule_y}}), "field", -1);
    }
  }
  return part;
}

}  // namespace

Result<std::array<double, 2>> require_ruled_lines_pair(EvalScope& scope, const SpecTable& mark,
                                                       std::string_view key) {
  const TomlValue* value = mark.arg(key);
  if (value == nullptr) return fail("ruled_lines has no " + std::string(key));
  KOLVO_TRY(ExprValue evaluated, definition::eval_toml_value(scope, *value));
  KOLVO_TRY(std::vector<double> numbers, number_list(std::move(evaluated)));
  if (numbers.size() != 2) return fail("ruled_lines " + std::string(key) + " is two numbers");
  return std::array<double, 2>{numbers[0], numbers[1]};
}

Result<PartGeometry> add_sign_mark(EvalScope& scope, PartGeometry part, const SpecTable& mark,
                                   const Settings& settings) {
  if (mark.name == "safety_sign") return add_safety_sign(scope, std::move(part), mark);
  if (mark.name == "warning_sign") return add_warning_sign(scope, std::move(part), mark);
  return add_award_face(scope, std::move(part), mark, settings);
}

Result<PartGeometry> add_lettering_mark(EvalScope& scope, PartGeometry part, const SpecTable& mark,
                                        const Settings& settings) {
  const std::string& kind = mark.name;
  if (kind == "text_line") return build_text_line(scope, std::move(part), mark);
  if (kind == "ruled_lines") return build_ruled_lines(scope, std::move(part), mark, settings);
  if (kind == "safety_sign" || kind == "warning_sign" || kind == "award_face") {
    return add_sign_mark(scope, std::move(part), mark, settings);
  }
  if (kind == "place_logo") return add_place_logo(scope, std::move(part), mark, settings);
  // No check guards this last call, so a new kind needs a branch above it or it is built as a
  // logo_brand.
  return add_logo_brand(scope, std::move(part), mark, settings);
}

}  // namespace kolvo::mark
