// What the job export settles for a stock before it writes the panel files:
// the holding check of a router job (its panels built with their holding tabs,
// a job that would cut a piece or a scrap loose refused), which kinds of work
// go into which file, and two small services of other routes: an item's
// decals drawn at the default curve fit, and a part record moved sideways.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/result.h"
#include "document/design_document.h"
#include "export/panels/tabbed_panel.h"
#include "job/job_nest_records.h"
#include "mark_base/settings.h"
#include "nest/nest_error.h"
#include "part/cut_list_entry.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

// One kind of work in a panel file; its file-name word is "cut", "engrave",
// "veneer" or "pocket". Cut is the through cuts (outlines and holes with
// their tabs); Pocket the areas cleared to a depth (pockets, countersinks),
// kept out of the cut file so that nobody cuts them through.
enum class ExportStep : std::uint8_t { Cut = 0, Engrave = 1, Veneer = 2, Pocket = 3 };
using ExportStepSet = std::set<ExportStep>;

const char* export_step_word(ExportStep step);

struct ExportSteps {
  ExportStepSet steps;  // of the combined file: cut and engrave, and veneer when edges are scored
  // 2 when edges are scored; else -1 for MACHINING "router", 1 for any other machining.
  std::int8_t engrave_mode = 1;
  bool scoring = false;
};

// The stock's panels, refused when a router job would cut something loose:
// "cannot export a router job that cuts pieces loose: " and, joined by "; ",
// "panel {k}, {part}: nothing holds it" per piece not held and "panel {k},
// waste at ({x:.1}, {y:.1}): enclosed between parts, nothing holds it" per
// waste region nothing holds (the lower-left corner of its box), panels from
// 1 (kind 0). A laser job is not checked. Fails as build_tabbed_panels fails,
// and with "no part {i}" for a piece not held whose placement names no part.
Result<std::vector<TabbedPanel>, nest::NestError> check_router_hold(const job::JobNest& job,
                                                                            const mark_base::Settings& settings,
                                                                            double tool);

// The combined file's steps for the stock's settings (MACHINING always read).
ExportSteps export_step_set(const mark_base::Settings& settings);
ExportStepSet single_step_set(ExportStep step);

// The item's decals drawn onto its parts at the default curve fit: the
// CURVE_TOL setting's default, the default router cut width, no laser.
Result<std::vector<part::CutListEntry>> apply_decals_default_fit(const std::vector<part::CutListEntry>& parts,
                                                                    const std::vector<document::Decal>& decals);

// A copy with every point, path and arc centre, its back face's included,
// moved by (dx, 0); fails as PartGeometry::map_points does.
Result<part::PartGeometry> shifted_x(const part::PartGeometry& part, double dx);

}  // namespace kolvo::exporting
