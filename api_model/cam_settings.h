// A design's CAM settings as the open design holds them and every design
// answer carries them (member `cam`), the form they are read in before their
// defaults apply, and the advisory warnings the open design keeps. The server
// and the client share these records and their rules: the conversion from
// the read form, the normal form and the default record are here, the JSON
// readers in cam_settings_reader.h; the server's design answer writes them.
//
// Units: millimetres, square millimetres, degrees, millimetres per minute.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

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

// The tabs as read: the same record, the tab floor already applied.
using RawCamTabs = CamTabs;

// The settings as read from JSON, before the ramp angle is checked and the
// defaults fill in: the members of CamSettings in its order, except that the
// ramp angle may be absent, the two modes hold any text (empty when missing
// or null) and the four depths whatever was read (0 when missing or null).
struct RawCamSettings {
  std::optional<std::string> engrave_tool;
  std::optional<std::string> cut_tool;
  RawCamTabs tabs;
  std::optional<std::string> material;
  bool score_outlines = false;
  std::optional<std::string> engrave_machine;
  std::optional<std::string> cut_machine;
  std::string fill_mode;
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
  std::optional<double> ramp_angle_deg;
  std::string entry_mode;
  bool pocket_tabbed_slugs = false;
  std::optional<std::string> machine;
  friend bool operator==(const RawCamSettings&, const RawCamSettings&) = default;
};

// The members in the order of the written JSON object and of the array form
// that reading accepts. Optional texts are tool-preset ids, machine kinds
// ("laser", "router"), a material or a machine id of the CAM application.
// Once normalised: 0 < ramp_angle_deg <= 90; entry_mode one of "auto",
// "ramp", "helix"; fill_mode "pocket" or "vcarve"; the fill and engrave
// depths and the pocket threshold above 0, the depth per pass above 0 or 0;
// enabled tabs at least 3 mm long.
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

  // The stored record of what was read: fails with "ramp_angle_deg must be
  // above 0 and at most 90 degrees (90 plunges), not {x}" ({x} in its
  // shortest form, "0", "120.5") for a given angle outside (0, 90]; an absent
  // one is 45. Every other member is carried over, then normalised.
  static Result<CamSettings> from_raw(const RawCamSettings& raw);

  friend bool operator==(const CamSettings&, const CamSettings&) = default;
};

// Every rule of the normal form applied: an angle outside (0, 90] (NaN
// included) becomes 45; an entry mode other than exactly "ramp" or "helix"
// becomes "auto", a fill mode other than exactly "vcarve" "pocket"; enabled
// tabs under 3 mm become 3; a depth not above 0 (NaN included) takes its
// default: 0.3 fill, 0.3 engrave, 150 mm² pocket threshold, 0 per pass.
CamSettings normalize_cam_settings(CamSettings cam);

// The settings of a design that has none: what from_raw makes of an empty
// object. No tool, machine or material; tabs off at size 0; "pocket", 0.3,
// 0.3, 150, 0, ramp 45, "auto"; every override empty.
CamSettings default_cam_settings();

// A length for messages: two decimals, correctly rounded, then trailing
// zeros and a bare point dropped: 2.5 → "2.5", 3 → "3", 2.456 → "2.46".
std::string format_mm_short(double value);

// One advisory finding: never blocks a send or an export.
//
// Its code says what the finding is, in stable snake_case, and is how clients
// tell findings apart (never by the sentence): one code per kind of fact, not
// per place it was found (a repair's is its IssueKind name in lower case; a
// warning's its own word, "nest_refused", "board_off_bed"). A new kind of
// finding takes a new code rather than a near one ("malformed_row" is only
// for a row that cannot be read), and the warnings route's document names it.
struct CamWarning {
  std::string code;                 // stable snake_case: what the finding is
  std::string message;              // a sentence for the user
  std::optional<std::string> pack;  // the pack an item needs, for the codes that name one
  friend bool operator==(const CamWarning&, const CamWarning&) = default;
};

}  // namespace kolvo::api_model
