// The Export pane's logic, the Export tab's side towards the CAM application:
// the view rebuilt whole from the pane state, the tool library (tools and
// machines) fetched once and kept until it is to be read again, the design's
// warnings and board total, the export switch, the CAM settings write, the
// job export with its progress and report, and the spoilboard pin row.
//
// Every command runs in three steps: on the Qt thread it copies what it needs
// (the pane's lock held only for the copy) and posts a lane task; the task
// holds copies and a weak handle and posts its outcome back through the UI
// executor; the Qt-thread step upgrades the handle (a pane or model that is
// gone drops the outcome), changes the state under the lock and pushes the
// view after releasing it.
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

// The failure sentence of a client error for the CAM and export commands.
std::string send_failure_text(const client::ClientError& error);

// Builds the view from the pane state (under its lock) and hands it to the
// pane's view after releasing the lock.
void build_export_pane(ExportPaneState& pane);

// Settles the material filter from the stock's material and the tools (the
// filter is decided once tools are known).
void pick_default_material(ExportPaneState& pane);

// The CAM application's library as the server lists it.
struct CamLibrary {
  std::vector<api_model::CamTool> tools;
  std::vector<api_model::CamMachine> machines;
};

// The machines answer, read leniently: an array of objects whose "id" and
// "name" are texts and "enabled", "default", "laser", "spindle" booleans,
// other members passed over, a missing one empty or false. A repeated
// member, a wrong type, anything but an array or text after it fails.
Result<std::vector<api_model::CamMachine>> decode_cam_machines(std::string_view body);

// The lane step: every tool preset, then the machines.
client::ClientResult<CamLibrary> fetch_cam_library(const client::Client& client);

// Starts the library fetch unless the library is loaded, a fetch runs or the
// export is switched off.
void start_tools_fetch(ExportPaneState& pane);

// Applies the library answer on the Qt thread: the lists, the notice, a
// status line when the library became loaded or was lost, the view.
void finish_tools_fetch(ExportPaneState& pane, client::ClientResult<CamLibrary> answer);

// The export switch: off empties the library and says why; on fetches it.
// A repeated value changes nothing.
void set_quorvane_export(ExportPaneState& pane, bool on);

// The design's warnings and its board total over every stock.
struct CamReadiness {
  std::vector<api_model::CamWarning> warnings;
  std::int32_t board_count = 0;
};
client::ClientResult<CamReadiness> fetch_warnings_and_boards(const client::Client& client,
                                                             const std::string& design_id,
                                                             const std::vector<std::string>& stock_ids);

// Posts the readiness fetch for the pane's design on the background lane
// (one in flight: an ask meanwhile is folded into one more after it, and the
// answer it overtakes is passed over); a design other than the one asked for
// last starts from no warnings and no boards.
void cam_readiness_task(ExportPaneState& pane);

// Applies a readiness answer for `design_id`; one for a design that is no
// longer the current one is dropped.
void finish_warnings_fetch(ExportPaneState& pane, const std::string& design_id,
                           client::ClientResult<CamReadiness> answer);

// Fills the Export pane's hooks with the functions above.
void install_export_hooks(PaneHooks& hooks);

// The CAM settings write: the pane takes `after` at once, the design is
// marked unsaved and the merge patch from the pane's settings before to
// `after` is sent on the writes lane; refusals are worded by
// send_failure_text. False (nothing changed or sent) without a design.
bool send_cam_settings(AppModel& model, const api_model::CamSettings& after);

// The design's file as the application state holds it; none without one.
std::optional<std::filesystem::path> design_file_path(const AppModel& model);

// The job export: asks for the folder, marks the pane running, shows the
// progress and posts the request; `gcode` false writes the files only.
void start_export(AppModel& model, bool gcode);

// The request body of an export, from the pane's options.
client::JobExportRequest export_request(std::string folder, std::optional<std::int32_t> panel, bool gcode,
                                        bool models, bool printed, bool guides);

// The spoilboard pin row: the router tools, the user's tool and folder, the
// program written by the server, the outcome in the status line.
void start_spoilboard_pins(AppModel& model);

}  // namespace kolvo::ui
