// The Skadis pegboard panel: its slot lattice (fixed for compatibility: 5 x 15
// obrounds on a 20 mm lattice, every other site), seam half-holes for stud
// spacers, screw holes for strapping and strips. Millimetres, from the front,
// origin lower-left.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"

namespace kolvo::product {

namespace skadis {
inline constexpr double kPitch = 20.0;     // both axes
inline constexpr double kPeriod = 40.0;    // the pattern repeats every two sites
inline constexpr double kSlotW = 5.0;      // x
inline constexpr double kSlotH = 15.0;     // y, ends half-circles
inline constexpr double kHalfW = 2.5;
inline constexpr double kHalfH = 7.5;
inline constexpr double kMarkMargin = 2.0;
// Sites per axis (a 20 m panel); beyond, a typed length would only build an
// unbounded slot list.
inline constexpr std::int32_t kMaxSites = 1000;
// Per strip row.
inline constexpr std::int32_t kMaxStripHoles = 1000;
}  // namespace skadis

enum class SkadisMount { none, strapping, strips, spacers };
enum class SeamSpacer { seam, seam_slotted, bridge };

struct JoinEdges {
  double gap = 0.0;
  bool sides = false;  // joined at its left and right edges
  bool ends = false;   // joined at its top and bottom edges
};

struct SlotLattice {
  std::vector<geometry::Point> slots;  // column by column, bottom to top
  double width = 0.0;                  // size cut
  double height = 0.0;
  double x0 = 0.0;  // centre of site (0, 0)
  double y0 = 0.0;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
};

struct SkadisPanelLayout {
  SlotLattice lattice;
  std::vector<geometry::Point> seam_holes;
  double corner_r = 0.0;
  double screw_d = 0.0;
  double pitch = 0.0;         // strip hole spacing
  double line_spacing = 0.0;  // strapping lines up the panel
  double hole_spacing = 0.0;  // strapping screws along a line
  double mark_margin = skadis::kMarkMargin;
  SkadisMount mount = SkadisMount::none;
};

// "{} is not a Skadis panel", then width .. hole_spacing, aligned/joins, the
// lattice, mount and, for spacers on joined sides, the seam half-holes.
Result<SkadisPanelLayout> skadis_panel_layout(definition::EvalScope& scope, std::string_view part);

// "aligned" and, when true, "joins" ("all", "sides", "ends").
Result<std::optional<JoinEdges>> skadis_join_edges(definition::EvalScope& scope, const definition::SpecTable& table, double gap);

SlotLattice skadis_slot_lattice(double width, double height, const std::optional<JoinEdges>& join, double left,
                                double right, double bottom, double top);

Result<SkadisMount> skadis_mount_kind(definition::EvalScope& scope, const definition::SpecTable& table);

// Left seam then right seam per picked edge slot; empty unless the sides are joined.
Result<std::vector<geometry::Point>> skadis_seam_half_holes(definition::EvalScope& scope, const definition::SpecTable& table,
                                                           const SlotLattice& lattice,
                                                           const std::optional<JoinEdges>& join);

Result<SeamSpacer> parse_seam_spacer(std::string_view text);
// Above the centre of the slot it is cut at.
double seam_spacer_rise(SeamSpacer spacer);

// Which of n edge-column slots carry a seam's k spacers: symmetric, second
// slot to second last.
std::vector<std::int64_t> spread_spacer_rows(std::int64_t n, std::int64_t k);

// For strapping or strips; none otherwise or without slots.
std::vector<geometry::Point> skadis_mount_points(const SkadisPanelLayout& layout);

// The lattice rows the strapping lines run in.
std::vector<std::int32_t> strapping_rows(const SlotLattice& lattice, double height, double line_spacing);

// width, height, slots, left, right, bottom, top, mounts;
// "a Skadis panel gives no {}".
Result<definition::ExprValue> skadis_panel_value(const SkadisPanelLayout& layout, std::string_view member);

}  // namespace kolvo::product
