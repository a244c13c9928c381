/*
 * Reads an SVG text in one forward pass and keeps its size and path data, failing on a DOCTYPE, a
 * reader error or a text without a tag. The first tag, whatever its name, is the root and gives
 * only the size; each later path tag, at any depth, adds an entry if its data isn't blank. Both
 * steps fetch attributes through the same scan of the tag's content, which compares names without
 * their prefix. A size number that can't be read becomes 0 and doesn't fail the sheet.
 */
#include "ui/core/sheet_svg.h"

#include <array>

#include "base/unicode.h"
#include "base/xml/xml_entities.h"
#include "base/xml/xml_pull_reader.h"
#include "ui/core/class_words.h"
#include "ui/core/decimal_text.h"

namespace kolvo::ui {
namespace {

// Cuts after the first colon, so "svg:path" compares as "path"; a name without a colon stays
// whole.
std::string_view local_name(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The values of the first readable attributes whose local names are
// `names`, in one pass over the tag: each as `svg_attribute` gives it.
template <std::size_t N>
void svg_attributes(std::string_view start_tag, const std::array<std::string_view, N>& names,
                    std::array<std::string, N>& values) {
  std::array<bool, N> found{};
  std::size_t left = N;
  XmlAttributeScanner scanner(start_tag);
  while (left > 0) {
    auto next = scanner.next();
    if (std::holds_alternative<std::monostate>(next)) return;
    if (std::holds_alternative<std::string>(next)) {
      if (!scanner.skip()) return;
      continue;
    }
    const auto& raw = std::get<XmlRawAttribute>(next);
    const std::string_view local = local_name(raw.name);
    for (std::size_t k = 0; k < N; ++k) {
      if (found[k] || local != names[k]) continue;
      // Marked before the value is read: an attribute whose value can't be normalised still takes
      // its slot, so its text stays empty and a later attribute of the same name isn't used.
      found[k] = true;
      --left;
      // No DOCTYPE is ever read here, so only the predefined entities and
      // character references can be replaced; any other reference is unreadable.
      static const EntityTable no_entities;
      EntityBudget budget;
      auto value = normalize_attribute_value(raw.value, no_entities, false, budget);
      if (value) values[k] = std::move(*value);
      break;
    }
  }
}

std::string_view tag_name(std::string_view content) {
  std::size_t end = 0;
  while (end < content.size() && !is_xml_markup_space(content[end])) ++end;
  return content.substr(0, end);
}

// The view box's pieces split at Unicode white space; a comma is no
// separator, so "0,0,10,10" is one piece.
std::vector<std::string_view> white_space_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  for_each_class_word(text, [&](std::string_view piece) {
    pieces.push_back(piece);
    return pieces.size() <= 4;  // five pieces already rule the view box out
  });
  return pieces;
}

double number_or_zero(std::string_view piece) {
  return parse_decimal(unicode::trim_white_space(piece)).value_or(0.0);
}

void read_root_size(std::string_view tag, SvgSheet& sheet) {
  const std::string view_box = svg_attribute(tag, "viewBox");
  // The pieces are views into `view_box`, so that string must outlive them.
  const auto pieces = white_space_pieces(view_box);
  // Four pieces settle the size even when some aren't numbers: "0 0 x 50" gives width 0 and height
  // 50, with no fallback to the width and height attributes.
  if (pieces.size() == 4) {
    sheet.min_x = number_or_zero(pieces[0]);
    sheet.min_y = number_or_zero(pieces[1]);
    sheet.width = number_or_zero(pieces[2]);
    sheet.height = number_or_zero(pieces[3]);
    return;
  }
  sheet.min_x = 0;
  sheet.min_y = 0;
  sheet.width = svg_length(svg_attribute(tag, "width"));
  sheet.height = svg_length(svg_attribute(tag, "height"));
}

}  // namespace

std::string svg_attribute(std::string_view start_tag, std::string_view name) {
  std::array<std::string, 1> value;
  svg_attributes<1>(start_tag, {name}, value);
  return std::move(value[0]);
}

// "12.5 mm" loses its letters in the loop and its trailing space in `number_or_zero`, giving 12.5;
// "1e3" ends in a digit, so its exponent is kept.
double svg_length(std::string_view text) {
  while (!text.empty()) {
    const char c = text.back();
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '%')) break;
    text.remove_suffix(1);
  }
  return number_or_zero(text);
}

Result<SvgSheet> parse_svg_sheet(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  XmlPullReader reader(text);
  SvgSheet sheet;
  bool root_seen = false;
  while (true) {
    XmlEvent event = reader.next();
    switch (event.kind) {
      case XmlEventKind::StartTag:
      case XmlEventKind::EmptyTag: {
        if (!root_seen) {
          root_seen = true;
          read_root_size(event.content, sheet);
          break;
        }
        if (local_name(tag_name(event.content)) != "path") break;
        std::array<std::string, 2> values;
        svg_attributes<2>(event.content, {"d", "class"}, values);
        // The trimming serves the check only; the stored data keeps its white space.
        if (unicode::trim_white_space(values[0]).empty()) break;
        sheet.paths.push_back({std::move(values[0]), std::move(values[1])});
        break;
      }
      case XmlEventKind::DocType:
        return fail("a DOCTYPE is not read");
      case XmlEventKind::Error:
        return fail(std::move(event.message));
      case XmlEventKind::End:
        if (!root_seen) return fail("no root");
        return sheet;
      default:
        break;
    }
  }
}

}  // namespace kolvo::ui
