// How a refusal quotes a number someone gave.
#pragma once

#include <string>

namespace kolvo {

// In full (format_display), except a number whose hundreds of digits would
// bury the sentence: from 1e15 on in size, or below 1e-6 and not 0, the
// message form of format_debug ("-1e300", "5e-324").
std::string format_given(double value);

}  // namespace kolvo
