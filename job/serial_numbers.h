// The serial number each copy of an item engraves. A serial of digits (a
// sign before them allowed) counts up by one a copy and keeps the width it
// was typed with, so "0098" on three copies is "0098", "0099", "0100"; any
// other serial ("A-7", "Жук7") is the same on every copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolvo::job {

// A signed 64-bit decimal: an optional sign, then the digits 0–9 only; none
// for an empty text or one out of range.
std::optional<std::int64_t> serial_number(std::string_view text);

// The serial of copy `k` (from 0) of a run whose first copy carries `typed`
// (a serial_number): copy 0 keeps the text as typed; the others are
// first + k with at least as many digits as `typed` has, a "+" kept when
// typed with one.
std::string serial_of_copy(std::string_view typed, std::int64_t first, std::uint32_t k);

}  // namespace kolvo::job
