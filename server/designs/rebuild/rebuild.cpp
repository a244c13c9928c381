#include "server/designs/rebuild/rebuild.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <set>
#include <utility>

#include "base/cancellation.h"
#include "base/log.h"
#include "base/saturate.h"
#include "design/store/layout_pieces.h"
#include "job/nest_job.h"
#include "job/place_job.h"
#include "job/placement_checks.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/designs/summary/sheet_summary.h"

namespace kolvo::server {

namespace {

std::int32_t revision_for_events(std::uint32_t revision) { return saturating_narrow<std::int32_t>(revision); }

// What "design-updated" carries when no stock gives a summary.
api_model::SheetSummary empty_summary() {
  api_model::SheetSummary summary;
  summary.fits = false;
  return summary;
}

bool every_slot_landed(const DesignState& state) {
  return std::all_of(state.nest_slots.begin(), state.nest_slots.end(),
                     [](const auto& entry) { return entry.second.landed(); });
}

// The manual layout's placements of one job's pieces, in the layout's order.
std::vector<document::PiecePose> placements_of_job(const job::BuiltJob& job,
                                                 const std::vector<document::PiecePose>& placements) {
  return job::collect_piece_name_set(placements, job.pieces);
}

// What a nest thread owns.
struct NestRun {
  std::weak_ptr<DesignSession> session;
  std::shared_ptr<DesignEvents> events;
  std::string design_id;
  std::string stock_id;
  std::shared_ptr<const job::BuiltJob> job;
  std::optional<std::vector<document::PiecePose>> manual;  // set: the manual layout's placements of this job
  NestedJob previous;                                     // the automatic nest's previous result
  std::shared_ptr<const job::StoredNest> stored;          // the layout the file kept, until one lands
  std::shared_ptr<nest::PlacementMemory> placements;      // the stock's
  CancelToken token;
  std::uint64_t generation = 0;
};

// The thread's outcome: a nested job, the pipeline's failure, or a panic.
struct NestOutcome {
  std::optional<Result<job::JobNest, nest::NestError>> result;  // none: it panicked
  // A good result as it lands, and what it nests to in the sheet summary;
  // both measured before the session's lock is taken. The summary is null
  // when it was not measured (the nest was cancelled, the measure failed).
  std::shared_ptr<const job::JobNest> nested;
  std::shared_ptr<const api_model::SheetSummary> summary;
};

NestOutcome nest_outcome(const NestRun& run) {
  NestOutcome outcome;
  run_with_token(&run.token, [&] {
    // The stock's placements: a re-nest after an edit finds every search of
    // an unchanged board and part answered.
    const nest::ScopedPlacementMemory placements(run.placements);
    try {
      if (run.manual) {
        outcome.result = job::place_job(*run.job, *run.manual);
      } else {
        auto reporter = std::make_shared<ProgressReporter>(run.design_id, run.events);
        outcome.result = job::nest_job(*run.job, reporter, run.previous.get(), run.stored.get());
      }
    } catch (...) {
      log::log_panic("a nest", std::current_exception());
      outcome.result.reset();
    }
  });
  return outcome;
}

// Shares a good result and measures its summary, outside the session's lock
// so that edits and readers do not wait for the offsets. A nest already
// overtaken is not measured: it will not land.
void measure_outcome(const NestRun& run, NestOutcome& outcome) {
  if (!outcome.result || !*outcome.result || run.token.is_cancelled()) return;
  try {
    outcome.nested = std::make_shared<const job::JobNest>(std::move(*outcome.result).value());
    Result<api_model::SheetSummary> summary = nest_sheet_summary(*outcome.nested);
    if (summary) outcome.summary = std::make_shared<const api_model::SheetSummary>(std::move(*summary));
  } catch (...) {
    // Left unmeasured: the summary is measured where it is asked for.
    outcome.summary.reset();
  }
}

// The landing rebuild.h describes, under the session's mutex.
void land_outcome(DesignSession& session, const NestRun& run, NestOutcome outcome) {
  DesignState& state = session.state;
  NestSlot* slot = state.nest_slots.find(run.stock_id);
  if (slot != nullptr) {
    const bool current = slot->generation == run.generation;
    if (!outcome.result) {
      if (current && slot->result == nullptr) slot->failure = EditFailure::invalid("the nest failed unexpectedly");
    } else if (current) {
      Result<job::JobNest, nest::NestError>& result = *outcome.result;
      if (run.stored != nullptr && (outcome.nested != nullptr || result)) state.stored_nests.erase(run.stock_id);
      if (outcome.nested != nullptr) {
        slot->result = std::move(outcome.nested);
        slot->last_good = slot->result;
        slot->last_good_summary = std::move(outcome.summary);
      } else if (result) {
        slot->result = std::make_shared<const job::JobNest>(std::move(result).value());
        slot->last_good = slot->result;
        slot->last_good_summary.reset();
      } else if (!result.error().is_cancelled()) {
        slot->failure = nest_error_to_message(result.error());
      }
    }
  }
  if (state.nest_pending && every_slot_landed(state)) {
    state.nest_pending = false;
    session.events->design_updated(session.id, revision_for_events(state.revision),
                                   design_sheet_summary(state.nest_slots).value_or(empty_summary()));
  }
}

void run_stock_nest(const NestRun& run) {
  NestOutcome outcome = nest_outcome(run);
  measure_outcome(run, outcome);
  std::shared_ptr<DesignSession> session = run.session.lock();
  if (session == nullptr) return;
  {
    std::lock_guard lock(session->mutex);
    land_outcome(*session, run, std::move(outcome));
  }
  session->announce_landing();
}

// Builds the jobs; with the probe flag set and a failing build, finds and
// records each item that fails alone, then builds once more without them.
Result<std::vector<StockJob>, nest::NestError> build_jobs_with_probe(const std::vector<document::Stock>& stocks,
                                                                      DesignState& state, bool probe,
                                                                      job::ProgressSink* progress) {
  auto jobs = build_stock_jobs(stocks, clone_items_for_rebuild(state.unbuildable_items, state.items), progress);
  if (jobs || !probe) return jobs;
  for (std::size_t i = 0; i < state.items.size(); ++i) {
    // One build per item: a stop (or a newer edit's cancel) ends the probe.
    if (current_token_cancelled()) return nest::fail(nest::NestError::cancelled());
    const StoredItem& item = state.items[i];
    if (state.unbuildable_items.contains(item.id)) continue;
    std::vector<design::JobItem> alone = clone_items_for_rebuild({}, state.items);
    for (std::size_t j = 0; j < alone.size(); ++j)
      if (j != i) alone[j].enabled = false;
    auto trial = build_stock_jobs(stocks, alone, nullptr);
    if (!trial) record_unbuildable_item(state.unbuildable_items, item.id, trial.error().text());
  }
  return build_stock_jobs(stocks, clone_items_for_rebuild(state.unbuildable_items, state.items), progress);
}

// A slot started by a rebuild that then failed: none of its results may land,
// and a reader waiting for it gets `failure`.
void fail_started_slot(NestSlot& slot, EditFailure failure) {
  ++slot.generation;
  slot.token.cancel();
  slot.result.reset();
  slot.failure = std::move(failure);
}

}  // namespace

void ProgressReporter::report(std::string_view stage, std::uint64_t done, std::uint64_t total) {
  if (total > 1 && events_ != nullptr) events_->design_progress(design_id_, stage, done, total);
}

std::vector<document::PiecePose> kept_manual_placements(const std::vector<StockJob>& jobs,
                                                      const std::vector<document::PiecePose>& placements) {
  std::vector<document::PiecePose> kept;
  for (const StockJob& job : jobs) {
    const std::vector<document::PiecePose> own = placements_of_job(job.job, placements);
    kept.insert(kept.end(), own.begin(), own.end());
  }
  return kept;
}

std::vector<std::string> stock_ids_of_jobs(const std::vector<StockJob>& jobs) {
  std::vector<std::string> ids;
  ids.reserve(jobs.size());
  for (const StockJob& job : jobs) ids.push_back(job.stock_id);
  return ids;
}

void close_nest_slot(NestSlot& slot) {
  slot.closed = true;
  ++slot.generation;
  slot.token.cancel();
  if (slot.result == nullptr) slot.failure = EditFailure::design_closed();
}

void sync_stock_nests(DesignState& state, const std::vector<std::string>& stock_ids) {
  definition::OrderedMap<NestSlot> slots;
  std::set<std::string, std::less<>> taken;
  for (const std::string& id : stock_ids) {
    NestSlot* old = taken.contains(id) ? nullptr : state.nest_slots.find(id);
    if (old != nullptr) {
      taken.insert(id);
      slots.insert_or_assign(id, std::move(*old));
      continue;
    }
    NestSlot fresh;
    if (state.closed) close_nest_slot(fresh);
    slots.insert_or_assign(id, std::move(fresh));
  }
  for (auto& [id, slot] : state.nest_slots) {
    if (!taken.contains(id)) close_nest_slot(slot);
  }
  state.nest_slots = std::move(slots);
}

namespace {

// Every stock's job of the design as it stands, each told how many pieces
// the whole design has: the export numbers panels across every stock, and
// each stock's boards leave room for the widest such counter.
EditResult<std::vector<StockJob>> build_design_jobs(const std::shared_ptr<DesignSession>& session, DesignState& state,
                                                    ProgressReporter& reporter) {
  KOLVO_TRY(const std::vector<document::Stock> stocks, rebuild_stock_list(state.stocks, session->readers.machine));
  const bool probe = state.isolate_unbuildable;
  state.isolate_unbuildable = false;
  auto built = build_jobs_with_probe(stocks, state, probe, &reporter);
  if (!built) return fail(nest_error_to_message(built.error()));
  std::vector<StockJob> jobs = std::move(*built);
  std::uint64_t design_pieces = 0;
  for (const StockJob& job : jobs) design_pieces += job.job.pieces.size();
  for (StockJob& job : jobs) job.job.design_pieces = design_pieces;
  return jobs;
}

// The manual layout's placements of the pieces `jobs` still have, each
// piece placed once; none when the design is nested automatically.
EditResult<std::optional<std::vector<document::PiecePose>>> manual_placements_of(const std::vector<StockJob>& jobs,
                                                                               const DesignState& state) {
  if (!state.manual_layout) return std::optional<std::vector<document::PiecePose>>();
  std::vector<document::PiecePose> kept = kept_manual_placements(jobs, *state.manual_layout);
  if (Status once = design::store::check_pieces_placed_once(kept); !once) return fail(invalid_from(once.error()));
  return std::optional<std::vector<document::PiecePose>>(std::move(kept));
}

// A closed slot starts no nest: it takes its parts at once.
void settle_closed_slot(NestSlot& slot, const PartList& parts) {
  slot.parts = parts;
  ++slot.generation;
  slot.result.reset();
  slot.token.cancel();
  slot.failure = EditFailure::design_closed();
}

// Readies an open slot for a new nest (a new generation and token, the old
// nest cancelled) and gives back the parts it had.
PartList restart_slot(NestSlot& slot) {
  PartList before = std::exchange(slot.parts, {});
  ++slot.generation;
  slot.result.reset();
  slot.token.cancel();
  slot.failure.reset();
  slot.token = CancelToken();
  return before;
}

// The nest of one stock's job into its slot: at the manual placements when
// there are some, else from the slot's last good layout.
NestRun nest_run_of(const std::shared_ptr<DesignSession>& session, StockJob& job, const NestSlot& slot,
                    const std::optional<std::vector<document::PiecePose>>& manual, const DesignState& state) {
  NestRun run;
  run.session = session;
  run.events = session->events;
  run.design_id = session->id;
  run.stock_id = job.stock_id;
  if (manual) {
    run.manual = placements_of_job(job.job, *manual);
  } else {
    run.previous = slot.last_good;
    // Until a nest given it lands: the design's first nests may be cancelled
    // by an edit that leaves the pieces as they were.
    if (const auto found = state.stored_nests.find(job.stock_id); found != state.stored_nests.end())
      run.stored = found->second;
  }
  run.job = std::make_shared<const job::BuiltJob>(std::move(job.job));
  run.token = slot.token;
  run.placements = slot.placements;
  run.generation = slot.generation;
  return run;
}

Status start_nest_thread(const std::shared_ptr<NestThreads>& threads, const NestSlot& slot, NestRun run) {
  if (threads == nullptr) return fail("the server is stopping");
  return threads->start("kolvo-nest-" + std::to_string(slot.generation), slot.token,
                        [run = std::move(run)] { run_stock_nest(run); });
}

// The refusal rebuild.h describes; a stock already past the limit before the
// edit (a design opened so) may be edited on, its quantities lowered a step
// at a time, say.
EditResult<> refuse_past_nest_limit(const DesignState& state, const std::vector<StockJob>& jobs) {
  for (const StockJob& job : jobs) {
    if (job.job.pieces.size() <= job::MAX_NEST_PIECES) continue;
    const NestSlot* slot = state.nest_slots.find(job.stock_id);
    if (slot != nullptr && slot->pieces > job::MAX_NEST_PIECES) continue;
    return fail(nest_error_to_message(job::too_many_to_nest(job.job.pieces.size(), job.job.stock_name)));
  }
  return {};
}

// A nest this rebuild started, with the parts its slot had before.
struct StartedNest {
  NestSlot* slot;
  PartList before;
  std::size_t job;     // the job's place in the rebuild's jobs
  std::size_t pieces;  // how many pieces the job cuts
};

void take_job_parts(DesignState& state, std::vector<PartList>& job_parts) {
  state.parts.clear();
  for (PartList& parts : job_parts) std::move(parts.begin(), parts.end(), std::back_inserter(state.parts));
}

// A nest thread could not start: that slot and every nest this rebuild
// already started fail with the sentence and get their old parts back, so
// none of them lands.
EditResult<> fail_rebuild_start(const std::shared_ptr<DesignSession>& session, DesignState& state,
                                const std::shared_ptr<NestThreads>& threads, NestSlot& slot, PartList before,
                                std::vector<StartedNest>& started, std::vector<PartList>& job_parts,
                                const std::string& why) {
  // A stop is no fault of the request: the readers waiting for these nests
  // are told the server stops, as the edit is.
  const EditFailure failure = threads == nullptr || threads->closed()
                                  ? EditFailure::server_stopping()
                                  : EditFailure::invalid("cannot start the nest: " + why);
  fail_started_slot(slot, failure);
  slot.parts = std::move(before);
  for (StartedNest& other : started) {
    fail_started_slot(*other.slot, failure);
    other.slot->parts = std::move(other.before);
  }
  take_job_parts(state, job_parts);
  session->announce_landing();
  return fail(failure);
}

}  // namespace

EditResult<> rebuild_and_start_nest(const std::shared_ptr<DesignSession>& session, DesignState& state,
                                    bool refuse_unnestable) {
  if (state.rebuild_hold > 0) return {};
  if (state.closed) return fail(EditFailure::design_closed());
  ProgressReporter reporter(session->id, session->events);
  KOLVO_TRY(std::vector<StockJob> jobs, build_design_jobs(session, state, reporter));
  KOLVO_TRY(const std::optional<std::vector<document::PiecePose>> manual, manual_placements_of(jobs, state));
  if (refuse_unnestable && !manual) KOLVO_TRY_STATUS(refuse_past_nest_limit(state, jobs));

  // Nothing fails with a design error past this point but a thread's start.
  // Each job's part list is taken out of it (the nest reads none of them) and
  // handed to its slot and the state once the nests run, beside them.
  std::vector<PartList> job_parts;
  job_parts.reserve(jobs.size());
  for (StockJob& job : jobs) job_parts.push_back(std::move(job.job.geometries));
  if (manual) state.manual_layout = manual;
  sync_stock_nests(state, stock_ids_of_jobs(jobs));

  std::vector<StartedNest> started;
  for (std::size_t at = 0; at < jobs.size(); ++at) {
    NestSlot* slot = state.nest_slots.find(jobs[at].stock_id);
    if (slot == nullptr) continue;
    if (slot->closed) {
      settle_closed_slot(*slot, job_parts[at]);
      continue;
    }
    PartList before = restart_slot(*slot);
    const std::size_t pieces = jobs[at].job.pieces.size();
    NestRun run = nest_run_of(session, jobs[at], *slot, manual, state);
    const std::shared_ptr<NestThreads> threads = session->nests.lock();
    if (Status start = start_nest_thread(threads, *slot, std::move(run)); !start)
      return fail_rebuild_start(session, state, threads, *slot, std::move(before), started, job_parts,
                                start.error().message);
    started.push_back({slot, std::move(before), at, pieces});
  }
  // The nests run; they land only after this edit lets go of the session.
  for (const StartedNest& each : started) {
    each.slot->parts = job_parts[each.job];
    each.slot->pieces = each.pieces;
  }
  take_job_parts(state, job_parts);
  return {};
}

EditResult<> commit_rebuild(DesignSession& session, DesignState& state) {
  if (state.rebuild_hold > 0) {
    state.commit_owed = true;
    return {};
  }
  if (state.closed) return fail(EditFailure::design_closed());
  ++state.revision;
  state.commit_owed = false;
  state.nest_pending = std::any_of(state.nest_slots.begin(), state.nest_slots.end(),
                                   [](const auto& entry) { return entry.second.result == nullptr; });
  // While a nest runs the frame is owed to its landing (land_outcome sends it).
  if (state.nest_pending) return {};
  if (std::optional<api_model::SheetSummary> summary = design_sheet_summary(state.nest_slots))
    session.events->design_updated(session.id, revision_for_events(state.revision), std::move(*summary));
  return {};
}

void shut_down_design(DesignSession& session) {
  {
    std::lock_guard lock(session.mutex);
    session.state.closed = true;
    for (auto& [id, slot] : session.state.nest_slots) close_nest_slot(slot);
    for (const CancelToken& fill : session.state.fill_tokens) fill.cancel();
  }
  session.announce_landing();
}

bool nests_under_way(const DesignSession& session) {
  const std::shared_ptr<NestThreads> threads = session.nests.lock();
  if (session.state.closed || threads == nullptr || threads->closed()) return false;
  return std::any_of(session.state.nest_slots.begin(), session.state.nest_slots.end(),
                     [](const auto& entry) { return !entry.second.landed() && !entry.second.closed; });
}

std::optional<EditResult<NestedJob>> landed_stock_job(const DesignSession& session,
                                                      const std::optional<std::string>& stock_id) {
  const DesignState& state = session.state;
  const std::string id = stock_id.value_or(state.stocks.default_id);
  const NestSlot* slot = state.nest_slots.find(id);
  if (slot == nullptr) return EditResult<NestedJob>(fail(EditFailure::not_found("no stock " + id)));
  if (slot->result != nullptr) return EditResult<NestedJob>(slot->result);
  if (slot->failure) return EditResult<NestedJob>(fail(*slot->failure));
  if (state.closed) return EditResult<NestedJob>(fail(EditFailure::design_closed()));
  const std::shared_ptr<NestThreads> threads = session.nests.lock();
  if (threads == nullptr || threads->closed())
    return EditResult<NestedJob>(fail(EditFailure::server_stopping()));
  return std::nullopt;
}

EditFailure nest_wait_expired(std::string_view stock_id, std::chrono::milliseconds limit) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(limit).count();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  const auto counted = [](long long n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
  };
  const std::string span = minutes >= 1 ? counted(minutes, "minute") : counted(seconds, "second");
  return EditFailure::invalid("the nest of stock " + std::string(stock_id) + " did not land within " + span);
}

EditResult<NestedJob> await_stock_job(DesignSession& session, const std::optional<std::string>& stock_id,
                                      std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  // Stopping the server closes the nest threads, which notifies no session:
  // waiters look at the threads' state at least this often.
  constexpr std::chrono::milliseconds kStopCheck{250};
  const Clock::time_point deadline = Clock::now() + limit;
  std::unique_lock lock(session.mutex);
  for (;;) {
    if (std::optional<EditResult<NestedJob>> landed = landed_stock_job(session, stock_id))
      return std::move(*landed);
    const Clock::time_point now = Clock::now();
    if (now >= deadline)
      return fail(nest_wait_expired(stock_id.value_or(session.state.stocks.default_id), limit));
    session.nest_landed.wait_until(lock, std::min(deadline, now + kStopCheck));
  }
}

}  // namespace kolvo::server
