// A design's CAM settings as the open design holds them and every design
// answer carries them (member `cam`), and the advisory warnings the open design
// keeps. Plain data: the reading, the defaults and the normal form come with
// their own module; the server and the client share these records.
//
// Units: millimetres, square millimetres, degrees, millimetres per minute.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kolvo::api_model {

// Holding tabs on the cut outlines. `size` is each tab's length along the cut;
// it has no effect while the tabs are disabled and then holds what was read.
struct CamTabs {
  bool enabled = false;
  double size = 0.0;
  friend bool operator==(const CamTabs&, const CamTabs&) = default;
};

// Overrides of one laser pass; an unset field leaves the tool preset's value.
struct LaserOverride {
  std::optional<std::int32_t> power_percent;  // of full scale; 0 to 100 is the meaning, not checked
  std::optional<double> speed_mm;             // feed while the laser fires, mm/min
  friend bool operator==(const LaserOverride&, const LaserOverride&) = default;
};

// The members in the order of the written JSON object and of the array form
// that reading accepts. Optional texts are tool-preset ids, machine kinds
// ("laser", "router"), a material or a machine id of the CAM application.
struct CamSettings {
  std::optional<std::string> engrave_tool;
  std::optional<std::string> cut_tool;
  CamTabs tabs;
  std::optional<std::string> material;
  bool score_outlines = false;
  std::optional<std::string> engrave_machine;
  std::optional<std::string> cut_machine;
  std::string fill_mode;  // "pocket" or "vcarve" once normalised
  double fill_depth_mm = 0.0;
  LaserOverride engrave_laser;
  LaserOverride cut_laser;
  bool outline_filled = false;
  std::optional<std::string> fill_tool;
  LaserOverride fill_laser;
  bool fill_beam_compensation = false;
  double engrave_depth_mm = 0.0;
  bool pocket_auto_tabs = false;
  double pocket_area_threshold_mm2 = 0.0;
  double cut_depth_per_pass_mm = 0.0;
  std::optional<std::string> veneer_tool;
  LaserOverride veneer_laser;
  double ramp_angle_deg = 0.0;
  std::string entry_mode;  // "auto", "ramp" or "helix" once normalised
  bool pocket_tabbed_slugs = false;
  std::optional<std::string> machine;
  friend bool operator==(const CamSettings&, const CamSettings&) = default;
};

// One advisory finding: never blocks a send or an export.
struct CamWarning {
  std::string code;                 // stable snake_case
  std::string message;              // a sentence for the user
  std::optional<std::string> pack;  // the pack an item needs, for the codes that name one
  friend bool operator==(const CamWarning&, const CamWarning&) = default;
};

}  // namespace kolvo::api_model
