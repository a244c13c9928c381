// How a stock is cut, as the joinery reads it instead of the raw settings.
// Millimetres. Built once per evaluation scope (and per stock role asked for),
// never changed afterwards.
#pragma once

#include "base/result.h"
#include "mark_base/settings.h"

namespace kolvo::definition {

struct CutParams {
  double material_thickness = 5.0;  // T
  double kerf = 0.0;                // laser only; 0 for router machining
  double fit_clearance = 0.2;       // loose slack of slots, lids, shelves
  double tab_recess = 1.0;          // how far tabs are recessed
  double joint_fit = 0.2;           // signed slot allowance: + loose, 0 none, - tight
  double corner_radius = 1.6375;    // inside-corner relief
  bool laser = false;               // MACHINING is exactly "laser"

  // The checked constructor ("new" is taken). Fails, in this order, with
  // "materialThickness must be > 0, got {}",
  // "kerf, fitClearance and cornerRadius must be >= 0",
  // "tabRecess must be in [0, materialThickness), got {} for thickness {}" and
  // "a joint {} mm tight closes a slot in {} mm"; a NaN or an infinity fails
  // the check it meets (an infinite joint fit the second when loose, the last
  // when tight).
  static Result<CutParams> create(double material_thickness, double kerf, double fit_clearance,
                                  double tab_recess, double joint_fit, double corner_radius, bool laser);

  // Reads T, FIT_LOOSE, MACHINING, KERF or TOOL, TAB_RECESS, JOINT_FIT and
  // FIT_TIGHT, noting each as read. A key holding text where a number belongs
  // takes its default; only the checks of `create` fail.
  static Result<CutParams> from_settings(const mark_base::Settings& settings);

  friend bool operator==(const CutParams&, const CutParams&) = default;
};

// What the kind layouts size their cuts with, rather than repeating the
// formulas; `tool` is the cutter diameter, NaN when the stock gives none.

// The narrowest solid wood the cutter leaves: min(T, tool), T when tool is NaN.
double cut_web(double thickness, double tool);
double cut_web(const CutParams& cut, double tool);
// The joint allowance: jointFit, less the kerf on a laser.
double effective_joint_fit(const CutParams& cut);
// fitClearance, less the kerf on a laser (may come out negative).
double slide_gap(const CutParams& cut);
// The play of parts that slide or hook into one another: the larger of the
// effective joint fit and the slide gap (a NaN one is passed over).
double slide_allowance(const CutParams& cut);
// A slot taking a board of the stock: max(T + effective joint fit, tool),
// T + effective joint fit when tool is NaN.
double mortise_width(const CutParams& cut, double tool);

// The signed joint allowance alone: "none" 0, "tight" -max(FIT_TIGHT, 0)
// (default -0.2), anything else max(FIT_LOOSE, 0) (default 0.2). Never fails.
double joint_fit_allowance(const mark_base::Settings& settings);

// Without noting it as read. Fails with "the stock has no TOOL" or
// "expected a number, got {}".
Result<double> stock_tool(const mark_base::Settings& settings);

}  // namespace kolvo::definition
