// The gateway's job send: the library's facts of the chosen tools, the
// stock's material, the operator notes, then one CAM project per step.
#include <cmath>
#include <string>
#include <utility>

#include "base/cancellation.h"
#include "base/unicode.h"
#include "server/cam/quorvane/quorvane.h"
#include "server/cam/send/panel_send.h"

namespace kolvo::server {

namespace cc = cam_client;

namespace {

std::optional<double> number_of(const nlohmann::ordered_json& properties, const char* key) {
  if (!properties.is_object()) return std::nullopt;
  const auto found = properties.find(key);
  if (found == properties.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

// Only A to Z are folded; other bytes, such as those of accented UTF-8 letters, must be equal.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : ", ") + text;
  return out;
}

// A stored power percent outside 0 to 100 would reach the machine as a
// power past its scale (or a negative one): refused, naming the pass.
std::optional<CamError> check_laser_powers(const SendSettings& settings) {
  // The array order decides which pass is named when several are out of range.
  const std::pair<const char*, const api_model::LaserOverride*> passes[] = {
      {"engrave", &settings.engrave_laser},
      {"fill", &settings.fill_laser},
      {"cut", &settings.cut_laser},
      {"veneer", &settings.veneer_laser}};
  for (const auto& [pass, laser] : passes) {
    // An unset power passes, as do 0 and 100 themselves.
    if (laser->power_percent && (*laser->power_percent < 0 || *laser->power_percent > 100))
      return CamError::rejected("the " + std::string(pass) + " pass's laser power must be 0 to 100 percent, got " +
                                std::to_string(*laser->power_percent));
  }
  return std::nullopt;
}

}  // namespace

// The first preset with the id decides; if its tool is missing the search stops and the result is
// "unknown". Missing numbers become 0, which send_job reads as not known.
ToolFacts tool_facts(const cc::LibrarySnapshot& library, std::string_view preset_id) {
  for (const cc::ToolPresetDto& preset : library.tool_presets) {
    if (preset.id != preset_id) continue;
    for (const cc::ToolDto& tool : library.tools) {
      if (tool.id != preset.tool_id) continue;
      return ToolFacts{tool.kind, number_of(tool.properties, "diameter").value_or(0.0),
                       number_of(tool.properties, "angle").value_or(0.0)};
    }
    break;
  }
  return ToolFacts{"unknown", 0.0, 0.0};
}

CamOutcome<std::vector<SentPanel>> QuorvaneGateway::send_job(
    const SendSettings& settings, const std::function<void(std::uint64_t, std::uint64_t)>& progress) const {
  // Runs before connecting, so a refused power causes no request at all.
  if (std::optional<CamError> refused = check_laser_powers(settings)) return Unexpected<CamError>{std::move(*refused)};
  const std::string context = "the CAM engine at " + url + " failed";
  // One client serves the library read and every step. Failures here go through cam_failure and
  // leave the gateway's `silent` flag alone.
  cc::CamResult<std::shared_ptr<const cc::CamClient>> connected = connect_cam(url);
  if (!connected) return Unexpected<CamError>{cam_failure(context, connected.error())};
  const std::shared_ptr<const cc::CamClient> client = std::move(*connected);

  // Works on a copy, because the V-bit, the pass depth and the step notes are filled in below
  // while the caller's settings stay unchanged.
  SendSettings send = settings;
  CutToolInfo cut_tool;
  {
    cc::CamResult<cc::LibraryReplica> opened = cc::LibraryReplica::open(client);
    if (!opened) return Unexpected<CamError>{cam_failure(context, opened.error())};
    cc::LibraryReplica library = std::move(*opened);
    const cc::SharedLibrary snapshot = library.snapshot();
    const cc::LibrarySnapshot empty;
    const cc::LibrarySnapshot& held = snapshot ? *snapshot : empty;

    // The V-bit values are derived here and overwrite whatever the caller set. They stay empty
    // unless the engrave tool is not a laser and has an angle above 0; a 60 degree tool gives
    // vbit_angle 60.
    send.vbit_tool_preset_id.reset();
    send.vbit_angle = 0.0;
    if (settings.engrave_tool_preset_id) {
      const ToolFacts engrave = tool_facts(held, *settings.engrave_tool_preset_id);
      cut_tool.engrave_is_laser = engrave.kind == "laser";
      if (!cut_tool.engrave_is_laser && engrave.angle > 0.0) {
        send.vbit_tool_preset_id = *settings.engrave_tool_preset_id;
        send.vbit_angle = engrave.angle;
      }
    }
    std::vector<std::string> materials;
    for (const cc::ToolPresetDto& preset : held.tool_presets)
      if (preset.id == settings.cut_tool_preset_id) {
        materials = materials_of(preset.properties);
        break;
      }
    std::optional<std::string> material_note;
    // A preset without materials leaves the design's material, which may be unset. With "Birch,
    // Oak" listed, no design material gives "Birch", "oak" gives "Oak" in the preset's spelling,
    // and "Maple" gives "Birch" plus a note.
    if (materials.empty()) {
      cut_tool.material = settings.material;
    } else if (!settings.material) {
      cut_tool.material = materials.front();
    } else {
      for (const std::string& entry : materials)
        if (same_ignoring_ascii_case(entry, *settings.material)) {
          cut_tool.material = entry;
          break;
        }
      if (!cut_tool.material) {
        cut_tool.material = materials.front();
        material_note = "The design's material " + *settings.material + " is not one the cut preset lists (" +
                        joined(materials) + "); the stock is set to " + materials.front() + ".";
      }
    }
    const ToolFacts cut = tool_facts(held, settings.cut_tool_preset_id);
    cut_tool.kind = cut.kind;
    cut_tool.diameter = cut.diameter;
    cut_tool.angle = cut.angle;
    // The facts needed later are copies, so the replica can close before the sending starts. Code
    // below this must not rely on the library.
    library.close();

    // Written as a negation so that NaN is replaced too, along with 0 and negative depths.
    if (!(send.depth_per_pass > 0.0)) {
      const double d = cut.diameter;
      // A 6.35 diameter gives a depth of 6 and 0.8 stays 0.8, since rounding down would make it 0;
      // an unknown diameter gives 3.
      send.depth_per_pass = d >= 1.0 ? std::floor(d) : (d > 0.0 ? d : 3.0);
    }
    if (!send.vbit_tool_preset_id) {
      for (PanelStep& step : send.steps) {
        // The word matches only with a space on both sides, and only in Cut steps.
        if (step.step != StepKind::Cut || step.svg.find(" countersink ") == std::string::npos) continue;
        // Notes already on the step are kept, with the new sentence on its own line.
        if (!step.notes.empty()) step.notes += "\n";
        step.notes += "Countersink the screw holes by hand: no V-bit engrave tool is chosen to cut them.";
      }
    }

    SendProgress ticks;
    // Three steps give a total of 18.
    ticks.total = 6 * static_cast<std::uint64_t>(send.steps.size());
    // Captures the caller's callback by reference, so `ticks` must not outlive this call. The test
    // is needed because calling an empty std::function throws.
    ticks.report = [&progress](std::uint64_t done, std::uint64_t total) {
      if (progress) progress(done, total);
    };
    std::vector<SentPanel> sent;
    sent.reserve(send.steps.size());
    for (const PanelStep& step : send.steps) {
      // A cancelled export (its design closed, the server stopping) sends no further step.
      if (current_token_cancelled())
        return Unexpected<CamError>{CamError::unavailable("the send was cancelled before " + step.name)};
      cc::CamResult<SentPanel> panel = send_panel_step(client, send, step, cut_tool, ticks);
      // A failure ends the send without returning the records of the steps sent before it.
      if (!panel) return Unexpected<CamError>{cam_failure(context, panel.error())};
      // The material choice holds for the whole send, so its note is added to each panel's
      // warnings.
      if (material_note) panel->export_warnings.push_back(*material_note);
      sent.push_back(std::move(*panel));
    }
    return sent;
  }
}

}  // namespace kolvo::server
