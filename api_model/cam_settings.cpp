/*
 * Turns settings as read into a normal form with the defaults filled in, and formats lengths for
 * messages. A given ramp angle out of range is an error in from_raw, whereas
 * normalize_cam_settings quietly repairs it, so the check has to come first. Normalising twice
 * gives the same result as once.
 */
#include "api_model/cam_settings.h"

#include <cmath>
#include <utility>

#include "base/float_text.h"

namespace kolvo::api_model {

namespace {

constexpr double kDefaultRampDeg = 45.0;
constexpr double kMaxRampDeg = 90.0;
constexpr double kTabFloorMm = 3.0;

// False for NaN as well.
bool is_ramp_angle(double degrees) { return degrees > 0.0 && degrees <= kMaxRampDeg; }

// Written so that NaN, which fails the comparison, also takes the fallback; infinity passes
// through.
double positive_or(double value, double fallback) { return value > 0.0 ? value : fallback; }

}  // namespace

Result<CamSettings> CamSettings::from_raw(const RawCamSettings& raw) {
  if (raw.ramp_angle_deg && !is_ramp_angle(*raw.ramp_angle_deg)) {
    return fail("ramp_angle_deg must be above 0 and at most " + format_display(kMaxRampDeg) +
                " degrees (90 plunges), not " + format_display(*raw.ramp_angle_deg));
  }
  // A member added to both records must be copied here too, or it silently keeps its initial
  // value.
  CamSettings cam;
  cam.engrave_tool = raw.engrave_tool;
  cam.cut_tool = raw.cut_tool;
  cam.tabs = raw.tabs;
  cam.material = raw.material;
  cam.score_outlines = raw.score_outlines;
  cam.engrave_machine = raw.engrave_machine;
  cam.cut_machine = raw.cut_machine;
  cam.fill_mode = raw.fill_mode;
  cam.fill_depth_mm = raw.fill_depth_mm;
  cam.engrave_laser = raw.engrave_laser;
  cam.cut_laser = raw.cut_laser;
  cam.outline_filled = raw.outline_filled;
  cam.fill_tool = raw.fill_tool;
  cam.fill_laser = raw.fill_laser;
  cam.fill_beam_compensation = raw.fill_beam_compensation;
  cam.engrave_depth_mm = raw.engrave_depth_mm;
  cam.pocket_auto_tabs = raw.pocket_auto_tabs;
  cam.pocket_area_threshold_mm2 = raw.pocket_area_threshold_mm2;
  cam.cut_depth_per_pass_mm = raw.cut_depth_per_pass_mm;
  cam.veneer_tool = raw.veneer_tool;
  cam.veneer_laser = raw.veneer_laser;
  cam.ramp_angle_deg = raw.ramp_angle_deg.value_or(kDefaultRampDeg);
  cam.entry_mode = raw.entry_mode;
  cam.pocket_tabbed_slugs = raw.pocket_tabbed_slugs;
  cam.machine = raw.machine;
  return normalize_cam_settings(std::move(cam));
}

CamSettings normalize_cam_settings(CamSettings cam) {
  if (!is_ramp_angle(cam.ramp_angle_deg)) cam.ramp_angle_deg = kDefaultRampDeg;
  if (cam.entry_mode != "helix" && cam.entry_mode != "ramp") cam.entry_mode = "auto";
  // The negated comparison also catches a NaN size, which a plain "less than" test would let
  // through.
  if (cam.tabs.enabled && !(cam.tabs.size >= kTabFloorMm)) cam.tabs.size = kTabFloorMm;
  if (cam.fill_mode != "vcarve") cam.fill_mode = "pocket";
  cam.fill_depth_mm = positive_or(cam.fill_depth_mm, 0.3);
  cam.engrave_depth_mm = positive_or(cam.engrave_depth_mm, 0.3);
  cam.pocket_area_threshold_mm2 = positive_or(cam.pocket_area_threshold_mm2, 150.0);
  cam.cut_depth_per_pass_mm = positive_or(cam.cut_depth_per_pass_mm, 0.0);
  return cam;
}

CamSettings default_cam_settings() {
  // An empty object reads as the raw record's initial values.
  Result<CamSettings> cam = CamSettings::from_raw(RawCamSettings{});
  // The raw record has no ramp angle, so from_raw succeeds; the second branch would give the same
  // values, its 0 degree angle becoming 45.
  return cam ? std::move(*cam) : normalize_cam_settings(CamSettings{});
}

std::string format_mm_short(double value) {
  std::string text = format_fixed(value, 2);
  if (text.find('.') == std::string::npos) return text;  // NaN, inf
  while (text.back() == '0') text.pop_back();
  // Trimming stops at the point, so 10 goes "10.00", "10.", "10" and keeps its own zero.
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace kolvo::api_model
