// The Export tab's logic towards the CAM application: the tool library
// (fetched once, kept until it is to be read again), the design's warnings,
// the CAM settings write, the job export and the spoilboard pins.
//
// Every command: on the Qt thread it copies what it needs under the lock and
// posts a lane task holding copies and a weak handle; the outcome comes back
// on the Qt thread (dropped when pane or model is gone), changes the state
// under the lock and pushes the view after releasing it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/cam_machine.h"
#include "api_model/cam_settings.h"
#include "api_model/cam_tool.h"
#include "base/result.h"
#include "client/calls_export.h"
#include "client/client.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kCamNotRunning =
    "Quorvane isn't running. Start it to choose its tools: its tab opens once it answers. Without it, Export job "
    "writes the SVGs but no G-code.";
inline constexpr std::string_view kCamNoTools = "Quorvane has no tools configured.";
// File > Drill spoilboard pins… while the Export tab says Quorvane isn't
// running (the same state, the same words).
inline constexpr std::string_view kSpoilboardCamNotRunning =
    "Quorvane isn't running. Start it to drill the spoilboard's pin row.";
inline constexpr std::string_view kSpoilboardExportOff =
    "The Quorvane export is turned off. Turn it on in Edit > Preferences > Quorvane to drill the spoilboard's pin "
    "row.";
inline constexpr std::string_view kCamExportOff =
    "The Quorvane export is turned off. Turn it on in Edit > Preferences > Quorvane. Export job writes the SVGs but "
    "no G-code.";

std::string send_failure_text(const client::ClientError& error);

// Hands the view over after releasing the lock.
void build_export_pane(ExportPaneState& pane);

// Decided once the tools are known.
void pick_default_material(ExportPaneState& pane);

struct CamLibrary {
  std::vector<api_model::CamTool> tools;
  std::vector<api_model::CamMachine> machines;
};

// Lenient: "id" and "name" texts, "enabled", "default", "laser", "spindle"
// booleans, other members passed over, a missing one empty or false. A
// repeated member, a wrong type, no array or text after it fails.
Result<std::vector<api_model::CamMachine>> decode_cam_machines(std::string_view body);

// Every tool preset, then the machines.
client::ClientResult<CamLibrary> fetch_cam_library(const client::Client& client);

// Unless loaded, already fetching or switched off.
void start_tools_fetch(ExportPaneState& pane);

// Qt thread; a status line when the library became loaded or was lost.
void finish_tools_fetch(ExportPaneState& pane, client::ClientResult<CamLibrary> answer);

// Off empties the library and says why; on fetches it. A repeat changes nothing.
void set_quorvane_export(ExportPaneState& pane, bool on);

// The board total is over every stock.
struct CamReadiness {
  std::vector<api_model::CamWarning> warnings;
  std::int32_t board_count = 0;
};
client::ClientResult<CamReadiness> fetch_warnings_and_boards(const client::Client& client,
                                                             const std::string& design_id,
                                                             const std::vector<std::string>& stock_ids);

// On the background lane, one in flight: an ask meanwhile folds into one
// more and the answer it overtakes is passed over. Another design than last
// asked for starts from no warnings and no boards.
void cam_readiness_task(ExportPaneState& pane);

// Dropped when `design_id` is no longer current.
void finish_warnings_fetch(ExportPaneState& pane, const std::string& design_id,
                           client::ClientResult<CamReadiness> answer);

void install_export_hooks(PaneHooks& hooks);

// The pane takes `after` at once, the design is marked unsaved and the merge
// patch from the settings before is sent on the writes lane. False (nothing
// changed or sent) without a design.
bool send_cam_settings(AppModel& model, const api_model::CamSettings& after);

std::optional<std::filesystem::path> design_file_path(const AppModel& model);

// Asks for the folder first; `gcode` false writes the files only.
void start_export(AppModel& model, bool gcode);

client::JobExportRequest export_request(std::string folder, std::optional<std::int32_t> panel, bool gcode,
                                        bool models, bool printed, bool guides);

// Asks for the router tool and folder; the outcome goes to the status line.
void start_spoilboard_pins(AppModel& model);

}  // namespace kolvo::ui
