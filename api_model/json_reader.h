// A strict pull reader of JSON text (RFC 8259): the caller asks for the value
// it expects and the reader scans just that, building nothing the caller does
// not keep. A failure is one sentence ending " at line L column C" (from 1;
// columns count bytes) at the offending token. Integers and floats stay apart
// (a fraction or exponent makes a float, so `1.0` is no integer); raw control
// characters and broken UTF-8 in strings, unpaired surrogate escapes and
// nesting past the limit (128 unless told) are refused; text after the value
// is "trailing characters".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo::api_model {

enum class JsonKind : std::uint8_t { Null, Boolean, Integer, Float, String, Array, Object };

inline constexpr int kMaxJsonDepth = 128;

// Code points a request body's string may hold unless its member says more:
// room for any path, name, id or order number.
inline constexpr std::size_t kRequestTextChars = 4096;
// For a member of long text (an SVG or PNG payload, a parameter holding a
// file's text): as much as the file a request may name instead (8 MiB).
inline constexpr std::size_t kLongTextChars = 8 * 1024 * 1024;

class JsonReader {
 public:
  // Whether values passed over by skip_value count against the depth limit.
  enum class SkippedDepth : std::uint8_t { Counted, Free };

  // The text must outlive the reader.
  explicit JsonReader(std::string_view text, int max_depth = kMaxJsonDepth,
                      SkippedDepth skipped = SkippedDepth::Counted);

  // White space skipped.
  Result<JsonKind> peek();

  Status read_null();
  Result<bool> read_bool();
  // Within [min, max]. A float token fails
  // "invalid type: floating point `1.5`, expected {what}"; out of range
  // "invalid value: integer `N`, expected {what}"; other kinds
  // "invalid type: {found}, expected {what}".
  Result<std::int64_t> read_integer(std::int64_t min, std::int64_t max, std::string_view what);
  Result<std::uint64_t> read_unsigned(std::uint64_t max, std::string_view what);
  // A float or integer token, as the nearest double.
  Result<double> read_number(std::string_view what = "f64");
  // Past the string limit (set_string_limit) fails
  // "invalid length: more than {n} characters, expected a string of at most {n}",
  // before anything is copied when the text is plainly too long, else before
  // the copy is kept.
  Result<std::string> read_string(std::string_view what = "a string");
  // Replaces what `out` held (unspecified on failure).
  Status read_string_into(std::string& out, std::string_view what = "a string");
  // With a limit of its own for one member of long text (0: none).
  Status read_string_into(std::string& out, std::size_t max_chars, std::string_view what = "a string");
  Result<std::string> read_long_string(std::size_t max_chars, std::string_view what = "a string");

  // For read_string from now on; 0 (as made): no limit.
  void set_string_limit(std::size_t max_chars) { string_limit_ = max_chars; }
  std::size_t string_limit() const { return string_limit_; }

  // From now on read_integer and read_unsigned also take a float token that
  // is a whole number in range ("2.0", "2e0") as that integer, as JSON Schema
  // counts it: a request the served document's check has passed is read as
  // the check read it. Off (as made): a float token is the wrong type.
  void set_whole_floats(bool whole) { whole_floats_ = whole; }

  // begin_array, then next_element until false.
  Status begin_array();
  Result<bool> next_element();
  // begin_object, then next_key until none; the member's value comes next.
  Status begin_object();
  Result<std::optional<std::string>> next_key();
  // Valid until the reader's next call.
  Result<std::optional<std::string_view>> next_key_view();

  // Iterative, bounded by the depth limit unless made with
  // SkippedDepth::Free.
  Status skip_value();
  // Else "trailing characters".
  Status finish();

  // At the current position, or at the start of the last token.
  Unexpected<Error> fail_here(std::string_view message) const;
  Unexpected<Error> fail_at_token(std::string_view message) const;
  // "invalid type: {found}, expected {what}" for the next value.
  Unexpected<Error> invalid_type(std::string_view what);

  Unexpected<Error> fail_at(std::size_t offset, std::string_view message) const;
  // Of the last key's quotation mark.
  std::size_t key_offset() const { return key_start_; }
  std::size_t offset() const { return at_; }

 private:
  struct Token {
    JsonKind kind = JsonKind::Null;
    std::size_t start = 0;
    std::size_t end = 0;
  };
  void skip_space();
  Result<Token> scan();  // not consumed for containers
  Result<Token> scan_number();
  // From the quotation mark at the reader; appends to `out` when given;
  // `escaped` set when the text used an escape.
  Status scan_string_into(std::string* out, bool* escaped = nullptr);
  std::string describe(const Token& token) const;
  Status enter();

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t token_start_ = 0;
  std::size_t key_start_ = 0;
  int depth_ = 0;
  std::size_t string_limit_ = 0;
  bool whole_floats_ = false;
  int max_depth_;
  SkippedDepth skipped_;
  bool skipping_free_ = false;  // inside a skip_value whose depth is not counted
  std::string first_;  // one byte per open container: '1' before its first entry
  std::string key_buffer_;  // the last key, when it held escapes
};

}  // namespace kolvo::api_model
