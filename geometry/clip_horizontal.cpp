// Horizontal (level) edges of the clip engine. Their x range cannot be placed by
// current x alone, so each is walked along its row at the scanline where it
// lies, crossing every active edge it passes, until it meets the partner of its
// local maximum or turns into an ordinary edge again.
#include "geometry/clip_engine.h"

#include <cmath>

namespace kolvo::geometry {

namespace {

struct Extent {
  bool left_to_right = true;
  double left = 0.0;
  double right = 0.0;
};

}  // namespace

void ClipEngine::sweep_horizontal(std::uint32_t hi) {
  const double y = edges[hi].bottom.y;
  const std::size_t bound = vertices.size() + 1;

  // The maxima vertex: the end of the level run this edge starts, when that end
  // is a local maximum.
  std::uint32_t m = kNone;
  {
    std::uint32_t t = edges[hi].top_vertex;
    for (std::size_t i = 0; i < bound; ++i) {
      const std::uint32_t w = edges[hi].wind_dir > 0 ? succ(t) : pred(t);
      if (std::fabs(vertices[w].y - vertices[t].y) >= kTol) break;
      t = w;
    }
    if (is_maximum(t)) m = t;
  }

  auto extent = [&]() {
    const ActiveEdge& h = edges[hi];
    Extent x;
    if (std::fabs(h.bottom.x - h.top.x) < kTol) {
      x.left = x.right = h.current_x;
      x.left_to_right = false;
      if (m != kNone) {
        for (std::uint32_t e = h.next; e != kNone; e = edges[e].next) {
          if (edges[e].top_vertex == m) {
            x.left_to_right = true;
            break;
          }
        }
      }
    } else if (h.top.x > h.current_x) {
      x = {true, h.current_x, h.top.x};
    } else {
      x = {false, h.top.x, h.current_x};
    }
    return x;
  };

  Extent ext = extent();
  if (edges[hi].is_hot()) add_ring_point(hi, {edges[hi].current_x, y});

  // one level ring edge per round; bounded so that a damaged ring cannot loop
  for (std::size_t round = 0; round < bound; ++round) {
    std::uint32_t e = ext.left_to_right ? edges[hi].next : edges[hi].prev;
    for (std::size_t passed = 0; e != kNone; ++passed) {
      if (passed > edges.size()) {  // passes each active edge at most once
        clear_success("sweep_horizontal");
        return;
      }
      if (m != kNone && edges[e].top_vertex == m) {
        // the partner of the maximum: close and drop both
        if (edges[hi].is_hot() && edges[e].join != JoinState::None) split_joined(e, edges[e].top);
        if (edges[hi].is_hot() && edges[e].is_hot()) {
          for (std::size_t i = 0; i < bound && edges[hi].top_vertex != m; ++i) {
            add_ring_point(hi, edges[hi].top);
            advance_edge(hi);
          }
          if (ext.left_to_right) {
            close_ring(hi, e, edges[hi].top);
          } else {
            close_ring(e, hi, edges[hi].top);
          }
        }
        remove_edge(e);
        remove_edge(hi);
        return;
      }
      if (m == kNone || edges[hi].top_vertex != m) {
        const ActiveEdge& x = edges[e];
        if ((ext.left_to_right && x.current_x > ext.right + kTol) ||
            (!ext.left_to_right && x.current_x < ext.left - kTol)) {
          break;
        }
        if (std::fabs(x.current_x - edges[hi].top.x) < kTol && !x.is_horizontal()) {
          // does e stand beyond the horizontal's continuation?
          const std::uint32_t w = next_vertex(edges[hi]);
          ActiveEdge t;
          t.wind_dir = edges[hi].wind_dir;
          t.bottom = edges[hi].top;
          t.bottom_vertex = edges[hi].top_vertex;
          t.top_vertex = w;
          t.top = vertices[w].pt();
          set_dx(t);
          load_edge_arc(t);
          int k = 0;
          if (x.is_arc() || t.is_arc()) k = ActiveEdge::order_above(x, t, edges[hi].top.y);
          bool stop = false;
          if (k != 0) {
            stop = (ext.left_to_right && k == 1) || (!ext.left_to_right && k == -1);
          } else {
            const double wy = t.top.y;
            double o;
            if (!x.is_arc()) {
              o = x.x_at(wy);
            } else if (std::fabs(wy - x.top.y) < kTol) {
              o = x.top.x;
            } else if (std::fabs(wy - x.bottom.y) < kTol) {
              o = x.bottom.x;
            } else {
              const double g = std::sqrt(std::fmax(0.0, x.radius * x.radius - (wy - x.centre.y) * (wy - x.centre.y)));
              o = x.right_half ? x.centre.x + g : x.centre.x - g;
            }
            stop = ext.left_to_right ? t.top.x <= o : t.top.x >= o;
          }
          if (stop) break;
        }
      }
      const Point pt{edges[e].current_x, y};
      if (ext.left_to_right) {
        cross_edges(hi, e, pt);
        swap_neighbours(hi, e);
      } else {
        cross_edges(e, hi, pt);
        swap_neighbours(e, hi);
      }
      edges[hi].current_x = edges[e].current_x;
      e = ext.left_to_right ? edges[hi].next : edges[hi].prev;
    }
    const std::uint32_t w = next_vertex(edges[hi]);
    if (std::fabs(vertices[w].y - edges[hi].top.y) >= kTol) break;
    // another level ring edge of the same bound follows
    if (edges[hi].is_hot()) add_ring_point(hi, edges[hi].top);
    advance_edge(hi);
    ext = extent();
  }
  if (edges[hi].is_hot()) add_ring_point(hi, edges[hi].top);
  advance_edge(hi);
}

}  // namespace kolvo::geometry
