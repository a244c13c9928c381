/*
 * Cuts a text into events by the opening bytes at the read position, and cuts a tag's content into
 * attributes. next() picks a handler; the handler looks for the closing delimiter and returns
 * through consumed(), which moves pos_ past the construct, or through error(), which moves it to
 * the end of the text. start_tag() pushes names on open_ and end_tag() pops them. Event contents,
 * open names and attribute names are views into the text passed in, so that text must outlive
 * them.
 */
#include "base/xml/xml_pull_reader.h"

#include <algorithm>
#include <optional>

#include "base/ascii.h"

namespace kolvo {
namespace {

bool starts_with(std::string_view text, std::size_t at, std::string_view prefix) {
  // substr() throws for a start past the end, hence the size check; a remainder shorter than the
  // prefix simply compares unequal.
  return text.size() >= at && text.substr(at, prefix.size()) == prefix;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() < at + prefix.size()) return false;
  return equals_ignoring_ascii_case(text.substr(at, prefix.size()), prefix);
}

}  // namespace

XmlAttributeScanner::XmlAttributeScanner(std::string_view content) : content_(content) {
  while (pos_ < content_.size() && !is_xml_markup_space(content_[pos_])) ++pos_;
}

XmlEvent XmlPullReader::next() {
  if (pos_ >= text_.size()) return {XmlEventKind::End, pos_, pos_, {}, {}};
  const char c = text_[pos_];
  if (c == '&') return reference();
  if (c != '<') return text_run();
  // The two-byte openings must be tried before start_tag(), which takes every other '<', even one
  // that is the last byte of the text.
  if (starts_with(text_, pos_, "<?")) return instruction();
  if (starts_with(text_, pos_, "<!")) return bang();
  if (starts_with(text_, pos_, "</")) return end_tag();
  return start_tag();
}


XmlEvent XmlPullReader::error(std::size_t at, std::string message) {
  // With pos_ at the end, the next call answers End. open_ is left as it was, so the elements open
  // at the error can still be read.
  pos_ = text_.size();
  XmlEvent e{XmlEventKind::Error, at, at, {}, std::move(message)};
  return e;
}

XmlEvent XmlPullReader::consumed(XmlEventKind kind, std::size_t start, std::size_t end, std::string_view content) {
  pos_ = end;
  return {kind, start, end, content, {}};
}

XmlEvent XmlPullReader::text_run() {
  // Without a further '<' or '&' the search gives npos, which min() turns into the text's end. The
  // run is never empty, because next() comes here only on a byte that is neither.
  const std::size_t stop = std::min(text_.find_first_of("<&", pos_), text_.size());
  return consumed(XmlEventKind::Text, pos_, stop, text_.substr(pos_, stop - pos_));
}

XmlEvent XmlPullReader::reference() {
  // Stopping at '<' and '&' as well keeps an unclosed reference from borrowing a later ';': in "a
  // & b &lt;" the first '&' meets the second and is refused.
  const std::size_t stop = text_.find_first_of(";<&", pos_ + 1);
  if (stop == std::string_view::npos || text_[stop] != ';') {
    return error(pos_, "ill-formed document: entity or character reference not closed: `;` not found before end of input");
  }
  return consumed(XmlEventKind::Reference, pos_, stop + 1, text_.substr(pos_ + 1, stop - pos_ - 1));
}

XmlEvent XmlPullReader::instruction() {
  const std::size_t close = text_.find("?>", pos_ + 2);
  // The byte after "xml" decides: `<?xml version="1.0"?>` and `<?xml?>` are declarations,
  // `<?xml-stylesheet ...?>` is an ordinary instruction.
  const bool declaration = starts_with(text_, pos_ + 2, "xml") &&
                           (pos_ + 5 >= text_.size() || is_xml_markup_space(text_[pos_ + 5]) || text_[pos_ + 5] == '?');
  if (close == std::string_view::npos) {
    return error(pos_, declaration ? "syntax error: XML declaration not closed: `?>` not found before end of input"
                                   : "syntax error: processing instruction not closed: `?>` not found before end of input");
  }
  return consumed(declaration ? XmlEventKind::Declaration : XmlEventKind::Instruction, pos_, close + 2,
                  text_.substr(pos_ + 2, close - pos_ - 2));
}

XmlEvent XmlPullReader::bang() {
  if (starts_with(text_, pos_, "<!--")) {
    // The search starts behind the four opening bytes, so `<!-->` cannot close itself with its own
    // hyphens.
    const std::size_t close = text_.find("-->", pos_ + 4);
    if (close == std::string_view::npos) {
      return error(pos_, "syntax error: comment not closed: `-->` not found before end of input");
    }
    // Comment and CData events carry an empty content; a caller has only their byte range.
    return consumed(XmlEventKind::Comment, pos_, close + 3, {});
  }
  if (starts_with(text_, pos_, "<![CDATA[")) {
    const std::size_t close = text_.find("]]>", pos_ + 9);
    if (close == std::string_view::npos) {
      return error(pos_, "syntax error: CDATA not closed: `]]>` not found before end of input");
    }
    return consumed(XmlEventKind::CData, pos_, close + 3, {});
  }
  if (starts_with_ignoring_ascii_case(text_, pos_ + 2, "DOCTYPE")) return doctype();
  return error(pos_, "syntax error: unknown or missed symbol in markup");
}

// The declaration ends at the first '>' outside quotes and outside the
// internal subset; inside the subset, quoted strings, comments and
// processing instructions are passed whole so a '>' or ']' in them is inert.
XmlEvent XmlPullReader::doctype() {
  // Two bytes of "<!" and seven of "DOCTYPE", whose case bang() has already ignored.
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
      // A comment is jumped over from its '<', so the apostrophe in `<!-- don't -->` never opens a
      // quote.
      const std::size_t close = text_.find("-->", i + 4);
      if (close == std::string_view::npos) break;
      // This is the '>' of "-->"; the loop's own ++i then steps to the byte after it. The
      // instruction branch does the same with its shorter ending.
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
      std::size_t content = begin;
      while (content < i && is_xml_markup_space(text_[content])) ++content;
      if (content == i) {
        return error(pos_, "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type");
      }
      return consumed(XmlEventKind::DocType, pos_, i + 1, text_.substr(content, i - content));
    }
  }
  return error(pos_, "syntax error: DOCTYPE not closed: `>` not found before end of input");
}

XmlEvent XmlPullReader::end_tag() {
  const std::size_t close = text_.find('>', pos_ + 2);
  if (close == std::string_view::npos) {
    return error(pos_, "syntax error: tag not closed: `>` not found before end of input");
  }
  // Only trailing space is trimmed: `</g >` closes g, while `</ g>` keeps its leading space in the
  // name and does not match.
  std::string_view name = text_.substr(pos_ + 2, close - pos_ - 2);
  while (!name.empty() && is_xml_markup_space(name.back())) name.remove_suffix(1);
  // This test must come before open_.back(), which is undefined on an empty vector.
  if (open_.empty()) {
    return error(pos_, "ill-formed document: close tag `</" + std::string(name) + ">` does not match any open tag");
  }
  if (open_.back() != name) {
    return error(pos_, "ill-formed document: expected `</" + std::string(open_.back()) + ">`, but `</" +
                           std::string(name) + ">` was found");
  }
  open_.pop_back();
  return consumed(XmlEventKind::EndTag, pos_, close + 1, name);
}

// A '>' inside a quoted stretch does not end the tag.
XmlEvent XmlPullReader::start_tag() {
  char quote = 0;
  for (std::size_t i = pos_ + 1; i < text_.size(); ++i) {
    const char c = text_[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      std::string_view content = text_.substr(pos_ + 1, i - pos_ - 1);
      // `<rect x="1"/>` becomes an EmptyTag with content `rect x="1"`. A slash inside a quoted
      // value is not taken for this one, since its closing quote comes after it.
      const bool empty = !content.empty() && content.back() == '/';
      if (empty) content.remove_suffix(1);
      // An empty-element tag has no end tag to wait for, so its name must stay off open_.
      if (!empty) {
        std::size_t name_end = 0;
        while (name_end < content.size() && !is_xml_markup_space(content[name_end])) ++name_end;
        open_.push_back(content.substr(0, name_end));
      }
      return consumed(empty ? XmlEventKind::EmptyTag : XmlEventKind::StartTag, pos_, i + 1, content);
    }
  }
  // The loop ran out of text; a quote still open tells which delimiter was missing.
  if (quote == '\'') return error(pos_, "syntax error: attribute value not closed: `'` not found before end of input");
  if (quote == '"') return error(pos_, "syntax error: attribute value not closed: `\"` not found before end of input");
  return error(pos_, "syntax error: tag not closed: `>` not found before end of input");
}

std::variant<std::monostate, XmlRawAttribute, std::string> XmlAttributeScanner::next() {
  std::size_t i = skip_space(pos_);
  if (i >= content_.size()) return std::monostate{};
  const std::size_t key_start = i;
  // The key takes at least one byte whatever it is, so a leading '=' counts as part of a key.
  std::size_t key_end = key_start + 1;
  while (key_end < content_.size() && content_[key_end] != '=' && !is_xml_markup_space(content_[key_end])) ++key_end;
  // Preset for the failures below that find no better place to go on: after them skip() has
  // nothing left.
  resume_ = content_.size();
  if (key_end >= content_.size()) return expected_eq(content_.size());
  std::size_t eq = key_end;
  if (content_[key_end] != '=') {
    eq = skip_space(key_end);
    if (eq >= content_.size()) return expected_eq(content_.size());
    if (content_[eq] != '=') {
      // In `rect a b="1"` the key a ends at 6 and the byte at 7 is not '=', so the message names
      // position 7. Going on from 6 lets the next call read b as an attribute of its own.
      resume_ = key_end;
      return expected_eq(eq);
    }
  }
  const std::size_t value_start = skip_space(eq + 1);
  if (value_start >= content_.size()) {
    return "position " + std::to_string(content_.size()) + ": `=` must be followed by an attribute value";
  }
  const char quote = content_[value_start];
  if (quote != '"' && quote != '\'') {
    resume_ = value_start;
    while (resume_ < content_.size() && !is_xml_markup_space(content_[resume_])) ++resume_;
    return "position " + std::to_string(value_start) + ": attribute value must be enclosed in `\"` or `'`";
  }
  const std::size_t close = content_.find(quote, value_start + 1);
  if (close == std::string_view::npos) {
    return "position " + std::to_string(content_.size()) + ": missing closing quote `" + std::string(1, quote) +
           "` in attribute value";
  }
  const std::string_view name = content_.substr(key_start, key_end - key_start);
  std::optional<std::size_t> earlier;
  // seen_ stays empty until the array is full, so this search alone is complete for the first
  // eight names.
  for (std::size_t k = 0; k < first_count_ && !earlier; ++k)
    if (first_names_[k].first == name) earlier = first_names_[k].second;
  if (!earlier && first_count_ < kInlineNames) {
    first_names_[first_count_++] = {name, key_start};
  } else if (!earlier) {
    // emplace() leaves an existing entry alone, so each later duplicate is reported against the
    // first position.
    const auto [found, fresh] = seen_.emplace(name, key_start);
    if (!fresh) earlier = found->second;
  }
  if (earlier) {
    // For `rect x="1" x="2"` the message gives position 11 and the previous one at 5; skip() then
    // goes on behind the second value.
    resume_ = close + 1;
    return "position " + std::to_string(key_start) + ": duplicated attribute, previous declaration at position " +
           std::to_string(*earlier);
  }
  pos_ = close + 1;
  return XmlRawAttribute{key_start, name, content_.substr(value_start + 1, close - value_start - 1)};
}

bool XmlAttributeScanner::skip() {
  // Meant for use after a message from next(). A successful next() leaves resume_ at the end of
  // content_, so calling this then would pass over all remaining attributes.
  pos_ = std::max(pos_, resume_);
  return skip_space(pos_) < content_.size();
}

std::size_t XmlAttributeScanner::skip_space(std::size_t i) const {
  while (i < content_.size() && is_xml_markup_space(content_[i])) ++i;
  return i;
}
std::string XmlAttributeScanner::expected_eq(std::size_t at) {
  return "position " + std::to_string(at) + ": attribute key must be directly followed by `=` or space";
}

}  // namespace kolvo
