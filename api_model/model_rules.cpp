#include "api_model/model_rules.h"

#include <algorithm>

#include "base/float_text.h"

namespace kolvo::api_model {

std::chrono::milliseconds reconnect_delay(std::uint32_t attempt) {
  // 200 ms × 2^16 is far past the cap and well within 64 bits: the shift
  // bound keeps a large count from overflowing.
  constexpr std::int64_t kFirstMs = 200;
  constexpr std::int64_t kMostMs = 5000;
  const std::uint32_t doublings = std::min<std::uint32_t>(attempt, 16);
  return std::chrono::milliseconds(std::min(kFirstMs << doublings, kMostMs));
}

std::string format_number_trimmed(double value) {
  std::string text = format_fixed_decimals(value, 3);
  if (text.find('.') == std::string::npos) return text;  // not finite
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace kolvo::api_model
