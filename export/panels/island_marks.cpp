#include "export/panels/island_marks.h"

#include <string>

namespace kolvo::panels {

std::vector<design::BoardMark> island_marks(std::span<const design::BoardMark> marks, std::uint64_t panel,
                                            std::span<const geometry::Polygon> islands) {
  std::vector<design::BoardMark> added;
  added.reserve(islands.size());
  for (std::size_t i = 0; i < islands.size(); ++i) {
    const geometry::Path ring{islands[i].vertices(), islands[i].edge_arcs()};
    const std::string id = "panel-" + std::to_string(panel) + "-island-" + std::to_string(i);
    added.push_back(design::BoardMark::create(design::close_path(ring), 1, id, kIslandRole, kIslandClasses));
  }
  return design::concat_board_marks(marks, std::move(added));
}

std::vector<design::BoardMark> pin_check_marks(std::span<const design::BoardMark> marks) {
  std::vector<design::BoardMark> out;
  for (const design::BoardMark& mark : marks) {
    if (mark.layer == kPinCheckRole) out.push_back(mark);
  }
  return out;
}

}  // namespace kolvo::panels
