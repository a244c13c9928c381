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

// The end of the level run the horizontal starts, where that end is a local
// maximum; kNone else.
std::uint32_t level_run_maximum(const ClipEngine& c, std::uint32_t hi) {
  std::uint32_t t = c.edges[hi].top_vertex;
  for (std::size_t i = 0; i < c.vertices.size() + 1; ++i) {
    const std::uint32_t w = c.edges[hi].wind_dir > 0 ? c.succ(t) : c.pred(t);
    if (std::fabs(c.vertices[w].y - c.vertices[t].y) >= kTol) break;
    t = w;
  }
  return c.is_maximum(t) ? t : kNone;
}

// Which way the horizontal runs and the x range it covers; one of no length
// runs right only towards the partner of its maximum.
Extent horizontal_extent(const ClipEngine& c, std::uint32_t hi, std::uint32_t m) {
  const ActiveEdge& h = c.edges[hi];
  Extent x;
  if (std::fabs(h.bottom.x - h.top.x) < kTol) {
    x.left = x.right = h.current_x;
    x.left_to_right = false;
    if (m != kNone) {
      for (std::uint32_t e = h.next; e != kNone; e = c.edges[e].next) {
        if (c.edges[e].top_vertex == m) {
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
}

// x of edge x at height wy (its ends within the tolerance for an arc).
double x_at_height(const ActiveEdge& x, double wy) {
  if (!x.is_arc()) return x.x_at(wy);
  if (std::fabs(wy - x.top.y) < kTol) return x.top.x;
  if (std::fabs(wy - x.bottom.y) < kTol) return x.bottom.x;
  const double g = std::sqrt(std::fmax(0.0, x.radius * x.radius - (wy - x.centre.y) * (wy - x.centre.y)));
  return x.right_half ? x.centre.x + g : x.centre.x - g;
}

// Whether edge e, met at the horizontal's far end, stands beyond the edge the
// horizontal's bound goes on along: the horizontal stops before it.
bool stands_beyond_continuation(const ClipEngine& c, std::uint32_t hi, std::uint32_t e, const Extent& ext) {
  const ActiveEdge& h = c.edges[hi];
  const ActiveEdge& x = c.edges[e];
  const std::uint32_t w = c.next_vertex(h);
  ActiveEdge t;
  t.wind_dir = h.wind_dir;
  t.bottom = h.top;
  t.bottom_vertex = h.top_vertex;
  t.top_vertex = w;
  t.top = c.vertices[w].pt();
  c.set_dx(t);
  c.load_edge_arc(t);
  const int k = x.is_arc() || t.is_arc() ? ActiveEdge::order_above(x, t, h.top.y) : 0;
  if (k != 0) return (ext.left_to_right && k == 1) || (!ext.left_to_right && k == -1);
  const double o = x_at_height(x, t.top.y);
  return ext.left_to_right ? t.top.x <= o : t.top.x >= o;
}

enum class RowPass : std::uint8_t { Stopped, Closed, Failed };

}  // namespace

// At the partner e of the maximum m: the ring closes there and both go.
void ClipEngine::close_horizontal_at_maximum(std::uint32_t hi, std::uint32_t e, std::uint32_t m, bool left_to_right) {
  if (edges[hi].is_hot() && edges[e].join != JoinState::None) split_joined(e, edges[e].top);
  if (edges[hi].is_hot() && edges[e].is_hot()) {
    for (std::size_t i = 0; i < vertices.size() + 1 && edges[hi].top_vertex != m; ++i) {
      add_ring_point(hi, edges[hi].top);
      advance_edge(hi);
    }
    if (left_to_right) {
      close_ring(hi, e, edges[hi].top);
    } else {
      close_ring(e, hi, edges[hi].top);
    }
  }
  remove_edge(e);
  remove_edge(hi);
}

namespace {

// Walks the horizontal along its row at height y, crossing every active edge
// it passes, until it meets the partner of its maximum (Closed), leaves its
// extent or meets an edge beyond its continuation (Stopped).
RowPass pass_along_row(ClipEngine& c, std::uint32_t hi, std::uint32_t m, const Extent& ext, double y) {
  std::uint32_t e = ext.left_to_right ? c.edges[hi].next : c.edges[hi].prev;
  for (std::size_t passed = 0; e != kNone; ++passed) {
    if (passed > c.edges.size()) {  // passes each active edge at most once
      c.clear_success("sweep_horizontal");
      return RowPass::Failed;
    }
    if (m != kNone && c.edges[e].top_vertex == m) {
      c.close_horizontal_at_maximum(hi, e, m, ext.left_to_right);
      return RowPass::Closed;
    }
    if (m == kNone || c.edges[hi].top_vertex != m) {
      const ActiveEdge& x = c.edges[e];
      if ((ext.left_to_right && x.current_x > ext.right + kTol) || (!ext.left_to_right && x.current_x < ext.left - kTol)) {
        return RowPass::Stopped;
      }
      if (std::fabs(x.current_x - c.edges[hi].top.x) < kTol && !x.is_horizontal() &&
          stands_beyond_continuation(c, hi, e, ext)) {
        return RowPass::Stopped;
      }
    }
    const Point pt{c.edges[e].current_x, y};
    if (ext.left_to_right) {
      c.cross_edges(hi, e, pt);
      c.swap_neighbours(hi, e);
    } else {
      c.cross_edges(e, hi, pt);
      c.swap_neighbours(e, hi);
    }
    c.edges[hi].current_x = c.edges[e].current_x;
    e = ext.left_to_right ? c.edges[hi].next : c.edges[hi].prev;
  }
  return RowPass::Stopped;
}

}  // namespace

void ClipEngine::sweep_horizontal(std::uint32_t hi) {
  const double y = edges[hi].bottom.y;
  const std::uint32_t m = level_run_maximum(*this, hi);
  Extent ext = horizontal_extent(*this, hi, m);
  if (edges[hi].is_hot()) add_ring_point(hi, {edges[hi].current_x, y});
  // one level ring edge per round; bounded so that a damaged ring cannot loop
  for (std::size_t round = 0; round < vertices.size() + 1; ++round) {
    if (pass_along_row(*this, hi, m, ext, y) != RowPass::Stopped) return;
    const std::uint32_t w = next_vertex(edges[hi]);
    if (std::fabs(vertices[w].y - edges[hi].top.y) >= kTol) break;
    // another level ring edge of the same bound follows
    if (edges[hi].is_hot()) add_ring_point(hi, edges[hi].top);
    advance_edge(hi);
    ext = horizontal_extent(*this, hi, m);
  }
  // The row pass stops beside an edge whose x lies within the tolerance of
  // the horizontal's end on either side of it: that end touches the edge's
  // ring, as the top of an ordinary edge does (finish_beam). Only a
  // neighbour standing near the end, and not at its very x, can need that
  // (every active edge's x stands at this height): on lattices most stand
  // at it exactly or far off, and need no closer look.
  if (edges[hi].is_hot()) {
    add_ring_point(hi, edges[hi].top);
    const double tx = edges[hi].top.x;
    auto beside = [&](std::uint32_t o) {
      if (o == kNone) return false;
      const double d = std::fabs(edges[o].current_x - tx);
      return d < kTol && d > 0.0;
    };
    if (beside(edges[hi].prev) || beside(edges[hi].next)) mark_touches(hi, edges[hi].top, true);
  }
  advance_edge(hi);
}

}  // namespace kolvo::geometry
