// The 3-D frames of a product, in millimetres: the frame its root part stands
// in when folded, and a plain origin-and-axes frame. They sit below the
// builders so that the builders and the Product interface share one definition.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace kolvo::part {

using Vec3 = std::array<double, 3>;

// The frame in which a product's root part stands: its x, y and z axes u, v, w.
struct FoldFrame {
  std::string root;
  std::vector<std::string> drawn_in;
  Vec3 origin{};
  Vec3 u{};
  Vec3 v{};
  Vec3 w{};
  friend bool operator==(const FoldFrame&, const FoldFrame&) = default;
};

struct Frame3 {
  Vec3 origin{};
  Vec3 u{1, 0, 0};
  Vec3 v{0, 1, 0};
  Vec3 w{0, 0, 1};
  friend bool operator==(const Frame3&, const Frame3&) = default;
};

// The root's fold frame in `frame`, drawn in no other part yet.
inline FoldFrame fold_frame_from_points(std::string root, const Frame3& frame) {
  return FoldFrame{std::move(root), {}, frame.origin, frame.u, frame.v, frame.w};
}

inline FoldFrame with_drawn_in(FoldFrame frame, std::vector<std::string> names) {
  frame.drawn_in = std::move(names);
  return frame;
}

}  // namespace kolvo::part
