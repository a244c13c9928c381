/*
 * Validates, decodes, trims, case-maps and normalises UTF-8, mostly through ICU. Lengths and
 * decoding share one walk over the code points, while case mapping and normalisation go through a
 * UTF-16 icu::UnicodeString and back. Normalisation falls back on lossy_utf8 when ICU fails or has
 * nothing to change. utf8_error is a separate hand-written scan, because it must say where and how
 * a sequence breaks.
 */
#include "base/unicode.h"
#include "base/utf8_error.h"

#include <cstdint>
#include <cstring>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace kolvo::unicode {

namespace {

// Calls visit(code_point) for every code point; invalid sequences give U+FFFD.
template <class Visit>
void for_each_code_point(std::string_view text, Visit&& visit) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // U8_NEXT moves i past at least one byte even on an ill-formed sequence, so the loop ends; it
    // reports such a sequence as a negative c.
    U8_NEXT(s, i, length, c);
    visit(c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c));
  }
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  // ICU indexes with int32_t, so a longer text is reported as invalid before `length` is used.
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  int32_t i = 0;
  while (i < length) {
    // Plain ASCII eight bytes at a time; a word with a byte past ASCII is
    // read a character at a time.
    if (length - i >= 8) {
      std::uint64_t word = 0;
      // memcpy reads the word at any alignment. The mask tests the top bit of each byte, so byte
      // order does not matter.
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080) == 0) {
        i += 8;
        continue;
      }
    }
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

char32_t simple_upper(char32_t code_point) {
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(code_point)));
}

char32_t simple_lower(char32_t code_point) {
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(code_point)));
}

bool is_white_space(char32_t code_point) {
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE);
}

bool is_alphanumeric(char32_t code_point) {
  const auto c = static_cast<UChar32>(code_point);
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const std::int8_t category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

int decimal_digit_value(char32_t code_point) {
  const auto c = static_cast<UChar32>(code_point);
  if (u_charType(c) != U_DECIMAL_DIGIT_NUMBER) return -1;
  return u_charDigitValue(c);
}

std::string_view trim_white_space(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    // An ill-formed sequence ends the trim like any visible character. `begin` moves only after
    // the character has proved to be white space, so the one that stops the loop is kept.
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    // Bounded by `begin`, the backward scan cannot enter what the first loop trimmed. Text that is
    // all white space skips this loop and gives an empty view.
    U8_PREV(s, begin, prev, c);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    end = prev;
  }
  // The result is a view into the caller's bytes and lives no longer than they do.
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

namespace {

std::string map_case(std::string_view text, bool upper) {
  // fromUTF8 puts U+FFFD in place of ill-formed sequences.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (upper) {
    // The root locale keeps the result independent of the process's locale: "i" gives "I" even
    // under a Turkish one.
    u.toUpper(icu::Locale::getRoot());
  } else {
    u.toLower(icu::Locale::getRoot());
  }
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::string to_upper(std::string_view text) { return map_case(text, true); }

namespace {

std::string normalized(std::string_view text, bool compatibility) {
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* form =
      compatibility ? icu::Normalizer2::getNFKCInstance(error) : icu::Normalizer2::getNFCInstance(error);
  if (U_FAILURE(error) || text.size() > static_cast<std::size_t>(INT32_MAX)) return lossy_utf8(text);
  const icu::UnicodeString in =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // Text already in the wanted form skips the conversion back. It still goes through lossy_utf8,
  // because `in` has its ill-formed sequences replaced while `text` does not.
  if (form->isNormalized(in, error) && U_SUCCESS(error)) return lossy_utf8(text);
  // ICU calls do nothing when handed a failed code, so a failure of isNormalized is cleared before
  // normalize.
  error = U_ZERO_ERROR;
  const icu::UnicodeString out = form->normalize(in, error);
  if (U_FAILURE(error)) return lossy_utf8(text);
  std::string bytes;
  out.toUTF8String(bytes);
  return bytes;
}

}  // namespace

std::string to_nfc(std::string_view text) { return normalized(text, false); }
std::string to_nfkc(std::string_view text) { return normalized(text, true); }
std::string to_lower(std::string_view text) { return map_case(text, false); }

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  // Code points above U+FFFF take a surrogate pair: "a" followed by U+1F600 counts three.
  for_each_code_point(text, [&](char32_t c) { units += c > 0xFFFF ? 2 : 1; });
  return units;
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for_each_code_point(text, [&](char32_t) { ++count; });
  return count;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  // Each code point uses up at least one byte, so the byte count is enough room.
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t c) { out.push_back(c); });
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  char buf[U8_MAX_LENGTH];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, U8_MAX_LENGTH, static_cast<UChar32>(code_point), error);
  // Set for surrogates and values past U+10FFFF, which have no UTF-8 form; U+FFFD is appended
  // instead.
  if (error) {
    out += "\xEF\xBF\xBD";
    return;
  }
  out.append(buf, static_cast<std::size_t>(n));
}

std::optional<std::string> utf8_error(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const auto continuation = [&](std::size_t at) { return (s[at] & 0xC0) == 0x80; };
  const auto invalid = [](std::size_t length, std::size_t from) {
    return "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " + std::to_string(from);
  };
  const auto incomplete = [](std::size_t from) {
    return "incomplete utf-8 byte sequence from index " + std::to_string(from);
  };
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = 0;
    // C0 and C1 could only start overlong forms, and F5 upward would pass U+10FFFF. They keep
    // width 0, as do stray continuation bytes.
    if (b >= 0xC2 && b <= 0xDF) width = 2;
    else if (b >= 0xE0 && b <= 0xEF) width = 3;
    else if (b >= 0xF0 && b <= 0xF4) width = 4;
    if (width == 0) return invalid(1, i);
    if (i + 1 >= n) return incomplete(i);
    const unsigned char b1 = s[i + 1];
    bool second_ok = false;
    // Four lead bytes narrow the range of the second byte: E0 and F0 to shut out overlong forms,
    // ED surrogates, and F4 values past U+10FFFF.
    if (width == 2) second_ok = continuation(i + 1);
    else if (b == 0xE0) second_ok = b1 >= 0xA0 && b1 <= 0xBF;
    else if (b == 0xED) second_ok = b1 >= 0x80 && b1 <= 0x9F;
    else if (width == 3) second_ok = continuation(i + 1);
    else if (b == 0xF0) second_ok = b1 >= 0x90 && b1 <= 0xBF;
    else if (b == 0xF4) second_ok = b1 >= 0x80 && b1 <= 0x8F;
    else second_ok = continuation(i + 1);
    if (!second_ok) return invalid(1, i);
    for (std::size_t k = 2; k < width; ++k) {
      if (i + k >= n) return incomplete(i);
      // The first k bytes were good: E2 82 41 reports 2 bytes from index 0, while a text ending
      // after E2 82 is incomplete.
      if (!continuation(i + k)) return invalid(k, i);
    }
    i += width;
  }
  return std::nullopt;
}

std::string lossy_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  for (char32_t code_point : decode_utf8(text)) append_utf8(out, code_point);
  return out;
}

}  // namespace kolvo::unicode
