// Internal to the folder: the shapes sorted by their smallest x, so that the
// enclosure searches test only the shapes whose x range can lie within a
// cutout's instead of every shape (5,000 cut paths would make 25 million
// pairs). A shape whose min_x is not a number passes no bounds test and is
// left out; one whose min_x exceeds its max_x (only a shape made by hand)
// is a candidate of every search.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "server/cam/nested/nested_shapes.h"

namespace kolvo::server::detail {

class ShapeIndex {
 public:
  explicit ShapeIndex(std::span<const NestedShape> shapes) : shapes_(shapes) {
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (std::isnan(shapes[i].min_x)) continue;
      if (shapes[i].min_x > shapes[i].max_x)
        disordered_.push_back(i);
      else
        by_min_x_.push_back(i);
    }
    std::stable_sort(by_min_x_.begin(), by_min_x_.end(),
                     [&](std::size_t a, std::size_t b) { return shapes_[a].min_x < shapes_[b].min_x; });
  }

  // The indices, ascending (list order), of the shapes with
  // low <= min_x <= high, and the disordered ones: a superset of those with
  // low <= min_x and max_x <= high.
  std::vector<std::size_t> x_candidates(double low, double high) const {
    std::vector<std::size_t> out = disordered_;
    auto first = std::lower_bound(by_min_x_.begin(), by_min_x_.end(), low,
                                  [&](std::size_t i, double v) { return shapes_[i].min_x < v; });
    for (auto it = first; it != by_min_x_.end() && !(shapes_[*it].min_x > high); ++it) out.push_back(*it);
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::span<const NestedShape> shapes_;
  std::vector<std::size_t> by_min_x_;
  std::vector<std::size_t> disordered_;
};

}  // namespace kolvo::server::detail
