// The layout view of one stock: every placement of its job judged (on its
// board, colliding), the palette of pieces not placed, the boards the
// placements span and the stock's nesting gap; and the pieces shared by the
// layout routes that build it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "job/job_nest_records.h"
#include "job/piece_pose.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

struct LayoutBoard {
  std::int32_t index = 0;
  double width = 0.0;
  double length = 0.0;
};

struct LayoutPiece {
  std::string piece_id;
  std::string item_id;  // empty when the piece id names no item of the design
  std::string part;
  std::string scope;
};

struct LayoutPlacement {
  LayoutPiece piece;
  std::int32_t board = 0;  // saturated at the largest 32-bit value
  double x = 0.0;
  double y = 0.0;
  std::int32_t rotation_deg = 0;
  bool valid = false;
  std::string invalid_reason;  // "", "off_board", "collision", "off_board_and_collision", "in_border" or "too_close"
};

struct LayoutView {
  bool manual = false;
  std::vector<LayoutBoard> boards;  // at least one, at most the job's board cap
  std::vector<LayoutPlacement> placements;
  std::vector<LayoutPiece> unplaced;
  double gap = 0.0;
  double edge = 0.0;  // mm the cut and the clamps keep between a piece and the board's edges
};

// The view of the stock (none: the default stock) from its landed job. Takes
// the session's mutex briefly to copy the item ids and the mode; never waits.
EditResult<LayoutView> layout_view_of_job(DesignSession& session, const std::optional<std::string>& stock,
                                          const job::JobNest& job);

// A landed nest result as manual placements, board by board; a placement
// naming no piece is skipped; Invalid "piece placed more than once: {id}".
EditResult<std::vector<job::ManualPlacement>> auto_layout_placements(const job::JobNest& job);

// The manual layout when there is one; else InvalidPlacement
// "the design is in auto mode; switch to manual layout first".
EditResult<std::vector<job::ManualPlacement>*> require_manual(
    std::optional<std::vector<job::ManualPlacement>>& layout);

// For tests: run before each of the palette fill's nests with its token, on
// the fill's thread with no lock held (empty: nothing). Returns the old hook.
std::function<void(const CancelToken&)> set_fill_nest_hook(std::function<void(const CancelToken&)> hook);

}  // namespace kolvo::server
