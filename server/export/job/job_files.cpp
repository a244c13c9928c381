/*
 * Turns the sent steps into the job's text files. write_job_texts has the steps' programs written
 * first, then walks the steps once, gathering warnings and grouping built projects by panel. Those
 * groups feed each selected panel's instructions and, last, the README.
 */
#include "server/export/job/job_files.h"

#include <utility>

#include "server/export/job/step_files.h"

namespace kolvo::server {

Result<std::string> write_job_file(ExportFolder& folder, std::string_view name, std::string_view text) {
  return folder.write_file(name, text);
}

BuiltProject built_project_of(const SentPanel& sent) {
  BuiltProject project;
  project.name = sent.step.name;
  project.stem = sent.step.stem;
  project.notes = sent.step.notes;
  project.issues = sent.issues;
  for (const PanelProgram& program : sent.programs) project.programs.push_back({program.suffix, program.machine, program.gcode});
  project.setup_sheet = sent.setup_sheet;
  return project;
}

Result<JobTexts> write_job_texts(ExportFolder& folder, const JobSummary& job, std::optional<std::int64_t> only_panel,
                                 const std::vector<SentPanel>& sent) {
  KOLVO_TRY(StepFiles files, write_step_files(folder, sent, false));

  const auto summary_of = [&job](const std::string& name) -> const PanelSummary* {
    for (const PanelSummary& panel : job.panels)
      if (panel.name == name) return &panel;
    return nullptr;
  };
  JobTexts out;
  std::vector<std::pair<std::string, std::vector<BuiltProject>>> by_panel;
  for (const SentPanel& step : sent) {
    // The panel comes from the step's path, not from a field of the step, so a folder name that
    // differs from the name in job.panels gets no stock name and no projects in its instructions.
    const std::string panel = first_path_segment(folder.folder(), step.step.stem);
    const PanelSummary* summary = summary_of(panel);
    for (const std::string& warning : step.export_warnings) {
      std::string text = step.step.name + ": " + warning;
      if (summary != nullptr && summary->stock_name) text = *summary->stock_name + ", " + text;
      out.warnings.push_back(std::move(text));
    }
    // A linear search keeps panels in the order first sent: steps on panel-2, panel-1, panel-2
    // give panel-2 with two projects, then panel-1 with one.
    auto entry = by_panel.begin();
    while (entry != by_panel.end() && entry->first != panel) ++entry;
    if (entry == by_panel.end()) entry = by_panel.insert(by_panel.end(), {panel, {}});
    entry->second.push_back(built_project_of(step));
  }

  for (const PanelSummary* panel : select_panels(job.panels, only_panel)) {
    PanelProjects projects;
    // The list is copied because the README still needs by_panel whole. A selected panel with no
    // sent step still gets its file, with an empty list.
    for (const auto& [name, list] : by_panel)
      if (name == panel->name) projects.projects = list;
    KOLVO_TRY_STATUS(
        write_job_file(folder, panel->name + "/instructions.txt", compose_instructions(*panel, GcodeState{projects})));
  }
  // This moves by_panel away, so it must follow the loop.
  KOLVO_TRY_STATUS(write_job_file(folder, "README.txt",
                                  compose_readme(job, only_panel, GcodeState{JobProjects{std::move(by_panel)}})));
  out.projects = std::move(files.projects);
  return out;
}

}  // namespace kolvo::server
