// Turns a YAML parser's event stream into value trees, settling what the parser
// leaves open: plain scalars' types (YAML 1.1 habits kept: yes/no/on/off, a
// leading 0 for base 8, 0b, underscores in numbers), mapping keys' texts, alias
// copies, duplicate keys (the later value wins in the earlier place, or the
// builder stops where asked) and the merge key "<<".
//
// A text comes from anyone, so the builder stops, ignoring later events, past
// kMaxYamlValues values or kMaxYamlTextBytes bytes (alias copies included: nine
// levels of ten aliases would ask for 10^9 values) or deeper than
// MAX_VALUE_TREE_DEPTH. The loader turns a stop into its message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/design_document.h"

namespace kolvo::design::yaml {

inline constexpr std::size_t kMaxYamlValues = 200'000;
inline constexpr std::size_t kMaxYamlTextBytes = 64 * 1024 * 1024;

// One parser event as the builder reads it. An anchor id is positive and new
// for every anchor definition; 0 means none.
struct YamlEvent {
  enum class Kind { Alias, Scalar, SequenceStart, SequenceEnd, MappingStart, MappingEnd };
  Kind kind = Kind::Scalar;
  std::uint64_t anchor = 0;  // the alias's target, or the node's own anchor
  std::string_view text;     // scalars
  bool plain = true;         // scalars: plain style (not quoted, literal or folded)
  std::string_view tag;      // scalars: the resolved tag ("tag:yaml.org,2002:str"), empty when none
  std::size_t line = 0;      // where the node starts, from 1 (0: not known)
  std::size_t column = 0;
};

// Where each value of a document starts, by its path from the document's root:
// "" for the root, "/items/0/params/W" for a value under keys and list places.
// A merged or aliased value stands where the alias or the merge key is written.
struct YamlPlace {
  std::size_t line = 0;
  std::size_t column = 0;
};
using YamlPlaces = std::unordered_map<std::string, YamlPlace>;

// A scalar that is not plain, or tagged ...str, is Text; then null, booleans,
// integers (bases 16, 8, 2 and 10), reals, each keeping its text as
// `written`; anything else is Text.
document::ValueTree typed_scalar(std::string_view text, bool plain, std::string_view tag);

// The text a value stands for as a mapping key.
std::string key_text(const document::ValueTree& value);

class DocBuilder {
 public:
  enum class Stop { None, TooManyValues, TooMuchText, TooDeep, DuplicateKey };

  DocBuilder() = default;
  explicit DocBuilder(std::size_t max_values, std::size_t max_text_bytes = kMaxYamlTextBytes)
      : max_values_(max_values), max_text_bytes_(max_text_bytes) {}

  void on_event(const YamlEvent& event);

  // From now on a key that its mapping already holds stops the builder (a
  // design text must never lose a pasted block without a word); the merge
  // key "<<" may repeat, and merged keys are no duplicates.
  void refuse_duplicate_keys() { refuse_duplicates_ = true; }
  // The key that stopped the builder, when it stopped for one.
  const std::string& duplicate_key() const { return duplicate_key_; }

  // From now on each value's place is kept (one map a document), for
  // findings that name the line and column a value is written at.
  void record_places() { record_places_ = true; }
  std::vector<YamlPlaces> take_places() && { return std::move(places_); }

  // Why the builder stopped taking events, if it did.
  Stop stopped() const { return stop_; }
  // What the documents cost so far (alias copies included).
  std::size_t values_made() const { return values_made_; }
  std::size_t text_made() const { return text_made_; }
  std::size_t max_values() const { return max_values_; }
  std::size_t max_text_bytes() const { return max_text_bytes_; }

  // In text order.
  std::vector<document::ValueTree> take_documents() &&;

 private:
  // What a value costs: the values and text bytes it holds and its height (a
  // scalar is 1).
  struct Weight {
    std::size_t values = 0;
    std::size_t text_bytes = 0;
    std::size_t height = 0;
  };
  struct Frame {
    bool is_map = false;
    document::ValueTree::List elements;
    document::ValueTree::Map entries;
    document::ValueTree::List merge_sources;
    std::optional<std::string> pending_key;
    std::uint64_t anchor = 0;
    Weight weight;  // of the children so far
    std::string path;     // with record_places, when `placed`
    bool placed = false;  // its children's places are kept
  };
  struct Anchored {
    document::ValueTree value;
    Weight weight;
  };

  bool spend(const Weight& weight);
  bool fits_depth(std::size_t height);
  void insert_node(document::ValueTree value, std::uint64_t anchor, const Weight& weight);
  void end_collection();
  // The path of the node an event starts, kept with its place; none for a
  // mapping's key.
  std::optional<std::string> note_place(const YamlEvent& event);

  std::size_t max_values_ = kMaxYamlValues;
  std::size_t max_text_bytes_ = kMaxYamlTextBytes;
  std::size_t values_made_ = 0;
  std::size_t text_made_ = 0;
  Stop stop_ = Stop::None;
  bool refuse_duplicates_ = false;
  std::string duplicate_key_;
  std::vector<document::ValueTree> documents_;
  bool record_places_ = false;
  std::vector<YamlPlaces> places_;
  std::vector<Frame> frames_;
  std::unordered_map<std::uint64_t, Anchored> anchors_;
};

}  // namespace kolvo::design::yaml
