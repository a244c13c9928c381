/*
 * Tables of machine lists, entry modes and raw settings go through the CAM checks, and most
 * outcomes are compared as one line of text. machine() builds the list entries, and choice_text()
 * flattens a MachineChoice, so a case needs one expected string whichever alternative comes back.
 * A found machine is a pointer into the list that was searched, so that list has to outlive every
 * use of the result.
 */
#include "api_model/cam_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kolvo::api_model {
namespace cam_checks_test {

// The last two members are the same for every entry built here, so no case turns on them.
CamMachine machine(std::string id, std::string name, bool enabled, bool is_default) {
  return CamMachine{std::move(id), std::move(name), enabled, is_default, false, true};
}

// The choice as one line: "machine {id} ({name})", "none" or "warning {code}: {message}".
std::string choice_text(const MachineChoice& choice) {
  if (const auto* found = std::get_if<const CamMachine*>(&choice))
    return "machine " + (*found)->id + " (" + (*found)->name + ")";
  if (std::holds_alternative<NoMachine>(choice)) return "none";
  // The warning is the one alternative left; std::get throws on any other, so an unexpected one
  // fails the test instead of printing a wrong line.
  const CamWarning& warning = std::get<CamWarning>(choice);
  // The suffix appears only when pack is set, so an expected line without it also asserts that the
  // warning carries none.
  return "warning " + warning.code + ": " + warning.message + (warning.pack ? " pack" : "");
}

TEST(CamChecks, MachineCheckTable) {
  // Order matters here. With none named, m2 is a default but disabled and is passed over, so m3
  // wins; "m1" stands twice, and the enabled first entry decides.
  const std::vector<CamMachine> shop = {machine("m1", "Shop router", true, false),
                                        machine("m2", "Old laser", false, true),
                                        machine("m3", "Big router", true, true),
                                        machine("m1", "Second m1", false, true)};
  // The enabled machine is not the default and the default is not enabled, so neither qualifies:
  // being the only enabled one is not enough.
  const std::vector<CamMachine> default_off = {machine("a", "A", true, false), machine("b", "B", false, true)};
  struct Case {
    const char* name;
    std::optional<std::string> chosen;
    std::vector<CamMachine> machines;
    std::string expected;
  };
  const Case cases[] = {
      {"named and enabled, though not the default", "m1", shop, "machine m1 (Shop router)"},
      {"named but disabled: its display name", "m2", shop,
       "warning machine_unavailable: The machine Old laser is disabled in Quorvane — enable it there or choose "
       "another machine."},
      {"named and missing: the id, never another machine", "m9", shop,
       "warning machine_unavailable: Quorvane has no machine m9 — choose one of its machines."},
      {"ids compare as exact bytes", "M1", shop,
       "warning machine_unavailable: Quorvane has no machine M1 — choose one of its machines."},
      {"none named: the first enabled default", std::nullopt, shop, "machine m3 (Big router)"},
      {"none named, the default disabled: no machine, no warning", std::nullopt, default_off, "none"},
      {"empty list, none named", std::nullopt, {}, "none"},
      {"empty list, one named", "m1", {},
       "warning machine_unavailable: Quorvane has no machine m1 — choose one of its machines."},
      {"the same id twice: the first decides", "m1",
       {machine("m1", "Off", false, false), machine("m1", "On", true, false)},
       "warning machine_unavailable: The machine Off is disabled in Quorvane — enable it there or choose another "
       "machine."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CamSettings cam = default_cam_settings();
    cam.machine = c.chosen;
    // The choice may point into c.machines, which the case owns for the whole loop; a temporary
    // list would leave it dangling.
    const MachineChoice choice = check_cam_machines(cam, c.machines);
    EXPECT_EQ(choice_text(choice), c.expected);
    // A machine given is the list's own entry, not a copy.
    if (const auto* found = std::get_if<const CamMachine*>(&choice)) {
      EXPECT_GE(*found, c.machines.data());
      EXPECT_LT(*found, c.machines.data() + c.machines.size());
    }
  }
}

TEST(CamChecks, EnabledMachinesEntryModeAndWarnings) {
  const std::vector<CamMachine> list = {machine("a", "A", false, true), machine("b", "B", true, false),
                                        machine("c", "C", true, true)};
  // The result keeps the list's order and points at its elements; "a" is dropped although it is
  // the default.
  const std::vector<const CamMachine*> enabled = enabled_cam_machines(list);
  ASSERT_EQ(enabled.size(), 2u);
  EXPECT_EQ(enabled[0], &list[1]);
  EXPECT_EQ(enabled[1], &list[2]);
  // Only emptiness is asked of this result, because pointers into the temporary list would not
  // outlive the statement.
  EXPECT_TRUE(enabled_cam_machines({machine("a", "A", false, true)}).empty());

  // Case and trailing blanks count: "HELIX" and "ramp " are not the exact words, so both mean
  // auto.
  for (const char* mode : {"auto", "Ramp", "", "spiral", "HELIX", "ramp "}) EXPECT_TRUE(entry_mode_is_auto(mode)) << mode;
  for (const char* mode : {"ramp", "helix"}) EXPECT_FALSE(entry_mode_is_auto(mode)) << mode;

  EXPECT_EQ(new_cam_warning("tab_size_raised", "Tabs are 3 mm."),
            (CamWarning{"tab_size_raised", "Tabs are 3 mm.", std::nullopt}));
}

TEST(CamChecks, SettingsFromRawUnderTheSharedName) {
  struct Case {
    std::optional<double> angle;
    std::string expected;  // the angle kept, or the refusal
  };
  const std::string refused = "ramp_angle_deg must be above 0 and at most 90 degrees (90 plunges), not ";
  const Case cases[] = {{std::nullopt, "45"}, {90.0, "90"}, {0.0, refused + "0"},
                        {-10.0, refused + "-10"}, {90.5, refused + "90.5"}, {120.0, refused + "120"}};
  for (const Case& c : cases) {
    RawCamSettings raw;
    raw.ramp_angle_deg = c.angle;
    raw.entry_mode = "Ramp";
    Result<CamSettings> cam = cam_settings_from_raw(raw);
    // The cast drops any fraction, which is harmless for 45 and 90; a new accepted case such as
    // 30.5 would print as 30.
    const std::string got = cam ? std::to_string(static_cast<int>(cam->ramp_angle_deg)) : cam.error().message;
    EXPECT_EQ(got, c.expected);
    if (cam) {
      EXPECT_EQ(cam->entry_mode, "auto");
      // Normalising again must change nothing, so the conversion has to hand out settings that are
      // already normalised.
      EXPECT_EQ(*cam, normalize_cam_settings(*cam));
    }
  }
}

}  // namespace cam_checks_test
}  // namespace kolvo::api_model
