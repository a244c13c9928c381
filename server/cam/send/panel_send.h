// One machining step becomes one CAM project: created, set up (machine,
// heights, stock, material, notes), the step's SVG imported as one part,
// filled with the step's groups and operations, validated, given its Z datum,
// saved, its toolpaths generated and its G-code exported; then closed,
// whatever happened once its replica was open. Every write waits until the
// replica shows the revision it produced. A project that does not validate or
// whose toolpaths fail is an outcome (`valid` false), not an error.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cam_client/project/replica.h"
#include "cam_client/rest/calls.h"
#include "cam_client/rest/client.h"
#include "server/cam/send/records.h"

namespace kolvo::server {

// How long and how often the toolpath wait polls.
inline constexpr std::chrono::seconds kToolpathWaitLimit{900};
inline constexpr std::chrono::milliseconds kToolpathPoll{100};

// The toolpath wait's clock and pause, so that tests can run 900 s at once.
struct WaitClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};
// The monotonic clock, sleeping on the calling thread.
WaitClock steady_wait_clock();

// The entry strategy word of an entry mode: exactly "helix" or "ramp", else "auto".
std::string entry_strategy_word(std::string_view entry_mode);
// One PUT /projects/{id}/operations/{op}/entry_strategy per operation that is
// no group, in the replica's order at the start, each followed by the wait.
cam_client::CamResult<void> apply_entry_strategies(const cam_client::ProjectReplica& project, double ramp_angle,
                                                   std::string_view entry_mode);

// Starts the project's toolpath job and polls its status until "ready"
// (none), "failed" (its error, or "the toolpaths did not generate") or the
// limit ("the toolpaths did not generate within 15 minutes").
cam_client::CamResult<std::optional<std::string>> wait_for_toolpaths(const cam_client::ProjectReplica& project,
                                                                     const WaitClock& clock);

SentPanel failed_panel_outcome(const PanelStep& step, const std::string& project_file,
                               std::vector<std::string> issues);

// The export's programs in their order, each with the file-name suffix after
// the step's stem and the machine of its tool type. A program without G-code
// fails "internal"; so does one whose suffix could leave the step's folder or
// break its file name ("/", "\", "..", a control character) and two programs
// with one suffix, before anything is written.
cam_client::CamResult<std::vector<PanelProgram>> panel_programs(const cam_client::GcodeExportDto& exported);

cam_client::CamResult<SentPanel> send_panel_step(const std::shared_ptr<const cam_client::CamClient>& client,
                                                 const SendSettings& settings, const PanelStep& step,
                                                 const CutToolInfo& cut_tool, SendProgress& progress,
                                                 const WaitClock& clock = steady_wait_clock());

}  // namespace kolvo::server
