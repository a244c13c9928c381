// A drawn element the job pipeline puts on a board or part beside the cut
// parts (a datum guide, a pin hole, a panel number, ...). Millimetres.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/path.h"

namespace kolvo::document {

struct BoardMark {
  geometry::Path path;
  std::string id;      // "datum-bl", "pin-3", "panel-2"
  std::string layer;   // "engrave", "datum", "pin", "pincheck", "island"
  std::string classes; // blank-separated style classes, "engrave score"
  std::uint8_t kind = 0;  // 0: an open path; any other value: closed back to its first point

  static BoardMark create(geometry::Path path, std::uint8_t kind, std::string_view id, std::string_view layer,
                          std::string_view classes);

  bool is_closed() const { return kind != 0; }

  friend bool operator==(const BoardMark&, const BoardMark&) = default;
};

// First point repeated at the end: one edge entry per given point (the path's
// own, straight where its list is shorter) and a straight closing entry, which
// a path without points still gains.
geometry::Path close_path(const geometry::Path& path);

std::vector<BoardMark> concat_board_marks(std::span<const BoardMark> first, std::vector<BoardMark> second);

}  // namespace kolvo::document
