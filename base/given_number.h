// How a refusal quotes a number someone gave.
#pragma once

#include <string>

namespace kolvo {

// In full (format_display), except where hundreds of digits would bury the
// sentence: from 1e15 on in size, or below 1e-6 and not 0, format_debug's
// message form ("-1e300", "5e-324").
std::string format_given(double value);

}  // namespace kolvo
