// How a refusal quotes a number someone gave.
#pragma once

#include <string>

namespace kolvo {

// In full (format_display), except a number so far past any bound that its
// hundreds of digits would bury the sentence: from 1e15 on in size, the
// message form of format_debug ("-1e300").
std::string format_given(double value);

}  // namespace kolvo
