// Output rings of the clip engine while the sweep runs: ring records and their
// points, the arc of each ring edge, and the horizontal runs and joins that
// glue rings along level edges.
#include "geometry/clip_engine.h"
#include "geometry/arc_repair.h"

#include <algorithm>
#include <cmath>

namespace kolvo::geometry {

std::uint32_t ClipEngine::new_point(Point pt, std::uint32_t ring) {
  RingPoint p;
  p.x = pt.x;
  p.y = pt.y;
  p.ring = ring;
  points.push_back(p);
  const auto i = static_cast<std::uint32_t>(points.size() - 1);
  points[i].next = i;
  points[i].prev = i;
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
    points[f].arc = repaired_arc(edges[e].arc, points[f].pt(), pt);
    rings[ri].first = n;
  } else {
    points[n].arc = repaired_arc(inverted(edges[e].arc), pt, points[b].pt());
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
      points[p].arc = repaired_arc(inverted(arc2), points[p].pt(), points[points[p].next].pt());
    } else {
      const std::uint32_t q = points[p].prev;
      points[q].arc = repaired_arc(arc2, points[q].pt(), points[p].pt());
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

void ClipEngine::record_run(std::uint32_t point) {
  if (point == kNone) return;
  runs.push_back({kNone, point, true});
}

void ClipEngine::pair_horizontal_runs() {
  std::size_t valid = 0;
  for (HorizontalRun& run : runs) {
    run.right = kNone;
    const std::uint32_t p = run.left;
    const std::uint32_t r = real_ring(points[p].ring);
    if (r == kNone) continue;
    const double y0 = points[p].y;
    std::uint32_t pl = p;
    std::uint32_t pr = p;
    const std::size_t bound = points.size();
    if (rings[r].front != kNone) {
      const std::uint32_t a = rings[r].first;
      const std::uint32_t z = points[a].next;
      for (std::size_t i = 0; i < bound && pl != z && std::fabs(points[points[pl].prev].y - y0) < kTol; ++i) {
        pl = points[pl].prev;
      }
      for (std::size_t i = 0; i < bound && pr != a && std::fabs(points[points[pr].next].y - y0) < kTol; ++i) {
        pr = points[pr].next;
      }
    } else {
      for (std::size_t i = 0; i < bound && points[pl].prev != p && std::fabs(points[points[pl].prev].y - y0) < kTol;
           ++i) {
        pl = points[pl].prev;
      }
      for (std::size_t i = 0; i < bound && points[pr].next != pl && std::fabs(points[points[pr].next].y - y0) < kTol;
           ++i) {
        pr = points[pr].next;
      }
    }
    if (std::fabs(points[pl].x - points[pr].x) < 1e-15) continue;
    const bool ltr = points[pl].x < points[pr].x;
    const std::uint32_t left = ltr ? pl : pr;
    const std::uint32_t right = ltr ? pr : pl;
    if (points[left].in_run) continue;
    points[left].in_run = true;
    run.left = left;
    run.right = right;
    run.left_to_right = ltr;
    ++valid;
  }
  if (valid < 2) {
    runs.clear();
    return;
  }
  std::stable_sort(runs.begin(), runs.end(), [&](const HorizontalRun& a, const HorizontalRun& b) {
    const bool va = a.right != kNone;
    const bool vb = b.right != kNone;
    if (va != vb) return va;
    if (!va) return false;
    return total_less(points[a.left].x, points[b.left].x);
  });
  auto movable = [&](std::uint32_t q, double y0) { return !points[q].in_run && std::fabs(points[q].y - y0) < kTol; };
  const std::size_t bound = points.size();
  for (std::size_t i = 0; i < valid; ++i) {
    for (std::size_t j = i + 1; j < valid; ++j) {
      HorizontalRun& ri = runs[i];
      HorizontalRun& rj = runs[j];
      if (!(points[rj.left].x < points[ri.right].x) || ri.left_to_right == rj.left_to_right ||
          !(points[rj.right].x > points[ri.left].x)) {
        continue;
      }
      const double y0 = points[ri.left].y;
      std::uint32_t a;
      std::uint32_t b;
      if (ri.left_to_right) {
        for (std::size_t k = 0; k < bound; ++k) {
          const std::uint32_t nx = points[ri.left].next;
          if (!movable(nx, y0) || points[nx].x > points[rj.left].x) break;
          ri.left = nx;
        }
        for (std::size_t k = 0; k < bound; ++k) {
          const std::uint32_t pv = points[rj.left].prev;
          if (!movable(pv, y0) || points[pv].x > points[ri.left].x) break;
          rj.left = pv;
        }
        a = ri.left;
        b = rj.left;
      } else {
        for (std::size_t k = 0; k < bound; ++k) {
          const std::uint32_t pv = points[ri.left].prev;
          if (!movable(pv, y0) || points[pv].x > points[rj.left].x) break;
          ri.left = pv;
        }
        for (std::size_t k = 0; k < bound; ++k) {
          const std::uint32_t nx = points[rj.left].next;
          if (!movable(nx, y0) || points[nx].x > points[ri.left].x) break;
          rj.left = nx;
        }
        a = rj.left;
        b = ri.left;
      }
      // duplicate a after itself (keeping its arc) and b before itself
      const std::uint32_t da = new_point(points[a].pt(), points[a].ring);
      points[da].arc = points[a].arc;
      const std::uint32_t an = points[a].next;
      points[da].next = an;
      points[an].prev = da;
      points[da].prev = a;
      points[a].next = da;
      const std::uint32_t db = new_point(points[b].pt(), points[b].ring);
      const std::uint32_t bp = points[b].prev;
      points[db].prev = bp;
      points[bp].next = db;
      points[db].next = b;
      points[b].prev = db;
      joins.push_back({da, db});
    }
  }
  runs.clear();
}

void ClipEngine::apply_horizontal_joins() {
  for (const HorizontalJoin& j : joins) {
    const std::uint32_t r1 = real_ring(points[j.a].ring);
    std::uint32_t r2 = real_ring(points[j.b].ring);
    if (r1 == kNone || r2 == kNone) continue;
    const std::uint32_t na = points[j.a].next;
    const std::uint32_t pb = points[j.b].prev;
    points[j.a].next = j.b;
    points[j.b].prev = j.a;
    points[na].prev = pb;
    points[pb].next = na;
    points[j.a].arc = EdgeArc::straight();
    points[pb].arc = EdgeArc::straight();
    if (r1 == r2) {
      // the ring was cut in two: na's ring goes to a new record
      RingRecord rec;
      rec.index = rings.size();
      rec.owner = r1;
      rings.push_back(rec);
      const auto r = static_cast<std::uint32_t>(rings.size() - 1);
      rings[r].first = na;
      std::uint32_t q = na;
      bool first_moved = false;
      for (std::size_t guard = 0; guard <= points.size(); ++guard) {
        points[q].ring = r;
        if (q == rings[r1].first) first_moved = true;
        q = points[q].next;
        if (q == na) break;
      }
      if (first_moved) {
        rings[r1].first = j.a;
        points[j.a].ring = r1;
      }
    } else {
      rings[r2].first = kNone;
      rings[r2].owner = r1;
    }
  }
}

}  // namespace kolvo::geometry
