#include "server/export/panels/export_snapshot.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "server/designs/rebuild/rebuild.h"

namespace kolvo::server {
namespace {

std::mutex step_hook_lock;
ExportStepHook step_hook;  // guarded by step_hook_lock

// The id of a stock whose nest still runs or which a held operation will
// rebuild; none when the state can be frozen now. Fails when waiting cannot
// help: the design closed or the nest threads stopped.
EditResult<std::optional<std::string>> not_yet_frozen(const DesignSession& session) {
  const DesignState& state = session.state;
  if (state.closed) return fail(EditFailure::design_closed());
  for (const auto& [id, slot] : state.nest_slots) {
    if (slot.landed()) continue;
    std::optional<EditResult<NestedJob>> landed = landed_stock_job(session, id);
    if (landed && !*landed) return fail(std::move(landed->error()));
    return std::optional<std::string>(id);
  }
  if (state.rebuild_hold > 0) return std::optional<std::string>(state.stocks.default_id);
  return std::optional<std::string>();
}

// The slot as a frozen session keeps it: its landed result or failure only.
NestSlot frozen_slot(const NestSlot& slot) {
  NestSlot frozen;
  frozen.failure = slot.failure;
  frozen.generation = slot.generation;
  frozen.result = slot.result;
  frozen.parts = slot.parts;
  frozen.last_good = slot.last_good;
  frozen.last_good_summary = slot.last_good_summary;
  frozen.closed = true;  // no nest is ever started for it
  return frozen;
}

}  // namespace

EditResult<std::shared_ptr<DesignSession>> freeze_design_for_export(DesignSession& session,
                                                                    std::chrono::milliseconds limit) {
  // The machine values are the settings store's, read once outside the
  // design's mutex; every writer then reads this copy.
  std::optional<Result<mark_base::Settings>> machine;
  if (session.readers.machine) machine.emplace(session.readers.machine());

  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds kStopCheck{250};  // as await_stock_job looks at the threads
  const Clock::time_point deadline = Clock::now() + limit;
  DesignState frozen;
  {
    std::unique_lock lock(session.mutex);
    for (;;) {
      KOLVO_TRY(const std::optional<std::string> waiting, not_yet_frozen(session));
      if (!waiting) break;
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return fail(nest_wait_expired(*waiting, limit));
      session.nest_landed.wait_until(lock, std::min(deadline, now + kStopCheck));
    }
    const DesignState& live = session.state;
    static_cast<DesignSnapshot&>(frozen) = clone_design_state(live);
    for (const auto& [id, slot] : live.nest_slots) frozen.nest_slots.insert_or_assign(id, frozen_slot(slot));
    frozen.revision = live.revision;
    frozen.saved_revision = live.saved_revision;
    frozen.file_path = live.file_path;
  }
  SectionReaders readers = session.readers;
  if (machine) readers.machine = [values = std::move(*machine)] { return values; };
  return std::make_shared<DesignSession>(session.id, session.events, std::move(readers), std::weak_ptr<NestThreads>(),
                                         session.setup, std::move(frozen));
}

EditResult<std::shared_ptr<DesignSession>> freeze_design_for_export(DesignSession& session) {
  return freeze_design_for_export(session, kNestWaitLimit);
}

ExportStepHook set_export_step_hook(ExportStepHook hook) {
  std::lock_guard lock(step_hook_lock);
  return std::exchange(step_hook, std::move(hook));
}

void run_export_step_hook(std::string_view step) {
  ExportStepHook hook;
  {
    std::lock_guard lock(step_hook_lock);
    hook = step_hook;
  }
  if (hook) hook(step);
}

}  // namespace kolvo::server
