/*
 * Replaces an error worded by the geometry library with a sentence the maker can act on. The
 * message is first matched against known library phrases, and an error that matches none is
 * returned unchanged. Otherwise the settings are searched for values at the ends of their ranges,
 * or for text lines with nothing to draw, and the new sentence names them.
 */
#include "product/builders/geometry_refusal.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "base/log.h"

namespace kolvo::product {
namespace {

// The geometry library's own openings (GeometryError::text) and the one
// sentence a builder copies from it when it checks a vertex count itself.
constexpr std::string_view kLibraryMarks[] = {"invalid argument: ", "degenerate input: ", "offset result vertex ",
                                              "Polygon requires at least"};

// "Corner radius (mm)" → name "Corner radius", unit "mm"; a label without a
// parenthesised unit keeps its whole text and no unit.
struct Caption {
  std::string name;
  std::string unit;
};

Caption caption_of(const std::string& label) {
  const std::size_t open = label.rfind(" (");
  // Only a last parenthesis that closes the label counts as the unit. In "Corner radius (mm)" the
  // opening is found at 13 of 18 characters, which leaves 18 − 13 − 3 = 2 for "mm".
  if (open == std::string::npos || label.empty() || label.back() != ')') return {label, {}};
  return {label.substr(0, open), label.substr(open + 2, label.size() - open - 3)};
}

std::string with_unit(double value, const std::string& unit) {
  std::string text = format_display(value);
  if (unit.empty()) return text;
  // A percent sign follows the number directly, while other units are set off by a space.
  return text + (unit == "%" ? "" : " ") + unit;
}

bool has_letter_or_digit(const std::string& text) {
  // Any byte of a multi-byte letter counts: only spaces and ASCII punctuation
  // draw nothing to build a shape from.
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Setting bit 0x20 turns an ASCII capital into its small letter, so one range test covers both
    // cases.
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
  });
}

// One phrase per labelled setting at an end of its range, in the form's order.
std::vector<std::string> settings_at_their_ends(const definition::Definition& definition, const mark_base::Settings& settings) {
  std::vector<std::string> phrases;
  for (const auto& [key, param] : definition.params) {
    if (!param.label) continue;
    const Caption caption = caption_of(*param.label);
    const mark_base::SettingValue* value = settings.find(key);
    if (value == nullptr) continue;
    const definition::NumberDef* range = param.number ? &*param.number : param.count ? &*param.count : nullptr;
    if (range != nullptr && value->number_if() != nullptr) {
      const double number = *value->number_if();
      // Values beyond the range count as being at its end too. When least and most are equal, the
      // setting is reported as at its least.
      if (number <= range->min) {
        phrases.push_back(caption.name + " is at its least (" + with_unit(number, caption.unit) + ")");
      } else if (number >= range->max) {
        phrases.push_back(caption.name + " is at its most (" + with_unit(number, caption.unit) + ")");
      }
      // A number has been dealt with by now, even in mid-range, and must not fall through to the
      // list checks.
      continue;
    }
    const mark_base::SettingValue::List* list = value->list_if();
    if (list == nullptr) continue;
    if (param.int_list) {
      const bool at_end = std::any_of(list->begin(), list->end(), [&](const mark_base::SettingValue& entry) {
        const double* number = entry.number_if();
        return number != nullptr && (*number <= param.int_list->min || *number >= param.int_list->max);
      });
      // One phrase stands for the whole list, however many of its entries are at an end.
      if (at_end) phrases.push_back(caption.name + " has a value at an end of its range");
    } else if (param.text_list) {
      const bool blank = std::any_of(list->begin(), list->end(), [](const mark_base::SettingValue& entry) {
        const std::string* text = entry.text_if();
        // An entirely empty line is not reported, only one that has characters but no letter or
        // digit.
        return text != nullptr && !text->empty() && !has_letter_or_digit(*text);
      });
      if (blank) phrases.push_back(caption.name + " has a line of only spaces or punctuation");
    }
  }
  return phrases;
}

std::string joined(const std::vector<std::string>& phrases) {
  std::string text;
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    // Three phrases read "a, b and c", two read "a and b", and one stands alone.
    if (i > 0) text += i + 1 == phrases.size() ? " and " : ", ";
    text += phrases[i];
  }
  return text;
}

std::string readable_part(std::string_view part) {
  std::string text(part);
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

}  // namespace

bool is_geometry_library_sentence(std::string_view message) {
  // The phrase may stand anywhere in the message, so a library error is still recognised after a
  // builder has put its own words in front.
  return std::any_of(std::begin(kLibraryMarks), std::end(kLibraryMarks),
                     [&](std::string_view mark) { return message.find(mark) != std::string_view::npos; });
}

Error maker_geometry_refusal(const definition::Definition& definition, const mark_base::Settings& settings, std::string_view part,
                             const Error& raw) {
  if (!is_geometry_library_sentence(raw.message)) return raw;
  const std::string title = definition.title ? *definition.title : definition.id.value_or("The product");
  const std::string subject = part.empty() ? title : title + "'s " + readable_part(part);
  // The new error does not carry the library's wording, so it is logged here, together with the
  // product and part, before it is replaced.
  log::warn("kolvo_product::geometry", subject + " failed to draw: " + raw.message);
  const std::vector<std::string> ends = settings_at_their_ends(definition, settings);
  std::string sentence = "The " + subject + " cannot be drawn with these settings: ";
  if (ends.empty()) {
    sentence += "its shape comes out empty; change its sizes, corners or texts.";
  } else {
    // The closing words follow the number of phrases, not of values: one phrase gives "move it in
    // from the end", more give "move them".
    sentence += joined(ends) + "; move " + (ends.size() == 1 ? "it" : "them") + " in from the end.";
  }
  // The original code is kept, so callers that branch on it see no difference.
  return Error(std::move(sentence), raw.code);
}

}  // namespace kolvo::product
