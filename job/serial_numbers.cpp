#include "job/serial_numbers.h"

#include <charconv>
#include <cstdlib>

namespace kolvo::job {

std::optional<std::int64_t> serial_number(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes a leading "-" but no "+".
  const std::string_view parsed = text.front() == '+' ? digits : text;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
  if (error != std::errc() || end != parsed.data() + parsed.size()) return std::nullopt;
  return value;
}

std::string serial_of_copy(std::string_view typed, std::int64_t first, std::uint32_t k) {
  if (k == 0) return std::string(typed);
  const std::int64_t value = first + static_cast<std::int64_t>(k);
  const bool plus = !typed.empty() && typed.front() == '+';
  const std::size_t width = typed.size() - (!typed.empty() && (typed.front() == '+' || typed.front() == '-') ? 1 : 0);
  // The magnitude as unsigned, so the most negative value has one too.
  const std::uint64_t magnitude =
      value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return (value < 0 ? "-" : plus ? "+" : "") + digits;
}

}  // namespace kolvo::job
