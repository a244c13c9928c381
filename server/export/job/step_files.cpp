/*
 * Writes what each CAM send brought back into the export folder and answers the paths as project
 * records. Project files are only noted, while programs and setup sheets go through the folder's
 * write_file; the first failure returns at once, with nothing undone here.
 */
#include "server/export/job/step_files.h"

#include <filesystem>
#include <utility>

namespace kolvo::server {

// Root "/out" with stem "/out/panel-1/1-cut" gives "panel-1"; stem "/out/1-cut" has no folder part
// and gives "".
std::string first_path_segment(std::string_view root, std::string_view stem) {
  const std::string relative = relative_text(root, stem);
  const std::size_t slash = relative.find('/');
  if (slash == std::string::npos || slash == 0) return {};
  return relative.substr(0, slash);
}

Result<StepFiles> write_step_files(ExportFolder& folder, const std::vector<SentPanel>& sent, bool setup_files) {
  StepFiles out;
  for (const SentPanel& panel : sent) {
    // Refused before absolute(), which on an empty path may throw or name the working directory,
    // depending on the library.
    if (panel.qvpr_path.empty()) return fail("cannot make an empty path absolute");
    const std::string project_file = std::filesystem::absolute(panel.qvpr_path).lexically_normal().string();
    KOLVO_TRY_STATUS(folder.note_written(project_file));
    const std::string stem = relative_text(folder.folder(), panel.step.stem);
    api_model::PanelSend send;
    send.project_name = panel.step.name;
    send.qvpr_path = panel.qvpr_path;
    for (const PanelProgram& program : panel.programs) {
      KOLVO_TRY(std::string path, folder.write_file(stem + program.suffix + ".nc", program.gcode));
      send.gcode_paths.push_back(std::move(path));
    }
    if (panel.setup_sheet) {
      if (setup_files) {
        KOLVO_TRY(std::string path, folder.write_file(stem + "-setup.txt", *panel.setup_sheet));
        send.setup_sheet_path = std::move(path);
      } else {
        // Nothing is written in this branch: the path only names the instructions.txt of the
        // stem's panel folder, or of the export folder itself when the stem has none.
        std::filesystem::path sheet(folder.folder());
        const std::string segment = first_path_segment(folder.folder(), panel.step.stem);
        if (!segment.empty()) sheet /= segment;
        send.setup_sheet_path = (sheet / "instructions.txt").string();
      }
    }
    send.valid = panel.valid;
    send.issues = panel.issues;
    for (const std::string& warning : panel.export_warnings) out.warnings.push_back(send.project_name + ": " + warning);
    out.projects.push_back(std::move(send));
  }
  return out;
}

}  // namespace kolvo::server
