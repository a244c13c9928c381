// The end of every accepted edit of the open design: the rebuild re-derives
// the stocks (machine values laid over each), one job per stock, the design's
// parts and the manual layout's placements from the edited state, then starts
// one nest thread per stock and returns without waiting; the commit raises the
// revision and announces the design. Each nest thread stores its result in its
// stock's slot only while no later rebuild has superseded it, wakes every
// waiter, and once every slot has landed sends one "design-updated".
//
// Locks: the rebuild, the commit, the shut-down and a nest thread's landing
// hold the session's mutex; the design's events are raised with it held (the
// hub never takes it). Nothing here holds it while waiting for a thread.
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

// Reports a rebuild's stages as "design-progress" of the design, only for a
// stage counted in more than one unit.
class ProgressReporter final : public job::ProgressSink {
 public:
  ProgressReporter(std::string design_id, std::shared_ptr<DesignEvents> events)
      : design_id_(std::move(design_id)), events_(std::move(events)) {}
  void report(std::string_view stage, std::uint64_t done, std::uint64_t total) override;

 private:
  std::string design_id_;
  std::shared_ptr<DesignEvents> events_;
};

// The manual layout's placements of each job's pieces, job after job, in the
// layout's order within a job: placements of pieces that no longer exist go.
std::vector<document::PiecePose> kept_manual_placements(const std::vector<StockJob>& jobs,
                                                      const std::vector<document::PiecePose>& placements);

std::vector<std::string> stock_ids_of_jobs(const std::vector<StockJob>& jobs);

// Closes a slot: closed, its generation raised, its token cancelled, and a
// slot without a current result fails with DesignClosed.
void close_nest_slot(NestSlot& slot);

// Makes the slots hold exactly these stock ids, in this order: a kept stock's
// slot moves over unchanged; a new one gets a running slot (closed at once
// when the design is closed); the slot of a stock that went is closed and
// dropped, so its running nest sees its cancelled token.
void sync_stock_nests(DesignState& state, const std::vector<std::string>& stock_ids);

// The rebuild, with the session's mutex held by the caller (`state` is the
// session's). Does nothing while `rebuild_hold` is above zero; fails with
// DesignClosed on a closed design, with Invalid for a stock list, a build, the
// probe's final build or a manual layout that fails (the slots untouched), and
// with Invalid "cannot start the nest: {reason}" when a nest thread cannot
// start: then no nest of this rebuild survives (the slots handled so far are
// failed with that sentence, their generations raised and their tokens
// cancelled) and the caller restores its snapshot.
//
// With `refuse_unnestable` (an edit's rebuild), a stock nested automatically
// whose job the edit takes past job::MAX_NEST_PIECES is refused with the
// nest's sentence before any nest starts, unless that stock's nest had failed
// already: the design keeps a layout every view can draw. A design opened
// over the limit still opens, its nest failing with the same sentence.
EditResult<> rebuild_and_start_nest(const std::shared_ptr<DesignSession>& session, DesignState& state,
                                    bool refuse_unnestable = false);

// The commit after a successful rebuild, under the same lock: nothing while
// `rebuild_hold` is above zero; DesignClosed on a closed design; else the
// revision goes up by one and its one "design-updated" goes out at once when
// no slot runs, else it is owed to the landing of the last slot, so that its
// summary is the new revision's and not the last nest's.
EditResult<> commit_rebuild(DesignSession& session, DesignState& state);

// Closes the design: under its mutex the state is closed and every slot closed
// (close_nest_slot); then every waiter is woken. Waits for no thread.
void shut_down_design(DesignSession& session);

// The longest wait for a stock's nest.
inline constexpr std::chrono::minutes kNestWaitLimit{10};

// The current nested job of the stock (none: the default stock), waiting for
// it to land. Fails with the slot's failure, with NotFound "no stock {id}",
// with DesignClosed, with EditFailure::server_stopping() once the nest
// threads close, or with Invalid "the nest of stock {id} did not land within
// {n} minutes" (or seconds) after `limit`. Blocks its thread: call it on a
// blocking thread only, never with the session's mutex held.
EditResult<NestedJob> await_stock_job(DesignSession& session, const std::optional<std::string>& stock_id,
                                      std::chrono::milliseconds limit = kNestWaitLimit);

// What await_stock_job would answer now, with the session's mutex held by the
// caller: none while the stock's nest is still running (the caller waits for
// the next landing), else the job or the failure await_stock_job gives.
std::optional<EditResult<NestedJob>> landed_stock_job(const DesignSession& session,
                                                      const std::optional<std::string>& stock_id);

// Invalid "the nest of stock {id} did not land within {n} minutes" (or
// seconds), for a wait of `limit`.
EditFailure nest_wait_expired(std::string_view stock_id, std::chrono::milliseconds limit);

}  // namespace kolvo::server
