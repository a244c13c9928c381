#include "product/lettering_warnings.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>

#include "base/unicode.h"
#include "definition/definition.h"
#include "definition/expr/definition_values.h"
#include "mark/engraving_font.h"
#include "mark/lettering_gaps.h"
#include "mark/maker_mode.h"
#include "mark/text_room.h"
#include "mark_base/maker_identity.h"
#include "product/builders/elements/maker_text.h"
#include "product/defined_product.h"

namespace kolvo::product {
namespace {

// Which font letters a mark's texts: a line font (its `font` argument, the
// default line font without one) or the signs' bold lettering.
enum class Lettering { Line, Bold };

struct LetteredKind {
  std::string_view kind;
  std::array<std::string_view, 4> texts;  // the arguments holding texts or lists of texts; empty ends
  Lettering lettering;
};

// Every mark and part kind of the catalog that engraves a text the maker
// writes. A kind added to the catalog that letters a text belongs here; the
// catalog's lettering test fails on a text parameter that no entry reaches.
constexpr std::array<LetteredKind, 10> kLetteredKinds{{
    {"sign_text", {"text", "text2", "back_text", "back_text2"}, Lettering::Line},
    {"text_line", {"text"}, Lettering::Line},
    {"text_block", {"text"}, Lettering::Line},
    {"tile_text", {"text"}, Lettering::Line},
    {"upright_face", {"text"}, Lettering::Line},
    {"ruled_lines", {"lines"}, Lettering::Line},
    {"qr_plate", {"top", "bottom"}, Lettering::Line},
    {"safety_sign", {"lines"}, Lettering::Bold},
    {"warning_sign", {"lines"}, Lettering::Bold},
    {"award_face", {"lines"}, Lettering::Bold},
}};

const LetteredKind* lettered_kind(std::string_view kind) {
  const auto found = std::find_if(kLetteredKinds.begin(), kLetteredKinds.end(),
                                  [kind](const LetteredKind& k) { return k.kind == kind; });
  return found == kLetteredKinds.end() ? nullptr : &*found;
}

const definition::TomlValue* table_arg(const definition::TomlTable& table, std::string_view key) {
  for (const definition::TomlEntry& entry : table)
    if (entry.key == key) return &entry.value;
  return nullptr;
}

// The texts an argument evaluates to: one text, or the texts of a list.
void add_texts(const definition::ExprValue& value, std::vector<std::string>& out) {
  if (value.is_text()) {
    if (!value.as_text().empty()) out.push_back(value.as_text());
  } else if (value.is_list()) {
    for (const definition::ExprValue& item : value.as_list()) add_texts(item, out);
  }
}

class Gathering {
 public:
  Gathering(const DefinedProduct& product, definition::EvalScope& scope) : product_(product), scope_(scope) {}

  // The mark's or section's texts against its font; a text said once.
  Status look_at(const LetteredKind& kind, const definition::TomlTable& args) {
    std::vector<std::string> texts;
    for (const std::string_view key : kind.texts) {
      if (key.empty()) break;
      const definition::TomlValue* arg = table_arg(args, key);
      if (arg == nullptr) continue;
      Result<definition::ExprValue> value = definition::eval_toml_value(scope_, *arg);
      if (value) add_texts(*value, texts);
    }
    if (kind.lettering == Lettering::Bold) {
      for (const std::string& text : texts) {
        KOLVO_TRY(std::optional<std::string> gaps, mark::bold_lettering_gaps(text));
        if (gaps) say(std::move(*gaps));
      }
      return {};
    }
    const mark_base::LineFont* font = line_font_of(args);
    if (font == nullptr) return {};
    const bool choosable = font_is_chosen(args);
    for (const std::string& text : texts)
      if (std::optional<std::string> gaps = mark::line_font_gaps(*font, text, choosable)) say(std::move(*gaps));
    return {};
  }

  // The lines of the maker's mark, each in the default line font: the name,
  // the address, the order and serial numbers.
  void look_at_maker_lines(const mark_base::Settings& settings) {
    if (settings.text("MAKER_MARK", "yes") != "yes") return;
    const mark_base::MakerIdentity identity = mark_base::maker_identity(settings);
    const std::string order(unicode::trim_white_space(settings.text_or_number("ORDER_NO", "")));
    const std::string serial(unicode::trim_white_space(settings.text_or_number("SERIAL_NO", "")));
    const std::pair<const char*, const std::string*> lines[] = {{"the maker's name ", &identity.name},
                                                                {"the maker's address ", &identity.web_address},
                                                                {"the order number ", &order},
                                                                {"the serial number ", &serial}};
    for (const auto& [what, text] : lines)
      if (std::optional<std::string> gaps = mark::line_font_gaps(mark_base::line_font(), *text, false))
        say(what + std::move(*gaps));
  }

  // A guide's footer names the maker unless the identity is the sample one.
  void look_at_guide_footer(const mark_base::Settings& settings) {
    const mark_base::MakerIdentity identity = mark_base::maker_identity(settings);
    if (identity.name == mark_base::kDefaultMakerName && identity.web_address == mark_base::kDefaultMakerAddress) return;
    if (std::optional<std::string> gaps = mark::guide_print_gaps(identity.name)) say("the maker's name " + std::move(*gaps));
    if (std::optional<std::string> gaps = mark::guide_print_gaps(identity.web_address))
      say("the maker's address " + std::move(*gaps));
  }

  std::vector<std::string> take() { return std::move(sentences_); }

 private:
  // The font a line mark names, the default without a `font` argument; null
  // when the name does not evaluate or names no font (the build says so).
  const mark_base::LineFont* line_font_of(const definition::TomlTable& args) {
    const definition::TomlValue* font = table_arg(args, "font");
    if (font == nullptr) return &mark_base::line_font();
    Result<definition::ExprValue> name = definition::eval_toml_value(scope_, *font);
    if (!name || !name->is_text()) return nullptr;
    Result<const mark_base::LineFont*> found = mark::lookup_engraving_font(name->as_text());
    return found ? *found : nullptr;
  }

  // Whether the maker picks the font: the argument names one of the
  // product's parameters.
  bool font_is_chosen(const definition::TomlTable& args) const {
    const definition::TomlValue* font = table_arg(args, "font");
    return font != nullptr && font->is_string() && product_.definition().params.contains(font->as_string());
  }

  void say(std::string sentence) {
    if (said_.insert(sentence).second) sentences_.push_back(std::move(sentence));
  }

  const DefinedProduct& product_;
  definition::EvalScope& scope_;
  std::set<std::string> said_;
  std::vector<std::string> sentences_;
};

bool mark_applies(definition::EvalScope& scope, const definition::SpecTable& mark) {
  if (!mark.when) return true;
  Result<definition::ExprValue> holds = definition::eval_scalar(scope, *mark.when);
  return holds && holds->is_bool() && holds->as_bool();
}

// Whether the product engraves the maker's mark: one with the maker's-mark
// settings engraves it in its own builder, the others where a part's marks
// say so.
bool engraves_maker_mark(const DefinedProduct& product, definition::EvalScope& scope) {
  const std::vector<std::string>& sets = product.definition().param_sets;
  if (product.derived().has_value() || product.definition().from.has_value() ||
      std::find(sets.begin(), sets.end(), "identity") != sets.end())
    return true;
  for (const auto& [name, part] : product.definition().parts)
    for (const definition::SpecTable& mark : part.marks)
      if ((mark.name == "maker_mark" || mark.name == "brand_strip") && mark_applies(scope, mark)) return true;
  return false;
}

bool carries_maker_lettering(const part::PartGeometry& face) {
  return std::find(face.score_groups.begin(), face.score_groups.end(), "maker") != face.score_groups.end();
}

}  // namespace

std::optional<std::string> maker_mark_left_off(const DefinedProduct& product, definition::EvalScope& scope,
                                               const mark_base::Settings& settings,
                                               const std::vector<part::CutListEntry>& pieces) {
  if (settings.text("MAKER_MARK", "yes") != "yes" || !mark::maker_qr_mode(settings).with_text) return std::nullopt;
  const mark_base::MakerIdentity identity = mark_base::maker_identity(settings);
  const std::vector<std::string> lines = maker_mark_lines(identity, settings);
  // Only what the maker typed is said: the sample identity alone is no loss of theirs.
  const bool typed = identity.name != mark_base::kDefaultMakerName ||
                     identity.web_address != mark_base::kDefaultMakerAddress || lines.size() > 2;
  if (!typed || !engraves_maker_mark(product, scope)) return std::nullopt;
  for (const part::CutListEntry& entry : pieces)
    for (const part::PartGeometry* face = &entry.geometry; face != nullptr; face = face->back.get())
      if (carries_maker_lettering(*face)) return std::nullopt;
  // The widest line is the one to shorten.
  static constexpr std::string_view kWhat[] = {"the maker's name (MAKER_NAME)", "the maker's address (MAKER_URL)",
                                               "the serial number (SERIAL_NO)"};
  std::size_t widest = 0;
  for (std::size_t i = 1; i < lines.size() && i < std::size(kWhat); ++i)
    if (widest_line({lines[i]}) > widest_line({lines[widest]})) widest = i;
  return mark::text_left_off(kWhat[widest], lines[widest],
                             "the maker's mark, serial number included, does not fit its field at the least height "
                             "its letters are set at, so none of it is engraved",
                             "shorten it, or enlarge the item");
}

Result<std::vector<std::string>> lettering_warnings(const DefinedProduct& product, definition::EvalScope& scope,
                                                    const mark_base::Settings& settings) {
  Gathering gathering(product, scope);
  for (const auto& [name, part] : product.definition().parts) {
    if (part.qr_plate) KOLVO_TRY_STATUS(gathering.look_at(*lettered_kind("qr_plate"), *part.qr_plate));
    for (const definition::SpecTable& mark : part.marks) {
      if (!mark_applies(scope, mark)) continue;
      if (const LetteredKind* kind = lettered_kind(mark.name))
        KOLVO_TRY_STATUS(gathering.look_at(*kind, mark.table));
    }
  }
  if (engraves_maker_mark(product, scope)) gathering.look_at_maker_lines(settings);
  gathering.look_at_guide_footer(settings);
  return gathering.take();
}

}  // namespace kolvo::product
