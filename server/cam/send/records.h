// The records that travel through one CAM send, from what the job export
// hands the gateway for one stock to what comes back for every step. Plain
// owned values.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api_model/cam_settings.h"
#include "server/cam/send/step_kind.h"

namespace kolvo::server {


// Whether a step runs on the engrave machine (engrave, back); every other
// value, also one outside the four, runs on the cut machine.
bool runs_on_engrave_machine(StepKind step);

struct PanelLayer {
  std::string name;            // "Cut", "Engrave", …
  std::string kind;            // contour, pocket, vcarve, engrave, or another passed through
  std::string tool_preset_id;
  std::string class_token;     // the class that marks the layer's paths in the panel SVG
  std::optional<std::string> side;  // a contour's cut side
  friend bool operator==(const PanelLayer&, const PanelLayer&) = default;
};

struct PanelStep {
  std::string name;   // the project's name
  std::string stem;   // the step's project files without extension
  std::string svg;    // imported as one part
  std::vector<PanelLayer> layers;
  std::string notes;  // which step of how many, which project runs next
  StepKind step = StepKind::Cut;
  friend bool operator==(const PanelStep&, const PanelStep&) = default;
};

// The resolved CAM settings of one send.
struct SendSettings {
  api_model::LaserOverride engrave_laser;
  api_model::LaserOverride fill_laser;
  api_model::LaserOverride cut_laser;
  api_model::LaserOverride veneer_laser;
  std::string cut_tool_preset_id;
  std::string notes;
  std::vector<PanelStep> steps;  // in run order
  std::string entry_mode;
  std::optional<std::string> engrave_tool_preset_id;
  std::optional<std::string> fill_tool_preset_id;
  std::optional<std::string> material;
  std::optional<std::string> veneer_tool_preset_id;
  std::optional<std::string> machine_id;
  std::optional<std::string> vbit_tool_preset_id;  // set by the send
  double vbit_angle = 0.0;                         // degrees; set by the send
  double tab_size = 0.0;                           // mm
  bool tabs_enabled = false;
  double cut_depth = 0.0;        // mm: the stock's thickness
  double fill_depth = 0.0;       // mm
  double engrave_depth = 0.0;    // mm
  double depth_per_pass = 0.0;   // mm; 0: unset, resolved by the send
  double ramp_angle = 45.0;      // degrees
  bool score_outlines = false;
  bool fill_beam_compensation = false;
  bool pocket_auto_tabs = false;
  bool pocket_tabbed_slugs = false;
  friend bool operator==(const SendSettings&, const SendSettings&) = default;
};

// What the send resolved from the library for the design's tools.
struct CutToolInfo {
  std::string kind;  // exactly "laser" marks a laser cut
  double diameter = 0.0;
  double angle = 0.0;
  std::optional<std::string> material;
  bool engrave_is_laser = false;
  friend bool operator==(const CutToolInfo&, const CutToolInfo&) = default;
};

// The send's progress counter, shared by every step of a job.
struct SendProgress {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::function<void(std::uint64_t done, std::uint64_t total)> report;
  // One more done and reported, unless done has reached total.
  void tick();
};

// One program of a panel step, in run order.
struct PanelProgram {
  std::string suffix;   // after the step's file stem; empty for a step's only program
  std::string machine;  // "router", "laser", "drag knife", or the application's tool type word
  std::string gcode;
  friend bool operator==(const PanelProgram&, const PanelProgram&) = default;
};

// The outcome of one step that reached the CAM application.
struct SentPanel {
  PanelStep step;
  std::string qvpr_path;  // stem + ".qvpr"
  std::vector<std::string> issues;
  std::vector<PanelProgram> programs;        // empty unless valid
  std::vector<std::string> export_warnings;  // empty unless valid
  std::optional<std::string> setup_sheet;    // absent unless valid
  bool valid = false;
  friend bool operator==(const SentPanel&, const SentPanel&) = default;
};

}  // namespace kolvo::server
