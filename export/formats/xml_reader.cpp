/*
 * Reads an XML text into a flat list of elements with sorted, normalized attributes, and reports
 * failures with a line number. read_xml_document pulls events from PullReader, which finds where
 * each construct ends and matches end tags, and passes tag contents to DocumentBuilder, which
 * splits them with AttributeScanner. Both sides keep a stack of open elements that must move in
 * step: a start tag pushes on each, an end tag pops from each. Entities come from the DOCTYPE, so
 * it has to be read before the tags that use them. Character data is checked for its place but not
 * kept.
 */
#include "export/formats/xml_reader.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <variant>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8_error.h"
#include "export/formats/xml_entities.h"

namespace kolvo::exporting {
namespace {

// White space of the markup syntax (between attributes, after tag names).
bool is_markup_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The size test comes first because substr throws when `at` lies past the end.
bool starts_with(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.size() >= at && text.substr(at, prefix.size()) == prefix;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() < at + prefix.size()) return false;
  return equals_ignoring_ascii_case(text.substr(at, prefix.size()), prefix);
}

// ---------------------------------------------------------------------------
// The pull reader. It walks the text in memory once and hands out one event
// at a time with the byte range it consumed; end tags are matched against the
// open start tags here, so the builder only pops.

enum class EventKind { StartTag, EmptyTag, EndTag, Text, CData, Reference, Comment, Declaration,
                       Instruction, DocType, End, Error };

// The content is a view into the text being read and lasts only as long as that text.
struct Event {
  EventKind kind = EventKind::End;
  std::size_t start = 0;    // first byte of the construct (of the error, for Error)
  std::size_t end = 0;      // one past its last byte
  std::string_view content;  // tag: name and attributes; text; DOCTYPE content; error message
  std::string message;       // Error only
};

class PullReader {
 public:
  explicit PullReader(std::string_view text) : text_(text) {}

  // Chooses the construct from its first bytes. The two-byte openings are tested before the plain
  // start tag, which would otherwise take every '<'.
  Event next() {
    if (pos_ >= text_.size()) return {EventKind::End, pos_, pos_, {}, {}};
    const char c = text_[pos_];
    if (c == '&') return reference();
    if (c != '<') return text_run();
    if (starts_with(text_, pos_, "<?")) return instruction();
    if (starts_with(text_, pos_, "<!")) return bang();
    if (starts_with(text_, pos_, "</")) return end_tag();
    return start_tag();
  }

 private:
  // Moving to the end makes any later call to next() give End, so reading cannot resume after an
  // error.
  Event error(std::size_t at, std::string message) {
    pos_ = text_.size();
    Event e{EventKind::Error, at, at, {}, std::move(message)};
    return e;
  }

  Event consumed(EventKind kind, std::size_t start, std::size_t end, std::string_view content) {
    pos_ = end;
    return {kind, start, end, content, {}};
  }

  // The current byte is neither '<' nor '&', so the run holds at least one byte. Without a further
  // stop byte it reaches the end of the text.
  Event text_run() {
    const std::size_t stop = std::min(text_.find_first_of("<&", pos_), text_.size());
    return consumed(EventKind::Text, pos_, stop, text_.substr(pos_, stop - pos_));
  }

  // A '<' or '&' met before the ';' means the reference was never closed. For "&amp;" at 0 the
  // stop is 4, the content "amp" and the end 5.
  Event reference() {
    const std::size_t stop = text_.find_first_of(";<&", pos_ + 1);
    if (stop == std::string_view::npos || text_[stop] != ';') {
      return error(pos_, "ill-formed document: entity or character reference not closed: `;` not found before end of input");
    }
    return consumed(EventKind::Reference, pos_, stop + 1, text_.substr(pos_ + 1, stop - pos_ - 1));
  }

  Event instruction() {
    // The search starts after "<?", so the '?' of the opening cannot serve as part of the close:
    // "<?>" stays open.
    const std::size_t close = text_.find("?>", pos_ + 2);
    // The byte after "xml" decides: "<?xml version" is a declaration, "<?xml-stylesheet" an
    // ordinary instruction.
    const bool declaration = starts_with(text_, pos_ + 2, "xml") &&
                             (pos_ + 5 >= text_.size() || is_markup_space(text_[pos_ + 5]) || text_[pos_ + 5] == '?');
    if (close == std::string_view::npos) {
      return error(pos_, declaration ? "syntax error: XML declaration not closed: `?>` not found before end of input"
                                     : "syntax error: processing instruction not closed: `?>` not found before end of input");
    }
    return consumed(declaration ? EventKind::Declaration : EventKind::Instruction, pos_, close + 2,
                    text_.substr(pos_ + 2, close - pos_ - 2));
  }

  Event bang() {
    if (starts_with(text_, pos_, "<!--")) {
      // Starting past the four bytes of the opening keeps its dashes out of the close, so "<!-->"
      // is not a whole comment.
      const std::size_t close = text_.find("-->", pos_ + 4);
      if (close == std::string_view::npos) {
        return error(pos_, "syntax error: comment not closed: `-->` not found before end of input");
      }
      return consumed(EventKind::Comment, pos_, close + 3, {});
    }
    if (starts_with(text_, pos_, "<![CDATA[")) {
      const std::size_t close = text_.find("]]>", pos_ + 9);
      if (close == std::string_view::npos) {
        return error(pos_, "syntax error: CDATA not closed: `]]>` not found before end of input");
      }
      // The content is left empty, as the caller needs only the kind and the position.
      return consumed(EventKind::CData, pos_, close + 3, {});
    }
    if (starts_with_ignoring_ascii_case(text_, pos_ + 2, "DOCTYPE")) return doctype();
    return error(pos_, "syntax error: unknown or missed symbol in markup");
  }

  // The declaration ends at the first '>' outside quotes and outside the
  // internal subset; inside the subset, quoted strings, comments and
  // processing instructions are passed whole so a '>' or ']' in them is inert.
  Event doctype() {
    // Nine bytes is the length of "<!DOCTYPE".
    const std::size_t begin = pos_ + 9;
    bool in_subset = false;
    char quote = 0;
    for (std::size_t i = begin; i < text_.size(); ++i) {
      const char c = text_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
      } else if (in_subset && starts_with(text_, i, "<!--")) {
        const std::size_t close = text_.find("-->", i + 4);
        if (close == std::string_view::npos) break;
        // Stops on the last byte of "-->", since the loop's own step then moves past it. The
        // instruction branch below does the same with its two-byte close.
        i = close + 2;
      } else if (in_subset && starts_with(text_, i, "<?")) {
        const std::size_t close = text_.find("?>", i + 2);
        if (close == std::string_view::npos) break;
        i = close + 1;
      } else if (c == '[') {
        in_subset = true;
      } else if (c == ']') {
        in_subset = false;
      } else if (c == '>' && !in_subset) {
        // Leading white space is dropped, and when nothing else stands before the '>' the name is
        // missing.
        std::size_t content = begin;
        while (content < i && is_markup_space(text_[content])) ++content;
        if (content == i) {
          return error(pos_, "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type");
        }
        return consumed(EventKind::DocType, pos_, i + 1, text_.substr(content, i - content));
      }
    }
    return error(pos_, "syntax error: DOCTYPE not closed: `>` not found before end of input");
  }

  Event end_tag() {
    const std::size_t close = text_.find('>', pos_ + 2);
    if (close == std::string_view::npos) {
      return error(pos_, "syntax error: tag not closed: `>` not found before end of input");
    }
    // White space is allowed only after the name: "</a >" closes a, while "</ a>" is compared as "
    // a" and does not match.
    std::string_view name = text_.substr(pos_ + 2, close - pos_ - 2);
    while (!name.empty() && is_markup_space(name.back())) name.remove_suffix(1);
    if (open_.empty()) {
      return error(pos_, "ill-formed document: close tag `</" + std::string(name) + ">` does not match any open tag");
    }
    if (open_.back() != name) {
      return error(pos_, "ill-formed document: expected `</" + std::string(open_.back()) + ">`, but `</" +
                             std::string(name) + ">` was found");
    }
    open_.pop_back();
    return consumed(EventKind::EndTag, pos_, close + 1, name);
  }

  // A '>' inside a quoted stretch does not end the tag.
  Event start_tag() {
    char quote = 0;
    for (std::size_t i = pos_ + 1; i < text_.size(); ++i) {
      const char c = text_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        std::string_view content = text_.substr(pos_ + 1, i - pos_ - 1);
        // The slash counts only as the last byte before the '>'. In `<a b="/">` that byte is the
        // quote, so the tag stays open.
        const bool empty = !content.empty() && content.back() == '/';
        if (empty) content.remove_suffix(1);
        // An empty-element tag has no end tag to match, so it never goes on the stack. The name is
        // cut at the same white space as in DocumentBuilder::add_element.
        if (!empty) {
          std::size_t name_end = 0;
          while (name_end < content.size() && !is_markup_space(content[name_end])) ++name_end;
          open_.push_back(content.substr(0, name_end));
        }
        return consumed(empty ? EventKind::EmptyTag : EventKind::StartTag, pos_, i + 1, content);
      }
    }
    // At the end of the text, a quote still open is named as the cause rather than the missing
    // '>'.
    if (quote == '\'') return error(pos_, "syntax error: attribute value not closed: `'` not found before end of input");
    if (quote == '"') return error(pos_, "syntax error: attribute value not closed: `\"` not found before end of input");
    return error(pos_, "syntax error: tag not closed: `>` not found before end of input");
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  // Views into text_, compared byte for byte with the end tag names.
  std::vector<std::string_view> open_;  // names of the open start tags
};

// ---------------------------------------------------------------------------
// Attributes of one tag, in document order. Positions are byte offsets in the
// tag content, counted from the first character of the element name.

struct RawAttribute {
  std::size_t key_start = 0;
  std::string_view name;
  std::string_view value;
};

// Steps through the attributes of one tag. The constructor passes over the element name, and each
// successful next() leaves pos_ just after the closing quote.
class AttributeScanner {
 public:
  explicit AttributeScanner(std::string_view content) : content_(content) {
    while (pos_ < content_.size() && !is_markup_space(content_[pos_])) ++pos_;
  }

  // The next attribute, nothing at the end, or the message of a syntax error.
  std::variant<std::monostate, RawAttribute, std::string> next() {
    std::size_t i = skip_space(pos_);
    if (i >= content_.size()) return std::monostate{};
    const std::size_t key_start = i;
    // A key takes at least one byte, even when that is '='. Such a key is refused later by
    // check_xml_name if its value can be read.
    std::size_t key_end = key_start + 1;
    while (key_end < content_.size() && content_[key_end] != '=' && !is_markup_space(content_[key_end])) ++key_end;
    if (key_end >= content_.size()) return expected_eq(content_.size());
    std::size_t eq = key_end;
    if (content_[key_end] != '=') {
      // White space may stand between the key and '='. In `a b c="1"` the key b is followed by c
      // at 4, so the error gives position 4.
      eq = skip_space(key_end);
      if (eq >= content_.size()) return expected_eq(content_.size());
      if (content_[eq] != '=') return expected_eq(eq);
    }
    const std::size_t value_start = skip_space(eq + 1);
    if (value_start >= content_.size()) {
      return "position " + std::to_string(content_.size()) + ": `=` must be followed by an attribute value";
    }
    const char quote = content_[value_start];
    if (quote != '"' && quote != '\'') {
      return "position " + std::to_string(value_start) + ": attribute value must be enclosed in `\"` or `'`";
    }
    // start_tag pairs quotes over the whole tag, so a value can still lack its close here: in `a"
    // b='"` the first pair of double quotes hides the single one.
    const std::size_t close = content_.find(quote, value_start + 1);
    if (close == std::string_view::npos) {
      return "position " + std::to_string(content_.size()) + ": missing closing quote `" + std::string(1, quote) +
             "` in attribute value";
    }
    const std::string_view name = content_.substr(key_start, key_end - key_start);
    // On a repeat, emplace keeps the first entry and returns it. For `a b="1" b="2"` the message
    // gives position 8 and the earlier position 2.
    const auto [earlier, fresh] = seen_.emplace(name, key_start);
    if (!fresh) {
      return "position " + std::to_string(key_start) + ": duplicated attribute, previous declaration at position " +
             std::to_string(earlier->second);
    }
    pos_ = close + 1;
    return RawAttribute{key_start, name, content_.substr(value_start + 1, close - value_start - 1)};
  }

 private:
  std::size_t skip_space(std::size_t i) const {
    while (i < content_.size() && is_markup_space(content_[i])) ++i;
    return i;
  }
  static std::string expected_eq(std::size_t at) {
    return "position " + std::to_string(at) + ": attribute key must be directly followed by `=` or space";
  }

  std::string_view content_;
  std::size_t pos_ = 0;
  // Names met so far and where their keys start: a hash, so that a tag with
  // very many attributes costs linear time.
  std::unordered_map<std::string_view, std::size_t> seen_;
};

// ---------------------------------------------------------------------------

std::u16string utf16_of(std::string_view text) {
  std::u16string out;
  for (char32_t c : unicode::decode_utf8(text)) {
    // Characters past 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
    // 0xD83D and 0xDE00.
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

// Orders names by UTF-16 code units, which differs from byte order: U+1F600 starts with 0xD83D and
// so comes before U+FF5E, though its UTF-8 bytes are greater.
void sort_attributes(std::vector<XmlAttribute>& attributes) {
  if (attributes.size() < 2) return;
  // The keys are built once rather than in each comparison, and carry the old index, from which
  // each attribute is then moved exactly once.
  std::vector<std::pair<std::u16string, std::size_t>> keys;
  keys.reserve(attributes.size());
  for (std::size_t i = 0; i < attributes.size(); ++i) keys.emplace_back(utf16_of(attributes[i].name), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<XmlAttribute> sorted;
  sorted.reserve(attributes.size());
  for (const auto& key : keys) sorted.push_back(std::move(attributes[key.second]));
  attributes = std::move(sorted);
}

// Asks unicode::is_white_space, not the four characters of is_markup_space. Empty text passes.
bool is_white_space_text(std::string_view text) {
  for (char32_t c : unicode::decode_utf8(text)) {
    if (!unicode::is_white_space(c)) return false;
  }
  return true;
}

// Gathers the document as events arrive. Elements refer to each other by index, because growth of
// the vector may move them and would break pointers.
struct DocumentBuilder {
  std::vector<XmlElement> elements;
  // Indices of the elements not yet closed, outermost first, so the last one is the parent of
  // whatever comes next.
  std::vector<std::size_t> open;
  // Stays as constructed when the text has no DOCTYPE.
  InternalSubset subset;
  EntityBudget budget;

  // The element of a start or empty-element tag; its index, or a message.
  Result<std::size_t> add_element(std::string_view content) {
    std::optional<std::size_t> parent;
    // With nothing open, an element can only be the root, so any element already stored means that
    // a root came before.
    if (!open.empty()) parent = open.back();
    else if (!elements.empty()) return fail("a second root element");

    std::size_t name_end = 0;
    while (name_end < content.size() && !is_markup_space(content[name_end])) ++name_end;
    const std::string_view name = content.substr(0, name_end);
    if (auto bad = check_xml_name(name)) return fail(*bad);

    XmlElement element;
    element.parent = parent;
    element.name = std::string(name);
    const std::size_t colon = name.find(':');
    // Where the name starts without its prefix: 4 for "svg:rect", 0 for "rect".
    element.local_start = colon == std::string_view::npos ? 0 : colon + 1;

    AttributeScanner scanner(content);
    while (true) {
      auto next = scanner.next();
      if (std::holds_alternative<std::monostate>(next)) break;
      if (auto* message = std::get_if<std::string>(&next)) return fail(std::move(*message));
      const RawAttribute& raw = std::get<RawAttribute>(next);
      // Each value starts with the full allowance, while the budget object itself is shared by all
      // tags of the document.
      budget.value_left = kEntityBudget;
      // The value is normalized before the name is checked, so when both are bad the value's error
      // is the one reported.
      KOLVO_TRY(std::string value,
                normalize_attribute_value(raw.value, subset.entities, subset.external_subset, budget));
      if (auto bad = check_xml_name(raw.name)) return fail(*bad);
      element.attributes.push_back({std::string(raw.name), std::move(value)});
    }
    sort_attributes(element.attributes);

    // Taken before the push, so it is the place the new element will get. Elements therefore stand
    // in the order of their start tags, with parents before children.
    const std::size_t index = elements.size();
    if (parent) elements[*parent].children.push_back(index);
    elements.push_back(std::move(element));
    return index;
  }
};

// Takes every character from 0x80 up, without XML's finer ranges.
bool is_name_start(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ':' || c == '_' || c >= 0x80;
}

}  // namespace

// The result is a view into this element. A missing attribute and one with an empty value give the
// same empty view.
std::string_view XmlElement::attribute(std::string_view attribute_name) const {
  for (const XmlAttribute& a : attributes) {
    if (a.name == attribute_name) return a.value;
  }
  return {};
}

// An index out of range gives one shared empty element, so the reference is valid for any index.
const XmlElement& XmlDocument::element(std::size_t index) const {
  static const XmlElement empty;
  return index < elements.size() ? elements[index] : empty;
}

// Nothing means the name is good, a string says why not. Digits, '-' and '.' are allowed only
// after the first character: "a1" passes, "1a" does not. An empty name, as from "<>", is refused.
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
  if (position < text.size() && (static_cast<unsigned char>(text[position]) & 0xC0) != 0x80) counted = position;
  if (position == text.size()) counted = position;
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(counted), '\n'));
  return SvgError::parse("line " + std::to_string(line) + ": " + std::string(message));
}

SvgResult<XmlDocument> read_xml_document(std::string_view text) {
  // Dropped before the reader sees the text, so positions count from the byte after the mark. Line
  // numbers do not change.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (auto bad = unicode::utf8_error(text)) return fail(SvgError::parse("line 1: the document is not UTF-8: " + *bad));

  PullReader reader(text);
  DocumentBuilder builder;
  const auto fail_at = [&](std::size_t position, std::string_view message) {
    return fail(positioned_error(text, position, message));
  };
  while (true) {
    Event event = reader.next();
    switch (event.kind) {
      case EventKind::StartTag:
      case EventKind::EmptyTag: {
        auto added = builder.add_element(event.content);
        // Tag errors give the line where the tag ends, which for a tag over several lines is not
        // the line of the attribute.
        if (!added) return fail_at(event.end, added.error().message);
        // Only a start tag opens an element; an empty one is complete and must not become a
        // parent.
        if (event.kind == EventKind::StartTag) builder.open.push_back(*added);
        break;
      }
      case EventKind::EndTag:
        // The stack cannot be empty here, as the reader gives an EndTag only after matching it
        // with an open start tag.
        builder.open.pop_back();
        break;
      case EventKind::Text:
        if (builder.open.empty() && !is_white_space_text(event.content)) {
          return fail_at(event.end, "text outside the root element");
        }
        break;
      case EventKind::CData:
      case EventKind::Reference:
        // Outside the root even a CDATA section or reference that stands for white space is
        // refused, unlike plain white space.
        if (builder.open.empty()) return fail_at(event.end, "content outside the root element");
        break;
      case EventKind::Comment:
      case EventKind::Declaration:
      case EventKind::Instruction:
        break;
      case EventKind::DocType: {
        auto subset = read_internal_subset(event.content);
        if (!subset) return fail_at(event.end, subset.error().message);
        // Applies to tags read from here on, since attribute values are normalized as each tag
        // arrives.
        builder.subset = std::move(*subset);
        break;
      }
      case EventKind::Error:
        // Syntax errors use the start of the construct, so an unclosed comment is reported where
        // it opens, not at the end of the text.
        return fail_at(event.start, event.message);
      case EventKind::End:
        // Names the innermost open element. This test goes first, though a text with no element at
        // all can only reach the next one.
        if (!builder.open.empty()) {
          return fail_at(text.size(), "element " + builder.elements[builder.open.back()].name + " is not closed");
        }
        if (builder.elements.empty()) return fail_at(text.size(), "the root element is missing");
        return XmlDocument{std::move(builder.elements)};
    }
  }
}

}  // namespace kolvo::exporting
