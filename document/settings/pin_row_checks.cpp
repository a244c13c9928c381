/*
 * Both functions work only on their arguments and keep no state between calls. check_pin_row tests
 * a row's rules one after another and turns the first broken one into a sentence, while
 * seat_pin_pair tries the hole pairs and keeps the best so far. Neither calls the other, so a pair
 * can be found in a row that the checks would refuse. Both take the first hole as the lowest, so
 * the holes must be in ascending order.
 */
#include "document/settings/pin_row_checks.h"

#include <cmath>
#include <compare>
#include <limits>
#include <numeric>
#include <string>

#include "base/float_text.h"

namespace kolvo::document {

namespace {

std::string one_decimal(double value) { return format_fixed_decimals(value, 1); }

// Gives an order even where plain < answers false both ways: NaN has a place, and -0.0 comes
// before 0.0.
bool total_less(double a, double b) { return std::strong_order(a, b) == std::strong_ordering::less; }

}  // namespace

Status check_pin_row(const PinRow& row) {
  if (row.holes.size() < 2) return ok();
  const double diameter = row.d + row.fit;
  const double r = diameter / 2.0;
  // With d 8 and fit 0, r is 4, so a first hole at 3.9 fails and one at 4 passes. The later holes
  // need no test because they lie further from the origin.
  if (row.holes.front() < r) return fail("the hole at X " + one_decimal(row.holes.front()) + " runs past the machine's origin");
  if (row.row_y < r) return fail("the row at Y " + one_decimal(row.row_y) + " runs past the machine's origin");
  // A row at Y 20 with an edge distance of 25 would put the board's bottom edge at Y -5.0.
  if (row.row_y < row.edge) {
    return fail("a board's bottom edge would sit at Y " + one_decimal(row.row_y - row.edge) +
                ", past the machine's origin");
  }
  if (row.edge < r) {
    return fail("a " + format_fixed_decimals(diameter, 2) + " mm hole " + one_decimal(row.edge) +
                " mm up a board runs off its bottom edge");
  }
  return ok();
}

std::optional<std::pair<double, double>> seat_pin_pair(std::span<const double> holes, double board_width,
                                                       double half_spacing) {
  if (holes.size() < 2) return std::nullopt;
  const double centre = std::midpoint(holes.front(), holes.back());
  std::optional<std::pair<double, double>> best;
  double best_distance = 0.0;
  double best_mid = 0.0;
  for (std::size_t i = 0; i < holes.size(); ++i) {
    for (std::size_t j = i + 1; j < holes.size(); ++j) {
      // Holes 10, 50, 90, 130 with half_spacing 40 offer (10, 90) and (50, 130), both 20 from the
      // centre at 70. A board 100 wide gets the left pair; one 120 wide needs a midpoint of at
      // least 60 and gets (50, 130). The negated test also skips a NaN difference.
      if (!(std::abs(holes[j] - holes[i] - 2.0 * half_spacing) < 1e-9)) continue;
      const double mid = std::midpoint(holes[i], holes[j]);
      if (!(mid >= board_width / 2.0 - 1e-9)) continue;
      const double distance = std::abs(mid - centre);
      // best_distance and best_mid mean something only once best is set, so that is tested first.
      if (!best || total_less(distance, best_distance) ||
          (std::strong_order(distance, best_distance) == 0 && total_less(mid, best_mid))) {
        best = std::pair{holes[i], holes[j]};
        best_distance = distance;
        best_mid = mid;
      }
    }
  }
  return best;
}

}  // namespace kolvo::document
