/*
 * Writes settings and laser overrides as JSON, into the answer's buffer or as a value. One set of
 * templates lists the members, and DirectObject or ValueObject decides where they go, so a member
 * is added in one place for both forms. The public functions open the outer object, and the
 * templates fill it and close it through end().
 */
#include "api_model/cam_settings_writer.h"

#include <cmath>

#include "api_model/cam_checks.h"
#include "api_model/record_forms.h"

namespace kolvo::api_model {

namespace {

using namespace record_forms;

// The 25 members of the record less "entry_mode" and "machine", which are counted when present; a
// new unconditional member must raise this.
constexpr std::size_t kCamAlwaysMembers = 23;

bool writes_entry_mode(const CamSettings& cam) { return !entry_mode_is_auto(cam.entry_mode); }

// Uses the same conditions as cam_members, so the count matches what gets written: 23 with an
// automatic entry and no machine, 25 with "ramp" and a machine.
std::size_t cam_member_count(const CamSettings& cam) {
  return kCamAlwaysMembers + (writes_entry_mode(cam) ? 1 : 0) + (cam.machine ? 1 : 0);
}

template <class Object>
Status laser_members(Object& o, const LaserOverride& laser) {
  KOLVO_TRY_STATUS(o.opt_i32("power_percent", laser.power_percent));
  // A speed that is set but not finite is written null, yet it is set.
  std::optional<double> speed;
  // JSON has no number for infinity or NaN.
  if (laser.speed_mm && std::isfinite(*laser.speed_mm)) speed = laser.speed_mm;
  KOLVO_TRY_STATUS(o.opt_f64("speed_mm", speed));
  // Tested on the held speed, not the filtered copy: an infinite speed alone gives "speed_mm" null
  // and "empty" false.
  KOLVO_TRY_STATUS(o.boolean("empty", !laser.power_percent && !laser.speed_mm));
  return o.end();
}

template <class Object>
Status laser_member(Object& parent, std::string_view name, const LaserOverride& laser) {
  // The 3 matches the members laser_members writes, "empty" included.
  KOLVO_TRY(auto o, parent.object(name, 3));
  return laser_members(o, laser);
}

template <class Object>
Status cam_members(Object& o, const CamSettings& cam) {
  KOLVO_TRY_STATUS(o.opt_str("engrave_tool", cam.engrave_tool));
  KOLVO_TRY_STATUS(o.opt_str("cut_tool", cam.cut_tool));
  {
    KOLVO_TRY(auto tabs, o.object("tabs", 2));
    KOLVO_TRY_STATUS(tabs.boolean("enabled", cam.tabs.enabled));
    KOLVO_TRY_STATUS(tabs.f64("size", cam.tabs.size));
    KOLVO_TRY_STATUS(tabs.end());
  }
  KOLVO_TRY_STATUS(o.opt_str("material", cam.material));
  KOLVO_TRY_STATUS(o.boolean("score_outlines", cam.score_outlines));
  KOLVO_TRY_STATUS(o.opt_str("engrave_machine", cam.engrave_machine));
  KOLVO_TRY_STATUS(o.opt_str("cut_machine", cam.cut_machine));
  KOLVO_TRY_STATUS(o.str("fill_mode", cam.fill_mode));
  KOLVO_TRY_STATUS(o.f64("fill_depth_mm", cam.fill_depth_mm));
  KOLVO_TRY_STATUS(laser_member(o, "engrave_laser", cam.engrave_laser));
  KOLVO_TRY_STATUS(laser_member(o, "cut_laser", cam.cut_laser));
  KOLVO_TRY_STATUS(o.boolean("outline_filled", cam.outline_filled));
  KOLVO_TRY_STATUS(o.opt_str("fill_tool", cam.fill_tool));
  KOLVO_TRY_STATUS(laser_member(o, "fill_laser", cam.fill_laser));
  KOLVO_TRY_STATUS(o.boolean("fill_beam_compensation", cam.fill_beam_compensation));
  KOLVO_TRY_STATUS(o.f64("engrave_depth_mm", cam.engrave_depth_mm));
  KOLVO_TRY_STATUS(o.boolean("pocket_auto_tabs", cam.pocket_auto_tabs));
  KOLVO_TRY_STATUS(o.f64("pocket_area_threshold_mm2", cam.pocket_area_threshold_mm2));
  KOLVO_TRY_STATUS(o.f64("cut_depth_per_pass_mm", cam.cut_depth_per_pass_mm));
  KOLVO_TRY_STATUS(o.opt_str("veneer_tool", cam.veneer_tool));
  KOLVO_TRY_STATUS(laser_member(o, "veneer_laser", cam.veneer_laser));
  KOLVO_TRY_STATUS(o.f64("ramp_angle_deg", cam.ramp_angle_deg));
  // Keeps its place in the record, before "pocket_tabbed_slugs". A mode left out reads back as
  // empty and normalises to "auto", so a text other than "ramp" or "helix" does not survive the
  // round trip.
  if (writes_entry_mode(cam)) KOLVO_TRY_STATUS(o.str("entry_mode", cam.entry_mode));
  KOLVO_TRY_STATUS(o.boolean("pocket_tabbed_slugs", cam.pocket_tabbed_slugs));
  if (cam.machine) KOLVO_TRY_STATUS(o.str("machine", *cam.machine));
  return o.end();
}

}  // namespace

Status write_cam_settings(ObjectWriter& design, const CamSettings& cam) {
  KOLVO_TRY(ObjectWriter child, json_begin_object(design, "cam"));
  DirectObject o(std::move(child));
  return cam_members(o, cam);
}

Status write_laser_override(ObjectWriter& object, std::string_view name, const LaserOverride& laser) {
  KOLVO_TRY(ObjectWriter child, json_begin_object(object, name));
  DirectObject o(std::move(child));
  return laser_members(o, laser);
}

nlohmann::ordered_json cam_settings_to_value(const CamSettings& cam) {
  ordered_json value = ordered_json::object();
  // An ordered object keeps its members in a vector, so reserving the count avoids regrowing it
  // while they are appended.
  value.get_ref<ordered_json::object_t&>().reserve(cam_member_count(cam));
  ValueObject o(value);
  (void)cam_members(o, cam);  // the value form cannot fail
  return value;
}

nlohmann::ordered_json laser_override_to_value(const LaserOverride& laser) {
  ordered_json value = ordered_json::object();
  ValueObject o(value);
  (void)laser_members(o, laser);
  return value;
}

}  // namespace kolvo::api_model
