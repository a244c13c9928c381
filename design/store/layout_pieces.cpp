#include "design/store/layout_pieces.h"

#include <set>
#include <string>

namespace kolvo::design::store {

Status check_pieces_placed_once(std::span<const PiecePose> layout) {
  std::set<std::string, std::less<>> seen;
  for (const PiecePose& pose : layout) {
    if (!seen.insert(pose.piece).second) return fail("piece placed more than once: " + pose.piece);
  }
  return ok();
}

}  // namespace kolvo::design::store
