// Instants as RFC 3339 date-times with their UTC offset, as the CAM
// application writes them ("2026-12-19T07:08:57.25+02:00", "…Z"). A date-time
// without an offset names no instant and is refused.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace kolvo {

struct Timestamp {
  std::int64_t seconds = 0;  // since 1970-01-01T00:00:00Z, negative before
  std::uint32_t nanos = 0;  // below 1e9
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// "YYYY-MM-DDTHH:MM:SS[.F]" then "Z" or "±HH:MM": "T" and "Z" in either case,
// one to nine fraction digits, the day within its month (leap years counted),
// no leap second. A failure reads
// "the timestamp "{text}" is not an RFC 3339 date-time with a UTC offset: {why}".
Result<Timestamp> parse_rfc3339(std::string_view text);

}  // namespace kolvo
