#include "definition/kind_records/cut_params.h"

#include <cmath>

#include "base/float_text.h"
#include "mark_base/plain_number.h"

namespace kolvo::definition {

using mark_base::format_plain_number;

namespace {

// A setting as the expression language shows values: texts as they are,
// numbers shortest, lists bracketed.
std::string shown(const mark_base::SettingValue& value) {
  if (const double* number = value.number_if()) return format_display(*number);
  if (const std::string* text = value.text_if()) return *text;
  std::string out = "[";
  bool first = true;
  for (const mark_base::SettingValue& item : *value.list_if()) {
    if (!first) out += ", ";
    first = false;
    out += shown(item);
  }
  return out + "]";
}

}  // namespace

Result<CutParams> CutParams::create(double material_thickness, double kerf, double fit_clearance,
                                    double tab_recess, double joint_fit, double corner_radius, bool laser) {
  // An infinite thickness or fit would pass the comparisons below and then turn
  // sizes into NaN (inf - inf), so each must also be finite.
  if (!(material_thickness > 0.0) || !std::isfinite(material_thickness)) {
    return fail("materialThickness must be > 0, got " + format_plain_number(material_thickness));
  }
  const bool finite = std::isfinite(kerf) && std::isfinite(fit_clearance) && std::isfinite(corner_radius) &&
                      joint_fit < HUGE_VAL;  // a joint fit of -inf is the tight check's
  if (!(kerf >= 0.0 && fit_clearance >= 0.0 && corner_radius >= 0.0) || !finite) {
    return fail("kerf, fitClearance and cornerRadius must be >= 0");
  }
  if (!(tab_recess >= 0.0 && tab_recess < material_thickness)) {
    return fail("tabRecess must be in [0, materialThickness), got " + format_plain_number(tab_recess) +
                " for thickness " + format_plain_number(material_thickness));
  }
  if (!(joint_fit > -material_thickness)) {
    return fail("a joint " + format_plain_number(-joint_fit) + " mm tight closes a slot in " +
                format_plain_number(material_thickness) + " mm");
  }
  return CutParams{material_thickness, kerf, fit_clearance, tab_recess, joint_fit, corner_radius, laser};
}

// Three checks in turn, so that the order of the messages is fixed:
// thickness, then kerf and radius, then recess, then the tight joint.
Result<CutParams> CutParams::from_settings(const mark_base::Settings& settings) {
  const double t = settings.number("T", 5.0);
  // fmax ignores a NaN operand, so a NaN fit counts as 0.
  const double loose = std::fmax(settings.number("FIT_LOOSE", 0.2), 0.0);
  const bool laser = settings.text("MACHINING", "router_laser") == "laser";
  double kerf = 0.0;
  double corner_radius = 1.6375;
  if (laser) {
    kerf = settings.number("KERF", 0.2);
    corner_radius = kerf * 0.5;
  } else {
    settings.note_read("TOOL");
    const mark_base::SettingValue* tool = settings.find("TOOL");
    if (tool != nullptr && tool->number_if() != nullptr) corner_radius = *tool->number_if() * 0.5 + 0.05;
  }
  KOLVO_TRY(CutParams first, create(t, kerf, loose, 0.0, loose, corner_radius, laser));

  const double recess = settings.number("TAB_RECESS", 1.0);
  const double tab_recess = std::fmax(std::fmin(recess, first.material_thickness * 0.5), 0.0);
  KOLVO_TRY_STATUS(create(t, kerf, loose, tab_recess, loose, corner_radius, laser));

  return create(t, kerf, loose, tab_recess, joint_fit_allowance(settings), corner_radius, laser);
}

double joint_fit_allowance(const mark_base::Settings& settings) {
  const std::string fit = settings.text("JOINT_FIT", "loose");
  if (fit == "none") return 0.0;
  if (fit == "tight") return -std::fmax(settings.number("FIT_TIGHT", 0.2), 0.0);
  return std::fmax(settings.number("FIT_LOOSE", 0.2), 0.0);
}

Result<double> stock_tool(const mark_base::Settings& settings) {
  const mark_base::SettingValue* tool = settings.find("TOOL");
  if (tool == nullptr) return fail("the stock has no TOOL");
  if (tool->number_if() == nullptr) {
    return fail("expected a number, got " + shown(*tool));
  }
  return *tool->number_if();
}

// std::fmin and std::fmax pass over a NaN operand, which is how a missing
// cutter diameter leaves the stock's own values.
double cut_web(double thickness, double tool) { return std::fmin(thickness, tool); }

double cut_web(const CutParams& cut, double tool) { return cut_web(cut.material_thickness, tool); }

double effective_joint_fit(const CutParams& cut) { return cut.laser ? cut.joint_fit - cut.kerf : cut.joint_fit; }

double slide_gap(const CutParams& cut) { return cut.laser ? cut.fit_clearance - cut.kerf : cut.fit_clearance; }

double slide_allowance(const CutParams& cut) { return std::fmax(effective_joint_fit(cut), slide_gap(cut)); }

double mortise_width(const CutParams& cut, double tool) {
  return std::fmax(cut.material_thickness + effective_joint_fit(cut), tool);
}

}  // namespace kolvo::definition
