#include "product/builders/joinery/pitched_positions.h"

#include <algorithm>
#include <cmath>

#include "base/float_text.h"
#include "base/numeric.h"
#include "definition/kind_records/linspace.h"

namespace kolvo::product {
namespace {

bool too_narrow(double s, double min_width, std::int32_t n) { return s / (2.0 * n) < min_width; }

// The count that lowering `count` one by one while s / (2n) < min_width
// reaches, stopping at 2: found from the quotient and then stepped to the
// exact test, so that a count of millions does not loop millions of times.
std::int32_t lowered_count(double s, double min_width, std::int32_t count) {
  const double guess = std::floor(s / (2.0 * min_width));
  std::int32_t n = std::clamp(saturating_cast<std::int32_t>(guess), 2, count - 1);
  while (n < count - 1 && !too_narrow(s, min_width, n + 1)) ++n;
  while (n > 2 && too_narrow(s, min_width, n)) --n;
  return n;
}

}  // namespace

Result<PositionRow> pitched_positions(double length, double margin, double inset, const PitchSpec& spec) {
  if (!(spec.targetPitch > 0)) return fail("targetPitch must be > 0, got " + format_display(spec.targetPitch));
  const double kept_inset = inset > 0 ? inset : 0.0;  // NaN counts as 0
  const double start = margin + kept_inset;
  const double end = length - margin - kept_inset;
  const double s = end - start;

  std::int32_t count = saturating_cast<std::int32_t>(std::floor(s / spec.targetPitch + 0.5));
  count = std::max(count, spec.min_count);

  std::int32_t n = 1;
  double width = s / 2;
  bool lowered = false;
  if (count >= 2) {
    n = count;
    width = s / (2.0 * n);
    if (width < spec.min_width && n > 2) {
      n = lowered_count(s, spec.min_width, n);
      lowered = true;
      width = s / (2.0 * n);
    }
    if (width < spec.min_width) {
      // Even two features would be too narrow: one takes the whole stretch.
      n = 1;
      lowered = true;
      width = s;
    }
  }
  if (!lowered) width = std::min(std::max(width, spec.min_width), std::max(spec.max_width, spec.min_width));
  width = std::min(width, s);

  KOLVO_TRY(std::vector<double> positions, definition::linspace(start + width / 2, end - width / 2, n));
  return PositionRow{std::move(positions), width};
}

}  // namespace kolvo::product
