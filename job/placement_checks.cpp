/*
 * Drops the poses whose piece is no longer in the job, by looking each up in a set of the piece
 * labels.
 */
#include "job/placement_checks.h"

#include <set>
#include <string_view>

namespace kolvo::job {

std::vector<ManualPlacement> collect_piece_name_set(std::span<const ManualPlacement> placements,
                                                    std::span<const part::JobPart> pieces) {
  std::set<std::string_view> ids;
  // Views, not copies: the pieces must outlive the set.
  for (const part::JobPart& piece : pieces) ids.insert(piece.label);
  std::vector<ManualPlacement> kept;
  for (const ManualPlacement& pose : placements)
    if (ids.contains(pose.piece)) kept.push_back(pose);
  return kept;
}

}  // namespace kolvo::job
