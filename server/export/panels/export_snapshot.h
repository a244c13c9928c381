// One design for the whole of an export: the open design frozen once every
// stock's nest has landed (items, stocks, nested jobs, manual layout,
// warnings, CAM and machine settings) as a session nothing edits and no nest
// thread writes to, so every file of a job folder follows from one revision;
// an edit that lands meanwhile is for the next export.
//
// The frozen session shares the live one's id and event sink (its progress
// reaches the same followers) but not its nest threads: all its slots have
// landed, so no read of it waits. A design closed or a server stopping during
// the export is seen through the run's cancellation token.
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
// close, or with the nest wait's Invalid
// "the nest of stock {id} did not land within …". A stock whose nest failed
// keeps its failure: the writers that read its job fail as they would on the
// live design. Call it on a blocking thread, without the session's mutex.
EditResult<std::shared_ptr<DesignSession>> freeze_design_for_export(DesignSession& session,
                                                                    std::chrono::milliseconds limit);
EditResult<std::shared_ptr<DesignSession>> freeze_design_for_export(DesignSession& session);

// For tests: run by an export between steps with the step's name ("frozen",
// "sheets", "warnings", "printed", "guides", "models", "texts", …), on the
// export's thread with no lock held, so a test can land an edit at a chosen
// point without a sleep; empty: nothing. Returns the hook it replaced.
using ExportStepHook = std::function<void(std::string_view step)>;
ExportStepHook set_export_step_hook(ExportStepHook hook);
void run_export_step_hook(std::string_view step);

}  // namespace kolvo::server
