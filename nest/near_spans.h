// Which of a fixed set of spans along a line may meet a given span, from bits
// per stretch of the line, so the compaction's moves need not test every
// obstacle near a trial place.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kolvo::nest {

// The line from the lowest span's start to the highest's end cut into
// kStretches stretches, each with the spans reaching into it as bits. Spans
// are widened by a margin far above rounding, so one left out surely keeps
// apart however its bounds are added up.
class NearSpans {
 public:
  static constexpr std::size_t kStretches = 64;

  void build(const std::vector<std::pair<double, double>>& spans);

  // Calls f(k) for each span k that may meet [lo, hi], in ascending order,
  // until f returns false.
  template <class F>
  void for_each_near(double lo, double hi, F f) const {
    if (every || !(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi)) {
      for (std::size_t k = 0; k < count; ++k)
        if (!f(k)) return;
      return;
    }
    const std::size_t first = stretch(lo - margin), last = stretch(hi + margin);
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t near = 0;
      for (std::size_t t = first; t <= last; ++t) near |= bits[t * words + w];
      for (; near != 0; near &= near - 1)
        if (!f(w * 64 + static_cast<std::size_t>(std::countr_zero(near)))) return;
    }
  }

 private:
  // The stretch of a finite v; those past the line's ends go to the end ones.
  std::size_t stretch(double v) const {
    const double t = (v - from) * per;
    if (!(t > 0)) return 0;
    if (t >= static_cast<double>(kStretches - 1)) return kStretches - 1;
    return static_cast<std::size_t>(t);
  }

  std::size_t count = 0;
  std::size_t words = 0;
  std::vector<std::uint64_t> bits;  // kStretches x words
  bool every = false;  // a span not finite: every one is a candidate
  double from = 0;
  double per = 0;  // stretches per unit
  double margin = 0;
};

}  // namespace kolvo::nest
