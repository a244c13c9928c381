// One drawn element the job pipeline puts on a board or part beside the cut
// parts: a datum guide, an alignment mark, a pin hole or pin-check ring, a
// panel number, an island of a machined panel. Builders make them; the board
// export and the layout views draw them. Coordinates are millimetres.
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

  // Copies the three texts; the path is moved in.
  static BoardMark create(geometry::Path path, std::uint8_t kind, std::string_view id, std::string_view layer,
                          std::string_view classes);

  bool is_closed() const { return kind != 0; }

  friend bool operator==(const BoardMark&, const BoardMark&) = default;
};

// The path with its first point repeated at the end: one edge entry per given
// point (the path's own where it has one, straight where its list is shorter)
// and one straight closing entry. A path without points stays without points
// but still gains the closing entry.
geometry::Path close_path(const geometry::Path& path);

// Copies of `first`'s marks in order, then `second`'s marks moved behind them.
std::vector<BoardMark> concat_board_marks(std::span<const BoardMark> first, std::vector<BoardMark> second);

}  // namespace kolvo::document
