/*
 * Pulls JSON values out of a text one at a time, without building a tree. `scan` finds the next
 * token without consuming it; the read methods check its kind and move `at_` past it. A container
 * is opened with begin_array or begin_object, then walked with next_element or a next_key method
 * until that reports the end, and each value must be read or skipped between two such calls.
 * `first_` holds one flag per open container and `depth_` their number, so the two change
 * together. `finish` comes last and refuses whatever follows the value.
 */
#include "api_model/json_reader.h"

#include <cassert>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "base/float_text.h"
#include "base/unicode.h"
#include "base/utf8_error.h"

namespace kolvo::api_model {

namespace {

// The most bytes of a text that an error message quotes; a longer one is cut and ends in an
// ellipsis.
constexpr std::size_t kExcerptBytes = 60;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A 1 in each of the eight bytes: multiplied by a byte value, it repeats that value eight times.
constexpr std::uint64_t kLowBits = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Whether any of the eight bytes of `word` is zero, or below `n` (n <= 128):
// exact as a yes or no, though not as to which byte.
constexpr bool has_zero_byte(std::uint64_t word) { return ((word - kLowBits) & ~word & kHighBits) != 0; }
// Taking n from a byte below n borrows and sets its top bit, while `& ~word` drops the bytes whose
// top bit was set before. The borrow can wrongly mark the byte above, but only above a byte that
// did match, so the yes or no holds.
constexpr bool has_byte_below(std::uint64_t word, unsigned n) {
  return ((word - kLowBits * n) & ~word & kHighBits) != 0;
}

// Whether a string's run of plain bytes ends within these eight: at a
// quotation mark, a backslash or a control character.
constexpr bool ends_run(std::uint64_t word) {
  // The exclusive or turns a byte equal to the wanted one into zero, which makes the search for it
  // a search for a zero byte.
  return has_zero_byte(word ^ (kLowBits * '"')) || has_zero_byte(word ^ (kLowBits * '\\')) ||
         has_byte_below(word, 0x20);
}

// Covers a plain run, each kind of ending byte with the lowest and highest control characters, and
// bytes past ASCII, which must not end a run.
static_assert(!ends_run(0x6162636465666768) && ends_run(0x6162632265666768) && ends_run(0x616263645c666768) &&
              ends_run(0x616263641f666768) && ends_run(0x6162636465666700) && !ends_run(0xe282ace282ace282));

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text cut to a few dozen bytes on a character boundary.
std::string excerpt(std::string_view text) {
  if (text.size() <= kExcerptBytes) return std::string(text);
  // Steps back while the byte at the cut continues a UTF-8 character: with a three-byte character
  // starting at byte 59, the cut moves from 60 to 59.
  std::size_t cut = kExcerptBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

}  // namespace

JsonReader::JsonReader(std::string_view text, int max_depth, SkippedDepth skipped)
    : text_(text), max_depth_(max_depth), skipped_(skipped) {}

Unexpected<Error> JsonReader::fail_at(std::size_t offset, std::string_view message) const {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return fail(std::string(message) + " at line " + std::to_string(line) + " column " + std::to_string(column));
}

Unexpected<Error> JsonReader::fail_here(std::string_view message) const { return fail_at(at_, message); }
// For a value that is well formed but not wanted: the error points at its start even when `at_`
// has already moved past it.
Unexpected<Error> JsonReader::fail_at_token(std::string_view message) const { return fail_at(token_start_, message); }

// Only the four characters JSON counts as space; isspace would also let form feeds and vertical
// tabs through.
void JsonReader::skip_space() {
  while (at_ < text_.size() &&
         (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
    ++at_;
}

// Walks the JSON number grammar to find where the number ends and its kind; converting it is left
// to the callers. A point or an exponent makes it a Float whatever its value, so 1.0 and 1e3 are
// not Integer tokens.
Result<JsonReader::Token> JsonReader::scan_number() {
  Token token{JsonKind::Integer, at_, at_};
  std::size_t p = at_;
  if (p < text_.size() && text_[p] == '-') ++p;
  if (p >= text_.size()) return fail_at(p, "EOF while parsing a value");
  if (text_[p] == '0') {
    ++p;
    // A leading zero stands alone before any point: 0 and 0.5 pass, 01 fails at the 1.
    if (p < text_.size() && is_digit(text_[p])) return fail_at(p, "invalid number");
  } else if (is_digit(text_[p])) {
    while (p < text_.size() && is_digit(text_[p])) ++p;
  } else {
    return fail_at(p, "invalid number");
  }
  if (p < text_.size() && text_[p] == '.') {
    token.kind = JsonKind::Float;
    ++p;
    if (p >= text_.size() || !is_digit(text_[p])) return fail_at(p, "invalid number");
    while (p < text_.size() && is_digit(text_[p])) ++p;
  }
  if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
    token.kind = JsonKind::Float;
    ++p;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
    if (p >= text_.size() || !is_digit(text_[p])) return fail_at(p, "invalid number");
    while (p < text_.size() && is_digit(text_[p])) ++p;
  }
  token.end = p;
  return token;
}

// Moves `at_` past space only and notes the token's start for later errors. Scanning again
// therefore gives the same token, which peek, invalid_type and skip_value rely on.
Result<JsonReader::Token> JsonReader::scan() {
  skip_space();
  token_start_ = at_;
  if (at_ >= text_.size()) return fail_here("EOF while parsing a value");
  const char c = text_[at_];
  auto literal = [&](std::string_view word, JsonKind kind) -> Result<Token> {
    // Compares just the word's own length: in `nullx` the null is matched and the x is left for
    // whatever reads next.
    if (text_.substr(at_, word.size()) != word) return fail_here("expected value");
    return Token{kind, at_, at_ + word.size()};
  };
  switch (c) {
    case 'n': return literal("null", JsonKind::Null);
    case 't': return literal("true", JsonKind::Boolean);
    case 'f': return literal("false", JsonKind::Boolean);
    // A string's end is not known without walking its escapes, so start and end are equal here and
    // `token.end` cannot be used to step past a string.
    case '"': return Token{JsonKind::String, at_, at_};
    case '[': return Token{JsonKind::Array, at_, at_ + 1};
    case '{': return Token{JsonKind::Object, at_, at_ + 1};
    default: break;
  }
  if (c == '-' || is_digit(c)) return scan_number();
  return fail_here("expected value");
}

// For strings and containers the kind follows from the first character alone, so the rest of the
// value may still turn out to be malformed.
Result<JsonKind> JsonReader::peek() {
  KOLVO_TRY(Token token, scan());
  return token.kind;
}

std::string JsonReader::describe(const Token& token) const {
  const std::string_view text = text_.substr(token.start, token.end - token.start);
  switch (token.kind) {
    case JsonKind::Null: return "null";
    case JsonKind::Boolean: return "boolean `" + std::string(text) + "`";
    case JsonKind::Integer: return "integer `" + excerpt(text) + "`";
    case JsonKind::Float: return "floating point `" + excerpt(text) + "`";
    case JsonKind::Array: return "sequence";
    case JsonKind::Object: return "map";
    case JsonKind::String: {
      // Decodes the string with a second reader, so this one's position stays as it is. If the
      // string is itself broken, the message says just "string" and the wrong kind remains the
      // error reported.
      JsonReader copy(text_, max_depth_);
      copy.at_ = token.start;
      std::string value;
      if (!copy.scan_string_into(&value)) return "string";
      return "string \"" + excerpt(value) + "\"";
    }
  }
  return "value";
}

// Must be called before `at_` moves past the token, since it scans again from there to describe
// what was found.
Unexpected<Error> JsonReader::invalid_type(std::string_view what) {
  Result<Token> token = scan();
  if (!token) return Unexpected<Error>{std::move(token).error()};
  return fail_at_token("invalid type: " + describe(*token) + ", expected " + std::string(what));
}

Status JsonReader::read_null() {
  KOLVO_TRY(Token token, scan());
  if (token.kind != JsonKind::Null) return invalid_type("null");
  at_ = token.end;
  return ok();
}

Result<bool> JsonReader::read_bool() {
  KOLVO_TRY(Token token, scan());
  if (token.kind != JsonKind::Boolean) return invalid_type("a boolean");
  at_ = token.end;
  // The token is known to be `true` or `false` by now, so its first letter decides.
  return text_[token.start] == 't';
}

// A float token's value when it is a whole number within [min, max]; none
// otherwise (a fraction, past the range, or not a number from_chars reads).
static std::optional<double> whole_float(std::string_view text, double min, double max) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Comparing with the truncated value finds a fraction: 4.0 and 4e2 pass, 4.5 gives none.
  if (ec != std::errc() || !std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

// With `whole_floats_` set, a Float of whole value is taken too, so 5.0 reads as 5; otherwise a
// Float is an invalid type. The right kind outside the range is an invalid value. `at_` passes the
// token only on success.
Result<std::int64_t> JsonReader::read_integer(std::int64_t min, std::int64_t max, std::string_view what) {
  KOLVO_TRY(Token token, scan());
  if (token.kind == JsonKind::Float && whole_floats_) {
    // Bounds as doubles, a little inside for int64's ends, which no double holds exactly.
    const std::optional<double> whole =
        whole_float(text_.substr(token.start, token.end - token.start), static_cast<double>(min), static_cast<double>(max));
    // INT64_MAX as a double rounds up to 2^63, which would pass the range test above and then not
    // fit the cast; the tighter limits keep the cast defined.
    if (!whole || *whole >= 9.2e18 || *whole <= -9.2e18)
      return fail_at_token("invalid value: " + describe(token) + ", expected " + std::string(what));
    at_ = token.end;
    return static_cast<std::int64_t>(*whole);
  }
  if (token.kind != JsonKind::Integer) return invalid_type(what);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text_.data() + token.start, text_.data() + token.end, value);
  // from_chars reports a number past 64 bits as an error, so 99999999999999999999 is refused and
  // does not wrap.
  if (ec != std::errc() || value < min || value > max)
    return fail_at_token("invalid value: " + describe(token) + ", expected " + std::string(what));
  at_ = token.end;
  return value;
}

Result<std::uint64_t> JsonReader::read_unsigned(std::uint64_t max, std::string_view what) {
  KOLVO_TRY(Token token, scan());
  if (token.kind == JsonKind::Float && whole_floats_) {
    const std::optional<double> whole =
        whole_float(text_.substr(token.start, token.end - token.start), 0.0, static_cast<double>(max));
    // The same margin as for signed numbers: the largest 64-bit value rounds up to 2^64 as a
    // double, which cannot be cast back.
    if (!whole || *whole >= 1.8e19)
      return fail_at_token("invalid value: " + describe(token) + ", expected " + std::string(what));
    at_ = token.end;
    return static_cast<std::uint64_t>(*whole);
  }
  if (token.kind != JsonKind::Integer) return invalid_type(what);
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text_.data() + token.start, text_.data() + token.end, value);
  // A minus sign is refused whatever follows it, so an integer token `-0` is an invalid value too.
  if (text_[token.start] == '-' || ec != std::errc() || value > max)
    return fail_at_token("invalid value: " + describe(token) + ", expected " + std::string(what));
  at_ = token.end;
  return value;
}

Result<double> JsonReader::read_number(std::string_view what) {
  KOLVO_TRY(Token token, scan());
  if (token.kind != JsonKind::Integer && token.kind != JsonKind::Float) return invalid_type(what);
  double value = 0;
  auto [end, ec] = std::from_chars(text_.data() + token.start, text_.data() + token.end, value);
  // from_chars gives this one code for too large and too small alike, so the text is read a second
  // way to tell them apart: 1e400 is refused, 1e-400 is kept.
  if (ec == std::errc::result_out_of_range) {
    // Underflow to zero or a subnormal is a value; only overflow is refused.
    value = read_out_of_range_decimal(text_.substr(token.start, token.end - token.start));
    if (std::isinf(value)) return fail_at_token("number out of range");
  } else if (ec != std::errc()) {
    return fail_at_token("invalid number");
  }
  at_ = token.end;
  return value;
}

// Expects `at_` on the opening quotation mark and leaves it past the closing one. Decoded text is
// appended to `out`, which is not cleared here; a null `out` runs the same checks without a copy,
// to measure or skip a string. `escaped` is set at an escape but not reset, so the caller starts
// it at false. Each turn takes one run of plain bytes, then the closing mark or one escape.
Status JsonReader::scan_string_into(std::string* out, bool* escaped) {
  ++at_;  // the opening quotation mark
  for (;;) {
    const std::size_t run = at_;
    // Eight bytes at a time while none ends the run, then byte by byte, in
    // locals (a store to the reader per byte would be kept, as the text's
    // bytes may alias it).
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    std::size_t end = run;
    std::uint64_t high = 0;  // the top bit of any byte of the run past ASCII
    while (size - end >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, data + end, 8);
      // The test does not say which byte ends the run, so the byte loop below finds the place.
      if (ends_run(word)) break;
      // Added only once all eight bytes belong to the run, so bytes beyond the string cannot ask
      // for the UTF-8 check.
      high |= word;
      end += 8;
    }
    while (end < size) {
      const unsigned char c = static_cast<unsigned char>(data[end]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      high |= c;
      ++end;
    }
    at_ = end;
    const std::string_view bytes(data + run, end - run);
    // A run of ASCII alone is valid UTF-8 as it stands.
    if (high & kHighBits) {
      // Each run can be checked alone: quotation marks and backslashes are ASCII, so they cannot
      // stand inside a valid multi-byte character.
      if (std::optional<std::string> broken = unicode::utf8_error(bytes)) return fail_at(run, *broken);
    }
    if (out) out->append(bytes);
    if (at_ >= text_.size()) return fail_here("EOF while parsing a string");
    const char c = text_[at_];
    if (c == '"') {
      ++at_;
      return ok();
    }
    // The run ended neither at the end of the text nor at a quotation mark, so without a backslash
    // only a control character is left.
    if (c != '\\') return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    // Kept so that an error in the escape can point at its backslash, after `at_` has moved on.
    const std::size_t escape = at_;
    if (escaped) *escaped = true;
    ++at_;
    if (at_ >= text_.size()) return fail_here("EOF while parsing a string");
    const char e = text_[at_++];
    char plain = 0;
    switch (e) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': break;
      default: return fail_at(escape, "invalid escape");
    }
    if (e != 'u') {
      if (out) *out += plain;
      continue;
    }
    auto hex4 = [&]() -> Result<char32_t> {
      // `at_` is at most the text's size here, so the subtraction cannot wrap.
      if (text_.size() - at_ < 4) return fail_here("EOF while parsing a string");
      char32_t unit = 0;
      for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(text_[at_ + static_cast<std::size_t>(i)]);
        if (digit < 0) return fail_at(at_ + static_cast<std::size_t>(i), "invalid escape");
        unit = unit * 16 + static_cast<char32_t>(digit);
      }
      at_ += 4;
      return unit;
    };
    KOLVO_TRY(char32_t unit, hex4());
    // The escapes are UTF-16 units, so a character past U+FFFF takes two: a leading half, then at
    // once a trailing half. Either half alone is refused, as it has no UTF-8 form.
    if (unit >= 0xdc00 && unit <= 0xdfff) return fail_at(escape, "lone trailing surrogate in hex escape");
    if (unit >= 0xd800 && unit <= 0xdbff) {
      if (text_.substr(at_, 2) != "\\u") return fail_at(escape, "lone leading surrogate in hex escape");
      at_ += 2;
      KOLVO_TRY(char32_t low, hex4());
      if (low < 0xdc00 || low > 0xdfff) return fail_at(escape, "lone leading surrogate in hex escape");
      unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
    }
    if (out) unicode::append_utf8(*out, unit);
  }
}

Result<std::string> JsonReader::read_string(std::string_view what) {
  std::string out;
  KOLVO_TRY_STATUS(read_string_into(out, what));
  return out;
}

Status JsonReader::read_string_into(std::string& out, std::string_view what) {
  return read_string_into(out, string_limit_, what);
}

// The caller's limit replaces `string_limit_` for this one string; 0 means no limit.
Result<std::string> JsonReader::read_long_string(std::size_t max_chars, std::string_view what) {
  std::string out;
  KOLVO_TRY_STATUS(read_string_into(out, max_chars, what));
  return out;
}

namespace {

// Counts the bytes that do not continue a UTF-8 character, one per character. This needs valid
// UTF-8, which scan_string_into has checked.
std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

}  // namespace

Status JsonReader::read_string_into(std::string& out, std::size_t max_chars, std::string_view what) {
  KOLVO_TRY(Token token, scan());
  if (token.kind != JsonKind::String) return invalid_type(what);
  // Cleared only after the kind is known, so a value of another kind leaves the caller's text as
  // it was.
  out.clear();
  if (max_chars == 0) return scan_string_into(&out);
  const auto too_long = [&] {
    return fail_at_token("invalid length: more than " + std::to_string(max_chars) +
                         " characters, expected a string of at most " + std::to_string(max_chars));
  };
  // One pass without a copy finds the text's extent: no character takes
  // more than 12 bytes of JSON (a pair of \u escapes), so a longer text is
  // refused before any of it is copied.
  const std::size_t start = at_;
  KOLVO_TRY_STATUS(scan_string_into(nullptr));
  // The bytes between the two quotation marks, escapes still undecoded.
  const std::size_t raw = at_ - start - 2;
  // With a limit of 10, 132 raw bytes are refused here (132 / 12 = 11), while 131 go on to be
  // decoded and counted.
  if (raw / 12 > max_chars) return too_long();
  // Back to the opening quotation mark, as the decoding pass walks the string again.
  at_ = start;
  KOLVO_TRY_STATUS(scan_string_into(&out));
  // Decoding gives at most one character per raw byte, so a raw length within the limit needs no
  // count.
  if (raw > max_chars && code_points(out) > max_chars) {
    out.clear();
    // clear alone would keep the refused text's capacity.
    out.shrink_to_fit();
    return too_long();
  }
  return ok();
}

Status JsonReader::enter() {
  // Tested before counting, so a limit of 2 lets two containers be open and refuses the third. The
  // callers have just scanned the bracket, so the error points at it.
  if (depth_ >= max_depth_ && !skipping_free_) return fail_at_token("recursion limit exceeded");
  ++depth_;
  // '1' marks a container whose first element or key has not been asked for yet.
  first_ += '1';
  return ok();
}

Status JsonReader::begin_array() {
  KOLVO_TRY(Token token, scan());
  if (token.kind != JsonKind::Array) return invalid_type("a sequence");
  KOLVO_TRY_STATUS(enter());
  at_ = token.end;
  return ok();
}

Status JsonReader::begin_object() {
  KOLVO_TRY(Token token, scan());
  if (token.kind != JsonKind::Object) return invalid_type("a map");
  KOLVO_TRY_STATUS(enter());
  at_ = token.end;
  return ok();
}

// True leaves `at_` before an element, which the caller must consume before calling again; false
// means the `]` was consumed and the array is closed.
Result<bool> JsonReader::next_element() {
  assert(!first_.empty() && "next_element outside an array");
  skip_space();
  if (at_ >= text_.size()) return fail_here("EOF while parsing a list");
  const bool opening = first_.back() == '1';
  // Cleared at once, so only the first call goes without a comma.
  first_.back() = '0';
  if (text_[at_] == ']') {
    ++at_;
    first_.pop_back();
    --depth_;
    return false;
  }
  // The element itself is not looked at: in `[,1]` the comma is refused when the value is scanned.
  if (opening) return true;
  if (text_[at_] != ',') return fail_here("expected `,` or `]`");
  ++at_;
  skip_space();
  if (at_ < text_.size() && text_[at_] == ']') return fail_here("trailing comma");
  return true;
}

Result<std::optional<std::string>> JsonReader::next_key() {
  KOLVO_TRY(std::optional<std::string_view> key, next_key_view());
  if (!key) return std::optional<std::string>();
  // Copies the key, so it stays good after the reader moves on.
  return std::optional<std::string>(std::in_place, *key);
}

// No key means the `}` was consumed and the object is closed. Otherwise `at_` is left after the
// colon and the value must be consumed before the next call. A key with escapes is a view of
// `key_buffer_`, which the next such key overwrites, so use or copy it before reading on.
Result<std::optional<std::string_view>> JsonReader::next_key_view() {
  assert(!first_.empty() && "next_key outside an object");
  skip_space();
  if (at_ >= text_.size()) return fail_here("EOF while parsing an object");
  const bool opening = first_.back() == '1';
  first_.back() = '0';
  if (text_[at_] == '}') {
    ++at_;
    first_.pop_back();
    --depth_;
    return std::optional<std::string_view>();
  }
  if (!opening) {
    if (text_[at_] != ',') return fail_here("expected `,` or `}`");
    ++at_;
    skip_space();
    if (at_ < text_.size() && text_[at_] == '}') return fail_here("trailing comma");
  }
  if (at_ >= text_.size()) return fail_here("EOF while parsing an object");
  if (text_[at_] != '"') return fail_here("key must be a string");
  token_start_ = at_;
  key_start_ = at_;
  // A key without escapes is its own bytes in the text; only one with
  // escapes is spelled out, into the reader's own buffer.
  bool escaped = false;
  KOLVO_TRY_STATUS(scan_string_into(nullptr, &escaped));
  // Leaves out both quotation marks: for `"id"` starting at 4, `at_` is 8 and 8 - 4 - 2 = 2 bytes
  // are taken from 5.
  std::string_view key = text_.substr(key_start_ + 1, at_ - key_start_ - 2);
  if (escaped) {
    // Goes back to the key's opening quotation mark to decode it.
    at_ = key_start_;
    key_buffer_.clear();
    KOLVO_TRY_STATUS(scan_string_into(&key_buffer_));
    key = key_buffer_;
  }
  skip_space();
  if (at_ >= text_.size()) return fail_here("EOF while parsing an object");
  if (text_[at_] != ':') return fail_here("expected `:`");
  ++at_;
  // From here a token error points at the value's side of the colon and no longer at the key.
  token_start_ = at_;
  return std::optional<std::string_view>(key);
}

Status JsonReader::skip_value() {
  // A loop over the open containers, not recursion: with the depth not
  // counted a skipped value may nest as deep as the text is long.
  const bool was_free = skipping_free_;
  // Stays on if it was on already, and is put back below, so the limit is lifted just for the
  // skipped value.
  skipping_free_ = was_free || skipped_ == SkippedDepth::Free;
  // Run as a lambda so that a failure returning early still reaches the line that restores
  // `skipping_free_`.
  Status done = [this]() -> Status {
    std::string open;  // ']' or '}' per container opened here
    bool value_next = true;
    for (;;) {
      if (value_next) {
        KOLVO_TRY(Token token, scan());
        if (token.kind == JsonKind::Array) {
          // Scans the same bracket again, which is harmless because the scan above did not consume
          // it.
          KOLVO_TRY_STATUS(begin_array());
          open += ']';
        } else if (token.kind == JsonKind::Object) {
          KOLVO_TRY_STATUS(begin_object());
          open += '}';
        } else if (token.kind == JsonKind::String) {
          // A skipped string is still checked for its escapes and UTF-8.
          KOLVO_TRY_STATUS(scan_string_into(nullptr));
        } else {
          at_ = token.end;
        }
      }
      // Reached after a lone plain value, or once the outermost container has closed.
      if (open.empty()) return ok();
      if (open.back() == ']') {
        KOLVO_TRY(value_next, next_element());
      } else {
        KOLVO_TRY(std::optional<std::string_view> key, next_key_view());
        value_next = key.has_value();
      }
      // `value_next` stays false after a close, so the next turn reads no value and asks the
      // parent to go on. In `[[],2]` the inner array closes, then the outer one steps over the
      // comma to 2.
      if (!value_next) open.pop_back();
    }
  }();
  skipping_free_ = was_free;
  return done;
}

// The reads stop at the end of their value, so in `1 2` it is this call that refuses the 2.
Status JsonReader::finish() {
  skip_space();
  if (at_ < text_.size()) return fail_here("trailing characters");
  return ok();
}

}  // namespace kolvo::api_model
