#include "design/yaml/loader/yaml_load.h"

#include <yaml.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

#include "base/cancellation.h"
#include "base/utf8_error.h"
#include "document/value_tree_depth.h"
#include "design/yaml/loader/doc_builder.h"
#include "design/yaml/loader/gzip_framing.h"

namespace kolvo::design::yaml {
namespace {

// Frees the parser and the current event on every way out.
class Parser {
 public:
  Parser(std::string_view text) {
    ready_ = yaml_parser_initialize(&parser_) != 0;
    if (!ready_) return;
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // The bytes were checked as UTF-8 already; nothing is guessed from a mark.
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser() {
    release_event();
    if (ready_) yaml_parser_delete(&parser_);
  }

  bool ready() const { return ready_; }
  const yaml_parser_t& state() const { return parser_; }

  // The next event, or null on a parse error.
  const yaml_event_t* next() {
    release_event();
    if (yaml_parser_parse(&parser_, &event_) == 0) return nullptr;
    has_event_ = true;
    return &event_;
  }

 private:
  void release_event() {
    if (has_event_) yaml_event_delete(&event_);
    has_event_ = false;
  }

  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool ready_ = false;
  bool has_event_ = false;
};

// libyaml counts characters from 0; messages give the byte offset from 0 and
// the line and column from 1.
struct Position {
  std::size_t byte = 0;
  std::size_t line = 1;
  std::size_t column = 1;
};

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t byte_of_character(std::string_view text, std::size_t character) {
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (is_continuation(text[at])) continue;
    if (seen == character) return at;
    ++seen;
  }
  return text.size();
}

Position position_of_mark(std::string_view text, const yaml_mark_t& mark) {
  return Position{byte_of_character(text, mark.index), mark.line + 1, mark.column + 1};
}

// A reader error gives a byte offset only: the line and column are counted here.
Position position_of_byte(std::string_view text, std::size_t byte) {
  Position position{std::min(byte, text.size()), 1, 1};
  for (std::size_t at = 0; at < position.byte; ++at) {
    if (text[at] == '\n') {
      ++position.line;
      position.column = 1;
    } else if (!is_continuation(text[at])) {
      ++position.column;
    }
  }
  return position;
}

// `lead`: the bytes of a byte-order mark before the text, counted in the
// byte offset only (an editor shows no column for it).
std::string at_position(const Position& position, std::size_t lead) {
  return " at byte " + std::to_string(position.byte + lead) + " line " + std::to_string(position.line) + " column " +
         std::to_string(position.column);
}

std::string parser_failure(std::string_view text, const yaml_parser_t& parser, std::size_t lead) {
  if (parser.error == YAML_MEMORY_ERROR) return "out of memory";
  std::string problem = parser.problem != nullptr ? parser.problem : "unknown parser error";
  if (parser.error == YAML_READER_ERROR) {
    return problem + at_position(position_of_byte(text, parser.problem_offset), lead);
  }
  return problem + at_position(position_of_mark(text, parser.problem_mark), lead);
}

// YAML allows a byte-order mark at the start of a stream, and some editors
// write one. Left to the parser, which skips it as a character of the first
// line, it would put the first key one column in, so the second key ends the
// mapping early. Only the stream's first bytes: a mark anywhere else is text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view text_of(const yaml_char_t* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// Anchor names to ids: every definition a new id (an alias names the newest
// definition); names are forgotten at each document start.
class AnchorNames {
 public:
  std::uint64_t define(const yaml_char_t* name) {
    if (name == nullptr) return 0;
    const std::uint64_t id = ++last_id_;
    ids_.insert_or_assign(std::string(text_of(name)), id);
    return id;
  }
  // 0: no such name in this document.
  std::uint64_t find(const yaml_char_t* name) const {
    auto found = ids_.find(std::string(text_of(name)));
    return found == ids_.end() ? 0 : found->second;
  }
  void forget() { ids_.clear(); }

 private:
  std::unordered_map<std::string, std::uint64_t> ids_;
  std::uint64_t last_id_ = 0;
};

Result<std::vector<document::ValueTree>> parse_text(std::string_view text, std::string_view name, const std::string& invalid,
                                          DocBuilder& builder) {
  const std::size_t lead = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  text.remove_prefix(lead);
  Parser parser(text);
  if (!parser.ready()) return fail(invalid + "out of memory");
  AnchorNames anchors;
  for (std::size_t events = 0;; ++events) {
    // A stopped open ends here too: a text of many values takes a while.
    if (events % 1024 == 1023 && current_token_cancelled())
      return fail("reading " + std::string(name) + " was cancelled", "cancelled");
    const yaml_event_t* event = parser.next();
    if (event == nullptr) return fail(invalid + parser_failure(text, parser.state(), lead));
    YamlEvent built;
    switch (event->type) {
      case YAML_STREAM_END_EVENT:
        return std::move(builder).take_documents();
      case YAML_DOCUMENT_START_EVENT:
        anchors.forget();
        continue;
      case YAML_ALIAS_EVENT: {
        const std::uint64_t id = anchors.find(event->data.alias.anchor);
        if (id == 0) return fail(invalid + "found undefined alias" + at_position(position_of_mark(text, event->start_mark), lead));
        built.kind = YamlEvent::Kind::Alias;
        built.anchor = id;
        break;
      }
      case YAML_SCALAR_EVENT:
        built.kind = YamlEvent::Kind::Scalar;
        built.anchor = anchors.define(event->data.scalar.anchor);
        built.text = std::string_view(reinterpret_cast<const char*>(event->data.scalar.value), event->data.scalar.length);
        built.plain = event->data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        built.tag = text_of(event->data.scalar.tag);
        break;
      case YAML_SEQUENCE_START_EVENT:
        built.kind = YamlEvent::Kind::SequenceStart;
        built.anchor = anchors.define(event->data.sequence_start.anchor);
        break;
      case YAML_MAPPING_START_EVENT:
        built.kind = YamlEvent::Kind::MappingStart;
        built.anchor = anchors.define(event->data.mapping_start.anchor);
        break;
      case YAML_SEQUENCE_END_EVENT:
        built.kind = YamlEvent::Kind::SequenceEnd;
        break;
      case YAML_MAPPING_END_EVENT:
        built.kind = YamlEvent::Kind::MappingEnd;
        break;
      default:
        continue;
    }
    built.line = event->start_mark.line + 1;
    built.column = event->start_mark.column + 1;
    builder.on_event(built);
    switch (builder.stopped()) {
      case DocBuilder::Stop::None:
        break;
      case DocBuilder::Stop::TooDeep:
        return fail(invalid + "nested deeper than " + std::to_string(document::MAX_VALUE_TREE_DEPTH) + " levels" +
                    at_position(position_of_mark(text, event->start_mark), lead));
      case DocBuilder::Stop::TooManyValues:
        return fail(invalid + "more than " + std::to_string(builder.max_values()) + " values (aliases included)");
      case DocBuilder::Stop::TooMuchText:
        return fail(invalid + "more than " + std::to_string(builder.max_text_bytes()) +
                    " bytes of text (aliases included)");
      case DocBuilder::Stop::DuplicateKey:
        return fail(invalid + "the key \"" + builder.duplicate_key() + "\" appears twice in one mapping" +
                    at_position(position_of_mark(text, event->start_mark), lead));
    }
  }
}

}  // namespace

Result<std::vector<document::ValueTree>> load_yaml_documents(std::string_view bytes, std::string_view name,
                                                   YamlAllowance* allowance, DuplicateKeys duplicates,
                                                   std::vector<YamlPlaces>* places) {
  const bool values_shared = allowance != nullptr && allowance->values < kMaxYamlValues;
  const bool bytes_shared = allowance != nullptr && allowance->bytes < kMaxInflatedBytes;
  const std::size_t max_values = values_shared ? allowance->values : kMaxYamlValues;
  const std::size_t max_bytes = bytes_shared ? allowance->bytes : kMaxInflatedBytes;
  const std::string invalid = "invalid YAML: " + std::string(name) + ": ";
  const std::string too_much_text = invalid + "more text than the design and its includes may hold";
  std::string inflated;
  if (has_gzip_signature(bytes)) {
    Result<std::string> member = inflate_gzip_member(bytes, name, max_bytes);
    if (!member) {
      const bool cut_by_share = bytes_shared && member.error().code == kInflatesPastCapCode;
      return fail(cut_by_share ? too_much_text : member.error().message);
    }
    inflated = std::move(*member);
    bytes = inflated;
  } else if (bytes.size() > max_bytes) {
    return fail(too_much_text);
  }
  if (std::optional<std::string> bad = unicode::utf8_error(bytes)) return fail(invalid + *bad);
  DocBuilder builder(max_values, bytes_shared ? std::min(kMaxYamlTextBytes, max_bytes) : kMaxYamlTextBytes);
  if (duplicates == DuplicateKeys::Refuse) builder.refuse_duplicate_keys();
  if (places != nullptr) builder.record_places();
  Result<std::vector<document::ValueTree>> documents = parse_text(bytes, name, invalid, builder);
  if (!documents) {
    if (values_shared && builder.stopped() == DocBuilder::Stop::TooManyValues) {
      return fail(invalid + "more values than the design and its includes may hold");
    }
    if (bytes_shared && builder.stopped() == DocBuilder::Stop::TooMuchText) return fail(too_much_text);
    return documents;
  }
  if (places != nullptr) *places = std::move(builder).take_places();
  if (allowance != nullptr) {
    allowance->used_values += builder.values_made();
    allowance->used_bytes += std::max(bytes.size(), builder.text_made());
  }
  return documents;
}

}  // namespace kolvo::design::yaml
