/*
 * Gathers a finished layout and its inputs into one JobNest without checking them against each
 * other, so the per-board lists must already follow the order of the boards.
 */
#include "job/job_nest_records.h"

#include <utility>

namespace kolvo::job {

JobNest assemble_job_nest(std::vector<part::JobPart> parts, OrderNestResult layout, const SheetLayout& sheet,
                          std::string_view label_text, std::vector<std::vector<document::BoardMark>> board_marks,
                          std::vector<std::string> warnings, JobNestKey key) {
  JobNest nested;
  nested.parts = std::move(parts);
  nested.boards = std::move(layout.boards);
  nested.unplaced = std::move(layout.unplaced);
  nested.order_blocks = std::move(layout.order_blocks);
  nested.sheet = sheet;
  // Owned copy: the viewed text need not outlive this call.
  nested.label_text = std::string(label_text);
  nested.board_marks = std::move(board_marks);
  nested.warnings = std::move(warnings);
  nested.key = std::move(key);
  // kept_over_edits is still false here; a layout kept over edits needs it set on the result.
  return nested;
}

}  // namespace kolvo::job
