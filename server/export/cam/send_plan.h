// A stock's panels planned as machining steps for the CAM application: each
// panel's drawings sorted into faces, its steps (pins, engrave, back, cut)
// chosen in run order, each named, given its project's save path, operations
// and the operator's note. Writes no file and asks nothing of the CAM
// application. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api_model/cam_settings.h"
#include "base/result.h"
#include "server/export/text/setup_notes.h"

namespace kolvo::server {

// "pins", "engrave", "back", "cut".
std::string_view step_kind_text(StepKind kind);

struct OpSpec {
  std::string group;     // "Pins", "Engrave" or "Cut"
  std::string kind;      // "bore", "contour", "pocket", "engrave" or "vcarve"
  std::string tool;      // a tool preset id; empty when none
  std::string selector;  // the class of the SVG elements it works on
  std::optional<std::string> cut_side;  // "INSIDE" or none
  friend bool operator==(const OpSpec&, const OpSpec&) = default;
};

OpSpec make_op_spec(std::string_view group, std::string_view kind, std::optional<std::string_view> cut_side,
                    const std::optional<std::string>& tool, std::string_view selector);

struct PlanTools {
  std::string cut;
  std::optional<std::string> engrave;
  std::optional<std::string> fill;  // the fill tool, else the engrave tool
};

struct PanelFaces {
  std::string front;                // "-combined.svg"
  std::optional<std::string> back;  // the back face as machined
  std::optional<std::string> pins;  // "-pins.svg"
  friend bool operator==(const PanelFaces&, const PanelFaces&) = default;
};

// By name ("panel-N"), in the order of their front drawings.
using PanelFaceMap = std::vector<std::pair<std::string, PanelFaces>>;

struct PlannedStep {
  std::string project_name;  // "panel-3-2-engrave"
  std::string path_stem;     // "{folder}/panel-3/2-engrave", no extension
  std::string svg;
  std::vector<OpSpec> operations;
  std::string notes;
  StepKind kind = StepKind::Cut;
  friend bool operator==(const PlannedStep&, const PlannedStep&) = default;
};

struct SendPlan {
  api_model::LaserOverride engrave_laser;
  api_model::LaserOverride fill_laser;
  api_model::LaserOverride cut_laser;
  api_model::LaserOverride veneer_laser;
  std::string cut_tool;
  std::string numbers;  // the order and serial lines, unchanged
  std::vector<PlannedStep> steps;  // panel by panel, each in run order
  std::string entry_mode;
  std::optional<std::string> engrave_tool;
  std::optional<std::string> fill_tool;  // the fill tool, else the engrave tool
  std::optional<std::string> material;   // only when not blank
  std::optional<std::string> veneer_tool;
  std::optional<std::string> machine;
  std::optional<std::pair<std::string, double>> extra;  // a text with a number; never set here
  double tab_size_mm = 0.0;
  bool tabs_enabled = false;
  double thickness_mm = 0.0;
  double fill_depth_mm = 0.0;
  double engrave_depth_mm = 0.0;           // 0.3 for a depth not above 0
  double pocket_area_threshold_mm2 = 0.0;
  double cut_depth_per_pass_mm = 0.0;      // 0 unless positive
  double ramp_angle_deg = 45.0;            // 45 unless in (0, 90]
  bool score_outlines = false;
  bool fill_beam_compensation = false;
  bool pocket_auto_tabs = false;
  bool pocket_tabbed_slugs = false;
  friend bool operator==(const SendPlan&, const SendPlan&) = default;
};

struct PlanError {
  enum class Kind : std::uint8_t {
    NotSendable,  // the export fails: 422 "not_sendable"
    NoGcode,      // everything else is written; the message is the answer's no_gcode
  };
  Kind kind = Kind::NotSendable;
  std::string message;
  friend bool operator==(const PlanError&, const PlanError&) = default;
};

// The folder as the caller wrote it and the 1-based panel chosen, if any.
struct PlanRequest {
  std::optional<std::string> folder;
  std::optional<std::int32_t> panel;
};

// In order: the cut contour; the auto-tab pocket when asked for; then, on an
// engraving face, score, contour, filled, solid and outlined (fill kind
// "vcarve" in v-carve fill mode, else "pocket"; filled is an engrave outline
// when outlines are filled).
std::vector<OpSpec> face_operations(const PlanTools& tools, bool engraves, bool vcarve, bool outline_filled,
                                    bool pocket_auto_tabs);

// Copies, in order.
std::vector<OpSpec> ops_in_group(const std::vector<OpSpec>& operations, std::string_view group);

// Stable.
void sort_back_first(std::vector<PlannedStep>& steps);

// One panel's engrave (when the front engraves, outlines are scored with an
// engrave tool, or the front has veneer lines and a veneer tool is chosen),
// back (with a back face; notes: the back note) and cut steps; names and paths
// left empty.
std::vector<PlannedStep> split_panel_steps(const PanelFaces& faces, const PlanTools& tools,
                                           const api_model::CamSettings& cam, const std::string& back_note);

// With a veneer tool, a panel's back-veneer drawing is its back face when it
// has no back drawing, else its veneer lines go into the back drawing, each
// on its own line just before the last "</svg>". Fails only when the veneer
// lines cannot be searched.
Result<PanelFaceMap> panel_faces(const PanelFileMap& files, const api_model::CamSettings& cam);

// Not sendable: "no folder is chosen to export the job into",
// "the design has no panels to send",
// "panel {n} is out of range; the design has {count} panel(s)". No G-code:
// "no cut tool is chosen for this design",
// "the design has engraving but no engrave tool is chosen", or the veneer search's failure.
Result<SendPlan, PlanError> plan_stock_send(const PanelFileMap& files, const api_model::CamSettings& cam,
                                            double thickness_mm, const std::string& numbers,
                                            const PlanRequest& request, bool laser_job, bool router_job);

}  // namespace kolvo::server
