/*
 * Builds marks, closes paths and joins mark lists, each call returning a new value.
 */
#include "document/settings/board_mark.h"

#include <iterator>
#include <utility>

namespace kolvo::document {

BoardMark BoardMark::create(geometry::Path path, std::uint8_t kind, std::string_view id, std::string_view layer,
                            std::string_view classes) {
  return BoardMark{std::move(path), std::string(id), std::string(layer), std::string(classes), kind};
}

geometry::Path close_path(const geometry::Path& path) {
  const std::size_t n = path.vertices.size();
  geometry::Path closed;
  closed.vertices.reserve(n + 1);
  closed.vertices = path.vertices;
  // front() needs at least one point, so an empty path skips this step.
  if (n > 0) closed.vertices.push_back(path.vertices.front());
  closed.arcs.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    // A triangle with one arc entry ends with four: its own, two straight ones and the closing
    // one.
    closed.arcs.push_back(i < path.arcs.size() ? path.arcs[i] : geometry::EdgeArc::straight());
  }
  closed.arcs.push_back(geometry::EdgeArc::straight());
  return closed;
}

std::vector<BoardMark> concat_board_marks(std::span<const BoardMark> first, std::vector<BoardMark> second) {
  std::vector<BoardMark> all;
  all.reserve(first.size() + second.size());
  all.insert(all.end(), first.begin(), first.end());
  // The second list was taken by value, so its elements can be moved; the first is a const view
  // and is copied.
  all.insert(all.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
  return all;
}

}  // namespace kolvo::document
