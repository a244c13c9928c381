/*
 * Builds value trees from a stream of YAML events, giving plain scalars their types on the way.
 * Open collections wait on a stack of frames; a finished node goes into the top frame, or becomes
 * a document when none is open. Depth is tested and cost charged before a node is inserted, and
 * copies made for anchors and aliases are charged as well, so the limits bound the expanded result
 * and not just the text. The first breach sets `stop_`, after which further events are ignored.
 */
#include "design/yaml/loader/doc_builder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "base/float_text.h"
#include "document/value_tree_depth.h"
#include "document/value_tree_text.h"

namespace kolvo::design::yaml {
namespace {

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> forms) {
  return std::find(forms.begin(), forms.end(), text) != forms.end();
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// 99 lies above each base in use, so a character that is no digit fails the same `>= base` test as
// a digit too large for the base.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

std::string without_underscores(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '_') out += c;
  return out;
}

// The nearest double of a decimal text of digits, at most one point and an
// optional exponent (no sign in front). Out of range: an infinity or zero.
double decimal_value(const std::string& text) {
  double value = 0.0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  // On a range error from_chars leaves `value` untouched and does not tell too large from too
  // small, so the text itself must decide.
  if (error != std::errc::result_out_of_range) return value;
  // Too large or too small: the power of ten of the first non-zero digit tells.
  const std::size_t e_at = text.find_first_of("eE");
  const std::string_view mantissa = std::string_view(text).substr(0, e_at);
  long long exponent = 0;
  if (e_at != std::string::npos) {
    std::string_view digits = std::string_view(text).substr(e_at + 1);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
      negative = digits.front() == '-';
      digits.remove_prefix(1);
    }
    // The cap keeps a very long exponent from overflowing; at 1,000,000,000 it has long since
    // settled the direction for texts of ordinary length.
    for (char c : digits) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first_digit = mantissa.find_first_of("123456789");
  if (first_digit == std::string_view::npos) return 0.0;
  // For "1e400" the place is 0 and the sum 400, giving infinity. For "0.001e-400" the first
  // non-zero digit stands at place -3, the sum is -403 and the result zero.
  const long long place = first_digit < point ? static_cast<long long>(point - first_digit) - 1
                                              : -static_cast<long long>(first_digit - point);
  return place + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Overflow is kept apart from NotInteger because the text is a valid integer that merely does not
// fit, and the caller treats it by base.
enum class IntegerReading { Integer, Overflow, NotInteger };

// `value` counts only when the reading is Integer. On Overflow the caller uses `digits`, which
// carry neither sign nor base prefix.
struct IntegerScan {
  IntegerReading reading = IntegerReading::NotInteger;
  std::int64_t value = 0;
  bool decimal = false;
  bool negative = false;
  std::string digits;  // underscores removed
};

// Reads an optional sign, a base prefix and digits with underscores: "1_000" is 1000, "0x1F" is 31
// and "010" is 8. The 0x and 0b prefixes must be tried before the bare leading zero, which would
// otherwise claim them. A lone "0" stays decimal, and "09" is no integer since 9 is not an octal
// digit; scan_real then reads it as 9.0.
IntegerScan scan_integer(std::string_view text) {
  IntegerScan scan;
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    scan.negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return scan;
  int base = 10;
  if (rest.starts_with("0x")) {
    base = 16;
    rest.remove_prefix(2);
  } else if (rest.starts_with("0b")) {
    base = 2;
    rest.remove_prefix(2);
  } else if (rest.size() >= 2 && rest.front() == '0') {
    base = 8;
    rest.remove_prefix(1);
  } else if (rest.front() == '_') {
    return scan;
  }
  scan.decimal = base == 10;
  scan.digits = without_underscores(rest);
  if (scan.digits.empty()) return scan;
  for (char c : scan.digits)
    if (digit_value(c) >= base) return scan;
  // The magnitude may reach 2^63 when negative.
  const std::uint64_t limit = scan.negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  for (char c : scan.digits) {
    const auto digit = static_cast<std::uint64_t>(digit_value(c));
    // Tests before multiplying, so the unsigned arithmetic cannot wrap. With the positive limit
    // 9223372036854775807 and 922337203685477580 read so far, a final 7 fits, while an 8 lowers
    // the quotient to 922337203685477579 and overflows.
    if (magnitude > (limit - digit) / static_cast<std::uint64_t>(base)) {
      scan.reading = IntegerReading::Overflow;
      return scan;
    }
    magnitude = magnitude * static_cast<std::uint64_t>(base) + digit;
  }
  scan.reading = IntegerReading::Integer;
  // Negating in unsigned arithmetic also handles a magnitude of 2^63, which as a positive
  // std::int64_t would not exist.
  scan.value = scan.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return scan;
}

std::optional<double> scan_real(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (is_one_of(rest, {".inf", ".Inf", ".INF"}))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  // Compared with the whole text, not the part after the sign, so "-.nan" is no number and stays
  // text.
  if (is_one_of(text, {".nan", ".NaN", ".NAN"})) return std::numeric_limits<double>::quiet_NaN();
  const std::size_t e_at = rest.find_first_of("eE");
  const std::string_view mantissa = rest.substr(0, e_at);
  if (e_at != std::string_view::npos) {
    std::string_view exponent = rest.substr(e_at + 1);
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) exponent.remove_prefix(1);
    // Underscores are allowed in the mantissa but not here: "1_0.5" is 10.5, while "1e1_0" stays
    // text.
    if (exponent.empty() || !std::all_of(exponent.begin(), exponent.end(), is_ascii_digit)) return std::nullopt;
  }
  if (mantissa.empty()) return std::nullopt;
  if (std::count(mantissa.begin(), mantissa.end(), '.') > 1) return std::nullopt;
  // Refuses a lone "." or "_", which the character check below would let through.
  if (std::none_of(mantissa.begin(), mantissa.end(), is_ascii_digit)) return std::nullopt;
  for (char c : mantissa)
    if (!is_ascii_digit(c) && c != '.' && c != '_') return std::nullopt;
  // The sign was taken off because from_chars accepts no leading plus; putting it back afterwards
  // also keeps the minus of "-0.0".
  const double magnitude = decimal_value(without_underscores(rest));
  return negative ? -magnitude : magnitude;
}

}  // namespace

namespace {

// The order decides the type: null and boolean words first, then integers, then reals, and text
// for what remains. Integers must precede reals, since scan_real would accept "12" as well.
document::ValueTree typed_plain_scalar(std::string_view text) {
  if (is_one_of(text, {"", "~", "null", "Null", "NULL"})) return document::ValueTree();
  if (is_one_of(text, {"true", "True", "TRUE", "yes", "Yes", "YES", "on", "On", "ON"})) return document::ValueTree::boolean(true);
  if (is_one_of(text, {"false", "False", "FALSE", "no", "No", "NO", "off", "Off", "OFF"}))
    return document::ValueTree::boolean(false);
  const IntegerScan integer = scan_integer(text);
  if (integer.reading == IntegerReading::Integer) return document::ValueTree::integer(integer.value);
  if (integer.reading == IntegerReading::Overflow) {
    // A decimal literal too large for 64 bits is the nearest real; one in
    // base 16, 8 or 2 has no decimal meaning and stays as written.
    if (!integer.decimal) return document::ValueTree::text(std::string(text));
    const double magnitude = decimal_value(integer.digits);
    return document::ValueTree::real(integer.negative ? -magnitude : magnitude);
  }
  if (std::optional<double> real = scan_real(text)) return document::ValueTree::real(*real);
  return document::ValueTree::text(std::string(text));
}

}  // namespace

// Quoted scalars and those tagged as strings skip typing, so "no" in quotes stays text. A typed
// value keeps its spelling, even an empty one, which sets a null the file writes apart from the
// null put in for an unfinished alias.
document::ValueTree typed_scalar(std::string_view text, bool plain, std::string_view tag) {
  if (!plain || tag.ends_with("str")) return document::ValueTree::text(std::string(text));
  document::ValueTree typed = typed_plain_scalar(text);
  if (!std::holds_alternative<std::string>(typed.value)) typed.written = std::string(text);
  return typed;
}

// Keys are typed before they become text, so different spellings can meet: `yes` and `on` both
// give "true", and `0x10` gives "16". Such keys count as duplicates.
std::string key_text(const document::ValueTree& value) {
  if (const auto* text = std::get_if<std::string>(&value.value)) return *text;
  if (const auto* integer = std::get_if<std::int64_t>(&value.value)) return std::to_string(*integer);
  if (const auto* real = std::get_if<double>(&value.value)) return format_debug(*real);
  if (const auto* flag = std::get_if<bool>(&value.value)) return *flag ? "true" : "false";
  if (value.is_null()) return "null";
  return document::debug_form(value);
}

// Charges a weight in full or not at all. Comparing with what remains, instead of adding first,
// avoids overflow: with a limit of 10 and 8 made, a weight of 3 exceeds the remaining 2 and stops
// the build. Height is not charged; fits_depth handles it.
bool DocBuilder::spend(const Weight& weight) {
  if (stop_ != Stop::None) return false;
  if (weight.values > max_values_ - std::min(values_made_, max_values_)) {
    stop_ = Stop::TooManyValues;
    return false;
  }
  if (weight.text_bytes > max_text_bytes_ - std::min(text_made_, max_text_bytes_)) {
    stop_ = Stop::TooMuchText;
    return false;
  }
  values_made_ += weight.values;
  text_made_ += weight.text_bytes;
  return true;
}

// The open frames plus the node's own height give the depth it would reach, so an alias to a tall
// subtree is judged by its full height.
bool DocBuilder::fits_depth(std::size_t height) {
  if (frames_.size() + height <= document::MAX_VALUE_TREE_DEPTH) return true;
  stop_ = Stop::TooDeep;
  return false;
}

// Must run before the event changes the frames: the pending key, or the number of elements so far,
// is what names the arriving node. Keys get no place, and neither does anything below a collection
// that has none.
std::optional<std::string> DocBuilder::note_place(const YamlEvent& event) {
  // A design's values are found a few levels down ("/items/0/params/W"); a
  // text from anyone may nest 256 levels of long keys, so places are kept
  // only that far down and for short paths, or they would cost far more
  // than the text.
  constexpr std::size_t kPlacedDepth = 4;
  constexpr std::size_t kPlacedPathBytes = 256;
  std::string path;
  if (!frames_.empty()) {
    const Frame& top = frames_.back();
    if (!top.placed || frames_.size() > kPlacedDepth || (top.is_map && !top.pending_key)) return std::nullopt;
    path = top.path + "/" + (top.is_map ? *top.pending_key : std::to_string(top.elements.size()));
    if (path.size() > kPlacedPathBytes) return std::nullopt;
  }
  // Finished documents are already in the list, so its size is the index of the one being read.
  if (places_.size() <= documents_.size()) places_.resize(documents_.size() + 1);
  places_[documents_.size()].try_emplace(path, YamlPlace{event.line, event.column});
  return path;
}

void DocBuilder::on_event(const YamlEvent& event) {
  if (stop_ != Stop::None) return;
  std::optional<std::string> path;
  // End events are left out because their collection is still the top frame, and a place noted
  // then would belong to a child that does not exist.
  if (record_places_ && event.kind != YamlEvent::Kind::SequenceEnd && event.kind != YamlEvent::Kind::MappingEnd)
    path = note_place(event);
  switch (event.kind) {
    case YamlEvent::Kind::Alias: {
      auto found = anchors_.find(event.anchor);
      if (found == anchors_.end()) {
        // An alias inside the node it names: that node is not finished yet.
        const Weight one{1, 0, 1};
        if (fits_depth(one.height) && spend(one)) insert_node(document::ValueTree(), 0, one);
        return;
      }
      // An alias is charged as much as the node it repeats, so aliases of aliases use up the
      // limits as fast as they multiply values.
      const Weight weight = found->second.weight;
      if (!fits_depth(weight.height) || !spend(weight)) return;
      insert_node(found->second.value, 0, weight);
      return;
    }
    case YamlEvent::Kind::Scalar: {
      const Weight weight{1, event.text.size(), 1};
      if (!fits_depth(weight.height) || !spend(weight)) return;
      insert_node(typed_scalar(event.text, event.plain, event.tag), event.anchor, weight);
      return;
    }
    case YamlEvent::Kind::SequenceStart:
    case YamlEvent::Kind::MappingStart: {
      // The collection itself is charged when it ends; here just its depth is tested.
      if (!fits_depth(1)) return;
      Frame frame;
      frame.is_map = event.kind == YamlEvent::Kind::MappingStart;
      frame.anchor = event.anchor;
      if (path) {
        frame.path = std::move(*path);
        frame.placed = true;
      }
      frames_.push_back(std::move(frame));
      return;
    }
    case YamlEvent::Kind::SequenceEnd:
    case YamlEvent::Kind::MappingEnd:
      end_collection();
      return;
  }
}

void DocBuilder::end_collection() {
  if (frames_.empty()) return;
  // The children were charged as they arrived, so one value is added for the collection. Its
  // stored weight covers the children too, since an alias copies them all: [1, 2] weighs 3 values
  // with height 2.
  if (!spend(Weight{1, 0, 0})) return;
  Frame frame = std::move(frames_.back());
  // Popped before insertion, so that insert_node reaches the parent frame.
  frames_.pop_back();
  Weight weight = frame.weight;
  weight.values += 1;
  weight.height += 1;
  if (!frame.is_map) {
    insert_node(document::ValueTree::list(std::move(frame.elements)), frame.anchor, weight);
    return;
  }
  if (frame.merge_sources.empty()) {
    insert_node(document::ValueTree::map(std::move(frame.entries)), frame.anchor, weight);
    return;
  }
  // Merged keys first, the first source to hold a key winning; then the own
  // entries laid over them.
  document::ValueTree::Map merged;
  // Takes over keys not yet present, which makes earlier sources win. Sources that are neither
  // maps nor lists of maps add nothing.
  const auto take = [&merged](document::ValueTree::Map& source) {
    for (auto& [key, value] : source)
      if (!merged.contains(key)) merged.insert_or_assign(key, std::move(value));
  };
  for (document::ValueTree& source : frame.merge_sources) {
    if (auto* map = std::get_if<document::ValueTree::Map>(&source.value)) {
      take(*map);
    } else if (auto* list = std::get_if<document::ValueTree::List>(&source.value)) {
      for (document::ValueTree& element : *list)
        if (auto* element_map = std::get_if<document::ValueTree::Map>(&element.value)) take(*element_map);
    }
  }
  // Own entries win wherever "<<" stands in the mapping: a merged {a: 1, b: 2} with an own b: 3
  // gives a: 1 and b: 3. The weight still counts the replaced value.
  for (auto& [key, value] : frame.entries) merged.insert_or_assign(key, std::move(value));
  insert_node(document::ValueTree::map(std::move(merged)), frame.anchor, weight);
}

// Places a finished node. In a mapping, nodes alternate between key and value, and `pending_key`
// tells which is due. An anchor is registered here, once its node is complete, which is why an
// alias inside that node does not find it.
void DocBuilder::insert_node(document::ValueTree value, std::uint64_t anchor, const Weight& weight) {
  if (anchor != 0) {
    // The table keeps its own copy: a value made too.
    if (!spend(weight)) return;
    anchors_.insert_or_assign(anchor, Anchored{value, weight});
  }
  if (frames_.empty()) {
    documents_.push_back(std::move(value));
    return;
  }
  Frame& frame = frames_.back();
  if (!frame.is_map) {
    frame.elements.push_back(std::move(value));
  } else if (!frame.pending_key) {
    std::string key = key_text(value);
    // "<<" may repeat even when duplicates are refused, since its values are collected as merge
    // sources.
    if (refuse_duplicates_ && key != "<<" && frame.entries.contains(key)) {
      stop_ = Stop::DuplicateKey;
      duplicate_key_ = std::move(key);
      return;
    }
    // The key's scalar was charged on arrival; this pays for the key text kept in the map. A key
    // adds text but no value to the mapping's weight, so {a: 1} weighs 2 values: the map and the
    // 1.
    if (!spend(Weight{0, key.size(), 0})) return;
    frame.weight.text_bytes += key.size();
    frame.pending_key = std::move(key);
    return;
  } else {
    std::string key = std::move(*frame.pending_key);
    // Moving the text out leaves the optional engaged, so without the reset the next key would be
    // taken for a value.
    frame.pending_key.reset();
    if (key == "<<") {
      frame.merge_sources.push_back(std::move(value));
    } else {
      // When duplicates are not refused, the later value replaces the earlier one.
      frame.entries.insert_or_assign(std::move(key), std::move(value));
    }
  }
  frame.weight.values += weight.values;
  frame.weight.text_bytes += weight.text_bytes;
  frame.weight.height = std::max(frame.weight.height, weight.height);
}

// Hands over the completed documents and so needs an expiring builder; content of collections
// still open is not included.
std::vector<document::ValueTree> DocBuilder::take_documents() && { return std::move(documents_); }

}  // namespace kolvo::design::yaml
