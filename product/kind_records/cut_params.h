// How a stock is cut, as one small record that the joinery reads instead of the
// raw settings: thickness, laser kerf, fits, tab recess and corner relief. All
// lengths are millimetres. Built once per evaluation scope (and once per stock
// role asked for), never changed afterwards.
#pragma once

#include "base/result.h"
#include "mark/base/settings.h"

namespace kolvo::product {

struct CutParams {
  double material_thickness = 5.0;  // T
  double kerf = 0.0;                // laser only; 0 for router machining
  double fit_clearance = 0.2;       // loose slack of slots, lids, shelves
  double tab_recess = 1.0;          // how far tabs are recessed
  double joint_fit = 0.2;           // signed slot allowance: + loose, 0 none, - tight
  double corner_radius = 1.6375;    // inside-corner relief
  bool laser = false;               // MACHINING is exactly "laser"

  // The checked constructor ("new" is taken). Fails, in this order, with
  // "materialThickness must be > 0, got {}", "kerf, fitClearance and
  // cornerRadius must be >= 0", "tabRecess must be in [0, materialThickness),
  // got {} for thickness {}" and "a joint {} mm tight closes a slot in {} mm";
  // a NaN fails the check it meets, and so does an infinity (an infinite joint
  // fit fails the second check when loose, the last when tight).
  static Result<CutParams> create(double material_thickness, double kerf, double fit_clearance,
                                  double tab_recess, double joint_fit, double corner_radius, bool laser);

  // Reads T, FIT_LOOSE, MACHINING, KERF or TOOL, TAB_RECESS, JOINT_FIT and
  // FIT_TIGHT, noting each as read. A key holding text where a number belongs
  // takes its default; only the checks of `create` fail.
  static Result<CutParams> from_settings(const mark::Settings& settings);

  friend bool operator==(const CutParams&, const CutParams&) = default;
};

// The signed joint allowance alone: "none" 0, "tight" -max(FIT_TIGHT, 0)
// (default -0.2), anything else max(FIT_LOOSE, 0) (default 0.2). Never fails.
double joint_fit_allowance(const mark::Settings& settings);

// The stock's TOOL (cutter diameter) without noting it as read. Fails with
// "the stock has no TOOL" or "expected a number, got {}".
Result<double> stock_tool(const mark::Settings& settings);

}  // namespace kolvo::product
