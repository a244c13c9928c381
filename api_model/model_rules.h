// Small stateless rules that the client, the server and the UI share, so each
// side waits and writes numbers the same way.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kolvo::api_model {

// The wait before reconnect attempt `attempt` of an event stream (0 for the
// first attempt after a drop; counted up without wrapping): 200 ms doubled
// per attempt, at most 5 s. 200 ms, 400 ms, 800 ms, 1.6 s, 3.2 s, then 5 s
// from attempt 5 on, up to 4294967295. Never fails.
std::chrono::milliseconds reconnect_delay(std::uint32_t attempt);

// A short text of a number for the CAM pane's warnings: three decimals,
// rounded from the shortest digits (format_fixed_decimals), then trailing
// zeros and a bare point dropped: 0.3 → "0.3", 2 → "2", 10 → "10",
// 0.1234 → "0.123", 0.0004 → "0". A negative value keeps its "-" also when
// it rounds to zero (-0.0004 → "-0"); "NaN", "Infinity", "-Infinity".
std::string format_number_trimmed(double value);

}  // namespace kolvo::api_model
