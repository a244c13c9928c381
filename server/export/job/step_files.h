// The files a CAM send leaves in an export folder, written from what the send
// brought back (the project file the CAM application saved is only noted).
// Shared by the job export and the pin-row send.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "api_model/job_export.h"
#include "base/result.h"
#include "server/cam/send/records.h"
#include "server/export/folder/export_folder.h"

namespace kolvo::server {

// The stem's text below the root before its first "/"; "" when it holds
// none or begins with one.
std::string first_path_segment(std::string_view root, std::string_view stem);

struct StepFiles {
  std::vector<api_model::PanelSend> projects;
  std::vector<std::string> warnings;  // "{project}: {warning}"
};
// Per sent step: its project file noted, its programs written as stem +
// suffix + ".nc", its setup sheet as stem + "-setup.txt" (setup files on)
// or named as its panel folder's instructions.txt; the first failure ends it.
Result<StepFiles> write_step_files(ExportFolder& folder, const std::vector<SentPanel>& sent, bool setup_files);

}  // namespace kolvo::server
