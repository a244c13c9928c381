// Whether a product accepts a set of values on the job's stock, checked exactly
// as the design will check the item. A trial changes and keeps nothing but its
// verdict.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/result.h"
#include "document/design_document.h"
#include "design/session_design.h"
#include "mark_base/settings.h"
#include "product/product.h"

namespace kolvo::design::repair {

// Trial builds left to the nearest-value search, per item and per open: a
// schema range of a million tenths must not hang an open.
inline constexpr long kItemSearchTrials = 600;
inline constexpr long kOpenSearchTrials = 20000;

struct TrialBudget {
  long item_left = kItemSearchTrials;
  long* open_left = nullptr;  // none: no limit beyond the item's

  // False once either count is spent. A refused trial takes the open's count
  // further below 0, so a caller can tell a search that was wanted from none
  // (the item pass tries items alone with no trials to give).
  bool spend() {
    if (item_left <= 0) return false;
    if (open_left != nullptr && *open_left <= 0) {
      --*open_left;
      return false;
    }
    --item_left;
    if (open_left != nullptr) --*open_left;
    return true;
  }
};

// The fixed part of every trial of one item; borrowed for the item's check.
struct TrialContext {
  std::shared_ptr<const product::Product> product;
  std::set<std::string> decal_reads;  // names the item's decals read in their payloads
  const mark_base::Settings& stock;        // the job stock's settings
  TrialBudget* budget = nullptr;      // none: a fresh item budget per search
};

// Of equal keys the later wins.
mark_base::Settings settings_of_values(const document::ParamSet& values);

// Nothing when the product accepts the item (quantity 1, the decals' reads as
// further keys); otherwise the failure's text. A cancelled token answers "placement
// cancelled: its token was cancelled" before anything is built; a product
// that throws answers "the product failed while checking the item: " and what
// it said. Never fails itself.
std::optional<std::string> trial_build(const TrialContext& context, const document::ParamSet& values);

// The constructor's "quantity must be >= 1, got 0" passed on.
Result<JobItem> new_design_item(std::shared_ptr<const product::Product> product, std::uint32_t quantity,
                                const document::ParamSet& values);

}  // namespace kolvo::design::repair
