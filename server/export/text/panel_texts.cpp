/*
 * Gathers an export's texts in memory, giving the same panel choice and G-code state to every
 * composer.
 */
#include "server/export/text/panel_texts.h"

namespace kolvo::server {

std::vector<BundleFile> export_panel_texts(const JobSummary& job, std::optional<std::int64_t> only_panel,
                                           const GcodeState& state) {
  std::vector<BundleFile> files;
  for (const PanelSummary* panel : select_panels(job.panels, only_panel))
    files.push_back({panel->name + "/instructions.txt", compose_instructions(*panel, state)});
  // Added last and unconditionally, so a choice that matches no panel still yields the readme.
  files.push_back({"README.txt", compose_readme(job, only_panel, state)});
  return files;
}

}  // namespace kolvo::server
