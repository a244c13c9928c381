// The text files of an export: each selected panel's instructions.txt in its
// folder, then the job's README.txt, ready to be written or sent. Cannot fail.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "server/export/text/job_texts.h"

namespace kolvo::server {

// "panel-{N}/instructions.txt" of every panel `select_panels` picks, in
// order, then "README.txt".
std::vector<BundleFile> export_panel_texts(const JobSummary& job, std::optional<std::int64_t> only_panel,
                                           const GcodeState& state);

}  // namespace kolvo::server
