// The poses an item's guide draws: the exploded overview, every step's moves,
// and for a product built upside down the finished item turned over. Decided
// here: how far each step's copies are drawn away (until no two groups overlap
// and no step sweeps through a standing copy) and how leaning copies lean.
// Millimetres; pure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "assembly/move_parts.h"
#include "assembly/sequence_builder.h"
#include "base/result.h"
#include "guide/document.h"
#include "product/product.h"

namespace kolvo::guide {

// Each pass pushes one step further or ends.
inline constexpr std::size_t kMostClearingPasses = 2000;

// How each leaning copy of the lean steps leans, by copy name; a later step's
// record for a copy replaces an earlier one.
// Fails with "no part {}" or "{} leans but stands on nothing lower in its step".
Result<assembly::FlexTable> lean_records(std::span<const assembly::SequenceStep> steps,
                                         std::span<const PlacedPart> parts, double clearance);

// The model's spread distances raised until every piece is clear. Fails with
// "no exploded layout leaves every piece clear" after `most_passes`,
// "no part {}", or a placement's failure.
Status clear_exploded_layout(assembly::ExplodedModel& model, std::span<const assembly::SequenceStep> steps,
                             double clearance, std::size_t most_passes = kMostClearingPasses);

// The poses; none for an item of fewer than two pieces or without an
// assembled placement. Fails with "{id}: no assembled view" when the product
// has no assembly plan (or is built upside down without a placement), the
// sentences above, or a planner failure unchanged.
Result<std::optional<std::vector<AssemblyPose>>> build_exploded_poses(const product::Product& product,
                                                                      const product::Settings& settings);
// The same over the item's assembly::guide_view_parts, when it has them.
Result<std::vector<AssemblyPose>> build_exploded_poses(const product::Product& product,
                                                       const product::Settings& settings,
                                                       const std::vector<PlacedPart>& view_parts);

// The turned-over pose appended: the assembled parts, the last pose's hold and
// step (0 when none), the copies of `exploded` turned by π about (0, 1, 0)
// through the middle of their bounds. An empty list stays empty.
std::vector<AssemblyPose> with_turned_over_pose(std::vector<AssemblyPose> poses,
                                                std::span<const PlacedPart> exploded,
                                                std::span<const PlacedPart> assembled);

}  // namespace kolvo::guide
