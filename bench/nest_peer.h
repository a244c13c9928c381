// libnest2d, the benchmark's peer: the same parts nested on the same boards by
// its no-fit-polygon placer with first-fit selection, each part as its convex
// hull (the peer's clipper backend places convex shapes well and non-convex
// ones slowly). Compiled on its own, in C++17, since libnest2d's headers do
// not build as C++20; this header is plain C++17 for that reason.
// Millimetres, y up, outlines counter-clockwise.
#pragma once

#include <cstddef>
#include <vector>

namespace kolvo::bench {

struct PeerPoint {
  double x = 0;
  double y = 0;
};

struct PeerPart {
  std::vector<PeerPoint> outline;  // the part's outline, arcs already cut into pieces
  bool may_quarter_turn = true;    // else half turns only
};

struct PeerResult {
  std::size_t boards = 0;
  std::size_t placed = 0;      // parts on a board
  double seconds = 0;          // the nest alone, conversions excluded
  double cpu_seconds = 0;      // the process's processor time over the same span, every thread's
  double used_length = 0;      // the x extent of the hulls placed on the first board
  double hull_area = 0;        // of the placed parts' hulls
};

// The processor time every thread of the process has used so far, in seconds.
double process_cpu_seconds();

// Nests the parts on boards of length x width with `spacing` between parts and
// `margin` along the edges, on `threads` threads (0: every processor this
// process may run on).
PeerResult libnest2d_nest(const std::vector<PeerPart>& parts, double length, double width, double spacing,
                          double margin, unsigned threads);

}  // namespace kolvo::bench
