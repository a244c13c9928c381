// The job export run: the open design's whole job written into a folder
// the caller chose (every panel's sheets, the items' models and guides, the
// CAM projects and programs when asked, each panel's instructions and the
// README), with the reason when no G-code could be made. Whatever fails,
// and wherever the run is cut off, the folder holds the previous export or
// the new one, never a mix: nothing is written before the folder's checks
// pass, the previous export is set aside first and put back by the export
// folder's undo, and the folder's turn is held from the checks to the end.
//
// Runs on one thread from start to end (a design work thread: the design's
// close and the server's stop cancel its token, checked between steps and
// inside the CAM send). The design's lock is taken only inside the reads
// the steps make; no lock is held across a CAM call or a file write.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api_model/job_export.h"
#include "base/result.h"
#include "server/cam/quorvane/gateway.h"
#include "server/designs/state/design_state.h"
#include "server/error/api_error.h"
#include "server/export/folder/export_folder.h"

namespace kolvo::server {

inline constexpr std::string_view kJobFolderLogTarget = "kolvo_server::cam::folder::aside";

// What the caller asks of an export; a member left out takes its default.
struct JobExportRequest {
  std::optional<std::string> folder;
  std::optional<std::int32_t> panel;  // 1-based across the stocks; none: every board
  bool gcode = true;
  bool models = true;
  bool printed = true;
  bool guides = true;
  friend bool operator==(const JobExportRequest&, const JobExportRequest&) = default;
};

// The folder made ready for a new export, its turn taken and held by the
// returned guard until it finishes or is dropped: made absolute and normal,
// created; what a finished export left removed; an unfinished export undone
// and the previous one put back (logged); refused when it holds a file no
// export of ours wrote (422 "folder_not_empty") or when the CAM application
// has a previous project open (422 "project_open"); then the previous export
// and its projects' sidecars set aside. Every other failure is 422
// "not_exported" "failed to export into {folder as given}: {reason}".
Result<ExportFolder, ApiError> prepare_job_folder(const std::optional<std::string>& folder, const CamGateway& gateway);

// The same guard for every export into a folder, its "not_exported" refusals
// worded "{failure_prefix}{folder as given}: {reason}".
Result<ExportFolder, ApiError> prepare_export_folder(const std::optional<std::string>& folder, const CamGateway& gateway,
                                                     std::string_view failure_prefix);

// The design's warnings as a job folder's README lists them, read from the
// design the export reads (its frozen copy).
using ReadmeWarnings = std::function<EditResult<std::vector<std::string>>(DesignSession&)>;

// The whole run; the answer, or the first failure with the folder as it
// was before the call. The README lists `readme_warnings`' list when given
// and it can be had (so that it is the folder export's), else the answer's.
Result<api_model::JobExport, ApiError> run_job_export(DesignSession& session, const JobExportRequest& request,
                                                      const CamGateway& gateway,
                                                      const ReadmeWarnings& readme_warnings = {});

}  // namespace kolvo::server
