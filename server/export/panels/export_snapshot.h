// One design for the whole of an export: the open design frozen as it stands
// once every stock's nest has landed (its items, stocks, nested jobs, manual
// layout, warnings, CAM and machine settings), as a session of its own that
// nothing edits and no nest thread writes to. Every writer of an export reads
// the frozen session, so every file of a job folder follows from one revision;
// an edit that lands meanwhile changes the live session only and is for the
// next export.
//
// The frozen session shares the live one's id and event sink (its progress
// reaches the same followers) but not its nest threads: all its slots have
// landed, so no read of it waits. A design closed or a server stopping while
// the export runs is seen through the run's cancellation token, as before.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "server/designs/state/design_state.h"

namespace kolvo::server {

// The design frozen once none of its nests runs and no multi-step operation
// holds its rebuild back, waiting for that at most `limit`. Fails with
// DesignClosed, with EditFailure::server_stopping() once the nest threads
// close, or with the nest wait's Invalid "the nest of stock {id} did not land
// within …". A stock whose nest failed keeps its failure: the writers that
// read its job fail as they would on the live design. Call it on a blocking
// thread, without the session's mutex.
EditResult<std::shared_ptr<DesignSession>> freeze_design_for_export(DesignSession& session,
                                                                    std::chrono::milliseconds limit);
EditResult<std::shared_ptr<DesignSession>> freeze_design_for_export(DesignSession& session);

// For tests: run by an export between its steps with the step's name
// ("frozen", "sheets", "warnings", "printed", "guides", "models", "texts", …),
// on the export's thread with no lock held (empty: nothing), so a test can
// land an edit at a chosen point without a sleep. Returns the hook it
// replaced, for the tests' scoped guard.
using ExportStepHook = std::function<void(std::string_view step)>;
ExportStepHook set_export_step_hook(ExportStepHook hook);
void run_export_step_hook(std::string_view step);

}  // namespace kolvo::server
