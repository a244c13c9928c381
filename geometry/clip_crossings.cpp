// Crossings of active edges inside one scanbeam. With arcs active the beam is
// first cut so that no two edges cross more than once inside it; then the edges
// are merge-sorted by their x at the top, each reversed pair becoming a
// crossing node, and the nodes are applied bottom-up between neighbours.
#include "geometry/clip_engine.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

namespace kolvo::geometry {

namespace {

// Node order: y descending; within the tolerance x ascending.
bool node_before(const CrossingNode& a, const CrossingNode& b) {
  if (std::fabs(a.pt.y - b.pt.y) < kTol) return total_less(a.pt.x, b.pt.x);
  return total_less(b.pt.y, a.pt.y);
}

// Stable sort that stays well defined for a comparison that is not a strict
// weak order (the tolerance makes it so): insertion sort for small lists,
// recursive merge sort above.
void sort_nodes(std::vector<CrossingNode>& nodes, std::size_t lo, std::size_t hi, std::vector<CrossingNode>& buffer) {
  const std::size_t n = hi - lo;
  if (n <= 31) {
    for (std::size_t i = lo + 1; i < hi; ++i) {
      CrossingNode x = nodes[i];
      std::size_t j = i;
      while (j > lo && node_before(x, nodes[j - 1])) {
        nodes[j] = nodes[j - 1];
        --j;
      }
      nodes[j] = x;
    }
    return;
  }
  const std::size_t mid = lo + n / 2;
  sort_nodes(nodes, lo, mid, buffer);
  sort_nodes(nodes, mid, hi, buffer);
  std::size_t i = lo;
  std::size_t j = mid;
  std::size_t k = 0;
  while (i < mid && j < hi) buffer[k++] = node_before(nodes[j], nodes[i]) ? nodes[j++] : nodes[i++];
  while (i < mid) buffer[k++] = nodes[i++];
  while (j < hi) buffer[k++] = nodes[j++];
  std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), nodes.begin() + static_cast<std::ptrdiff_t>(lo));
}

}  // namespace

namespace {

// What one pass over the active list finds about its order at the beam top.
// Reversed pairs usually sit close together; their span runs from the first
// edge right of some later one to the last edge left of some earlier one.
struct BeamOrder {
  bool ordered = true;
  bool unordered_x = false;  // a NaN: no span can be trusted, so a reversed pair sorts everything
  std::uint32_t first_descent = kNone;  // left edge of the first reversed neighbour pair
  std::uint64_t first_descent_pos = 0;
  double min_after = 0.0;  // smallest x right of first_descent
  std::uint32_t last_rise = kNone;  // right edge of the last reversed neighbour pair
  std::uint64_t last_rise_pos = 0;
  double max_before = 0.0;  // largest x left of last_rise
  std::uint32_t first_top = kNone;  // first edge ending at the beam top
  std::uint64_t top_count = 0;      // edges ending there
  // An arc's x was moved onto its left neighbour's: the x left in place then
  // differ from the edges' own x at the top.
  bool nudged = false;
  // Some arc's x extent over the beam meets another edge's (or an extent is
  // NaN): only then can two edges cross more than once inside the beam.
  bool arc_overlap = false;
};

// Sets every active edge's current_x to its x at the top and reads the order,
// in one pass per beam; without arcs (Arcs false) no test reads an edge's
// second cache line. Until the first reversed pair the list is in order, so
// the largest x so far is the previous one (a NaN makes the span unused):
// that stretch, all of most beams, takes the short loop.
// With Extents the pass also tells whether any arc's x extent over the beam
// (as shorten_beam_for_arcs takes it) meets another edge's, with no sort: an
// extent meets an earlier one exactly when its left end is at most the
// largest right end before it (of every edge for an arc, of the arcs for a
// straight edge), so every meeting pair is seen from its later edge.
template <bool Arcs, bool Extents = false>
BeamOrder read_beam_order(ClipEngine& c, double top) {
  static_assert(Arcs || !Extents);
  BeamOrder o;
  std::uint32_t ei = c.head;
  if (ei == kNone) return o;
  [[maybe_unused]] const double bottom = c.beam_bottom;
  [[maybe_unused]] double reach = -INFINITY, arc_reach = -INFINITY;
  auto x_at_top = [&](ActiveEdge& e, std::uint32_t index) __attribute__((always_inline)) {
    if (std::fabs(e.top.y - top) < kTol) {
      if (o.top_count++ == 0) o.first_top = index;
    }
    const double xt = Arcs ? c.beam_x(e, top) : e.straight_x_at(top);
    if constexpr (Extents) {
      // Until here every edge's x stands at the beam bottom: the last beam's
      // end put it there, or the edge started there (a zero's sign may
      // differ, which the tolerance added below takes away).
      const double xb = e.current_x;
      assert(xb == c.beam_x(e, bottom) || std::isnan(xb));
      const bool arc = e.is_arc();
      double lo = min_of(xt, xb);
      double hi = max_of(xt, xb);
      if (arc && top < e.centre.y && e.centre.y < bottom) {
        if (e.right_half) {
          hi = max_of(hi, e.centre.x + e.radius);
        } else {
          lo = min_of(lo, e.centre.x - e.radius);
        }
      }
      lo -= kTol;
      hi += kTol;
      o.arc_overlap = o.arc_overlap || !(lo <= hi) || lo <= (arc ? reach : arc_reach);
      reach = max_of(reach, hi);
      if (arc) arc_reach = max_of(arc_reach, hi);
    }
    e.current_x = xt;
  };
  x_at_top(c.edges[ei], ei);
  double prev_x = c.edges[ei].current_x;
  bool prev_arc = Arcs && c.edges[ei].is_arc();
  if (std::isnan(prev_x)) o.unordered_x = true;
  std::uint64_t pos = 1;
  // in order so far
  for (ei = c.edges[ei].next; ei != kNone; ei = c.edges[ei].next, ++pos) {
    ActiveEdge& e = c.edges[ei];
    x_at_top(e, ei);
    const bool arc = Arcs && e.is_arc();
    if (Arcs && (arc || prev_arc) && e.current_x < prev_x && prev_x - e.current_x <= kTol) {
      e.current_x = prev_x;
      o.nudged = true;
    }
    const double x = e.current_x;
    if (std::isnan(x)) o.unordered_x = true;
    if (x < prev_x) break;
    prev_x = x;
    prev_arc = arc;
  }
  if (ei == kNone) return o;
  // ei is the right edge of the first reversed pair
  double running_max = prev_x;
  o.ordered = false;
  o.first_descent = c.edges[ei].prev;
  o.first_descent_pos = pos - 1;
  o.min_after = c.edges[ei].current_x;
  o.last_rise = ei;
  o.last_rise_pos = pos;
  o.max_before = running_max;
  prev_x = c.edges[ei].current_x;
  prev_arc = Arcs && c.edges[ei].is_arc();
  for (ei = c.edges[ei].next, ++pos; ei != kNone; ei = c.edges[ei].next, ++pos) {
    ActiveEdge& e = c.edges[ei];
    x_at_top(e, ei);
    const bool arc = Arcs && e.is_arc();
    if (Arcs && (arc || prev_arc) && e.current_x < prev_x && prev_x - e.current_x <= kTol) {
      e.current_x = prev_x;
      o.nudged = true;
    }
    const double x = e.current_x;
    if (x < prev_x) {
      o.last_rise = ei;
      o.last_rise_pos = pos;
      o.max_before = running_max;
    }
    if (x < o.min_after) o.min_after = x;
    if (x > running_max) running_max = x;
    if (std::isnan(x)) o.unordered_x = true;
    prev_x = x;
    prev_arc = arc;
  }
  return o;
}

// The first and last edge of the part of the list the merge sort must visit
// (kNone as last: to the end). The sort is bottom-up in blocks aligned on the
// list's start, and later steps see its crossings' order; sorting only the
// aligned block holding the reversed span gives the same crossings in the
// same order, as no block outside it holds a reversed pair.
std::pair<std::uint32_t, std::uint32_t> sort_block(const ClipEngine& c, const BeamOrder& o) {
  if (o.unordered_x) return {c.head, kNone};
  std::uint32_t lo = o.first_descent;
  std::uint64_t lo_pos = o.first_descent_pos;
  while (c.edges[lo].prev != kNone && c.edges[c.edges[lo].prev].current_x > o.min_after) {
    lo = c.edges[lo].prev;
    --lo_pos;
  }
  std::uint32_t hi = o.last_rise;
  std::uint64_t hi_pos = o.last_rise_pos;
  while (c.edges[hi].next != kNone && c.edges[c.edges[hi].next].current_x < o.max_before) {
    hi = c.edges[hi].next;
    ++hi_pos;
  }
  const int bits = std::bit_width(lo_pos ^ hi_pos);
  const std::uint64_t block_start = (lo_pos >> bits) << bits;
  const std::uint64_t block_last = block_start + ((std::uint64_t{1} << bits) - 1);
  for (; lo_pos > block_start; --lo_pos) lo = c.edges[lo].prev;
  for (; hi_pos < block_last && c.edges[hi].next != kNone; ++hi_pos) hi = c.edges[hi].next;
  return {lo, hi};
}

// Bottom-up merge sort of the active list from first to last (kNone: to the
// end) by x at the top, on a copy of the x values: an edge moved in front of
// others crosses each of them, and each pair becomes a crossing node in the
// order the merges meet them (from the left run's last edge back).
// Merges work in place, the left run copied aside. Runs already in order are
// passed over, so a block with few reversed pairs costs about one look per
// pair of runs; where some x is NaN runs need not come out sorted, and every
// pair is merged (`any_nan`).
void merge_sort_by_top_x(ClipEngine& c, std::uint32_t first, std::uint32_t last, double top, bool any_nan) {
  std::vector<BeamSortItem>& a = c.sort_items;
  std::vector<BeamSortItem>& left = c.sort_buffer;
  a.clear();
  const std::uint32_t stop = last == kNone ? kNone : c.edges[last].next;
  for (std::uint32_t ei = first; ei != stop; ei = c.edges[ei].next) a.push_back({c.edges[ei].current_x, ei});
  const std::size_t n = a.size();
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t start = 0; start + width < n; start += 2 * width) {
      const std::size_t mid = start + width;
      const std::size_t end = std::min(start + 2 * width, n);
      if (!any_nan && !(a[mid].x < a[mid - 1].x)) continue;
      left.assign(a.begin() + static_cast<std::ptrdiff_t>(start), a.begin() + static_cast<std::ptrdiff_t>(mid));
      const std::size_t l = width;
      std::size_t i = 0, j = mid, k = start;  // k never passes j: the right run is read before it is written over
      while (i < l && j < end) {
        if (!(a[j].x < left[i].x)) {
          a[k++] = left[i++];
          continue;
        }
        for (std::size_t t = l - 1;; --t) {
          c.add_crossing(left[t].edge, a[j].edge, top);
          if (t == i) break;
        }
        a[k++] = a[j++];
      }
      while (i < l) a[k++] = left[i++];
    }
  }
}

// The beam's crossings from the order read at its top. Most beams hold none:
// the list is still in order and every x stands at the top already, unless
// an arc's was nudged onto its neighbour's.
void crossings_from_order(ClipEngine& c, double top, const BeamOrder& order) {
  c.first_top_edge = order.first_top;
  c.top_edge_count = order.top_count;
  if (order.ordered) {
    c.beam_x_ready = !order.nudged;
    return;
  }
  const auto [first, last] = sort_block(c, order);
  merge_sort_by_top_x(c, first, last, top, order.unordered_x);
  // first_top_edge and top_edge_count stay for apply_crossings, which may
  // find the x in place once the crossings are done
}

}  // namespace

// With an arc active the beam is first cut where two edges could cross more
// than once inside it; the pass that reads the order at the top also finds
// whether any arc's extent meets another edge's, which in most beams none
// does. Where the beam is cut, the order is read again at its new top.
double ClipEngine::beam_crossings(double top) {
  beam_x_ready = false;
  if (head == kNone) return top;
  bool any_arc = false;
  if (has_arcs) {
    for (std::uint32_t e = head; e != kNone && !any_arc; e = edges[e].next) any_arc = edges[e].is_arc();
  }
  const bool pairs = edges[head].next != kNone;
  if (!any_arc) {
    if (pairs) {
      build_crossings(top);
      apply_crossings(top);
    }
    return top;
  }
  BeamOrder order = read_beam_order<true, true>(*this, top);
  if (order.arc_overlap) {
    const double shortened = shorten_beam_for_arcs(top);
    if (shortened != top) {
      top = shortened;
      order = read_beam_order<true>(*this, top);
    }
  }
  if (pairs) {
    crossings_from_order(*this, top, order);
    apply_crossings(top);
  }
  return top;
}

double ClipEngine::shorten_beam_for_arcs(double t) {
  const double b = beam_bottom;
  std::vector<BeamInterval>& intervals = beam_intervals;
  intervals.clear();
  for (std::uint32_t ei = head; ei != kNone; ei = edges[ei].next) {
    const ActiveEdge& e = edges[ei];
    const double xt = beam_x(e, t);
    const double xb = beam_x(e, b);
    double lo = min_of(xt, xb);
    double hi = max_of(xt, xb);
    if (e.is_arc() && t < e.centre.y && e.centre.y < b) {
      if (e.right_half) {
        hi = max_of(hi, e.centre.x + e.radius);
      } else {
        lo = min_of(lo, e.centre.x - e.radius);
      }
    }
    intervals.push_back({lo - kTol, ei, e.is_arc(), hi + kTol});
  }
  bool added = false;
  std::vector<double>& heights = arc_heights;
  // The crossings of two edges inside the beam: each height between two of
  // them becomes a scanline, so that no beam holds an arc crossing.
  auto split_at_crossings = [&](std::uint32_t a, std::uint32_t c) {
    heights.clear();
    for (const Point& p : edge_crossings(a, c)) {
      if (t - kTol <= p.y && p.y <= b + kTol) heights.push_back(p.y);
    }
    std::sort(heights.begin(), heights.end(), [](double x, double y) { return total_less(x, y); });
    for (std::size_t k = 1; k < heights.size(); ++k) {
      const double m = midpoint(heights[k - 1], heights[k]);
      if (t + kTol < m && m < b - kTol) {
        scanlines.push(m);
        added = true;
      }
    }
  };
  // The intervals come nearly sorted by left end (the list runs in x order):
  // a stable insertion sort orders them with few moves; past a budget the
  // merge sort finishes, giving the same order it would alone.
  auto before = [](const BeamInterval& x, const BeamInterval& y) { return total_less(x.lo, y.lo); };
  std::size_t moves = 0;
  const std::size_t budget = 4 * intervals.size() + 16;
  std::size_t sorted_to = 1;
  for (; sorted_to < intervals.size() && moves <= budget; ++sorted_to) {
    if (!before(intervals[sorted_to], intervals[sorted_to - 1])) continue;
    const BeamInterval item = intervals[sorted_to];
    std::size_t k = sorted_to;
    while (k > 0 && before(item, intervals[k - 1])) {
      intervals[k] = intervals[k - 1];
      --k;
      ++moves;
    }
    intervals[k] = item;
  }
  if (sorted_to < intervals.size()) std::stable_sort(intervals.begin(), intervals.end(), before);
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    const bool first_arc = intervals[i].arc;
    const double reach = intervals[i].hi;
    for (std::size_t j = i + 1; j < intervals.size() && intervals[j].lo <= reach; ++j) {
      if (!first_arc && !intervals[j].arc) continue;
      split_at_crossings(intervals[i].edge, intervals[j].edge);
    }
  }
  if (!added) return t;
  scanlines.push(t);
  return scanlines.pop();
}

void ClipEngine::build_crossings(double top) {
  crossings_from_order(*this, top, has_arcs ? read_beam_order<true>(*this, top) : read_beam_order<false>(*this, top));
}

void ClipEngine::add_crossing(std::uint32_t i1, std::uint32_t i2, double t) {
  const double b = beam_bottom;
  ActiveEdge& e1 = edges[i1];
  ActiveEdge& e2 = edges[i2];
  const bool arcs = e1.is_arc() || e2.is_arc();
  Point pt;
  bool found = false;
  bool chord = true;
  if (arcs) {
    for (const Point& p : edge_crossings(i1, i2)) {
      if (p.y < t - kTol || p.y > b + kTol) continue;
      if (!found || total_less(pt.y, p.y)) pt = p;
      found = true;
    }
    if (found) {
      chord = false;
    } else {
      const double x1 = beam_x(e1, b);
      const double x2 = beam_x(e2, b);
      if (std::fabs(x1 - x2) <= kTol) {
        pt = {x1, b};
        chord = false;
      }
    }
  }
  if (chord) {
    const Point d1{e1.top.x - e1.bottom.x, e1.top.y - e1.bottom.y};
    const Point d2{e2.top.x - e2.bottom.x, e2.top.y - e2.bottom.y};
    const double den = d2.x * d1.y - d2.y * d1.x;
    if (den == 0.0) {  // parallel: they cannot have changed order; keep e1's place
      pt = {e1.current_x, t};
    } else {
      const double s = (d2.y * (e1.bottom.x - e2.bottom.x) - d2.x * (e1.bottom.y - e2.bottom.y)) / den;
      if (s <= 0.0) {
        pt = e1.bottom;
      } else if (s >= 1.0) {
        pt = e1.top;
      } else {
        pt = {e1.bottom.x + s * d1.x, e1.bottom.y + s * d1.y};
      }
    }
  }
  bool moved = false;
  if (pt.y > b) {
    pt.y = b;
    moved = true;
  } else if (pt.y < t) {
    pt.y = t;
    moved = true;
  }
  if (moved || arcs) {
    const ActiveEdge& steep = std::fabs(e2.dx) > std::fabs(e1.dx) ? e1 : e2;
    pt.x = steep.x_at(pt.y);
  }
  crossings.push_back({pt, i1, i2});
}

void ClipEngine::apply_crossings(double top) {
  if (crossings.empty()) return;
  std::vector<CrossingNode>& buffer = node_buffer;
  if (buffer.size() < crossings.size()) buffer.resize(crossings.size());
  sort_nodes(crossings, 0, crossings.size(), buffer);
  auto neighbours = [&](const CrossingNode& n) { return edges[n.e1].next == n.e2 || edges[n.e1].prev == n.e2; };
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    if (!neighbours(crossings[i])) {
      std::size_t j = i + 1;
      while (j < crossings.size() && !neighbours(crossings[j])) ++j;
      if (j == crossings.size()) {
        // The rest cannot be applied in any order: the list would stay out of
        // order at the top of the beam.
        clear_success("apply_crossings");
        break;
      }
      std::swap(crossings[i], crossings[j]);
    }
    const CrossingNode node = crossings[i];
    cross_edges(node.e1, node.e2, node.pt);
    swap_neighbours(node.e1, node.e2);
    edges[node.e1].current_x = node.pt.x;
    edges[node.e2].current_x = node.pt.x;
    check_join(node.e2, true, node.pt, true);
    check_join(node.e1, false, node.pt, true);
  }
  // Without arcs every edge that crossed goes back to its x at the top, where
  // the others stand from build_crossings. Where no edge ending at the top
  // crossed, those keep their order and finish_beam need not pass over the
  // whole list again.
  if (!has_arcs && succeeded) {
    bool tops_crossed = false;
    for (const CrossingNode& node : crossings) {
      for (const std::uint32_t e : {node.e1, node.e2}) {
        ActiveEdge& x = edges[e];
        x.current_x = x.straight_x_at(top);
        tops_crossed = tops_crossed || std::fabs(x.top.y - top) < kTol;
      }
    }
    beam_x_ready = !tops_crossed;
  }
  crossings.clear();
}

}  // namespace kolvo::geometry
