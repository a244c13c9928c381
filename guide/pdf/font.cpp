/*
 * Reads a PFB Type 1 font into its three segments and the figures taken from them: name, bounding
 * box, italic angle and glyph widths. parse_type1_font splits the bytes, searches the clear
 * segment as text, then decrypts the second segment as a whole and the charstrings inside it once
 * more to find their advance widths. The segments are kept as they came, and the decrypted text is
 * dropped once the widths are read. A failure on the way returns an error and no font. guide_fonts
 * runs this over the two compiled-in programs and pairs each with its fallback face.
 */
#include "guide/pdf/font.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/unicode.h"
#include "mark_base/dejavu_fonts.h"

namespace kolvo::guide {

namespace {

constexpr unsigned char kSegmentMarker = 128;
constexpr std::uint16_t kEexecKey = 55665;
constexpr std::uint16_t kCharstringKey = 4330;
// Leading plain bytes dropped from a charstring when /lenIV is missing or unusable.
constexpr std::size_t kDefaultLenIv = 4;

Unexpected<Error> font_failure(std::string_view reason) {
  return fail("not a Type 1 font: " + std::string(reason));
}

// Plain char may be signed, and byte 128 would then read as -128 and never equal kSegmentMarker.
// There is no bounds check, so callers test `i` first.
unsigned char byte_at(std::string_view data, std::size_t i) { return static_cast<unsigned char>(data[i]); }

// The PFB segments before the end marker (type 3) or the first byte that is
// not a segment marker.
Result<std::vector<std::string_view>> pfb_segments(std::string_view pfb) {
  std::vector<std::string_view> segments;
  std::size_t pos = 0;
  while (pos < pfb.size() && byte_at(pfb, pos) == kSegmentMarker) {
    if (pos + 1 >= pfb.size()) return font_failure("a cut segment");
    // The end marker may be just two bytes long, so it is recognised before a full six-byte header
    // is required.
    if (byte_at(pfb, pos + 1) == 3) break;
    if (pfb.size() - pos < 6) return font_failure("a cut segment");
    // The length is little-endian: bytes 16, 2, 0, 0 give 16 + 2 * 256 = 528. Widening to 64 bits
    // first keeps the shift by 24 out of the sign bit of an int.
    const std::uint64_t length = std::uint64_t{byte_at(pfb, pos + 2)} | std::uint64_t{byte_at(pfb, pos + 3)} << 8 |
                                 std::uint64_t{byte_at(pfb, pos + 4)} << 16 |
                                 std::uint64_t{byte_at(pfb, pos + 5)} << 24;
    const std::size_t start = pos + 6;
    // Comparing with what is left, rather than adding to `start`, cannot wrap; `start` is at most
    // the size because six bytes were just checked.
    if (length > pfb.size() - start) return font_failure("a cut segment");
    // A view into the caller's bytes, valid only as long as they are.
    segments.push_back(pfb.substr(start, static_cast<std::size_t>(length)));
    pos = start + static_cast<std::size_t>(length);
  }
  return segments;
}

// --- the clear text, searched as Unicode text ---

bool is_space32(char32_t c) { return unicode::is_white_space(c); }

std::size_t skip_space32(const std::u32string& text, std::size_t pos) {
  while (pos < text.size() && is_space32(text[pos])) ++pos;
  return pos;
}

std::size_t token_end32(const std::u32string& text, std::size_t pos) {
  while (pos < text.size() && !is_space32(text[pos])) ++pos;
  return pos;
}

std::string utf8_of(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) unicode::append_utf8(out, c);
  return out;
}

// A whole piece read as a float; one leading "+" allowed before the digits.
std::optional<float> read_float(std::string text) {
  // from_chars accepts a leading "-" but not "+", so the plus is taken off by hand. Without the
  // test for a following minus, "+-5" would read as -5.
  if (!text.empty() && text.front() == '+') {
    text.erase(0, 1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole piece, so "12x" is refused instead of read as 12.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<std::string> read_font_name(const std::u32string& text) {
  const std::size_t key = text.find(U"/FontName");
  if (key == std::u32string::npos) return font_failure("it has no /FontName");
  std::size_t pos = skip_space32(text, key + 9);
  if (pos >= text.size() || text[pos] != U'/') return font_failure("it has no /FontName");
  ++pos;
  // "/FontName /Abc def" gives "Abc": the slash is left out and the name runs to the next white
  // space.
  return utf8_of(std::u32string_view(text).substr(pos, token_end32(text, pos) - pos));
}

Result<std::array<float, 4>> read_bbox(const std::u32string& text) {
  const std::size_t key = text.find(U"/FontBBox");
  if (key == std::u32string::npos) return font_failure("it has no /FontBBox");
  const std::size_t open = text.find(U'{', key + 9);
  if (open == std::u32string::npos) return font_failure("it has no /FontBBox");
  const std::size_t close = text.find(U'}', open + 1);
  if (close == std::u32string::npos) return font_failure("it has no /FontBBox");
  std::array<float, 4> box{};
  std::size_t count = 0;
  std::size_t pos = skip_space32(text, open + 1);
  while (pos < close) {
    // Tokens end only at white space, so in "{0 -10 990 800}readonly" the last one would be
    // "800}readonly"; stopping at the brace leaves "800".
    const std::size_t end = std::min(token_end32(text, pos), close);
    const std::optional<float> value = read_float(utf8_of(std::u32string_view(text).substr(pos, end - pos)));
    // The count is tested before the store, so a fifth number fails instead of being written past
    // the array.
    if (!value || count == 4) return font_failure("it has no /FontBBox");
    box[count++] = *value;
    pos = skip_space32(text, end);
  }
  if (count != 4) return font_failure("it has no /FontBBox");
  return box;
}

float read_italic_angle(const std::u32string& text) {
  const std::size_t key = text.find(U"/ItalicAngle");
  if (key == std::u32string::npos) return 0.0f;
  const std::size_t pos = skip_space32(text, key + 12);
  // `pos` may equal the text's length, which substr allows; the empty piece is then no number and
  // gives 0.
  return read_float(utf8_of(std::u32string_view(text).substr(pos, token_end32(text, pos) - pos))).value_or(0.0f);
}

// --- the private part, searched as bytes ---

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::size_t read_len_iv(std::string_view priv) {
  const std::size_t key = priv.find("/lenIV");
  // The value is looked for in the 12 bytes after the key; with fewer left, the default stands.
  if (key == std::string_view::npos || priv.size() - (key + 6) < 12) return kDefaultLenIv;
  std::string_view text = priv.substr(key + 6, 12);
  std::size_t pos = 0;
  while (pos < text.size() && is_ascii_space(text[pos])) ++pos;
  std::size_t end = pos;
  while (end < text.size() && !is_ascii_space(text[end])) ++end;
  std::string token(text.substr(pos, end - pos));
  if (!token.empty() && token.front() == '+') token.erase(0, 1);
  double value = 0.0;
  const auto [stop, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // Written as a negated test so that a NaN, which compares false with everything, also takes the
  // default.
  if (token.empty() || ec != std::errc() || stop != token.data() + token.size() || !(value >= 0.0)) {
    return kDefaultLenIv;
  }
  // Converting a double too large for size_t is undefined, so it is capped. decrypt_type1 then
  // drops every byte, and no width is found.
  if (value >= static_cast<double>(std::numeric_limits<std::size_t>::max())) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(value);
}

// A decimal count with at most a leading "+".
std::optional<std::uint64_t> read_count(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. At 1844674407370955161 a next digit 5 still fits and
    // gives the 64-bit maximum, while a 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The advance width of a decrypted charstring: the operand of its opening
// hsbw or sbw; none when it opens with anything else.
std::optional<double> charstring_width(std::string_view code) {
  // Operands in the order they were pushed, so index 0 is the first one written. For example,
  // bytes 139, 248, 136, 13 push 0 and then (248 - 247) * 256 + 136 + 108 = 500, and 13 returns
  // 500.
  std::vector<std::int64_t> stack;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const unsigned v = byte_at(code, i);
    if (v >= 32 && v <= 246) {
      // One byte covers -107 (32) to 107 (246).
      stack.push_back(static_cast<std::int64_t>(v) - 139);
    } else if (v >= 247 && v <= 250) {
      if (++i >= code.size()) return std::nullopt;
      // Two bytes carry on where one stops: 108 to 1131, and in the next branch -108 to -1131.
      stack.push_back((static_cast<std::int64_t>(v) - 247) * 256 + byte_at(code, i) + 108);
    } else if (v >= 251 && v <= 254) {
      if (++i >= code.size()) return std::nullopt;
      stack.push_back(-(static_cast<std::int64_t>(v) - 251) * 256 - byte_at(code, i) - 108);
    } else if (v == 255) {
      if (code.size() - i - 1 < 4) return std::nullopt;
      const std::uint32_t bits = std::uint32_t{byte_at(code, i + 1)} << 24 | std::uint32_t{byte_at(code, i + 2)} << 16 |
                                 std::uint32_t{byte_at(code, i + 3)} << 8 | std::uint32_t{byte_at(code, i + 4)};
      // Four bytes, high byte first, reread as signed: 255, 255, 255, 255 is -1, not 4294967295.
      stack.push_back(static_cast<std::int32_t>(bits));
      i += 4;
    } else if (v == 13) {
      if (stack.size() < 2) return std::nullopt;
      // hsbw takes the side bearing, then the width, so the width is the second operand.
      return static_cast<double>(stack[1]);
    } else if (v == 12) {
      if (i + 1 >= code.size() || byte_at(code, i + 1) != 7 || stack.size() < 3) return std::nullopt;
      // sbw, the two-byte operator 12 7, takes both side bearing coordinates before the width,
      // which makes it the third operand.
      return static_cast<double>(stack[2]);
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Splits bytes at ASCII white space. After next(), the position rests on the white space that
// ended the token, not past it; read_charstrings counts on this to find where binary data starts.
class Tokens {
 public:
  Tokens(std::string_view data, std::size_t pos) : data_(data), pos_(pos) {}
  // The next token, or empty at the end of the data.
  std::string_view next() {
    while (pos_ < data_.size() && is_ascii_space(data_[pos_])) ++pos_;
    const std::size_t start = pos_;
    while (pos_ < data_.size() && !is_ascii_space(data_[pos_])) ++pos_;
    return data_.substr(start, pos_ - start);
  }
  std::size_t pos() const { return pos_; }
  void seek(std::size_t pos) { pos_ = pos; }

 private:
  std::string_view data_;
  std::size_t pos_;
};

Status read_charstrings(std::string_view priv, std::unordered_map<std::string, double>& widths) {
  const std::size_t key = priv.find("/CharStrings");
  if (key == std::string_view::npos || priv.size() < 12) return font_failure("it has no /CharStrings");
  const std::size_t len_iv = read_len_iv(priv);
  Tokens tokens(priv, key + 12);
  for (;;) {
    const std::string_view token = tokens.next();
    if (token.empty() || token == "end") return ok();
    // Skips the words before the first glyph, such as "dict dup begin", and the operator that
    // closes each charstring.
    if (token.front() != '/') continue;
    const std::string name(token.substr(1));
    const std::string_view count_token = tokens.next();
    // Data that ends inside an entry's header ends the list without an error; the widths found so
    // far stand.
    if (count_token.empty()) return ok();
    const std::string_view operator_token = tokens.next();
    if (operator_token.empty()) return ok();
    const std::optional<std::uint64_t> count = read_count(count_token);
    if (!count) return font_failure("a charstring without a size");
    // Exactly one separator byte follows the operator, and the binary data may itself begin with a
    // white space byte, so no more is skipped. With "/A 9 RD " at offset 100, pos() is 107, the
    // data starts at 108 and the search resumes at 117.
    const std::size_t start = tokens.pos() + 1;
    // `start` can be one past the end when the operator is the last token; testing that first
    // keeps the subtraction from wrapping.
    if (start > priv.size() || *count > priv.size() - start) return font_failure("a cut charstring");
    const std::string plain =
        decrypt_type1(priv.substr(start, static_cast<std::size_t>(*count)), kCharstringKey, len_iv);
    // A glyph whose width cannot be read is left out of the map, not treated as a failure. A
    // repeated name takes the later width.
    if (const std::optional<double> width = charstring_width(plain)) widths[name] = *width;
    // Jumps over the encrypted bytes, which could otherwise look like white space, a name or
    // "end".
    tokens.seek(start + static_cast<std::size_t>(*count));
  }
}

}  // namespace

std::string decrypt_type1(std::string_view cipher, std::uint16_t r, std::size_t n) {
  std::string plain;
  // The test keeps the subtraction from wrapping when `n` exceeds the length.
  if (n < cipher.size()) plain.reserve(cipher.size() - n);
  std::uint32_t key = r;
  for (std::size_t i = 0; i < cipher.size(); ++i) {
    const std::uint32_t c = byte_at(cipher, i);
    const auto p = static_cast<char>(static_cast<unsigned char>((c ^ (key >> 8)) & 0xff));
    // The next key depends on the cipher byte, not the plain one, so the leading bytes must be run
    // through as well, even though they are not kept. The product stays below 2^32, and the mask
    // brings the key back to 16 bits.
    key = ((c + key) * 52845u + 22719u) & 0xffffu;
    if (i >= n) plain.push_back(p);
  }
  return plain;
}

Result<Type1Font> parse_type1_font(std::string_view pfb) {
  KOLVO_TRY(std::vector<std::string_view> segments, pfb_segments(pfb));
  if (segments.size() != 3) return font_failure("it is not clear, encrypted, trailer");
  Type1Font font;
  // Copies, so the font does not depend on `pfb` staying alive.
  font.clear_text = std::string(segments[0]);
  font.encrypted_part = std::string(segments[1]);
  font.trailer_part = std::string(segments[2]);
  const std::u32string clear = unicode::decode_utf8(font.clear_text);
  KOLVO_TRY(font.font_name, read_font_name(clear));
  KOLVO_TRY(font.bbox, read_bbox(clear));
  font.italic_angle = read_italic_angle(clear);
  const std::string priv = decrypt_type1(font.encrypted_part, kEexecKey, 4);
  KOLVO_TRY_STATUS(read_charstrings(priv, font.widths));
  return font;
}

namespace {
constexpr char kRegularPfb[] =
#include "guide/pdf/charter_regular_pfb.inc"
    ;
constexpr char kBoldPfb[] =
#include "guide/pdf/charter_bold_pfb.inc"
    ;
}  // namespace

// The length comes from the array, less its closing NUL, because a font program may hold zero
// bytes that would cut a C string short.
std::string_view charter_regular_pfb() { return {kRegularPfb, sizeof(kRegularPfb) - 1}; }
std::string_view charter_bold_pfb() { return {kBoldPfb, sizeof(kBoldPfb) - 1}; }

Result<std::vector<GuideFont>> guide_fonts() {
  std::vector<GuideFont> fonts;
  const std::string_view programs[] = {charter_regular_pfb(), charter_bold_pfb()};
  // Matched to `programs` by position: the two arrays must keep the same order and length.
  const mark_base::ShapingFace* fallbacks[] = {&mark_base::dejavu_sans_face(), &mark_base::dejavu_sans_bold_face()};
  for (std::size_t k = 0; k < std::size(programs); ++k) {
    KOLVO_TRY(Type1Font parsed, parse_type1_font(programs[k]));
    GuideFont font;
    // Fills only the inherited Type1Font part; the registration fields are set below.
    static_cast<Type1Font&>(font) = std::move(parsed);
    font.index = fonts.size();
    font.resource_name = "F" + std::to_string(font.index);
    font.fallback = fallbacks[k];
    // Fallbacks are numbered after all the Type 1 faces, so the two ranges never meet: with two
    // programs, font 1 has fallback 2 + 1 = 3.
    font.fallback_index = std::size(programs) + font.index;
    font.fallback_resource = "F" + std::to_string(font.fallback_index);
    fonts.push_back(std::move(font));
  }
  return fonts;
}

}  // namespace kolvo::guide
