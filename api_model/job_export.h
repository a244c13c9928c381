// The answer of a job export and of the spoilboard pin-row send; the server
// writes it, the client reads it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace kolvo::api_model {

// One CAM project built.
struct PanelSend {
  std::string project_name;
  std::string qvpr_path;
  std::vector<std::string> gcode_paths;         // in run order; empty unless valid
  std::optional<std::string> setup_sheet_path;  // absent when no setup sheet came back
  bool valid = false;
  std::vector<std::string> issues;
  friend bool operator==(const PanelSend&, const PanelSend&) = default;
};

struct JobExport {
  std::string folder;
  std::vector<PanelSend> projects;
  std::vector<std::string> files;  // in the order written
  std::vector<std::string> warnings;
  std::optional<std::string> no_gcode;  // why no G-code was made; absent when the projects were built
  friend bool operator==(const JobExport&, const JobExport&) = default;
};

// {"folder","projects":[{"project_name","qvpr_path","gcode_paths",
// "setup_sheet_path","valid","issues"},…],"files","warnings","no_gcode"},
// compact, absent members as null; fails on a text that is not UTF-8.
Result<std::string> job_export_json(const JobExport& job);

}  // namespace kolvo::api_model
