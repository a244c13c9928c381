// The organiser tray: a bottom and four walls finger-jointed together, split
// into bays along its length by full-width cross dividers and each bay across
// by row dividers, standing in slots through the bottom and wall mortises.
// The layout also gives the divider boards' runs, crossings and floor tabs.
//
// Millimetres. Tray x runs along the length from the left side's outer face
// (bay 0 beside it), y across from one long wall's outer face. Front x is tray
// x; back and bottom x is l − x (bottom y is tray y); right side x is tray y,
// left side w − y. Every panel's y = 0 is its bottom edge, so a wall's inside
// spans y = t to t + h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/elements/bottom_branding.h"
#include "product/builders/elements/size_table.h"
#include "product/builders/joinery/finger_box.h"
#include "definition/definition.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/kind_records/cut_params.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The resolved `tray` section. Cross divider k (1 … bays − 1) stands at x =
// t + k·bay_l; in bay i with n = counts[i] > 1, row divider j (1 … n − 1) at
// y = t + inner_w·j/n. Counts 0 and 1 both mean an open bay.
struct TrayLayout {
  std::vector<std::uint32_t> counts;  // compartments per bay, along the length
  definition::CutParams cut;
  double l = 0.0;        // outside length
  double w = 0.0;        // outside width
  double h = 0.0;        // wall height above the bottom
  double t = 0.0;        // stock thickness
  double fit = 0.0;      // effective joint fit
  double inner_l = 0.0;  // l − 2t
  double inner_w = 0.0;  // w − 2t
  double slot_w = 0.0;   // t + fit: a divider board's room at a crossing
  double box_h = 0.0;    // h + t: the outside height of the box
  double inner_h = 0.0;  // h
  double web = 0.0;      // min(t, tool)
  std::uint64_t bays = 0;
  double bay_l = 0.0;    // inner_l / max(bays, 1): the cross dividers' pitch
};

// Every board at one of `ys` runs from bay `start_bay` to `end_bay`.
struct TrayRowRun {
  std::vector<double> ys;  // ascending
  std::uint64_t start_bay = 0;
  std::uint64_t end_bay = 0;
  friend bool operator==(const TrayRowRun&, const TrayRowRun&) = default;
};

// Reads `tool`, "l", "w", "h", then "layout" (whole numbers 0 to 1000). Fails
// with the scope's sentence, "tray has no {}", "a tray has a layout", the list
// reader's, or "{} is not a whole number from 0 to 1000".
Result<TrayLayout> tray_layout(definition::EvalScope& scope, const definition::SpecTable& section);

// The literal "role" text: "{} is not part of a tray" for a missing part or
// section, "a tray part has a role" for a missing or non-text role.
Result<std::string> tray_part_role(const definition::Definition& definition, std::string_view part);

FingerBox tray_box(const TrayLayout& layout);
// "bottom", "front", "back", "left_side" or "right_side", before divider slots.
Result<part::PartGeometry> tray_wall_face(const TrayLayout& layout, std::string_view role);

// The part builder's step.
using BottomBrandingStep =
    std::function<Result<part::PartGeometry>(part::PartGeometry, const BottomBrandingSizes&, const mark_base::Settings&)>;

// OD l × w × (h + t), ID inner_l × inner_w × h, inside volume floored to half
// litres.
std::vector<SizeRow> tray_size_table(const TrayLayout& layout);
// The bottom with both dividers' tab slots, then `brand` laid over its inside
// (panel moved by (−t, −t) and back). Nothing partial on failure.
Result<part::PartGeometry> tray_bottom(const TrayLayout& layout, const mark_base::Settings& settings,
                                 const BottomBrandingStep& brand);
// Before the branding.
Result<part::PartGeometry> tray_bottom_slots(const TrayLayout& layout);

// The height of a divider's wall tab: min(h − 2(t + fit), 15), 15 when that
// is NaN. Below t the walls get no mortises.
double tray_wall_tab_height(const TrayLayout& layout);
// A side's mortises for bay `bay`'s row dividers (mirrored: at w − y).
Result<part::PartGeometry> tray_side_mortises(part::PartGeometry panel, const TrayLayout& layout, std::uint64_t bay,
                                        bool mirrored);
// A long wall's mortises for the cross dividers (reversed: at l − x).
Result<part::PartGeometry> tray_end_mortises(part::PartGeometry panel, const TrayLayout& layout, bool reversed);

// The runs, boards at one y joined across adjacent bays (within 1e-6 mm) and
// grouped by their first and last bay, in order of each group's first board.
std::vector<TrayRowRun> row_divider_runs(const TrayLayout& layout);
// Where a run from bay `start_bay` begins (the left side's inside face, or t
// before the cross divider's centre) and where one to `end_bay` ends.
double tray_run_start(const TrayLayout& layout, std::uint64_t start_bay);
double tray_run_end(const TrayLayout& layout, std::uint64_t end_bay);
// The cross dividers a run from bay s to bay e passes: max(s, 1) to
// min(e + 1, bays − 1).
std::vector<std::uint64_t> tray_run_crossed_dividers(std::uint64_t bays, std::uint64_t start_bay,
                                                     std::uint64_t end_bay);
// The crossing centres along the run, from its start.
std::vector<double> run_cross_positions(const TrayLayout& layout, std::uint64_t start_bay, std::uint64_t end_bay);
// The floor tabs of every cross divider, across the inside width: 0.15 and
// 0.85 of it when they have room, else the middle.
std::vector<double> tray_cross_tabs(const TrayLayout& layout);
// The 15 mm floor tabs of a run of length `run_length`, from its start: 0.3 and
// 0.7 of it when they have room, else the middle, each dropped where it would
// meet a crossing board (touching allowed).
std::vector<double> row_divider_floor_tabs(double t, double slot_w, double run_length,
                                           const std::vector<double>& crossings);

}  // namespace kolvo::product
