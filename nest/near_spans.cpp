// Building the stretches' bits of a set of spans.
#include "nest/near_spans.h"

#include <limits>

namespace kolvo::nest {

void NearSpans::build(const std::vector<std::pair<double, double>>& spans) {
  count = spans.size();
  words = (count + 63) / 64;
  bits.assign(kStretches * words, 0);
  every = false;
  from = std::numeric_limits<double>::infinity();
  double to = -from;
  for (const auto& [lo, hi] : spans) {
    from = std::fmin(from, lo);
    to = std::fmax(to, hi);
    // Written so that NaN makes every span a candidate.
    if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi)) every = true;
  }
  if (every || count == 0) return;
  margin = 1e-6 * (1 + std::fmax(std::fabs(from), std::fabs(to)));
  per = to > from ? static_cast<double>(kStretches) / (to - from) : 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t last = stretch(spans[k].second + margin);
    for (std::size_t t = stretch(spans[k].first - margin); t <= last; ++t)
      bits[t * words + k / 64] |= std::uint64_t{1} << (k % 64);
  }
}

}  // namespace kolvo::nest
