/*
 * Reads settings out of a parsed JSON value through tables that pair a key with a reader and a
 * field. read_members walks such a table for both the object and the array form, and the table's
 * order is what gives array elements their meaning. The cam table calls read_cam_tabs and
 * read_laser_override for nested values, which run the same walk over their own tables. The rules
 * for the ramp angle, the modes and the depths are left to CamSettings::from_raw, which takes the
 * record produced here.
 */
#include "api_model/cam_settings_reader.h"

#include <cstdint>
#include <functional>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/float_text.h"
#include "base/quoted_text.h"

namespace kolvo::api_model {

using nlohmann::ordered_json;

namespace {

// Equal to the floor in cam_settings.cpp; changing one alone would let the raw record and the
// normalised one disagree on a tab's length.
constexpr double kTabFloorMm = 3.0;

Unexpected<Error> invalid_type(const ordered_json& value, std::string_view expected) {
  return fail("invalid type: " + describe_json_value(value) + ", expected " + std::string(expected));
}

// One member's reader: null is handled by each, as its kind says.
template <class R>
struct Member {
  // A view, so the text must outlive the table; the tables here use string literals.
  std::string_view key;
  std::function<Status(const ordered_json&, R&)> read;
};

// As the header says; an array's missing elements read as null.
template <class R>
Result<R> read_members(const ordered_json& value, std::span<const Member<R>> members, std::string_view expected) {
  // Stands in for absent members and elements, so a reader needs no separate case for them.
  static const ordered_json null_value;
  R record{};
  if (value.is_object()) {
    // In the object's order, so the first bad member in the text fails first.
    std::vector<bool> seen(members.size(), false);
    for (const auto& [key, member] : value.items()) {
      for (std::size_t at = 0; at < members.size(); ++at) {
        if (members[at].key != key) continue;
        seen[at] = true;
        KOLVO_TRY_STATUS(members[at].read(member, record));
        break;
      }
    }
    // Second pass, in table order: a bad member present in the text is reported before the missing
    // ones are filled in.
    for (std::size_t at = 0; at < members.size(); ++at)
      if (!seen[at]) KOLVO_TRY_STATUS(members[at].read(null_value, record));
    return record;
  }
  if (value.is_array()) {
    // Elements are read before the length is checked: for tabs, [1, 5, 7] fails on the integer 1
    // where a boolean is expected, while [true, 5, 7] fails with length 3.
    for (std::size_t at = 0; at < members.size(); ++at)
      KOLVO_TRY_STATUS(members[at].read(at < value.size() ? value[at] : null_value, record));
    if (value.size() > members.size())
      return fail("invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
    return record;
  }
  // Null for the whole settings value ends here and is named "unit value" in the message; tabs and
  // laser overrides take null before calling.
  return invalid_type(value, expected);
}

Result<std::optional<std::string>> optional_text(const ordered_json& v) {
  if (v.is_null()) return std::optional<std::string>();
  if (!v.is_string()) return invalid_type(v, "a string");
  return std::optional<std::string>(v.get<std::string>());
}

// Null and an empty text come out alike here, unlike in optional_text; normalising later turns
// both into "auto" or "pocket".
Result<std::string> mode_text(const ordered_json& v) {
  if (v.is_null()) return std::string();
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.get<std::string>();
}

Result<bool> flag(const ordered_json& v) {
  if (v.is_null()) return false;
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  return v.get<bool>();
}

// Integers are accepted and converted. The 0 given for null is not above 0, so normalising later
// replaces it by the default of the depth or threshold concerned.
Result<double> number_or_zero(const ordered_json& v) {
  if (v.is_null()) return 0.0;
  if (!v.is_number()) return invalid_type(v, "f64");
  return v.get<double>();
}

Result<std::optional<double>> optional_number(const ordered_json& v) {
  if (v.is_null()) return std::optional<double>();
  if (!v.is_number()) return invalid_type(v, "f64");
  return std::optional<double>(v.get<double>());
}

Result<std::optional<std::int32_t>> optional_i32(const ordered_json& v) {
  if (v.is_null()) return std::optional<std::int32_t>();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const auto out_of_range = [&] { return fail("invalid value: " + describe_json_value(v) + ", expected i32"); };
  // Tested first because is_number_integer also holds for unsigned values, and one above the int64
  // range would not survive the signed read below.
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(kMax)) return out_of_range();
    return std::optional<std::int32_t>(static_cast<std::int32_t>(n));
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n < kMin || n > kMax) return out_of_range();
    return std::optional<std::int32_t>(static_cast<std::int32_t>(n));
  }
  // 10.0 is the whole number the request's schema check took it for.
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && d == std::trunc(d)) {
      // Checked before the cast, which is undefined for a value out of range: 3e9 fails as an
      // invalid value, while 10.5 misses this branch and fails as an invalid type.
      if (d < kMin || d > kMax) return out_of_range();
      return std::optional<std::int32_t>(static_cast<std::int32_t>(d));
    }
  }
  return invalid_type(v, "i32");
}

// A member of R read by `form` into `field`.
template <class R, class T, class Form>
Member<R> member(std::string_view key, T R::*field, Form form) {
  // The lambda copies the member pointer and the form because it outlives this call inside a
  // static table. A failed read returns before the assignment, leaving the field as it was.
  return Member<R>{key, [field, form](const ordered_json& v, R& record) -> Status {
                     KOLVO_TRY(auto read, form(v));
                     record.*field = std::move(read);
                     return ok();
                   }};
}

const std::vector<Member<RawCamTabs>>& tab_members() {
  static const std::vector<Member<RawCamTabs>> members{member("enabled", &RawCamTabs::enabled, flag),
                                                       member("size", &RawCamTabs::size, number_or_zero)};
  return members;
}

const std::vector<Member<LaserOverride>>& laser_members() {
  // As an array, [80, 1200] reads as power 80 and speed 1200. The writer's "empty" has no entry,
  // so it is ignored in an object, but an array with a third element is too long.
  static const std::vector<Member<LaserOverride>> members{
      member("power_percent", &LaserOverride::power_percent, optional_i32),
      member("speed_mm", &LaserOverride::speed_mm, optional_number)};
  return members;
}

const std::vector<Member<RawCamSettings>>& cam_members() {
  using R = RawCamSettings;
  // The order is the array form's contract: inserting an entry in the middle shifts the meaning of
  // the later elements, so it must stay in step with the record's members.
  static const std::vector<Member<R>> members{
      member("engrave_tool", &R::engrave_tool, optional_text),
      member("cut_tool", &R::cut_tool, optional_text),
      member("tabs", &R::tabs, read_cam_tabs),
      member("material", &R::material, optional_text),
      member("score_outlines", &R::score_outlines, flag),
      member("engrave_machine", &R::engrave_machine, optional_text),
      member("cut_machine", &R::cut_machine, optional_text),
      member("fill_mode", &R::fill_mode, mode_text),
      member("fill_depth_mm", &R::fill_depth_mm, number_or_zero),
      member("engrave_laser", &R::engrave_laser, read_laser_override),
      member("cut_laser", &R::cut_laser, read_laser_override),
      member("outline_filled", &R::outline_filled, flag),
      member("fill_tool", &R::fill_tool, optional_text),
      member("fill_laser", &R::fill_laser, read_laser_override),
      member("fill_beam_compensation", &R::fill_beam_compensation, flag),
      member("engrave_depth_mm", &R::engrave_depth_mm, number_or_zero),
      member("pocket_auto_tabs", &R::pocket_auto_tabs, flag),
      member("pocket_area_threshold_mm2", &R::pocket_area_threshold_mm2, number_or_zero),
      member("cut_depth_per_pass_mm", &R::cut_depth_per_pass_mm, number_or_zero),
      member("veneer_tool", &R::veneer_tool, optional_text),
      member("veneer_laser", &R::veneer_laser, read_laser_override),
      member("ramp_angle_deg", &R::ramp_angle_deg, optional_number),
      member("entry_mode", &R::entry_mode, mode_text),
      member("pocket_tabbed_slugs", &R::pocket_tabbed_slugs, flag),
      member("machine", &R::machine, optional_text),
  };
  return members;
}

}  // namespace

std::string describe_json_value(const ordered_json& value) {
  switch (value.type()) {
    case ordered_json::value_t::null: return "unit value";
    case ordered_json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case ordered_json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case ordered_json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case ordered_json::value_t::number_float: return "floating point `" + format_debug(value.get<double>()) + "`";
    case ordered_json::value_t::string: return "string " + quoted_text(value.get_ref<const std::string&>());
    case ordered_json::value_t::array: return "sequence";
    case ordered_json::value_t::object: return "map";
    case ordered_json::value_t::binary:
    case ordered_json::value_t::discarded: break;
  }
  return "value";
}

Result<RawCamSettings> read_cam_settings(const ordered_json& value) {
  return read_members<RawCamSettings>(value, cam_members(), "struct RawCamSettings");
}

Result<RawCamTabs> read_cam_tabs(const ordered_json& value) {
  // Taken here because read_members would reject null as the wrong kind.
  if (value.is_null()) return RawCamTabs{};
  KOLVO_TRY(RawCamTabs tabs, read_members<RawCamTabs>(value, tab_members(), "struct RawCamTabs"));
  if (tabs.enabled && tabs.size < kTabFloorMm) tabs.size = kTabFloorMm;
  return tabs;
}

Result<LaserOverride> read_laser_override(const ordered_json& value) {
  if (value.is_null()) return LaserOverride{};
  return read_members<LaserOverride>(value, laser_members(), "struct LaserOverride");
}

}  // namespace kolvo::api_model
