// A design's CAM settings as the open design holds them and every design
// answer carries them (member `cam`), their read form before defaults apply,
// and the advisory warnings the open design keeps. Server and client share
// these records and rules: conversion, normal form and defaults here, the
// JSON readers in cam_settings_reader.h.
//
// Units: millimetres, square millimetres, degrees, millimetres per minute.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace kolvo::api_model {

// `size` is each tab's length along the cut; while disabled it has no effect
// and holds what was read.
struct CamTabs {
  bool enabled = false;
  double size = 0.0;
  friend bool operator==(const CamTabs&, const CamTabs&) = default;
};

// An unset field leaves the tool preset's value.
struct LaserOverride {
  std::optional<std::int32_t> power_percent;  // of full scale; 0 to 100 is the meaning, not checked
  std::optional<double> speed_mm;             // feed while the laser fires, mm/min
  friend bool operator==(const LaserOverride&, const LaserOverride&) = default;
};

// The tab floor already applied.
using RawCamTabs = CamTabs;

// Before the ramp angle is checked and defaults fill in: CamSettings' members
// in order, except that the ramp angle may be absent, the two modes hold any
// text (empty when missing or null) and the four depths what was read (0 when
// missing or null).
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

// Members in the order of the written object and of the array form reading
// accepts. Optional texts are tool-preset ids, machine kinds ("laser",
// "router"), a material or a CAM application machine id. Once normalised:
// 0 < ramp_angle_deg <= 90; fill and engrave depths and the pocket threshold
// above 0, the depth per pass 0 or above; enabled tabs at least 3 mm long.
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

  // Fails with "ramp_angle_deg must be above 0 and at most 90 degrees (90 plunges), not {x}"
  // ({x} shortest, "0", "120.5") for a given angle outside (0, 90]; an absent
  // one is 45. Every other member is carried over, then normalised.
  static Result<CamSettings> from_raw(const RawCamSettings& raw);

  friend bool operator==(const CamSettings&, const CamSettings&) = default;
};

// An angle outside (0, 90] (NaN included) becomes 45; an entry mode other than
// exactly "ramp" or "helix" "auto", a fill mode other than exactly "vcarve"
// "pocket"; enabled tabs under 3 mm become 3; a depth not above 0 (NaN
// included) its default: 0.3 fill, 0.3 engrave, 150 mm² pocket threshold, 0
// per pass.
CamSettings normalize_cam_settings(CamSettings cam);

// What from_raw makes of an empty object: no tool, machine or material; tabs
// off at size 0; "pocket", 0.3, 0.3, 150, 0, ramp 45, "auto"; no overrides.
CamSettings default_cam_settings();

// For messages: two decimals, correctly rounded, trailing zeros and a bare
// point dropped: 2.5 → "2.5", 3 → "3", 2.456 → "2.46".
std::string format_mm_short(double value);

// One advisory finding: never blocks a send or an export.
//
// Clients tell findings apart by code, never by sentence: one stable
// snake_case code per kind of fact, not per place found (a repair's is its
// IssueKind name in lower case; a warning's its own word, "nest_refused",
// "board_off_bed"). A new kind takes a new code rather than a near one
// ("malformed_row" is only for an unreadable row), named in the warnings
// route's document.
struct CamWarning {
  std::string code;
  std::string message;              // a sentence for the user
  std::optional<std::string> pack;  // the pack an item needs, for codes that name one
  friend bool operator==(const CamWarning&, const CamWarning&) = default;
};

}  // namespace kolvo::api_model
