// Output rings of the clip engine while the sweep runs: ring records and their
// points and the arc of each ring edge. Rings that meet along level edges are
// glued afterwards, when the result is traced again (clip_topology.cpp).
#include "geometry/clip_engine.h"
#include "geometry/arc_repair.h"

#include <algorithm>
#include <cmath>

namespace kolvo::geometry {

namespace {

// repaired_arc, which leaves a straight edge as it is, without the call for
// one: nearly every ring edge is straight, and rings gain a point per vertex.
EdgeArc ring_arc(const EdgeArc& arc, Point p, Point q) { return arc.is_arc() ? repaired_arc(arc, p, q) : arc; }

// ring_arc(inverted(arc), p, q) written into `to`: a straight edge's data is
// copied and its direction flag flipped in place. Flipped in a copy on the
// stack, the flag's one-byte write stalled the wider reads of the copy that
// follow at once.
void set_inverted_ring_arc(EdgeArc& to, const EdgeArc& arc, Point p, Point q) {
  if (arc.is_arc()) {
    to = repaired_arc(inverted(arc), p, q);
    return;
  }
  to = arc;
  to.clockwise = !arc.clockwise;
}

}  // namespace

std::uint32_t ClipEngine::new_point(Point pt, std::uint32_t ring) {
  const auto i = static_cast<std::uint32_t>(points.size());
  RingPoint& p = points.emplace_back();
  // Each coordinate taken as it is: read together from where the caller's
  // point was spilled, just after its two halves were written there, they
  // would stall the store.
  double x = pt.x, y = pt.y;
#if defined(__x86_64__)
  asm("" : "+x"(x), "+x"(y));
#endif
  p.x = x;
  p.y = y;
  p.ring = ring;
  p.next = i;
  p.prev = i;
  return i;
}

bool ClipEngine::is_front(std::uint32_t e) const {
  const std::uint32_t r = edges[e].ring;
  return r != kNone && rings[r].front == e;
}

std::uint32_t ClipEngine::last_point(std::uint32_t e) const {
  const RingRecord& r = rings[edges[e].ring];
  return is_front(e) ? r.first : points[r.first].next;
}

std::uint32_t ClipEngine::real_ring(std::uint32_t r) const {
  for (std::size_t guard = 0; r != kNone && rings[r].first == kNone && guard <= rings.size(); ++guard) {
    r = rings[r].owner;
  }
  return (r != kNone && rings[r].first != kNone) ? r : kNone;
}

std::uint32_t ClipEngine::start_ring(std::uint32_t e1, std::uint32_t e2, Point pt, bool is_new) {
  RingRecord rec;
  rec.index = rings.size();
  rings.push_back(rec);
  const auto ri = static_cast<std::uint32_t>(rings.size() - 1);
  edges[e1].ring = ri;
  edges[e2].ring = ri;
  std::uint32_t h = edges[e1].prev;
  while (h != kNone && !edges[h].is_hot()) h = edges[h].prev;
  RingRecord& r = rings[ri];
  if (h != kNone) {
    r.owner = edges[h].ring;
    const bool ascending = is_front(h);
    if (ascending == is_new) {
      r.front = e2;
      r.back = e1;
    } else {
      r.front = e1;
      r.back = e2;
    }
  } else {
    r.owner = kNone;
    r.front = is_new ? e1 : e2;
    r.back = is_new ? e2 : e1;
  }
  const std::uint32_t p = new_point(pt, ri);
  rings[ri].first = p;
  return p;
}

std::uint32_t ClipEngine::add_ring_point(std::uint32_t e, Point pt) {
  const std::uint32_t ri = edges[e].ring;
  if (ri == kNone || rings[ri].first == kNone) return kNone;
  const std::uint32_t f = rings[ri].first;
  const std::uint32_t b = points[f].next;
  const bool front = rings[ri].front == e;
  const std::uint32_t n = new_point(pt, ri);
  points[b].prev = n;
  points[n].prev = f;
  points[n].next = b;
  points[f].next = n;
  if (front) {
    points[f].arc = ring_arc(edges[e].arc, points[f].pt(), pt);
    rings[ri].first = n;
  } else {
    set_inverted_ring_arc(points[n].arc, edges[e].arc, pt, points[b].pt());
  }
  return n;
}

std::uint32_t ClipEngine::close_ring(std::uint32_t e1, std::uint32_t e2, Point pt) {
  if (edges[e1].join != JoinState::None) split_joined(e1, pt);
  if (edges[e2].join != JoinState::None) split_joined(e2, pt);
  if (is_front(e1) == is_front(e2)) {
    clear_success("close_ring");
    return kNone;
  }
  const std::uint32_t p = add_ring_point(e1, pt);
  if (p == kNone) {
    clear_success("close_ring");
    return kNone;
  }
  const bool f = is_front(e1);
  const EdgeArc arc2 = edges[e2].arc;
  auto arc_fix = [&] {
    if (f) {
      set_inverted_ring_arc(points[p].arc, arc2, points[p].pt(), points[points[p].next].pt());
    } else {
      const std::uint32_t q = points[p].prev;
      points[q].arc = ring_arc(arc2, points[q].pt(), points[p].pt());
    }
  };
  const std::uint32_t r1 = edges[e1].ring;
  const std::uint32_t r2 = edges[e2].ring;
  if (r1 != r2) {
    if (rings[r1].index < rings[r2].index) {
      merge_rings(e1, e2);
    } else {
      merge_rings(e2, e1);
    }
    arc_fix();
    return p;
  }
  rings[r1].first = p;
  arc_fix();
  if (rings[r1].front != kNone) edges[rings[r1].front].ring = kNone;
  if (rings[r1].back != kNone) edges[rings[r1].back].ring = kNone;
  rings[r1].front = kNone;
  rings[r1].back = kNone;
  return p;
}

void ClipEngine::merge_rings(std::uint32_t e1, std::uint32_t e2) {
  const std::uint32_t r1 = edges[e1].ring;
  const std::uint32_t r2 = edges[e2].ring;
  if (r1 == kNone || r2 == kNone || rings[r1].first == kNone || rings[r2].first == kNone) return;
  const std::uint32_t p1 = rings[r1].first;
  const std::uint32_t p2 = rings[r2].first;
  const std::uint32_t q1 = points[p1].next;
  const std::uint32_t q2 = points[p2].next;
  if (is_front(e1)) {
    points[q2].prev = p1;
    points[p1].next = q2;
    points[p2].next = q1;
    points[q1].prev = p2;
    rings[r1].first = p2;
    rings[r1].front = rings[r2].front;
    if (rings[r1].front != kNone) edges[rings[r1].front].ring = r1;
  } else {
    points[q1].prev = p2;
    points[p2].next = q1;
    points[p1].next = q2;
    points[q2].prev = p1;
    rings[r1].back = rings[r2].back;
    if (rings[r1].back != kNone) edges[rings[r1].back].ring = r1;
  }
  points[p1].arc = EdgeArc::straight();
  points[p2].arc = EdgeArc::straight();
  rings[r2].front = kNone;
  rings[r2].back = kNone;
  rings[r2].first = kNone;
  rings[r2].owner = r1;
  edges[e1].ring = kNone;
  edges[e2].ring = kNone;
}

void ClipEngine::swap_rings(std::uint32_t e1, std::uint32_t e2) {
  const std::uint32_t r1 = edges[e1].ring;
  const std::uint32_t r2 = edges[e2].ring;
  if (r1 == kNone && r2 == kNone) return;
  if (r1 == r2) {
    std::swap(rings[r1].front, rings[r1].back);
    return;
  }
  if (r1 != kNone) {
    if (rings[r1].front == e1) {
      rings[r1].front = e2;
    } else {
      rings[r1].back = e2;
    }
  }
  if (r2 != kNone) {
    if (rings[r2].front == e2) {
      rings[r2].front = e1;
    } else {
      rings[r2].back = e1;
    }
  }
  edges[e1].ring = r2;
  edges[e2].ring = r1;
}

}  // namespace kolvo::geometry
