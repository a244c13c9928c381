/*
 * Reads a sign mark's keys into a record, has the matching drawing turn the record into art, and
 * adds that art to the part. The three add functions share one path: the readers evaluate keys in
 * the scope, the draw call returns the art and lists the lines it drew, and add_fitted_sign_art
 * adds the art and notes lines that came out too small. A failed read ends the mark at once, so
 * moving one read ahead of another changes which message is seen. The part travels by value and
 * comes back only when the whole chain succeeds.
 */
#include "mark/sign/sign_marks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "base/float_text.h"
#include "base/unicode.h"
#include "mark_base/maker_identity.h"
#include "mark/mark_readers.h"
#include "mark/part_art.h"
#include "mark/sign/award_face.h"
#include "mark/sign/safety_signs.h"
#include "mark/svg_art.h"
#include "mark/text_room.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"

namespace kolvo::mark {
namespace {

using mark_base::ArtRecord;
using mark_base::Settings;
using mark_base::maker_identity;
using definition::EvalScope;
using definition::ExprValue;
using part::PartGeometry;
using definition::SpecTable;

// Shared by the three sign marks through add_sign_art, so a change here moves all their art to
// another group.
constexpr char kSignGroup[] = "sign";

// Keeps a missing key apart from a bad one: a null arg fails here with the mark's name, while an
// expression that cannot be evaluated passes on the evaluator's own failure. The pair and list
// readers come through here; require_text goes through spec_text instead.
Result<ExprValue> required_value(EvalScope& scope, const SpecTable& mark, std::string_view key) {
  const definition::TomlValue* value = mark.arg(key);
  if (value == nullptr) return fail(mark.name + " has no " + std::string(key));
  return definition::eval_toml_value(scope, *value);
}

// The match is exact, so "Outline" or an empty text gives solid. fmax lifts a groove of -2 to 0,
// which scores a single line, and turns a NaN into 0 as well.
Finish finish_of(const std::string& text, double groove) {
  if (text == "outline") return Finish::outlined(std::fmax(groove, 0.0));
  return Finish::solid();
}

// Takes the drawing's Result unopened, so a failed drawing returns its message before add_part_art
// is reached.
Result<PartGeometry> add_sign_art(Result<ArtRecord> art, PartGeometry part) {
  KOLVO_TRY(ArtRecord drawn, std::move(art));
  return add_part_art(drawn, std::move(part), "", kSignGroup);
}

}  // namespace

Result<std::array<double, 2>> require_number_pair(EvalScope& scope, const SpecTable& mark, std::string_view key) {
  KOLVO_TRY(ExprValue value, required_value(scope, mark, key));
  KOLVO_TRY(std::vector<double> numbers, number_list(std::move(value)));
  // Checked before indexing: numbers[1] of a shorter list would be out of bounds.
  if (numbers.size() != 2) return fail(std::string(key) + " is 2 numbers");
  return std::array<double, 2>{numbers[0], numbers[1]};
}

Result<std::string> require_text(EvalScope& scope, const SpecTable& mark, std::string_view key) {
  KOLVO_TRY(std::string text, definition::spec_text(scope, mark, key));
  // The trimmed view points into the local text, so it is copied into a string before the function
  // returns.
  return std::string(unicode::trim_white_space(text));
}

Result<ExprValue::List> require_list(EvalScope& scope, const SpecTable& mark, std::string_view key) {
  KOLVO_TRY(ExprValue value, required_value(scope, mark, key));
  if (!value.is_list()) return fail(std::string(key) + " is " + value.to_text() + ", not a list");
  return value.as_list();
}

Result<std::vector<std::string>> require_line_texts(EvalScope& scope, const SpecTable& mark) {
  KOLVO_TRY(ExprValue::List items, require_list(scope, mark, "lines"));
  std::vector<std::string> texts;
  for (const ExprValue& item : items) {
    if (item.is_text()) {
      texts.push_back(item.as_text());
    } else if (item.is_num()) {
      texts.push_back(format_display(item.as_num()));
    } else {
      // A bad item fails the whole list instead of being dropped, because callers go by position:
      // sizes pair with lines by index, and the award face gives its six slots fixed meanings.
      return fail("lines holds " + item.to_text() + ", not text");
    }
  }
  return texts;
}

// Sizes are evaluated before the texts, so when both keys are wrong the message is about the
// sizes.
Result<std::vector<MessageLine>> require_sized_lines(EvalScope& scope, const SpecTable& mark) {
  KOLVO_TRY(ExprValue::List size_values, require_list(scope, mark, "sizes"));
  KOLVO_TRY(std::vector<double> sizes, definition::values_to_numbers(size_values));
  KOLVO_TRY(std::vector<std::string> texts, require_line_texts(scope, mark));
  std::vector<MessageLine> lines;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Sizes {10, 6} with three texts give 10, 6 and 6, the last from min(2, 1) = 1. The empty test
    // must come first, since size() - 1 would wrap round for an unsigned zero. Sizes beyond the
    // last text are ignored.
    const double height = sizes.empty() ? 0.0 : sizes[std::min(i, sizes.size() - 1)];
    lines.push_back({std::move(texts[i]), height});
  }
  return lines;
}

// An empty text is a success holding a null pointer, not a failure, so callers must test the
// pointer before they use it.
Result<std::shared_ptr<const Art>> read_mark_art(EvalScope& scope, const SpecTable& mark) {
  KOLVO_TRY(std::string text, require_text(scope, mark, "art"));
  if (text.empty()) return std::shared_ptr<const Art>();
  // front() needs the empty case gone by now. Because require_text has trimmed the text, markup
  // pasted with leading blanks is still recognised by its '<'.
  Result<std::shared_ptr<const ArtPiece>> piece = text.front() == '<' ? parse_svg_art(text) : read_svg_artwork(text);
  // Refused naming the parameter the maker typed it in.
  if (!piece) return fail(text_parameter_name(scope, mark.arg("art"), "art") + ": " + piece.error().message);
  return std::shared_ptr<const Art>(std::move(*piece));
}

Result<Finish> read_finish(EvalScope& scope, const SpecTable& mark) {
  KOLVO_TRY(std::string text, require_text(scope, mark, "finish"));
  // Evaluated for a solid finish too, so a groove that cannot be read fails the mark even where
  // its width would not count.
  KOLVO_TRY(double groove, definition::spec_table_require_number(scope, mark, "groove"));
  return finish_of(text, groove);
}

// Both finishes take their width from the one groove key, so the message can differ from the sign
// only as solid against outline, not by a groove of its own.
Result<Finish> read_message_finish(EvalScope& scope, const SpecTable& mark, const Finish& finish) {
  if (mark.arg("message_finish") == nullptr) return finish;
  KOLVO_TRY(std::string text, require_text(scope, mark, "message_finish"));
  KOLVO_TRY(double groove, definition::spec_table_require_number(scope, mark, "groove"));
  return finish_of(text, groove);
}

// The pointer returned is into the constant table, so it stays valid for as long as the program
// runs and nobody has to free it.
Result<const SafetySymbol*> safety_sign_by_code(std::string_view code) {
  const std::string_view trimmed = unicode::trim_white_space(code);
  std::string codes;
  for (const SafetySymbol& row : ISO_7010_SIGNS) {
    // " w001 " finds W001. The list of codes is gathered on the way and used only when no row
    // matches.
    if (equals_ignoring_ascii_case(trimmed, row.code)) return &row;
    codes += (codes.empty() ? "" : ", ") + std::string(row.code);
  }
  return fail("no ISO 7010 symbol " + std::string(code) + "; the symbols drawn are " + codes);
}

// The parameter a drawn line was typed in: the sign's one list parameter, or
// of its list of parameters the one whose text the line holds most of.
std::optional<std::string> line_parameter(EvalScope& scope, const SpecTable& mark, std::string_view line) {
  const definition::TomlValue* lines = mark.arg("lines");
  if (lines == nullptr) return std::nullopt;
  // A single string counts only when the whole of it is a parameter's name; a longer expression
  // names no one parameter to blame.
  if (lines->is_string()) {
    if (!scope.definition().params.contains(lines->as_string())) return std::nullopt;
    return lines->as_string();
  }
  if (!lines->is_array()) return std::nullopt;
  std::optional<std::string> best;
  std::size_t longest = 0;
  for (const definition::TomlValue& item : lines->as_array()) {
    if (!item.is_string() || !scope.definition().params.contains(item.as_string())) continue;
    Result<ExprValue> value = definition::eval_toml_value(scope, item);
    // An item that fails to evaluate is passed over, since only a note depends on it and the art
    // has already been added.
    if (!value || !value->is_text()) continue;
    const std::string_view text = unicode::trim_white_space(value->as_text());
    // The longest match wins: for the line "HIGH VOLTAGE", a parameter holding "HIGH" (4) gives
    // way to one holding both words (12). Starting from 0 with a strict comparison shuts out empty
    // texts, which find would match in any line, and keeps the earlier of two equally long ones.
    if (text.size() > longest && line.find(text) != std::string_view::npos) {
      best = item.as_string();
      longest = text.size();
    }
  }
  return best;
}

// The sign's art, and a note on the part for each line the fit set under the
// height its letters can be cut at.
Result<PartGeometry> add_fitted_sign_art(EvalScope& scope, const SpecTable& mark, Result<mark_base::ArtRecord> art,
                                         const std::vector<DrawnLine>& drawn, PartGeometry part) {
  KOLVO_TRY(part, add_sign_art(std::move(art), std::move(part)));
  const double least = least_letter_height(scope);
  for (const DrawnLine& line : drawn) {
    // A line exactly at the least height gets no note.
    if (!(line.height < least)) continue;
    // The note names a parameter, so a line that cannot be traced to one is left without a note.
    if (const std::optional<std::string> key = line_parameter(scope, mark, line.text)) {
      std::string note = text_below_cut_height(*key, line.text, line.height, least, "shorten it, or enlarge the sign");
      // Two drawn lines with the same text, height and parameter produce the same note; the part
      // keeps one.
      if (std::find(part.text_notes.begin(), part.text_notes.end(), note) == part.text_notes.end())
        part.text_notes.push_back(std::move(note));
    }
  }
  return part;
}

// Fills the record key by key, with the code turned into a table row before the lines are read, so
// an unknown code is reported ahead of a bad line.
Result<PartGeometry> add_safety_sign(EvalScope& scope, PartGeometry part, const SpecTable& mark) {
  SafetySignSpec record;
  KOLVO_TRY(record.size, require_number_pair(scope, mark, "size"));
  KOLVO_TRY(record.clear, require_number_pair(scope, mark, "clear"));
  KOLVO_TRY(record.corner, definition::spec_table_require_number(scope, mark, "corner"));
  KOLVO_TRY(std::string code, require_text(scope, mark, "code"));
  KOLVO_TRY(record.sign, safety_sign_by_code(code));
  KOLVO_TRY(record.lines, require_sized_lines(scope, mark));
  KOLVO_TRY(Finish finish, read_finish(scope, mark));
  KOLVO_TRY(Finish message_finish, read_message_finish(scope, mark, finish));
  std::vector<DrawnLine> drawn;
  // The draw call fills drawn while the arguments are being evaluated. The other argument only
  // binds a reference to it, so add_fitted_sign_art sees the finished list whatever the order of
  // evaluation.
  return add_fitted_sign_art(scope, mark, draw_safety_sign(record, finish, message_finish, &drawn), drawn, std::move(part));
}

// The symbol key decides which further keys are read: art only for "own", code only for "iso".
Result<PartGeometry> add_warning_sign(EvalScope& scope, PartGeometry part, const SpecTable& mark) {
  WarningSignSpec record;
  KOLVO_TRY(record.size, require_number_pair(scope, mark, "size"));
  KOLVO_TRY(record.clear, require_number_pair(scope, mark, "clear"));
  KOLVO_TRY(record.lines, require_sized_lines(scope, mark));
  KOLVO_TRY(std::string symbol, require_text(scope, mark, "symbol"));
  if (symbol == "own") {
    KOLVO_TRY(std::shared_ptr<const Art> art, read_mark_art(scope, mark));
    // With an empty art text the symbol stays at its default kind, None, and the sign is drawn
    // without one.
    if (art) record.symbol = {WarningSymbol::Kind::Own, std::move(art), nullptr};
  } else if (symbol == "iso") {
    KOLVO_TRY(std::string code, require_text(scope, mark, "code"));
    KOLVO_TRY(const SafetySymbol* row, safety_sign_by_code(code));
    record.symbol = {WarningSymbol::Kind::Iso, nullptr, row};
  } else if (symbol != "none") {
    // Texts other than own, iso and none end up here, an empty one included, so the triangle is
    // the fallback.
    record.symbol.kind = WarningSymbol::Kind::Triangle;
  }
  KOLVO_TRY(record.corner, definition::spec_table_require_number(scope, mark, "corner"));
  KOLVO_TRY(record.border, definition::spec_table_require_number(scope, mark, "border"));
  KOLVO_TRY(record.band, definition::spec_table_require_number(scope, mark, "band"));
  KOLVO_TRY(record.word, require_text(scope, mark, "word"));
  KOLVO_TRY(Finish finish, read_finish(scope, mark));
  KOLVO_TRY(Finish message_finish, read_message_finish(scope, mark, finish));
  std::vector<DrawnLine> drawn;
  return add_fitted_sign_art(scope, mark, draw_warning_sign(record, finish, message_finish, &drawn), drawn,
                             std::move(part));
}

Result<PartGeometry> add_award_face(EvalScope& scope, PartGeometry part, const SpecTable& mark,
                                    const Settings& settings) {
  AwardFaceSpec record;
  KOLVO_TRY(record.size, require_number_pair(scope, mark, "size"));
  KOLVO_TRY(std::vector<std::string> texts, require_line_texts(scope, mark));
  // The texts are told apart by position alone: title, recipient, citation, two halves of the
  // milestone, footnote. An unused slot must therefore be given as an empty text, not left out.
  if (texts.size() != 6) return fail("award_face lines are six texts");
  const std::string recipient(unicode::trim_white_space(texts[1]));
  if (recipient.empty()) {
    // A blank recipient means the maker's name from the settings. To have no recipient line, the
    // text "none" is needed, which leaves the field empty.
    record.recipient = maker_identity(settings).name;
  } else if (recipient != "none") {
    record.recipient = recipient;
  }
  // "5" and "years" join as "5 years". If one half is blank the outer trim removes the joining
  // space, and two blank halves give an empty text. The outer trim returns a view of a temporary,
  // so the string must be built within this same statement.
  record.milestone = std::string(unicode::trim_white_space(std::string(unicode::trim_white_space(texts[3])) + " " +
                                                         std::string(unicode::trim_white_space(texts[4]))));
  record.title = std::move(texts[0]);
  record.citation = std::move(texts[2]);
  record.footnote = std::move(texts[5]);

  KOLVO_TRY(std::string badge, require_text(scope, mark, "badge"));
  if (badge == "own") {
    KOLVO_TRY(std::shared_ptr<const Art> art, read_mark_art(scope, mark));
    if (art) record.badge = {AwardBadge::Kind::Own, std::move(art)};
  } else if (badge != "none") {
    // Any text but own and none gives the play badge; own with an empty art text leaves the badge
    // out.
    record.badge.kind = AwardBadge::Kind::Play;
  }
  KOLVO_TRY(record.corner, definition::spec_table_require_number(scope, mark, "corner"));
  KOLVO_TRY(record.frame, definition::spec_table_require_number(scope, mark, "frame"));
  KOLVO_TRY(Finish finish, read_finish(scope, mark));
  std::vector<DrawnLine> drawn;
  return add_fitted_sign_art(scope, mark, draw_award_face(record, finish, &drawn), drawn, std::move(part));
}

}  // namespace kolvo::mark
