// The last files of a job sent to the CAM application: every built project's
// programs, each exported panel's instructions.txt (steps in run order) and
// the job's README.txt, each through the export folder, so it is in the
// manifest before it exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/job_export.h"
#include "base/result.h"
#include "server/cam/send/records.h"
#include "server/export/folder/export_folder.h"
#include "server/export/text/job_texts.h"

namespace kolvo::server {

// One text file of the job at its relative name ("README.txt",
// "panel-2/instructions.txt"); the full path written, or the I/O error.
Result<std::string> write_job_file(ExportFolder& folder, std::string_view name, std::string_view text);

// A sent step as the texts print it: its name, stem, notes, issues, its
// programs labelled by their machine, its setup sheet.
BuiltProject built_project_of(const SentPanel& sent);

struct JobTexts {
  std::vector<api_model::PanelSend> projects;  // in the order sent
  std::vector<std::string> warnings;           // the CAM export's, in project order
};

// The programs of every sent step (each project's setup sheet recorded as
// its panel's instructions.txt), then the instructions of each panel
// `only_panel` selects, then README.txt. A warning of a project on a panel
// that carries a stock name reads "{stock}, {project}: {warning}". The first
// I/O failure ends it; what was written stays for the caller's undo.
Result<JobTexts> write_job_texts(ExportFolder& folder, const JobSummary& job, std::optional<std::int64_t> only_panel,
                                 const std::vector<SentPanel>& sent);

}  // namespace kolvo::server
