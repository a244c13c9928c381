/*
 * Settles which machine a design's job runs on, maps a stock's machining text to laser or router,
 * and lists the machines on offer. Machines come back as pointers into the caller's vector, so
 * that vector must outlive them and stay unchanged while they are in use. A machine that cannot be
 * used is reported as a warning value, one of the possible outcomes, not as a failure.
 */
#include "api_model/cam_checks.h"

#include <utility>

namespace kolvo::api_model {

bool entry_mode_is_auto(std::string_view entry_mode) { return entry_mode != "ramp" && entry_mode != "helix"; }

CamSettings cam_settings_for_stock(CamSettings cam, std::string_view machining) {
  cam.engrave_machine = machining == "router" ? "router" : "laser";
  cam.cut_machine = machining == "laser" ? "laser" : "router";
  return cam;
}

CamWarning new_cam_warning(std::string code, std::string message) {
  return CamWarning{std::move(code), std::move(message), std::nullopt};
}

MachineChoice check_cam_machines(const CamSettings& cam, const std::vector<CamMachine>& machines) {
  if (cam.machine) {
    for (const CamMachine& machine : machines) {
      // The first match settles the answer, so a disabled entry warns even if a later one repeats
      // its id enabled.
      if (machine.id != *cam.machine) continue;
      if (machine.enabled) return &machine;
      return new_cam_warning("machine_unavailable", "The machine " + machine.name +
                                                        " is disabled in Quorvane — enable it there or choose "
                                                        "another machine.");
    }
    return new_cam_warning("machine_unavailable",
                           "Quorvane has no machine " + *cam.machine + " — choose one of its machines.");
  }
  // A disabled default is passed over without a warning.
  for (const CamMachine& machine : machines)
    if (machine.enabled && machine.is_default) return &machine;
  return NoMachine{};
}

std::vector<const CamMachine*> enabled_cam_machines(const std::vector<CamMachine>& machines) {
  std::vector<const CamMachine*> out;
  for (const CamMachine& machine : machines)
    if (machine.enabled) out.push_back(&machine);
  return out;
}

}  // namespace kolvo::api_model
