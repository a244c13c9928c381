#include "base/base64.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace kolvo {
namespace {

constexpr std::array<std::int8_t, 256> kSextets = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}();

// The one decoder both readings share. Strict: whole four-character groups,
// at most two "=" and only at the very end, zero leftover bits. Lenient: up
// to two trailing "=" dropped, no lone character over a group, leftover bits
// dropped. Both refuse any character outside the alphabet.
Result<std::string> decode(std::string_view text, bool strict) {
  if (strict && text.size() % 4 != 0) {
    return fail("base64 text of " + std::to_string(text.size()) +
                " characters is not a whole number of four-character groups");
  }
  std::size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  if (padding > 2) {
    // Strictly, a third "=" is padding before the end, found by the scan
    // below after any earlier fault.
    if (!strict) return fail("base64 text ends in more than two \"=\"");
    padding = 2;
  }
  const std::size_t data_end = text.size() - padding;
  if (!strict && data_end % 4 == 1) return fail("base64 text leaves one character over a whole group");
  std::string bytes;
  bytes.reserve((text.size() + 3) / 4 * 3);
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < data_end; ++i) {
    const std::int8_t sextet = kSextets[static_cast<unsigned char>(text[i])];
    if (sextet < 0) {
      if (text[i] == '=') return fail("base64 padding at offset " + std::to_string(i) + " is not at the end");
      return fail("base64 text has a character outside the alphabet at offset " + std::to_string(i));
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  // One or two data characters before the padding leave 4 or 2 bits over.
  if (strict && (bits & ((1U << count) - 1U)) != 0) return fail("base64 text ends in non-zero trailing bits");
  return bytes;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  Result<std::string> bytes = decode(text, false);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

Result<std::string> base64_decode_strict(std::string_view text) { return decode(text, true); }

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t chunk = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(chunk >> shift) & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t chunk = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) chunk |= std::uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    out += rest == 2 ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace kolvo
