// A product for the fit count's tests and benchmark: one plain rectangle per
// given size, each cut once and free to turn, no warnings, no readouts.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "design/session_design.h"
#include "job/tests/job_test_pieces.h"
#include "product/tests/stub_product.h"

namespace kolvo::job::testing {

class PlatesProduct final : public product::test::PlainProduct {
 public:
  explicit PlatesProduct(std::vector<std::pair<double, double>> sizes)
      : PlainProduct("plates"), sizes_(std::move(sizes)) {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings&) const override {
    std::vector<part::CutListEntry> parts;
    for (std::size_t i = 0; i < sizes_.size(); ++i)
      parts.push_back({piece("plate" + std::to_string(i), rect(0, 0, sizes_[i].first, sizes_[i].second)), 1});
    return parts;
  }

 private:
  std::vector<std::pair<double, double>> sizes_;
};

// An item of one unit of the plates.
inline design::JobItem plates(std::vector<std::pair<double, double>> sizes, std::uint32_t quantity = 1) {
  design::JobItem item;
  item.product = std::make_shared<PlatesProduct>(std::move(sizes));
  item.quantity = quantity;
  return item;
}

}  // namespace kolvo::job::testing
