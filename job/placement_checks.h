// The rules that keep a manual layout in step with its job: a pose lasts as
// long as its piece (a piece that went and comes back starts unplaced again),
// and a piece has at most one pose. The second rule is the design store's
// `check_pieces_placed_once`, which every reader and writer of a layout runs.
#pragma once

#include <span>
#include <vector>

#include "job/piece_pose.h"
#include "part/job_part.h"

namespace kolvo::job {

// Copies of the poses whose piece id equals the id of some piece (bytes
// compared, case counts), in pose order; a pose of an unknown piece is
// dropped. Two poses of one piece are both kept. Cannot fail.
std::vector<ManualPlacement> collect_piece_name_set(std::span<const ManualPlacement> placements,
                                                    std::span<const part::JobPart> pieces);

}  // namespace kolvo::job
