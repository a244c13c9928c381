// A manual pose as the design stores it, and the two rules every reader of one
// applies alike: how many quarter turns its rotation means, and whether its
// board lies within the job's board cap.
#pragma once

#include <cstdint>

#include "document/design_document.h"
#include "job/built_job.h"

namespace kolvo::job {

// One stored pose: the piece "item/part#copy", its 0-based board, the
// bounding-box corner of the turned piece in board millimetres and the turn
// in degrees counter-clockwise.
using ManualPlacement = document::PiecePose;

// The quarter turns of a rotation: degrees / 90 truncated toward zero, and
// none for a negative rotation (-90 gives 0, 450 gives 5; every reader takes
// the count modulo 4).
constexpr std::int32_t pose_turns(std::int32_t rotation_deg) {
  const std::int32_t turns = rotation_deg / 90;
  return turns < 0 ? 0 : turns;
}

constexpr bool pose_board_in_range(const ManualPlacement& pose) { return pose.board < MAX_JOB_BOARDS; }

}  // namespace kolvo::job
