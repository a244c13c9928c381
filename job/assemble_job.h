// The "assemble" stage, the first of every job: each enabled item built under
// its order's settings (the stock's, the item's overrides over them, ORDER_NO
// its order number), its pieces numbered, all gathered into one BuiltJob. Runs
// on the calling thread, reading its token before every item and after the last.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "design/item_check.h"
#include "design/session_design.h"
#include "job/built_job.h"
#include "job/job_nest_records.h"
#include "mark_base/settings.h"
#include "nest/nest_error.h"

namespace kolvo::job {

// An item is always built with the settings of its order (the design check
// makes them the same way).
using design::order_settings;

// The product's warnings under the item's order settings.
Result<std::vector<std::string>> item_warnings(const design::JobItem& item, const mark_base::Settings& stock);

// Progress goes to `progress` (null: none) as stage "assemble", done i + 1 of
// the item count, disabled items counted. A share entry builds its item with
// the entry's settings and keeps the parts whose stock role it names (a part's
// role is the first role listing it, else the product's first role; a product
// without roles gives all its parts). Fails with Cancelled when the token is
// cancelled before an item or after the last, with build_item_parts' failures,
// with "quantity must be >= 1, got 0" for a shared part of quantity 0, and
// when the job would pass MAX_JOB_PIECES.
Result<BuiltJob, nest::NestError> assemble_job(const mark_base::Settings& settings,
                                               const std::vector<design::JobItem>& items, const ItemStockShares& shares,
                                               ProgressSink* progress);

}  // namespace kolvo::job
