// Crossings of active edges inside one scanbeam. With arcs active the beam is
// first cut so that no two edges cross more than once inside it; then the edges
// are merge-sorted by their x at the top, each reversed pair becoming a
// crossing node, and the nodes are applied bottom-up between neighbours.
#include "geometry/clip_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kolvo::geometry {

namespace {

struct BeamInterval {
  double lo = 0.0;
  std::uint32_t edge = 0;
  double hi = 0.0;
};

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

double ClipEngine::beam_crossings(double top) {
  beam_x_ready = false;
  bool any_arc = false;
  if (has_arcs) {
    for (std::uint32_t e = head; e != kNone && !any_arc; e = edges[e].next) any_arc = edges[e].is_arc();
  }
  if (any_arc) top = shorten_beam_for_arcs(top);
  if (head != kNone && edges[head].next != kNone) {
    build_crossings(top);
    apply_crossings();
  }
  return top;
}

double ClipEngine::shorten_beam_for_arcs(double t) {
  const double b = beam_bottom;
  std::vector<BeamInterval> intervals;
  for (std::uint32_t ei = head; ei != kNone; ei = edges[ei].next) {
    const ActiveEdge& e = edges[ei];
    const double xt = beam_x(e, t);
    const double xb = beam_x(e, b);
    double lo = std::fmin(xt, xb);
    double hi = std::fmax(xt, xb);
    if (e.is_arc() && t < e.centre.y && e.centre.y < b) {
      if (e.right_half) {
        hi = std::fmax(hi, e.centre.x + e.radius);
      } else {
        lo = std::fmin(lo, e.centre.x - e.radius);
      }
    }
    intervals.push_back({lo - kTol, ei, hi + kTol});
  }
  std::stable_sort(intervals.begin(), intervals.end(),
                   [](const BeamInterval& x, const BeamInterval& y) { return total_less(x.lo, y.lo); });
  bool added = false;
  std::vector<double> heights;
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    for (std::size_t j = i + 1; j < intervals.size() && intervals[j].lo <= intervals[i].hi; ++j) {
      const std::uint32_t a = intervals[i].edge;
      const std::uint32_t c = intervals[j].edge;
      if (!edges[a].is_arc() && !edges[c].is_arc()) continue;
      heights.clear();
      for (const Point& p : edge_crossings(a, c)) {
        if (t - kTol <= p.y && p.y <= b + kTol) heights.push_back(p.y);
      }
      std::sort(heights.begin(), heights.end(), [](double x, double y) { return total_less(x, y); });
      for (std::size_t k = 1; k < heights.size(); ++k) {
        const double m = midpoint(heights[k - 1], heights[k]);
        if (t + kTol < m && m < b - kTol) added = scanlines.insert(m).second || added;
      }
    }
  }
  if (!added) return t;
  scanlines.insert(t);
  auto it = std::prev(scanlines.end());
  const double top = *it;
  scanlines.erase(it);
  return top;
}

void ClipEngine::build_crossings(double top) {
  // Most beams hold no crossing at all: then the list is still in order at the
  // top and the merge sort would only confirm it. When some pairs are reversed
  // they usually sit close together, so the same pass finds the span holding
  // every reversed pair: from the first edge lying right of some later one to
  // the last edge lying left of some earlier one.
  bool ordered = true;
  bool unordered_x = false;  // a NaN: no span can be trusted, so a reversed pair sorts everything
  std::uint64_t pos = 0;
  std::uint32_t first_descent = kNone;  // left edge of the first reversed neighbour pair
  std::uint64_t first_descent_pos = 0;
  double min_after = 0.0;  // smallest x right of first_descent
  std::uint32_t last_rise = kNone;  // right edge of the last reversed neighbour pair
  std::uint64_t last_rise_pos = 0;
  double max_before = 0.0;  // largest x left of last_rise
  double running_max = 0.0;
  std::uint32_t first_top = kNone;
  std::uint64_t top_count = 0;
  for (std::uint32_t ei = head; ei != kNone; ei = edges[ei].next, ++pos) {
    ActiveEdge& e = edges[ei];
    if (std::fabs(e.top.y - top) < kTol) {
      if (top_count++ == 0) first_top = ei;
    }
    // Without arcs the arc test would read the edge's second cache line.
    e.current_x = has_arcs ? beam_x(e, top) : e.straight_x_at(top);
    if (e.prev != kNone) {
      const ActiveEdge& p = edges[e.prev];
      if (has_arcs && (e.is_arc() || p.is_arc()) && e.current_x < p.current_x && p.current_x - e.current_x <= kTol) {
        e.current_x = p.current_x;
      }
      const double x = e.current_x;
      if (x < p.current_x) {
        if (ordered) {
          ordered = false;
          first_descent = e.prev;
          first_descent_pos = pos - 1;
          min_after = x;
        }
        last_rise = ei;
        last_rise_pos = pos;
        max_before = running_max;
      }
      if (!ordered && x < min_after) min_after = x;
      if (x > running_max) running_max = x;
    } else {
      running_max = e.current_x;
    }
    if (std::isnan(e.current_x)) unordered_x = true;
  }
  if (ordered) {
    beam_x_ready = !has_arcs;
    first_top_edge = first_top;
    top_edge_count = top_count;
    return;
  }
  std::uint32_t first = head;
  std::uint32_t last = kNone;
  if (!unordered_x) {
    // The merge sort below is bottom-up, in blocks aligned on the list's
    // start, and its crossings come out in an order that later steps see.
    // Sorting only the aligned block that holds the whole span gives the same
    // crossings in the same order: no block outside it holds a reversed pair.
    std::uint32_t lo = first_descent;
    std::uint64_t lo_pos = first_descent_pos;
    while (edges[lo].prev != kNone && edges[edges[lo].prev].current_x > min_after) {
      lo = edges[lo].prev;
      --lo_pos;
    }
    std::uint32_t hi = last_rise;
    std::uint64_t hi_pos = last_rise_pos;
    while (edges[hi].next != kNone && edges[edges[hi].next].current_x < max_before) {
      hi = edges[hi].next;
      ++hi_pos;
    }
    const int bits = std::bit_width(lo_pos ^ hi_pos);
    const std::uint64_t block_start = (lo_pos >> bits) << bits;
    const std::uint64_t block_last = block_start + ((std::uint64_t{1} << bits) - 1);
    for (; lo_pos > block_start; --lo_pos) lo = edges[lo].prev;
    for (; hi_pos < block_last && edges[hi].next != kNone; ++hi_pos) hi = edges[hi].next;
    first = lo;
    last = hi;
  }
  const std::uint32_t stop = last == kNone ? kNone : edges[last].next;
  for (std::uint32_t ei = first; ei != stop; ei = edges[ei].next) {
    ActiveEdge& e = edges[ei];
    e.prev_sorted = ei == first ? kNone : e.prev;
    e.next_sorted = ei == last ? kNone : e.next;
    e.jump = e.next_sorted;
  }
  std::uint32_t left = first;
  while (left != kNone && edges[left].jump != kNone) {
    std::uint32_t prev_base = kNone;
    while (left != kNone && edges[left].jump != kNone) {
      std::uint32_t base = left;
      std::uint32_t right = edges[left].jump;
      std::uint32_t left_end = right;
      const std::uint32_t right_end = edges[right].jump;
      edges[left].jump = right_end;
      while (left != left_end && right != right_end) {
        if (edges[right].current_x < edges[left].current_x) {
          for (std::uint32_t tmp = edges[right].prev_sorted;; tmp = edges[tmp].prev_sorted) {
            add_crossing(tmp, right, top);
            if (tmp == left) break;
          }
          // move right in front of left
          const std::uint32_t moved = right;
          right = edges[moved].next_sorted;
          if (right != kNone) edges[right].prev_sorted = edges[moved].prev_sorted;
          if (edges[moved].prev_sorted != kNone) edges[edges[moved].prev_sorted].next_sorted = right;
          left_end = right;
          edges[moved].prev_sorted = edges[left].prev_sorted;
          if (edges[moved].prev_sorted != kNone) edges[edges[moved].prev_sorted].next_sorted = moved;
          edges[moved].next_sorted = left;
          edges[left].prev_sorted = moved;
          if (left == base) {
            base = moved;
            edges[base].jump = right_end;
            if (prev_base == kNone) {
              first = base;
            } else {
              edges[prev_base].jump = base;
            }
          }
        } else {
          left = edges[left].next_sorted;
        }
      }
      prev_base = base;
      left = right_end;
    }
    left = first;
  }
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

void ClipEngine::apply_crossings() {
  if (crossings.empty()) return;
  std::vector<CrossingNode> buffer(crossings.size());
  sort_nodes(crossings, 0, crossings.size(), buffer);
  auto neighbours = [&](const CrossingNode& n) { return edges[n.e1].next == n.e2 || edges[n.e1].prev == n.e2; };
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    if (!neighbours(crossings[i])) {
      std::size_t j = i + 1;
      while (j < crossings.size() && !neighbours(crossings[j])) ++j;
      if (j == crossings.size()) break;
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
  crossings.clear();
}

}  // namespace kolvo::geometry
