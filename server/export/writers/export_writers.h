// The files of a job tree besides the panels': printed parts and item models
// as STEP, each item's build guide and each order's pegboard installation
// guide as PDF. Each writer copies what it reads under the session's mutex
// (released at once), builds in memory on the calling blocking thread and
// writes nothing; the callers place the files. A failure ends the writer
// (what it had not handed on dropped) with an Invalid carrying the sentence,
// except panel lookup failures, which pass through as they came.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/designs/state/design_state.h"
#include "server/export/panels/panel_export.h"
#include "server/export/text/job_texts.h"

namespace kolvo::server {

// Orders with more pegboard copies than this get a warning, not a guide.
inline constexpr std::uint64_t kMaxInstallationCopies = 1000;

// Copies = quantity × count in 64 bits (2³¹−1 × 3 does not wrap).
std::string printed_part_file_name(std::uint64_t n, std::string_view product_id, std::string_view part,
                                   std::uint32_t quantity, std::uint32_t count);

// Each writer hands its files to `take` in their order as each is made, so
// that an export holds a few items' files at once and never all of them; a
// `take` returning false ends the writer there with no failure of its own (the
// taker keeps why). Each also has a form that answers every file at once.

// Of every enabled item, in cut-list order, items counted from 1 over every
// item: the product's shipped STEP text as it is, else its bodies then accents
// as one model named after the part. A part with neither fails
// "invalid argument: a StepModel must contain at least one solid".
EditResult<std::vector<BundleFile>> export_printed_parts(DesignSession& session);
EditResult<void> export_printed_parts(DesignSession& session, const std::function<bool(BundleFile&&)>& take);

// Per enabled item whose product assembles a model: "{stem}.step" (as
// assembled) then "{stem}-exploded.step" (each part pushed from the model's
// centre, along the line through its own, by half the bounding diagonal).
// The items are assembled side by side, a few ahead of the one whose models
// are written (a large rack's models are hundreds of megabytes together); the
// export step hook sees "item assembled" as each is.
EditResult<std::vector<BundleFile>> export_item_models(DesignSession& session);
EditResult<void> export_item_models(DesignSession& session, const std::function<bool(BundleFile&&)>& take);

// For one item: its panels' labels ("panel {p}", plus " ({stock})" with two or
// more stocks) joined by ", ", parts first met first. `stock_names` holds one
// entry per panel, or none.
std::vector<std::pair<std::string, std::string>> part_places(const ItemPanels& item,
                                                             const std::vector<std::string>& stock_names);

// For each item with parts on the chosen panels (all without a choice) that
// needs a guide, in cut-list order: made side by side, a few ahead of the one
// handed on, each guide's pictures and meshes let go with it (beyond what the
// export's picture memo and mesh store keep, each within its bound). The
// export step hook sees "guide made" as each guide's PDF is made.
EditResult<std::vector<BundleFile>> export_build_guides(DesignSession& session, std::optional<std::int64_t> only_panel);
EditResult<void> export_build_guides(DesignSession& session, std::optional<std::int64_t> only_panel,
                                     const std::function<bool(BundleFile&&)>& take);

// "installation.pdf" for no order, else "order-{order}-installation.pdf" with
// every character but ASCII letters, digits, "-", "." and "_" made "_", and a
// dots-only name all "_".
std::string installation_file_name(std::string_view order);

struct InstallationGuides {
  std::vector<BundleFile> files;
  std::vector<std::string> warnings;
};

// One per order whose pegboard panels on spacers have parts on the chosen
// panels, its whole run planned; a run that cannot be planned, or of more than
// 1000 copies, is a warning "{heading}: no installation guide: {reason}"
// instead, and each note of a plan a warning "{heading}: {note}".
EditResult<InstallationGuides> export_installation_guides(DesignSession& session,
                                                          std::optional<std::int64_t> only_panel);
// The warnings; the files go to `take`.
EditResult<std::vector<std::string>> export_installation_guides(DesignSession& session,
                                                                std::optional<std::int64_t> only_panel,
                                                                const std::function<bool(BundleFile&&)>& take);

}  // namespace kolvo::server
