// What the job export settles for a stock before writing the panel files: the
// holding check of a router job, which kinds of work go into which file, and
// two small services of other routes.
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

// File-name words "cut", "engrave", "veneer", "pocket". Cut is the through
// cuts with their tabs; Pocket the areas cleared to a depth, kept out of the
// cut file so that nobody cuts them through.
enum class ExportStep : std::uint8_t { Cut = 0, Engrave = 1, Veneer = 2, Pocket = 3 };
using ExportStepSet = std::set<ExportStep>;

const char* export_step_word(ExportStep step);

struct ExportSteps {
  ExportStepSet steps;  // of the combined file: cut and engrave, and veneer when edges are scored
  // 2 when edges are scored; else -1 for MACHINING "router", 1 otherwise.
  std::int8_t engrave_mode = 1;
  bool scoring = false;
};

// The stock's panels with their holding tabs, refused when a router job would
// cut something loose: "cannot export a router job that cuts pieces loose: "
// and, joined by "; ", "panel {k}, {part}: nothing holds it" per piece and
// "panel {k}, waste at ({x:.1}, {y:.1}): enclosed between parts, nothing holds it"
// per waste region (its box's lower-left corner), panels from 1 (kind 0). A
// laser job is not checked. Fails as build_tabbed_panels fails, and with
// "no part {i}" for a piece not held whose placement names no part.
Result<std::vector<TabbedPanel>, nest::NestError> check_router_hold(const job::JobNest& job,
                                                                            const mark_base::Settings& settings,
                                                                            double tool);

// MACHINING is always read.
ExportSteps export_step_set(const mark_base::Settings& settings);
ExportStepSet single_step_set(ExportStep step);

// At CURVE_TOL's default, the default router cut width, no laser.
Result<std::vector<part::CutListEntry>> apply_decals_default_fit(const std::vector<part::CutListEntry>& parts,
                                                                    const std::vector<document::Decal>& decals);

// Every point, path and arc centre, the back face's included, moved by (dx, 0);
// fails as PartGeometry::map_points does.
Result<part::PartGeometry> shifted_x(const part::PartGeometry& part, double dx);

}  // namespace kolvo::exporting
