/*
 * JSON texts are read into a value, then into raw settings, then converted to CamSettings, and the
 * whole record is compared as one printed line. read_and_convert() runs that path and stops at the
 * first failure, whose message takes the record's place, so one table covers both accepted and
 * refused input. The other tests start from the default record or a deliberately broken one and
 * check that normalising repairs it and is stable when repeated. Because dump() prints the members
 * in a fixed order, adding one or changing a default means updating kDefault and the expected
 * lines together.
 */
#include "api_model/cam_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "api_model/cam_settings_reader.h"
#include "api_model/json_value_reader.h"

namespace kolvo::api_model {
namespace cam_settings_test {

using nlohmann::ordered_json;

// Quotes mark a text that is present, so an empty one prints as "" and an absent one as a bare
// dash. Nothing inside is escaped: a quote or line break in the text appears as it is.
std::string optional_text(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "-"; }

// Power and speed are independent, each a dash when absent: power 10 alone gives "10/-", speed
// 300.5 alone "-/300.5", and both "-5/1200".
std::string laser_dump(const LaserOverride& laser) {
  std::ostringstream out;
  out << (laser.power_percent ? std::to_string(*laser.power_percent) : "-") << "/";
  if (laser.speed_mm) out << *laser.speed_mm; else out << "-";
  return out.str();
}

// Every member in order, on one line: what a reading gave, compared whole.
std::string dump(const CamSettings& c) {
  // The stream keeps its default format: flags print as 0 or 1, and doubles with six significant
  // digits, so 3.0 prints as "3" and a difference beyond the sixth digit would not show in a
  // comparison.
  std::ostringstream out;
  // The members follow the positions of the array form too: in the table, the third element of an
  // array fills the tabs, and the 25th, "m", lands in machine, which is written last.
  out << optional_text(c.engrave_tool) << " " << optional_text(c.cut_tool) << " tabs " << c.tabs.enabled << "/"
      << c.tabs.size << " " << optional_text(c.material) << " " << c.score_outlines << " "
      << optional_text(c.engrave_machine) << " " << optional_text(c.cut_machine) << " " << c.fill_mode << " "
      << c.fill_depth_mm << " " << laser_dump(c.engrave_laser) << " " << laser_dump(c.cut_laser) << " "
      << c.outline_filled << " " << optional_text(c.fill_tool) << " " << laser_dump(c.fill_laser) << " "
      << c.fill_beam_compensation << " " << c.engrave_depth_mm << " " << c.pocket_auto_tabs << " "
      << c.pocket_area_threshold_mm2 << " " << c.cut_depth_per_pass_mm << " " << optional_text(c.veneer_tool) << " "
      << laser_dump(c.veneer_laser) << " ramp " << c.ramp_angle_deg << " " << c.entry_mode << " "
      << c.pocket_tabbed_slugs << " " << optional_text(c.machine);
  return out.str();
}

// The numbers, left to right: fill depth 0.3, engrave depth 0.3, pocket area threshold 150, cut
// depth per pass 0 and ramp angle 45. Tabs are off with size 0, and the three lone zeros around
// the lasers and depths, like the one before the final dash, are flags that are off.
constexpr const char* kDefault =
    "- - tabs 0/0 - 0 - - pocket 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 -";

// The JSON text read, converted: the record's dump, or the failure's text.
std::string read_and_convert(const std::string& text) {
  Result<ordered_json> value = read_json_value_text(text);
  // The prefix keeps broken JSON apart from a refusal by the later steps, so a case with a typing
  // slip in its JSON cannot pass as an expected refusal.
  if (!value) return "parse: " + value.error().message;
  Result<RawCamSettings> raw = read_cam_settings(*value);
  // This message and the conversion's below come back without a prefix, so an expected text does
  // not tell which of the two steps refused.
  if (!raw) return raw.error().message;
  Result<CamSettings> cam = CamSettings::from_raw(*raw);
  if (!cam) return cam.error().message;
  return dump(*cam);
}

TEST(CamSettings, ReadsConvertsAndNormalises) {
  struct Case {
    const char* json;
    std::string expected;
  };
  // Records may also be given as arrays filled by position: [true,4.5] is enabled, then size. A
  // short array leaves the rest at their defaults, and one element too many is refused with the
  // full length, 3 for tabs and 26 for the settings. For a 32-bit integer, 12.5 is a wrong type
  // because of its fraction, while 3e9 is whole but out of range and so a wrong value. Keys match
  // by exact case: "Engrave_Tool" is ignored as unknown.
  const Case cases[] = {
      {"{}", kDefault},
      {R"({"unknown":[1,{"x":2}],"Engrave_Tool":"x"})", kDefault},
      // A null per member kind reads as the member's default.
      {R"({"engrave_tool":null,"tabs":null,"score_outlines":null,"fill_mode":null,"fill_depth_mm":null,
           "engrave_laser":null,"ramp_angle_deg":null,"entry_mode":null,"machine":null})",
       kDefault},
      {R"({"engrave_tool":"","machine":"m-1","material":"birch"})",
       "\"\" - tabs 0/0 \"birch\" 0 - - pocket 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 \"m-1\""},
      {R"({"ramp_angle_deg":90})", "- - tabs 0/0 - 0 - - pocket 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 90 auto 0 -"},
      {R"({"ramp_angle_deg":0})", "ramp_angle_deg must be above 0 and at most 90 degrees (90 plunges), not 0"},
      {R"({"ramp_angle_deg":91})", "ramp_angle_deg must be above 0 and at most 90 degrees (90 plunges), not 91"},
      {R"({"ramp_angle_deg":120.5})", "ramp_angle_deg must be above 0 and at most 90 degrees (90 plunges), not 120.5"},
      {R"({"ramp_angle_deg":-0.5})", "ramp_angle_deg must be above 0 and at most 90 degrees (90 plunges), not -0.5"},
      // The tab floor: enabled tabs are at least 3 mm, disabled ones keep what was read.
      {R"({"tabs":{"enabled":true,"size":2}})", "- - tabs 1/3 - 0 - - pocket 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 -"},
      {R"({"tabs":{"enabled":true}})", "- - tabs 1/3 - 0 - - pocket 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 -"},
      {R"({"tabs":[true,4.5]})", "- - tabs 1/4.5 - 0 - - pocket 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 -"},
      {R"({"tabs":{"enabled":false,"size":1}})", "- - tabs 0/1 - 0 - - pocket 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 -"},
      {R"({"tabs":[true,4,1]})", "invalid length 3, expected fewer elements in array"},
      {R"({"tabs":5})", "invalid type: integer `5`, expected struct RawCamTabs"},
      // The modes: exact words only.
      {R"({"entry_mode":"RAMP","fill_mode":"VCARVE"})", kDefault},
      {R"({"entry_mode":"helix","fill_mode":"vcarve"})",
       "- - tabs 0/0 - 0 - - vcarve 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 helix 0 -"},
      // Depths not above 0 take their defaults.
      {R"({"fill_depth_mm":-1,"cut_depth_per_pass_mm":-2,"engrave_depth_mm":0,"pocket_area_threshold_mm2":-3.5})",
       kDefault},
      {R"({"fill_depth_mm":1,"cut_depth_per_pass_mm":0.75,"engrave_depth_mm":2,"pocket_area_threshold_mm2":99})",
       "- - tabs 0/0 - 0 - - pocket 1 -/- -/- 0 - -/- 0 2 0 99 0.75 - -/- ramp 45 auto 0 -"},
      // Kinds.
      {R"({"score_outlines":"true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"engrave_tool":5})", "invalid type: integer `5`, expected a string"},
      {R"({"fill_mode":false})", "invalid type: boolean `false`, expected a string"},
      {R"({"fill_depth_mm":"5"})", "invalid type: string \"5\", expected f64"},
      {R"({"cut_tool":{"a":1}})", "invalid type: map, expected a string"},
      {R"({"cut_tool":["a"]})", "invalid type: sequence, expected a string"},
      {R"({"material":"a\"b\\c\nd"})",
       "- - tabs 0/0 \"a\"b\\c\nd\" 0 - - pocket 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 -"},
      {R"({"score_outlines":"q\"\\\n\u0001"})", "invalid type: string \"q\\\"\\\\\\n\\u{1}\", expected a boolean"},
      {R"({"score_outlines":"\u0000\u007f"})", "invalid type: string \"\\0\\u{7f}\", expected a boolean"},
      // The first failure in the object's order ends the reading.
      {R"({"machine":1,"engrave_tool":2})", "invalid type: integer `1`, expected a string"},
      // Laser overrides.
      {R"({"engrave_laser":{"power_percent":10}})",
       "- - tabs 0/0 - 0 - - pocket 0.3 10/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 -"},
      {R"({"cut_laser":{"power_percent":-5,"speed_mm":1200,"empty":true}})",
       "- - tabs 0/0 - 0 - - pocket 0.3 -/- -5/1200 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 -"},
      {R"({"fill_laser":[null,300.5]})",
       "- - tabs 0/0 - 0 - - pocket 0.3 -/- -/- 0 - -/300.5 0 0.3 0 150 0 - -/- ramp 45 auto 0 -"},
      {R"({"veneer_laser":{"power_percent":2147483647}})",
       "- - tabs 0/0 - 0 - - pocket 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - 2147483647/- ramp 45 auto 0 -"},
      {R"({"engrave_laser":{"power_percent":2147483648}})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"engrave_laser":{"power_percent":-2147483649}})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"engrave_laser":{"power_percent":12.5}})", "invalid type: floating point `12.5`, expected i32"},
      // A whole number written with a fraction is that number, as a request's schema check reads it.
      {R"({"engrave_laser":{"power_percent":10.0}})",
       "- - tabs 0/0 - 0 - - pocket 0.3 10/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 -"},
      {R"({"engrave_laser":{"power_percent":3e9}})", "invalid value: floating point `3000000000.0`, expected i32"},
      {R"({"engrave_laser":{"power_percent":"5"}})", "invalid type: string \"5\", expected i32"},
      {R"({"engrave_laser":{"speed_mm":true}})", "invalid type: boolean `true`, expected f64"},
      {R"({"engrave_laser":7})", "invalid type: integer `7`, expected struct LaserOverride"},
      // The top level: the array form, and the kinds that are no record.
      {"[]", kDefault},
      {R"(["e",null,[true,1],null,true])",
       "\"e\" - tabs 1/3 - 1 - - pocket 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 -"},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,"
       "null,null,null,\"m\"]",
       "- - tabs 0/0 - 0 - - pocket 0.3 -/- -/- 0 - -/- 0 0.3 0 150 0 - -/- ramp 45 auto 0 \"m\""},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,"
       "null,null,null,null,null]",
       "invalid length 26, expected fewer elements in array"},
      {"[1]", "invalid type: integer `1`, expected a string"},
      {R"("settings")", "invalid type: string \"settings\", expected struct RawCamSettings"},
      {"null", "invalid type: unit value, expected struct RawCamSettings"},
      {"3.0", "invalid type: floating point `3.0`, expected struct RawCamSettings"},
      {"true", "invalid type: boolean `true`, expected struct RawCamSettings"},
  };
  for (const Case& c : cases) {
    // The JSON itself names the failing case, since the table has no separate names.
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_and_convert(c.json), c.expected);
  }
}

TEST(CamSettings, DefaultRecordIsTheEmptyObjectsReading) {
  const CamSettings cam = default_cam_settings();
  // Comparing with the same text the "{}" case expects ties the two sources of defaults together:
  // changing one without the other fails here or in the table.
  EXPECT_EQ(dump(cam), kDefault);
  // The tab size of 0 survives this because the 3 mm floor applies to enabled tabs only.
  EXPECT_EQ(cam, normalize_cam_settings(cam));
  EXPECT_FALSE(cam.engrave_laser.power_percent || cam.engrave_laser.speed_mm);
}

TEST(CamSettings, NormalisingRepairsEveryRuleAndKeepsTheRest) {
  CamSettings odd;
  // NaN is false in every ordered comparison, so a rule written as "replace when x <= 0" would let
  // it through; the values expected below require it to be replaced.
  odd.ramp_angle_deg = std::numeric_limits<double>::quiet_NaN();
  odd.fill_depth_mm = std::numeric_limits<double>::quiet_NaN();
  // Negative zero compares equal to 0, so it is not above 0 and takes the default of 0.3.
  odd.engrave_depth_mm = -0.0;
  odd.cut_depth_per_pass_mm = std::numeric_limits<double>::quiet_NaN();
  odd.tabs = {true, 2.99};
  // One mode is wrong by its case, the other by a trailing blank; both must fall back to their
  // defaults rather than be corrected to the nearest word.
  odd.entry_mode = "Helix";
  odd.fill_mode = "vcarve ";
  odd.cut_laser.power_percent = -5;  // held as read: a send refuses it later
  odd.material = "";
  // The argument is left unchanged, which lets odd be adjusted and normalised again at the end of
  // the test.
  const CamSettings normal = normalize_cam_settings(odd);
  EXPECT_EQ(normal.ramp_angle_deg, 45.0);
  EXPECT_EQ(normal.fill_depth_mm, 0.3);
  EXPECT_EQ(normal.engrave_depth_mm, 0.3);
  // The fallback differs by member: a bad depth per pass becomes 0, while bad fill and engrave
  // depths become 0.3.
  EXPECT_EQ(normal.cut_depth_per_pass_mm, 0.0);
  // This member was not set on odd, so the default has to come through untouched by the repairs
  // around it.
  EXPECT_EQ(normal.pocket_area_threshold_mm2, 150.0);
  EXPECT_EQ(normal.tabs, (CamTabs{true, 3.0}));
  EXPECT_EQ(normal.entry_mode, "auto");
  EXPECT_EQ(normal.fill_mode, "pocket");
  EXPECT_EQ(normal.cut_laser.power_percent, -5);
  // A text that is present but empty stays present; normalising does not turn it into an absent
  // one.
  EXPECT_EQ(normal.material, std::optional<std::string>(""));
  // Repeating the step must give an equal record. This also depends on every NaN being gone,
  // because a NaN left in a compared member would not equal itself.
  EXPECT_EQ(normalize_cam_settings(normal), normal);
  // Any angle above 0 is kept, however small: there is no lower limit to round up to.
  odd.ramp_angle_deg = 1e-300;
  // The same kind of undersized tab as before, now disabled, so 0.5 stays instead of being raised
  // to 3.
  odd.tabs = {false, 0.5};
  EXPECT_EQ(normalize_cam_settings(odd).ramp_angle_deg, 1e-300);
  EXPECT_EQ(normalize_cam_settings(odd).tabs, (CamTabs{false, 0.5}));
}

TEST(CamSettings, ShortLengthsForMessages) {
  // At most two decimals are kept and trailing zeros dropped, so 1.999 rounds to 2.00 and prints
  // "2", while 100 keeps its own zeros. Rounding works on the stored double: 1.005 and 2.675 both
  // lie slightly below their written values, giving "1" and "2.67". Large values are written out
  // without an exponent.
  const std::pair<double, const char*> cases[] = {
      {2.5, "2.5"},   {3.0, "3"},         {2.456, "2.46"}, {100.0, "100"}, {0.0, "0"},
      {1.005, "1"},   {2.675, "2.67"},    {-1.5, "-1.5"},  {0.001, "0"},   {1e20, "100000000000000000000"},
      {1.999, "2"},   {std::numeric_limits<double>::quiet_NaN(), "NaN"},  {INFINITY, "inf"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(format_mm_short(value), text);
  }
}

}  // namespace
}  // namespace kolvo::api_model
