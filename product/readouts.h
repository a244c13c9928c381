// The short facts shown beside an item: a box's outside and inside sizes and
// capacity, a pegboard panel's figures, a rack panel's fans, text heights, QR
// module pitches and the author's own rows; and a box's inside size as
// numbers. Figures have fixed decimals (format_fixed_decimals), lengths in
// mm, volumes in litres. Kind-specific figures come from the layouts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/checks/readout_values.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "product/product_records.h"

namespace kolvo::product {

class DefinedProduct;

// One decimal, a trailing ".0" dropped ("12", "12.5").
std::string format_one_decimal_trimmed(double value);

struct PegboardFacts {
  double width = 0.0;
  double height = 0.0;
  std::vector<std::pair<double, double>> slot_centres;  // (x, y)
  std::uint32_t edge_kind = 0;                           // 0 none, 1 strapping, 3 seam, other strips
  std::uint32_t seam_holes = 0;
  std::size_t spacer_columns = 0;
  std::size_t strap_lines = 0;
  double hole_spacing = 0.0;
  // The maker's mark's QR side and module count, when the panel carries one.
  std::optional<std::pair<double, std::int64_t>> maker_qr;
};

std::vector<ReadoutRow> pegboard_rows(const PegboardFacts& facts);

// The rows of every readout whose `when` holds, in definition order; the first
// error ends it (a `when` that is no truth value, a missing walls key, a
// layout's or a template's failure).
Result<std::vector<ReadoutRow>> product_readouts(const DefinedProduct& product, const mark_base::Settings& settings);

// The sizes of the first size readout, its `when` not evaluated.
Result<std::optional<InsideSize>> product_inside_size(const DefinedProduct& product, const mark_base::Settings& settings);

}  // namespace kolvo::product
