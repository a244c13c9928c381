// The serial number each copy of an item engraves. A serial that ends in
// digits counts up by one a copy in those digits: the text before them is
// kept, and so are the width they were typed with and their script, so
// "0098" on three copies is "0098", "0099", "0100", "SN-0098" is "SN-0098",
// "SN-0099", "SN-0100", and Arabic-Indic "٣" is "٣", "٤", "٥". A serial of a
// sign and digits alone ("-5", "+7") counts as the signed number. A serial
// that ends in no digit ("Жук", "A-") is the same on every copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolvo::job {

struct SerialRun {
  std::string prefix;          // kept on every copy: "SN-"; empty for a signed number
  std::optional<std::int64_t> first;  // what the digits read; none past 9223372036854775807
  std::size_t width = 0;       // how many digits were typed
  char32_t zero = U'0';        // the digits' script: its digit zero
  bool plus = false;           // a signed number typed with "+"
};

// The digits a serial ends in, all of one script (the last digit's), and the
// text before them; none for a text that ends in no decimal digit. A text of
// a sign ("+" or "-") and digits alone reads as the signed number.
std::optional<SerialRun> serial_run(std::string_view text);

// The serial of copy `k` (from 0) of a run whose first copy carries `typed`
// (whose serial_run is `run`, with a first number): copy 0 keeps the text as
// typed; the others are the prefix, then first + k with at least as many
// digits as typed, in the typed script, a "+" kept when typed with one.
std::string serial_of_copy(std::string_view typed, const SerialRun& run, std::uint32_t k);

// Why `copies` copies of `typed` cannot be numbered, or none when they can
// (or need not be: one copy, or a serial that counts nothing):
// "serial number {typed} cannot number {copies} copies: the later serials
// would pass 9223372036854775807" (or, for a signed number under the least,
// "it is below -9223372036854775808, the least a serial counts from").
std::optional<std::string> serial_count_refusal(std::string_view typed, std::uint32_t copies);

}  // namespace kolvo::job
