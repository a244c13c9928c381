/*
 * Ranks two pass layouts and lists the ways to split a group into arrays. better_result asks
 * candidate_wins, which compares counts first and measures the last boards only while the earlier
 * keys tie. Nothing here keeps state between calls.
 */
#include "nest/search_rules.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "geometry/measures.h"
#include "nest/search/part_shape.h"

namespace kolvo::nest {

double last_board_area(const PassResult& result) {
  if (result.boards.empty()) return 0;
  double area = 0;
  // The absolute value makes footprints of either winding add to the sum rather than cancel.
  for (const PlacedShape& s : result.boards.back()) area += std::fabs(geometry::shoelace_area(s.footprint));
  return area;
}

double last_board_reach(const PassResult& result, bool along_x) {
  if (result.boards.empty()) return 0;
  // Starting at 0 means points at negative coordinates never count.
  double reach = 0;
  for (const PlacedShape& s : result.boards.back())
    for (const Point& p : s.footprint) reach = std::fmax(reach, along_x ? p.x : p.y);
  return reach;
}

bool candidate_wins(const PassResult& candidate, const PassResult& best, std::uint32_t min_boards, bool along_x) {
  if (candidate.unplaced.size() != best.unplaced.size()) return candidate.unplaced.size() < best.unplaced.size();
  if (candidate.boards.size() != best.boards.size()) return candidate.boards.size() < best.boards.size();
  // Each key answers win, lose or undecided.
  auto grouped = [&]() -> std::optional<bool> {
    if (candidate.grouped == best.grouped) return std::nullopt;
    return candidate.grouped > best.grouped;
  };
  auto area = [&]() -> std::optional<bool> {
    const double a = last_board_area(candidate), b = last_board_area(best);
    if (a < b - 0.001) return true;
    if (b < a - 0.001) return false;
    return std::nullopt;
  };
  // The shorter the last board's used length, the larger its offcut.
  auto reach = [&]() -> std::optional<bool> {
    const double a = last_board_reach(candidate, along_x), b = last_board_reach(best, along_x);
    if (a < b - 0.001) return true;
    if (b < a - 0.001) return false;
    return std::nullopt;
  };
  // The board counts are equal by now, so best's count speaks for both layouts.
  const bool grouped_first = best.boards.size() > min_boards;
  const std::optional<bool> first = grouped_first ? grouped() : area();
  if (first) return *first;
  const std::optional<bool> second = grouped_first ? area() : reach();
  if (second) return *second;
  const std::optional<bool> third = grouped_first ? reach() : grouped();
  // A full tie answers false, so the layout already held stays.
  return third.value_or(false);
}

PassResult better_result(PassResult candidate, PassResult best, std::uint32_t min_boards, bool along_x) {
  return candidate_wins(candidate, best, min_boards, along_x) ? std::move(candidate) : std::move(best);
}

std::vector<ArrayPlan> array_plans(std::uint32_t n, std::uint32_t budget) {
  std::vector<ArrayPlan> plans;
  // The test for 0 keeps the unsigned n - 1 from wrapping; n below 3 gives no plans. For n = 5 the
  // order is {4} with 1 left over, {3, 2} with 0, {3} with 2, {2, 2} with 1, {2} with 3.
  for (std::uint32_t k = n < 1 ? 0 : n - 1; k >= 2 && plans.size() < budget; --k) {
    // Capping m at n - k keeps the leftover from wrapping below zero, and capping it at k lists
    // each pair once, larger array first.
    for (std::uint32_t m = std::min(k, n - k); m >= 2 && plans.size() < budget; --m)
      plans.push_back({{k, m}, n - k - m});
    if (plans.size() < budget) plans.push_back({{k}, n - k});
  }
  return plans;
}

}  // namespace kolvo::nest
