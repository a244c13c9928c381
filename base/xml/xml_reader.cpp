/*
 * Turns the pull reader's events into a flat vector of elements linked by indices, checking what
 * the reader leaves to its caller: one root, valid names, no content outside the root, nothing
 * left open. read_xml_document() runs the event loop, and DocumentBuilder holds the state between
 * events. Each start tag passes through XmlAttributeScanner, then normalize_attribute_value() with
 * the entities of the DOCTYPE read before it, then sorting. The first failure ends the read
 * through positioned_error(), which turns a byte position into a line.
 */
#include "base/xml/xml_reader.h"

#include <algorithm>
#include <cstdint>
#include <variant>

#include "base/unicode.h"
#include "base/utf8_error.h"
#include "base/xml/xml_entities.h"
#include "base/xml/xml_pull_reader.h"

namespace kolvo {
namespace {

// Code points from 0x10000 become surrogate pairs: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D
// and 0xDE00. Such names therefore sort before those starting at U+E000 to U+FFFF, unlike in code
// point order.
std::u16string utf16_of(std::string_view text) {
  std::u16string out;
  for (char32_t c : unicode::decode_utf8(text)) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Each name is converted once, into a key that carries its old index; the attributes themselves
// are then moved into place by those indices.
void sort_attributes(std::vector<XmlAttribute>& attributes) {
  if (attributes.size() < 2) return;
  std::vector<std::pair<std::u16string, std::size_t>> keys;
  keys.reserve(attributes.size());
  for (std::size_t i = 0; i < attributes.size(); ++i) keys.emplace_back(utf16_of(attributes[i].name), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<XmlAttribute> sorted;
  sorted.reserve(attributes.size());
  for (const auto& key : keys) sorted.push_back(std::move(attributes[key.second]));
  attributes = std::move(sorted);
}

// Works on code points with unicode::is_white_space, not on the bytes of is_xml_markup_space. An
// empty text counts as white space.
bool is_white_space_text(std::string_view text) {
  for (char32_t c : unicode::decode_utf8(text)) {
    if (!unicode::is_white_space(c)) return false;
  }
  return true;
}

struct DocumentBuilder {
  std::vector<XmlElement> elements;
  // Indices into elements, outermost first. They stay valid while elements grows, where pointers
  // would not.
  std::vector<std::size_t> open;
  InternalSubset subset;
  EntityBudget budget;

  // The element of a start or empty-element tag; its index, or a message.
  Result<std::size_t> add_element(std::string_view content) {
    std::optional<std::size_t> parent;
    // With nothing open, an element already stored means the root has been closed.
    if (!open.empty()) parent = open.back();
    else if (!elements.empty()) return fail("a second root element");

    std::size_t name_end = 0;
    while (name_end < content.size() && !is_xml_markup_space(content[name_end])) ++name_end;
    const std::string_view name = content.substr(0, name_end);
    if (auto bad = check_xml_name(name)) return fail(*bad);

    XmlElement element;
    element.parent = parent;
    element.name = std::string(name);
    const std::size_t colon = name.find(':');
    // "svg:rect" has its colon at 3, so the local name starts at 4.
    element.local_start = colon == std::string_view::npos ? 0 : colon + 1;

    XmlAttributeScanner scanner(content);
    while (true) {
      auto next = scanner.next();
      if (std::holds_alternative<std::monostate>(next)) break;
      if (auto* message = std::get_if<std::string>(&next)) return fail(std::move(*message));
      const XmlRawAttribute& raw = std::get<XmlRawAttribute>(next);
      // Only the per-value share is refilled; document_left keeps falling across the whole read.
      budget.value_left = kEntityBudget;
      KOLVO_TRY(std::string value,
                normalize_attribute_value(raw.value, subset.entities, subset.external_subset, budget));
      if (auto bad = check_xml_name(raw.name)) return fail(*bad);
      element.attributes.push_back({std::string(raw.name), std::move(value)});
    }
    sort_attributes(element.attributes);

    const std::size_t index = elements.size();
    // The parent is linked before the push, with the index the new element is about to get.
    if (parent) elements[*parent].children.push_back(index);
    elements.push_back(std::move(element));
    return index;
  }
};

// Every code point from 0x80 up is accepted, without consulting the XML standard's name tables.
bool is_name_start(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ':' || c == '_' || c >= 0x80;
}

}  // namespace

// A linear search. An attribute with an empty value and a missing one give the same answer, and
// the view is valid only as long as the element is.
std::string_view XmlElement::attribute(std::string_view attribute_name) const {
  for (const XmlAttribute& a : attributes) {
    if (a.name == attribute_name) return a.value;
  }
  return {};
}

const XmlElement& XmlDocument::element(std::size_t index) const {
  static const XmlElement empty;
  return index < elements.size() ? elements[index] : empty;
}

// Digits, '-' and '.' are accepted only after the first character: "x2" passes, "2x" does not, and
// neither does an empty name.
std::optional<std::string> check_xml_name(std::string_view name) {
  const std::u32string chars = unicode::decode_utf8(name);
  bool good = !chars.empty() && is_name_start(chars[0]);
  for (std::size_t i = 1; good && i < chars.size(); ++i) {
    const char32_t c = chars[i];
    good = is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  if (good) return std::nullopt;
  std::string message(1, '\'');  // appended piece by piece: gcc 12 warns falsely (-Wrestrict) on "x" + string
  message += name;
  message += "' is not an XML name";
  return message;
}

SvgError positioned_error(std::string_view text, std::size_t position, std::string_view message) {
  std::size_t counted = text.size();
  // A position on a UTF-8 continuation byte, or past the end, is not used; the line feeds of the
  // whole text are counted instead.
  if (position < text.size() && (static_cast<unsigned char>(text[position]) & 0xC0) != 0x80) counted = position;
  if (position == text.size()) counted = position;
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(counted), '\n'));
  return SvgError::parse("line " + std::to_string(line) + ": " + std::string(message));
}

SvgResult<XmlDocument> read_xml_document(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Checked before any parsing, so the decoding further on works on valid UTF-8.
  if (auto bad = unicode::utf8_error(text)) return fail(SvgError::parse("line 1: the document is not UTF-8: " + *bad));

  XmlPullReader reader(text);
  DocumentBuilder builder;
  const auto fail_at = [&](std::size_t position, std::string_view message) {
    return fail(positioned_error(text, position, message));
  };
  while (true) {
    XmlEvent event = reader.next();
    switch (event.kind) {
      case XmlEventKind::StartTag:
      case XmlEventKind::EmptyTag: {
        auto added = builder.add_element(event.content);
        if (!added) return fail_at(event.end, added.error().message);
        if (event.kind == XmlEventKind::StartTag) builder.open.push_back(*added);
        break;
      }
      case XmlEventKind::EndTag:
        // Cannot meet an empty stack: the pull reader lets an end tag through only if it matches
        // an open start tag, and both stacks grow on StartTag alone.
        builder.open.pop_back();
        break;
      case XmlEventKind::Text:
        if (builder.open.empty() && !is_white_space_text(event.content)) {
          return fail_at(event.end, "text outside the root element");
        }
        break;
      case XmlEventKind::CData:
      case XmlEventKind::Reference:
        if (builder.open.empty()) return fail_at(event.end, "content outside the root element");
        break;
      case XmlEventKind::Comment:
      case XmlEventKind::Declaration:
      case XmlEventKind::Instruction:
        break;
      case XmlEventKind::DocType: {
        auto subset = read_internal_subset(event.content);
        if (!subset) return fail_at(event.end, subset.error().message);
        builder.subset = std::move(*subset);
        break;
      }
      case XmlEventKind::Error:
        return fail_at(event.start, event.message);
      case XmlEventKind::End:
        if (!builder.open.empty()) {
          // The innermost open element is the one named.
          return fail_at(text.size(), "element " + builder.elements[builder.open.back()].name + " is not closed");
        }
        if (builder.elements.empty()) return fail_at(text.size(), "the root element is missing");
        return XmlDocument{std::move(builder.elements)};
    }
  }
}

}  // namespace kolvo
