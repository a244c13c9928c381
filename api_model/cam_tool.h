// One tool choice of the CAM application's library as the server lists it
// (GET /cam/tools) and the client reads it back: a tool preset joined to its
// tool.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kolvo::api_model {

struct CamTool {
  std::string preset_id;
  std::string tool_id;
  std::string name;       // the preset's "name", empty unless a string
  std::string tool_name;  // the tool's "name", empty unless a string
  std::string kind;       // the tool's kind; "unknown" when the tool is missing
  double diameter = 0.0;  // mm; 0 unless a number
  std::optional<std::string> material;  // the first of materials
  std::vector<std::string> materials;
  std::optional<double> angle;         // degrees
  std::optional<double> tip_diameter;  // mm, the tool's "tipDiameter"
  friend bool operator==(const CamTool&, const CamTool&) = default;
};

}  // namespace kolvo::api_model
