// The end of every accepted edit: the rebuild re-derives the stocks (machine
// values laid over each), one job per stock, the parts and the manual
// layout's placements, then starts one nest thread per stock without waiting;
// the commit raises the revision and announces the design. A nest thread
// stores its result only while no later rebuild superseded it, wakes every
// waiter, and once every slot has landed sends one "design-updated".
//
// Locks: the rebuild, the commit, the shut-down and a landing hold the
// session's mutex; the design's events are raised with it held (the hub never
// takes it). Nothing here holds it while waiting for a thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/design_document.h"
#include "job/job_nest_records.h"
#include "server/designs/rebuild/stock_jobs.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// Reports only stages counted in more than one unit, as "design-progress".
class ProgressReporter final : public job::ProgressSink {
 public:
  ProgressReporter(std::string design_id, std::shared_ptr<DesignEvents> events)
      : design_id_(std::move(design_id)), events_(std::move(events)) {}
  void report(std::string_view stage, std::uint64_t done, std::uint64_t total) override;

 private:
  std::string design_id_;
  std::shared_ptr<DesignEvents> events_;
};

// Job after job, in the layout's order within a job; placements of pieces
// that are gone are dropped.
std::vector<document::PiecePose> kept_manual_placements(const std::vector<StockJob>& jobs,
                                                      const std::vector<document::PiecePose>& placements);

std::vector<std::string> stock_ids_of_jobs(const std::vector<StockJob>& jobs);

// Closed, its generation raised, its token cancelled; a slot without a
// current result fails with DesignClosed.
void close_nest_slot(NestSlot& slot);

// Exactly these stock ids, in this order: a kept stock's slot moves over
// unchanged; a new one gets a running slot (closed at once on a closed
// design); a gone stock's slot is closed and dropped, so its running nest
// sees its cancelled token.
void sync_stock_nests(DesignState& state, const std::vector<std::string>& stock_ids);

// The caller holds the session's mutex (`state` is the session's). Nothing
// while `rebuild_hold` is above zero; DesignClosed on a closed design;
// Invalid for a stock list, a build, the probe's final build or a manual
// layout that fails (slots untouched); Invalid
// "cannot start the nest: {reason}" when a nest thread cannot start: then no
// nest of this rebuild survives (slots handled so far failed with that
// sentence, generations raised, tokens cancelled) and the caller restores its
// snapshot.
//
// With `refuse_unnestable` (an edit's rebuild), an automatic stock whose job
// the edit takes past job::MAX_NEST_PIECES is refused with the nest's
// sentence before any nest starts, unless its nest had failed already: the
// design keeps a layout every view can draw. A design opened over the limit
// still opens, its nest failing with the same sentence.
EditResult<> rebuild_and_start_nest(const std::shared_ptr<DesignSession>& session, DesignState& state,
                                    bool refuse_unnestable = false);

// Under the same lock: nothing while `rebuild_hold` is above zero (but the
// commit is marked owed, so the next edit commits even if it changes nothing);
// DesignClosed on a closed design; else the revision goes up by one and its
// "design-updated" goes out at once when no slot runs, else is owed to the
// last slot's landing, so its summary is the new revision's, not the last
// nest's.
EditResult<> commit_rebuild(DesignSession& session, DesignState& state);

// Under its mutex the state and every slot are closed (close_nest_slot); then
// every waiter is woken. Waits for no thread.
void shut_down_design(DesignSession& session);

inline constexpr std::chrono::minutes kNestWaitLimit{10};

// The stock's current nested job (none: the default stock), waiting for it
// to land. Fails with the slot's failure, NotFound "no stock {id}",
// DesignClosed, EditFailure::server_stopping() once the nest threads close,
// or nest_wait_expired after `limit`. Blocks: call it on a blocking thread,
// never with the session's mutex held.
EditResult<NestedJob> await_stock_job(DesignSession& session, const std::optional<std::string>& stock_id,
                                      std::chrono::milliseconds limit = kNestWaitLimit);

// The caller holds the session's mutex. Whether a stock's nest still runs
// and will land: a slot neither landed nor closed, in an open design whose
// nest threads run.
bool nests_under_way(const DesignSession& session);

// The caller holds the session's mutex. None while the nest still runs (wait
// for the next landing), else what await_stock_job would give.
std::optional<EditResult<NestedJob>> landed_stock_job(const DesignSession& session,
                                                      const std::optional<std::string>& stock_id);

// Invalid "the nest of stock {id} did not land within {n} minutes" (or
// seconds).
EditFailure nest_wait_expired(std::string_view stock_id, std::chrono::milliseconds limit);

}  // namespace kolvo::server
