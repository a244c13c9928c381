/*
 * Writes piece names as item/part#copy and splits them back into their three fields.
 */
#include "product/part/piece_name.h"

#include <limits>

namespace kolvo::product {
namespace {

std::optional<std::uint32_t> piece_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow on a long run: 2147483647 is
    // accepted, 2147483648 is not.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string format_piece_name(std::uint64_t item, std::string_view part, std::uint64_t copy) {
  std::string out = std::to_string(item);
  out += '/';
  out += part;
  out += '#';
  out += std::to_string(copy);
  return out;
}

std::optional<PieceName> parse_piece_id(std::string_view name) {
  // The first slash and the last hash are the separators, so the part may contain both:
  // "3/a/b#c#2" gives item 3, part "a/b#c" and copy 2.
  const std::size_t slash = name.find('/');
  const std::size_t hash = name.rfind('#');
  if (slash == std::string_view::npos || hash == std::string_view::npos || hash < slash) return std::nullopt;
  const auto item = piece_number(name.substr(0, slash));
  const auto copy = piece_number(name.substr(hash + 1));
  if (!item || !copy) return std::nullopt;
  return PieceName{std::string(name.substr(slash + 1, hash - slash - 1)), *item, *copy};
}

}  // namespace kolvo::product
