/*
 * Splits a serial's text into a fixed front and a counted run of digits, writes the text for a
 * later copy, and refuses a count that would run out of numbers. The writer takes the split as its
 * caller made it and adds the copy's index to the first number, so it counts on the refusal having
 * passed that number of copies first.
 */
#include "job/serial_numbers.h"

#include <limits>

#include "base/unicode.h"

namespace kolvo::job {

namespace {

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

}  // namespace

std::optional<SerialRun> serial_run(std::string_view text) {
  const std::u32string chars = unicode::decode_utf8(text);
  if (chars.empty()) return std::nullopt;
  const int last = unicode::decimal_digit_value(chars.back());
  if (last < 0) return std::nullopt;
  // The last digit's code less its value is its script's zero. The walk back stops at a digit with
  // another zero, so "7٩" counts only the "٩" and keeps the "7" as prefix.
  const char32_t zero = chars.back() - static_cast<char32_t>(last);
  std::size_t start = chars.size();
  while (start > 0) {
    const int d = unicode::decimal_digit_value(chars[start - 1]);
    if (d < 0 || chars[start - 1] - static_cast<char32_t>(d) != zero) break;
    --start;
  }
  SerialRun run;
  run.zero = zero;
  run.width = chars.size() - start;
  // A sign is one only when it is the whole text before the digits: "-7" is negative, while the
  // dash of "A-7" stays in the prefix.
  const bool negative = start == 1 && chars[0] == U'-';
  run.plus = start == 1 && chars[0] == U'+';
  if (!negative && !run.plus)
    for (std::size_t i = 0; i < start; ++i) unicode::append_utf8(run.prefix, chars[i]);
  // Accumulated towards the sign, so the most negative number reads too.
  std::int64_t value = 0;
  bool over = false;
  for (std::size_t i = start; i < chars.size() && !over; ++i) {
    const std::int64_t d = static_cast<std::int64_t>(chars[i] - zero);
    if (negative) {
      // Tested before multiplying, as signed overflow is undefined. For d = 8 the bound is
      // -922337203685477580, which may still take its digit; for d = 9 the division rounds towards
      // zero to -922337203685477579, so the same value is over.
      over = value < (std::numeric_limits<std::int64_t>::min() + d) / 10;
      if (!over) value = value * 10 - d;
    } else {
      over = value > (kMost - d) / 10;
      if (!over) value = value * 10 + d;
    }
  }
  if (!over) run.first = value;
  return run;
}

std::string serial_of_copy(std::string_view typed, const SerialRun& run, std::uint32_t k) {
  if (k == 0 || !run.first) return std::string(typed);
  const std::int64_t value = *run.first + static_cast<std::int64_t>(k);
  // The magnitude as unsigned, so the most negative value has one too.
  const std::uint64_t magnitude =
      value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string ascii = std::to_string(magnitude);
  // The width counts digits without the sign: "0098" plus 2 is "100", padded to "0100".
  if (ascii.size() < run.width) ascii.insert(0, run.width - ascii.size(), '0');
  std::string out = run.prefix + (value < 0 ? "-" : run.plus ? "+" : "");
  for (char c : ascii) unicode::append_utf8(out, run.zero + static_cast<char32_t>(c - '0'));
  return out;
}

std::optional<std::string> serial_count_refusal(std::string_view typed, std::uint32_t copies) {
  if (copies <= 1) return std::nullopt;
  const std::optional<SerialRun> run = serial_run(typed);
  if (!run) return std::nullopt;
  // Saturating serials would engrave one number on two copies.
  const std::int64_t last_step = copies - 1;
  if (run->first && *run->first <= kMost - last_step) return std::nullopt;
  const bool below = !run->first && run->prefix.empty() && !run->plus && typed.starts_with('-');
  return "serial number " + std::string(typed) + " cannot number " + std::to_string(copies) + " copies: " +
         (below ? "it is below -9223372036854775808, the least a serial counts from"
                : "the later serials would pass 9223372036854775807");
}

}  // namespace kolvo::job
