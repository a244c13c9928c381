// The pull reader under every XML read: one pass over a text in memory, one
// event at a time with the byte range it consumed. End tags are matched
// against the open start tags here, so callers keep no stack of their own;
// elements still open at the end are not an error here, the caller decides.
//
// The DOCTYPE content is handed over raw and references in character data
// come as Reference events, unexpanded. Error texts are fixed sentences
// ("syntax error: ..." or "ill-formed document: ..."), without a position.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace kolvo {

// White space of the markup syntax (between attributes, after tag names).
inline bool is_xml_markup_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

enum class XmlEventKind { StartTag, EmptyTag, EndTag, Text, CData, Reference, Comment, Declaration,
                          Instruction, DocType, End, Error };

struct XmlEvent {
  XmlEventKind kind = XmlEventKind::End;
  std::size_t start = 0;     // first byte of the construct (of the error, for Error)
  std::size_t end = 0;       // one past its last byte
  std::string_view content;  // tag: name and attributes; text; DOCTYPE content; reference name
  std::string message;       // Error only
};

class XmlPullReader {
 public:
  explicit XmlPullReader(std::string_view text) : text_(text) {}

  // End at the end of the text and for ever after, and after an Error.
  XmlEvent next();

  // Outermost first.
  const std::vector<std::string_view>& open_elements() const { return open_; }

 private:
  XmlEvent error(std::size_t at, std::string message);
  XmlEvent consumed(XmlEventKind kind, std::size_t start, std::size_t end, std::string_view content);
  XmlEvent text_run();
  XmlEvent reference();
  XmlEvent instruction();
  XmlEvent bang();
  XmlEvent doctype();
  XmlEvent end_tag();
  XmlEvent start_tag();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<std::string_view> open_;
};

// As written: the value between its quotes, references not replaced.
struct XmlRawAttribute {
  std::size_t key_start = 0;
  std::string_view name;
  std::string_view value;
};

// Of a StartTag or EmptyTag event's content, in document order; positions are
// byte offsets in it, from the element name's first character.
class XmlAttributeScanner {
 public:
  explicit XmlAttributeScanner(std::string_view content);

  // Nothing at the end, or a syntax error's message, after which the scan
  // stands still; skip() moves past it for callers that pass such over.
  std::variant<std::monostate, XmlRawAttribute, std::string> next();

  // To the end of the refused attribute's quoted value, else past its key;
  // false when nothing is left.
  bool skip();

 private:
  std::size_t skip_space(std::size_t i) const;
  static std::string expected_eq(std::size_t at);

  std::string_view content_;
  std::size_t pos_ = 0;
  std::size_t resume_ = 0;  // where skip() goes on after a refused attribute
  // Names met so far and where their keys start: the first few in a small
  // array, so a usual tag allocates nothing; the rest in a hash, so a tag with
  // very many attributes costs linear time.
  static constexpr std::size_t kInlineNames = 8;
  std::array<std::pair<std::string_view, std::size_t>, kInlineNames> first_names_{};
  std::size_t first_count_ = 0;
  std::unordered_map<std::string_view, std::size_t> seen_;
};

}  // namespace kolvo
