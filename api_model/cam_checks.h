// The checks around a design's CAM settings that the client, the server and
// the UI share. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api_model/cam_machine.h"
#include "api_model/cam_settings.h"

namespace kolvo::api_model {

inline Result<CamSettings> cam_settings_from_raw(const RawCamSettings& raw) { return CamSettings::from_raw(raw); }

// True unless the text is exactly "ramp" or exactly "helix": the default
// mode, which writers of the settings leave out.
bool entry_mode_is_auto(std::string_view entry_mode);

// A copy of the settings with `engrave_machine` and `cut_machine` set from a
// stock's MACHINING text: "router" engraves on the router, "laser" cuts on
// the laser; every other text engraves on the laser and cuts on the router.
CamSettings cam_settings_for_stock(CamSettings cam, std::string_view machining);

// A warning with no pack.
CamWarning new_cam_warning(std::string code, std::string message);

// What a job runs on: a machine (borrowed from the list), no machine (the
// projects take what the CAM application applies by itself), or a warning.
struct NoMachine {
  friend bool operator==(const NoMachine&, const NoMachine&) = default;
};
using MachineChoice = std::variant<const CamMachine*, NoMachine, CamWarning>;

// With `machine` set: the first machine of that id (exact bytes) when it is
// enabled, never another; disabled: "machine_unavailable"
// "The machine {name} is disabled in Quorvane — enable it there or choose another machine.";
// missing: "machine_unavailable" "Quorvane has no machine {id} — choose one of its machines.".
// Unset: the first machine both enabled and default, else no machine.
MachineChoice check_cam_machines(const CamSettings& cam, const std::vector<CamMachine>& machines);

// The enabled machines, in list order (borrowed from the list).
std::vector<const CamMachine*> enabled_cam_machines(const std::vector<CamMachine>& machines);

}  // namespace kolvo::api_model
