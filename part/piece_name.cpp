/*
 * Writes and reads the text key of a cut piece, and turns part keys into names for people. A key
 * written with item and copy numbers up to 2147483647 parses back to the same three values,
 * whatever the part's text holds. shown_part_name_among settles only the hand and leaves the rest
 * of the wording to shown_part_name.
 */
#include "part/piece_name.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace kolvo::part {
namespace {

std::optional<std::uint32_t> piece_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested after each digit, so the 64-bit value stays far from overflow however long the text
    // is.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The limit of nine digits keeps the sum in shown_part_name from overflowing; a longer run makes
// the key read as plain text.
bool all_digits(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The generated parts whose keys end in numbers counted from 0: a tray's row
// dividers, keyed by the bay, or first and last bay, they span. (Its cross
// dividers are keyed by the bay boundary they stand on, counted from 1.)
constexpr std::string_view kCountedFromZero[] = {"row_divider_"};

}  // namespace

std::string shown_part_name(std::string_view name) {
  std::string_view stem = name;
  std::vector<std::string> numbers;
  for (std::string_view family : kCountedFromZero) {
    if (!name.starts_with(family)) continue;
    const std::string_view rest = name.substr(family.size());
    const std::size_t cut = rest.find('_');
    const std::string_view first = rest.substr(0, cut);
    const std::string_view last = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    // Leaves stem as the whole key, so "row_divider_top" is shown as "row divider top". A trailing
    // "_" with nothing after it ends here too.
    if (!all_digits(first) || (cut != std::string_view::npos && !all_digits(last))) break;
    for (std::string_view digits : {first, last}) {
      if (digits.empty()) continue;
      std::uint64_t value = 0;
      for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
      numbers.push_back(std::to_string(value + 1));
    }
    // Drops the family's last "_", which would otherwise become a second space before the number.
    stem = family.substr(0, family.size() - 1);
    break;
  }
  std::string out(stem);
  std::replace(out.begin(), out.end(), '_', ' ');
  for (std::size_t k = 0; k < numbers.size(); ++k) out += (k == 0 ? " " : "-") + numbers[k];
  return out;
}

std::string shown_part_name_among(std::string_view name, std::span<const std::string> item_parts) {
  const auto has = [&](const std::string& key) {
    return std::find(item_parts.begin(), item_parts.end(), key) != item_parts.end();
  };
  const std::string key(name);
  if (!key.starts_with("left_") && !key.starts_with("right_")) {
    const bool right = has("right_" + key);
    const bool left = has("left_" + key);
    // The hand is inferred only when exactly one twin exists, and it is the opposite of the
    // twin's. With both or neither present the plain name is kept.
    if (right != left) return std::string(right ? "left " : "right ") + shown_part_name(name);
  }
  return shown_part_name(name);
}

std::string format_piece_name(std::uint64_t item, std::string_view part, std::uint64_t copy) {
  std::string out = std::to_string(item);
  out += '/';
  out += part;
  out += '#';
  out += std::to_string(copy);
  return out;
}

std::optional<PieceName> parse_piece_id(std::string_view name) {
  const std::size_t slash = name.find('/');
  const std::size_t hash = name.rfind('#');
  // When the last "#" comes before the first "/", as in "1#2/3", no part can lie between them.
  if (slash == std::string_view::npos || hash == std::string_view::npos || hash < slash) return std::nullopt;
  const auto item = piece_number(name.substr(0, slash));
  const auto copy = piece_number(name.substr(hash + 1));
  if (!item || !copy) return std::nullopt;
  // In "12/side#3" the slash is at 2 and the hash at 7, so the part is 7 - 2 - 1 = 4 characters
  // from index 3.
  return PieceName{std::string(name.substr(slash + 1, hash - slash - 1)), *item, *copy};
}

}  // namespace kolvo::part
