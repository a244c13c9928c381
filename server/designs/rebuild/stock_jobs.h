// The jobs of a rebuild, one per stock: every item, or every stock role of an
// item, cut from that stock, assembled with that stock's settings; and the
// check that a stock's new parameters still build the items cut from it.
// Both run on the edit's thread under the session's lock and start no thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/design_document.h"
#include "design/session_design.h"
#include "document/settings/stock.h"
#include "job/built_job.h"
#include "job/job_nest_records.h"
#include "nest/nest_error.h"
#include "server/designs/state/design_state.h"
#include "server/state/design_registry.h"

namespace kolvo::server {

struct StockJob {
  std::string stock_id;
  job::BuiltJob job;
};

// One job per stock, in stock order, from a design of these stocks and item
// bodies. Fails with "a design needs a stock" for no stock, with the stock
// list's refusal (a repeated id, an item cut from a stock the list lacks), or
// with the first job's failure (the jobs built so far are dropped).
Result<std::vector<StockJob>, nest::NestError> build_stock_jobs(const std::vector<document::Stock>& stocks,
                                                                 const std::vector<design::JobItem>& items,
                                                                 job::ProgressSink* progress);

// The job of one stock of the design: every item, those not cut from it
// disabled. An item whose product has stock roles is built with the settings
// of its first role's stock, every role's stock settings beside them as
// "{role}:{key}", and keeps the parts of the roles cut from this stock.
Result<StockJob, nest::NestError> build_stock_job(const document::Stock& stock, const design::SessionDesign& design,
                                                  job::ProgressSink* progress);

// Whether the stock with this id may take these parameters: they pass the
// stock schema, and every item cut from it (its own stock, a role's, or by
// default the first stock), unless known not to build, still builds its
// parts with them; items of other stocks are not built. A stock the design
// does not have yet carries no item. Fails with Invalid and the schema's or
// the first failing build's sentence. Items are built as the rebuild after
// the edit builds them, with the machine's values laid over the parameters
// where `machine` is set and reads, so the rebuild finds those builds kept;
// where it does not read, with the parameters alone (the rebuild then fails
// with the reader's sentence).
EditResult<> check_stock_params(const DesignState& state, std::string_view stock_id,
                                const document::ParamSet& params, const SectionValuesReader& machine);
// The same check against another stock list than the design's own (a list an
// edit is about to give it): which items are cut from the stock follows that list.
EditResult<> check_stock_params(const DesignState& state, std::span<const document::Stock> stocks,
                                std::string_view stock_id, const document::ParamSet& params,
                                const SectionValuesReader& machine);

}  // namespace kolvo::server
