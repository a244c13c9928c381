// The compaction's attempt: pricing a part's overlaps from the depth fields
// and no-fit fields, moving one part at a time to its least weighted
// overlap, and the placement test that tells a clean pile.
#include "nest/compactor.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <limits>

#include "base/cancellation.h"
#include "nest/search/placement_tests.h"

namespace kolvo::nest {
namespace {

// Whether the core moved by (dx, dy) and the other core share some area: the
// shapes then overlap (kNoBox shares none).
bool cores_meet(const Bounds& k, double dx, double dy, const Bounds& o) {
  // Strict comparisons, so cores that merely touch share no area: a core spanning 0 to 2 moved by
  // 3 ends at 5 and does not meet one that starts at 5.
  return k.min_x + dx < o.max_x && o.min_x < k.max_x + dx && k.min_y + dy < o.max_y && o.min_y < k.max_y + dy;
}

}  // namespace

// Takes one of two routes: a single reading of the pair's no-fit field where there is one, which
// ignores `limit`, or a walk over both shapes' sample points. An Unsure answer still carries the
// depth to charge, so a caller needs just the exact test to settle it.
Compactor::PairReading Compactor::read(const Orientation& o, double dx, double dy, std::size_t j, double limit) {
  work += 1;
  if (const DepthField* f = no_fit_of(o, j)) {
    work += kNoFitReadWork;
    const double r = f->at(dx, dy);
    // With a size of 100 and a reading of 2 this gives 0.01 * 100 + 10 * 2 = 21; a reading of zero
    // or less leaves the floor of 1.
    const double depth = kOverlapFloor * o.size + (r > 0 ? kNoFitScale * r : 0.0);
    if (r > f->error || cores_meet(o.shape->collision_core, dx, dy, obstacle(j).core))
      return {Reading::Overlap, depth};
    // Readings within the error either side of zero decide nothing: with an error of 0.1, -0.3 is
    // Apart and 0.05 is Unsure.
    return {r < -f->error ? Reading::Apart : Reading::Unsure, depth};
  }
  const DepthField& other_depth = obstacle_depth(j);
  const DepthField& own = o.collision_depth;
  // (dx, dy) carries the moving shape's frame into the obstacle's, so ring points add it before
  // the obstacle's field is read, and the obstacle's points subtract it before the piece's own
  // field is.
  const Walk w = walk(
      o, dx, dy, j, limit, [&](const Point& p, const Bounds*) { return other_depth.at(p.x + dx, p.y + dy); },
      [&](const Point& q, const Bounds&) { return own.at(q.x - dx, q.y - dy); });
  work += kReadWork * static_cast<double>(w.reads);
  if (w.proven) return {Reading::Overlap, w.depth};
  return {w.clear && w.obstacle_outside ? Reading::Apart : Reading::Unsure, w.depth};
}

// Shared by `read` and `slope_pair`, which differ in what their callbacks do with a reading. The
// order of the points, the proofs and the count of reads are settled here, so both see the same
// pair alike and charge the same work when neither stops early.
template <class RingAt, class ObstacleAt>
Compactor::Walk Compactor::walk(const Orientation& o, double dx, double dy, std::size_t j, double limit, RingAt ring_at,
                                ObstacleAt obstacle_at) const {
  const Obstacle& other = obstacle(j);
  const DepthField& other_depth = obstacle_depth(j);
  const Ring& other_samples = obstacle_samples(j);
  const PartShape& s = *o.shape;
  const Ring& ring = o.collision_samples;
  const std::size_t m = ring.size();
  Walk w;
  w.proven = cores_meet(s.collision_core, dx, dy, other.core);
  // An empty ring has no piece to show clear, so it starts as not clear and the pair cannot come
  // out Apart.
  w.clear = !w.proven && m > 0;
  w.depth = kOverlapFloor * o.size;
  const Bounds& ob = other.bounds;
  // The ring's runs near the obstacle; a run whose bounds are apart from the
  // obstacle's has its points outside it and its pieces clear of it.
  double last = 0;       // the clearance of the point last read
  // Starting at m makes the first near run read the point before it, since no sample has that
  // index.
  std::size_t next = m;  // the point after the one last read
  // Returns a cautious clearance: a reading of -3 with an error of 0.2 counts as 2.8 outside.
  auto ring_point = [&](std::size_t k, const Bounds* rb) {
    const double d = ring_at(ring[k], rb);
    w.depth += d > 0 ? d : 0.0;
    w.proven |= d > other_depth.error;
    ++w.reads;
    return -d - other_depth.error;
  };
  for (const CornerRun& run : o.collision_runs) {
    const Bounds& rb = run.bounds;
    if (rb.max_x + dx < ob.min_x || rb.min_x + dx > ob.max_x || rb.max_y + dy < ob.min_y || rb.min_y + dy > ob.max_y)
      continue;
    // Tested between runs, so the depth returned may be partial, but it is then already past
    // `limit` and the overlap proven. An infinite limit reads every near run.
    if (w.proven && w.depth > limit) break;
    // The edge into the run's first sample needs the clearance at its other end, which a skipped
    // run left unread. The index wraps: for a run beginning at 0 in a ring of 12 it is sample 11.
    // Once `clear` is lost the reading would serve no purpose.
    if (w.clear && next != run.begin) last = ring_point((run.begin + m - 1) % m, nullptr);
    for (std::size_t k = run.begin; k < run.end; ++k) {
      const double away = ring_point(k, &rb);
      // The clearances are radii of discs about the edge's two ends that the obstacle stays out
      // of. Together longer than the edge, they cover it: 3 and 4 cover an edge of 6, not one of
      // 8.
      w.clear &= (last > 0) & (away > 0) & (last + away > o.collision_edges[k]);
      last = away;
    }
    next = run.end;
  }
  // The obstacle's points inside the ring's bounds; one outside them lies
  // outside the ring.
  const DepthField& own = o.collision_depth;
  const Bounds& cb = s.collision_bounds;
  // A ring whose edges are all clear may still enclose the whole obstacle. One obstacle point
  // found outside the ring rules that out, which is why Apart needs `obstacle_outside` as well as
  // `clear`.
  for (const CornerRun& run : obstacle_runs(j)) {
    const Bounds& rb = run.bounds;
    if (rb.max_x - dx < cb.min_x || rb.min_x - dx > cb.max_x || rb.max_y - dy < cb.min_y ||
        rb.min_y - dy > cb.max_y) {
      w.obstacle_outside = true;
      continue;
    }
    // Leaving here may keep `obstacle_outside` false, which does not matter: a proven overlap is
    // decided before that flag is looked at.
    if (w.proven && w.depth > limit) break;
    for (std::size_t k = run.begin; k < run.end; ++k) {
      const double d = obstacle_at(other_samples[k], rb);
      w.depth += d > 0 ? d : 0.0;
      // The error is that of the moving shape's field, the one read in this half; the ring's half
      // compares with the obstacle's.
      w.proven |= d > own.error;
      w.obstacle_outside |= d < -own.error;
    }
    w.reads += run.end - run.begin;
  }
  return w;
}

bool Compactor::exact_overlap(const Orientation& o, double dx, double dy, std::size_t j) {
  const Obstacle& other = obstacle(j);
  const PartShape& s = *o.shape;
  // Charged before either route is chosen, and by corner counts alone, so the same pair costs the
  // same work at any offset.
  work += static_cast<double>(s.collision_points.size() + other.outline.size());
  if (const NoFit* f = no_fit_pair(o, j)) {
    const NoFitBands::Verdict v = f->bands.at(dx, dy);
    if (v != NoFitBands::Verdict::Near) return v == NoFitBands::Verdict::Inside;
  }
  return overlaps(s.collision_points, s.collision_bands, dx, dy, other);
}

// Serves as the reader inside `slope_pair`'s walk, so it must return the plain reading, as `read`
// would get it; keeping the bend and raising `margin` are side effects.
double Compactor::bend(const DepthField& f, double px, double py, bool turned, double slack, double& margin) {
  const DepthField::Slope sl = f.slope_at(px, py);
  const double v = sl.value;
  if (v > f.error) {
    // A reading of 1.2 with an error of 0.2 and a steepest slope of 1 stays above the error for
    // any step shorter than 1. The largest such distance is kept, because one reading that still
    // proves the overlap is enough.
    const double keeps = f.steepest > 0 ? (v - f.error) / f.steepest : std::numeric_limits<double>::infinity();
    margin = keeps > margin ? keeps : margin;
  }
  // Readings that are not positive add nothing to the cost now and can add only more after a step,
  // so leaving them out keeps the lower bound true.
  if (!(v > 0)) return v;
  Bend b;
  b.depth = v;
  b.steepest = f.steepest;
  b.slack = slack;
  // Off the grid (which a positive reading never is) every step leaves it.
  if (sl.in_grid && !turned) {
    b.slope = {sl.along_x, -sl.along_x, sl.along_y, -sl.along_y};
    b.to_side = sl.to_side;
    b.to_edge = sl.to_edge;
  } else if (sl.in_grid) {
    // The point moves against the piece, so the entries for + and - trade places: a field rising
    // by 0.8 towards +x falls by 0.8 when the piece steps towards +x.
    b.slope = {-sl.along_x, sl.along_x, -sl.along_y, sl.along_y};
    b.to_side = {sl.to_side[1], sl.to_side[0], sl.to_side[3], sl.to_side[2]};
    b.to_edge = {sl.to_edge[1], sl.to_edge[0], sl.to_edge[3], sl.to_edge[2]};
  }
  bends.push_back(b);
  return v;
}

// Sorts the pair into one of three outcomes: apart by the fields, and forgotten; apart by the
// exact test, and put in `touching`; overlapping, and put in `holds` with its bends. A forgotten
// pair can only raise the cost if a step makes it overlap, so the bound holds without it.
void Compactor::slope_pair(const Orientation& o, double dx, double dy, std::size_t j, double w) {
  const Obstacle& other = obstacle(j);
  const DepthField& other_depth = obstacle_depth(j);
  const PartShape& s = *o.shape;
  work += 1;
  const Bounds& k = s.collision_core;
  const Bounds& oc = other.core;
  // How far the piece may step along an axis with the cores still meeting: spans 2 to 6 and 5 to 9
  // allow 1 along x. Cores that do not meet start at minus infinity, leaving the readings to raise
  // it.
  double margin = cores_meet(k, dx, dy, oc)
                      ? std::fmin(std::fmin(oc.max_x - (k.min_x + dx), k.max_x + dx - oc.min_x),
                                  std::fmin(oc.max_y - (k.min_y + dy), k.max_y + dy - oc.min_y))
                      : -std::numeric_limits<double>::infinity();
  // The pair's bends are appended from here on; cutting the list back to this size drops them when
  // the pair turns out apart.
  const std::size_t first = bends.size();
  if (const DepthField* f = no_fit_of(o, j)) {
    work += kNoFitReadWork;
    // A no-fit reading belongs to no run that could fall out of range, hence the infinite slack.
    const double v = bend(*f, dx, dy, false, std::numeric_limits<double>::infinity(), margin);
    const bool proven = v > f->error || cores_meet(k, dx, dy, oc);
    if (!proven && v < -f->error) {
      bends.resize(first);
    } else if (!proven && !exact_overlap(o, dx, dy, j)) {
      bends.resize(first);
      touching.push_back(j);
    } else {
      // The scale goes into the weight because the bend holds the unscaled depth. An overlap found
      // by the exact test alone gets a margin of minus infinity, so `rises` tests it again at any
      // step; its range of bends may be empty.
      holds.push_back(
          {w * kNoFitScale, proven ? margin : -std::numeric_limits<double>::infinity(), first, bends.size(), j});
    }
    return;
  }
  const Bounds& ob = other.bounds;
  const DepthField& own = o.collision_depth;
  const Bounds& cb = s.collision_bounds;
  // A step shorter than a run's slack keeps the run near the other shape,
  // and so its points read; the point before a run is read only while the
  // ring is still clear, which a step may change, so its reading may drop out.
  const Walk walked = walk(
      o, dx, dy, j, std::numeric_limits<double>::infinity(),
      [&](const Point& p, const Bounds* rb) {
        // How far the run's bounds can shift before they part from the obstacle's. The point
        // before a run gets -1, which no step is shorter than, so `least_growth` counts its depth
        // as lost.
        const double slack = rb ? std::fmin(std::fmin(rb->max_x + dx - ob.min_x, ob.max_x - (rb->min_x + dx)),
                                            std::fmin(rb->max_y + dy - ob.min_y, ob.max_y - (rb->min_y + dy)))
                                : -1;
        return bend(other_depth, p.x + dx, p.y + dy, false, slack, margin);
      },
      [&](const Point& q, const Bounds& rb) {
        const double slack = std::fmin(std::fmin(rb.max_x - dx - cb.min_x, cb.max_x - (rb.min_x - dx)),
                                       std::fmin(rb.max_y - dy - cb.min_y, cb.max_y - (rb.min_y - dy)));
        return bend(own, q.x - dx, q.y - dy, true, slack, margin);
      });
  const bool proven = walked.proven, clear = walked.clear, obstacle_outside = walked.obstacle_outside;
  const std::size_t reads = walked.reads;
  work += kReadWork * static_cast<double>(reads);
  if (!proven && clear && obstacle_outside) {
    bends.resize(first);
  } else if (!proven && !exact_overlap(o, dx, dy, j)) {
    bends.resize(first);
    touching.push_back(j);
  } else {
    holds.push_back({w, proven ? margin : -std::numeric_limits<double>::infinity(), first, bends.size(), j});
  }
}

// Fills `bends`, `holds` and `touching` for one place and turn. They describe that place alone, so
// `move` must call this again once its best place changes, and `others` must already be listed for
// piece i.
void Compactor::slopes(std::size_t i, const Orientation& o, double x, double y) {
  // Charges a bounds test for each other obstacle, however few lie near, so the work spent does
  // not depend on how well the spans narrow the search.
  work += kPassWork * static_cast<double>(n() + fixed.size() - 1);
  bends.clear();
  holds.clear();
  touching.clear();
  for_each_near(o, x, y, [&](std::size_t j) {
    if (j == i) return true;
    const std::optional<Point> d = offset_to(o, x, y, others[j]);
    if (d) slope_pair(o, d->x, d->y, j, others[j].weight);
    return true;
  });
}

std::array<double, 4> Compactor::least_growth(double step, double size) const {
  const double reach = reach_of(step, size);
  std::array<double, 4> growth{};
  for (const Hold& h : holds) {
    std::array<double, 4> sum{};
    for (std::size_t k = h.first; k < h.end; ++k) {
      const Bend& b = bends[k];
      const bool read = b.slack > reach;
      for (std::size_t e = 0; e < 4; ++e) {
        // Worst case by how far the step goes. With depth 2, slope -0.5, steepest 1.5 and a step
        // of 1: within the cell the change is -0.5, past its side but on the grid -1.5, and off
        // the grid or with the run out of range the whole -2.
        const double c = !read                   ? -b.depth
                         : b.to_side[e] > reach ? step * b.slope[e]
                         : b.to_edge[e] > reach ? -step * b.steepest
                                                : -b.depth;
        // A reading counts for nothing below zero, so it cannot take away more than its present
        // depth: a computed -3 on a depth of 2 becomes -2.
        sum[e] += c > -b.depth ? c : -b.depth;
      }
    }
    for (std::size_t e = 0; e < 4; ++e) growth[e] += h.weight * sum[e];
  }
  return growth;
}

// A true answer lets `move` pass the step over without pricing it; false means no proof was found,
// not that the step is better. It relies on `slopes` having been run at the place stepped from.
bool Compactor::rises(const Orientation& o, double x, double y, double step, double size, double growth, double best) {
  // A relative allowance for rounding. While `best` is still infinite this is infinite too, so no
  // step is passed over.
  const double enough = 1e-9 * best;
  // Exact tests cost work, so the near pairs are tried just until the growth is already positive
  // enough. The floor is the least a newly overlapping pair can add.
  for (std::size_t k = 0; k < touching.size() && !(growth > enough); ++k) {
    const std::size_t j = touching[k];
    const std::optional<Point> d = offset_to(o, x, y, others[j]);
    if (d && exact_overlap(o, d->x, d->y, j)) growth += others[j].weight * kOverlapFloor * o.size;
  }
  if (!(growth > enough)) return false;
  const double reach = reach_of(step, size);
  for (const Hold& h : holds) {
    // `growth` assumes each held pair keeps its floor and overlap. Where the step reaches the
    // margin that has to be shown by the exact test, since a pair that comes apart would take its
    // whole cost away.
    if (h.margin > reach) continue;
    const std::optional<Point> d = offset_to(o, x, y, others[h.j]);
    if (!d || !exact_overlap(o, d->x, d->y, h.j)) return false;
  }
  return true;
}

// (x, y) places the lower corner of the turn's bounds, while the collision points keep the shape's
// own frame, so the bounds' minimum is taken off. With min_x at -3, x at 10 and the other at 4, dx
// is 9. Bounds that just touch count as apart.
std::optional<Point> Compactor::offset_to(const Orientation& o, double x, double y, const Placed& other) {
  const PartShape& s = *o.shape;
  const double dx = x - s.bounds.min_x - other.x, dy = y - s.bounds.min_y - other.y;
  const Bounds& cb = s.collision_bounds;
  const Bounds& ob = other.bounds;
  if (cb.max_x + dx <= ob.min_x || cb.min_x + dx >= ob.max_x || cb.max_y + dy <= ob.min_y ||
      cb.min_y + dy >= ob.max_y)
    return std::nullopt;
  return Point{dx, dy};
}

// Reads without a limit, so the measure is complete and can be compared between pairs;
// `total_overlap` relies on that to rank them.
double Compactor::overlap(const Orientation& o, double x, double y, std::size_t j) {
  const std::optional<Point> d = offset_to(o, x, y, others[j]);
  if (!d) return 0;
  const PairReading r = read(o, d->x, d->y, j, std::numeric_limits<double>::infinity());
  if (r.kind == Reading::Apart) return 0;
  if (r.kind == Reading::Unsure && !exact_overlap(o, d->x, d->y, j)) return 0;
  return r.depth;
}

// Index j means the same in `others`, `spans`, `near` and the obstacle accessors: pieces first,
// then keep-outs. The lists are a snapshot, so they must be rebuilt after a piece moves. Passing
// n() for i leaves the weights at 0, for the unweighted total.
void Compactor::list_others(std::size_t i) {
  others.clear();
  for (std::size_t j = 0; j < n() + fixed.size(); ++j) {
    others.push_back(placed(j));
    if (i < n() && j != i) others.back().weight = weight(i, j);
  }
  spans.clear();
  for (const Placed& q : others)
    spans.push_back(along_x ? std::pair{q.x + q.bounds.min_x, q.x + q.bounds.max_x}
                            : std::pair{q.y + q.bounds.min_y, q.y + q.bounds.max_y});
  near.build(spans);
}

template <class F>
void Compactor::for_each_near(const Orientation& o, double x, double y, F f) const {
  const PartShape& s = *o.shape;
  const double from = along_x ? x - s.bounds.min_x : y - s.bounds.min_y;
  const Bounds& cb = s.collision_bounds;
  near.for_each_near(from + (along_x ? cb.min_x : cb.min_y), from + (along_x ? cb.max_x : cb.max_y), f);
}

// Sums proven overlaps as they come and sets undecided pairs aside. A return below `stop` is the
// full cost; one at or above it may be partial, so callers may only compare it with `stop`.
double Compactor::cost(std::size_t i, const Orientation& o, double x, double y, double stop) {
  work += kPassWork * static_cast<double>(n() + fixed.size() - 1);
  double total = 0;
  unsure.clear();
  // Only the obstacles near the piece along the strip may have bounds that
  // meet its own; the rest are passed over as offset_to would pass them.
  bool reached = false;
  std::size_t next = 0;  // the first obstacle not yet looked at
#ifndef NDEBUG
  const bool in_full = checks_in_full();
#endif
  for_each_near(o, x, y, [&](std::size_t j) {
    for (; next < j; ++next) assert(!in_full || next == i || !offset_to(o, x, y, others[next]));
    next = j + 1;
    if (j == i) return true;
    const std::optional<Point> d = offset_to(o, x, y, others[j]);
    if (!d) return true;
    const double w = others[j].weight;
    // Turns what is left before `stop` into an unweighted depth: with stop 10, total 4 and weight
    // 2 the limit is 3, as any deeper overlap adds more than 6.
    const PairReading r = read(o, d->x, d->y, j, (stop - total) / w);
    if (r.kind == Reading::Overlap) {
      total += w * r.depth;
      reached = total >= stop;
      return !reached;
    }
    if (r.kind == Reading::Unsure) unsure.push_back({w * r.depth, j, *d});
    return true;
  });
  if (reached) return total;
  for (; next < others.size(); ++next) assert(!in_full || next == i || !offset_to(o, x, y, others[next]));
  // Equal values are ordered by index, since std::sort may leave ties in any order and the order
  // decides which exact tests are run and charged.
  std::sort(unsure.begin(), unsure.end(), [](const Pending& a, const Pending& b) {
    return a.value > b.value || (a.value == b.value && a.j < b.j);
  });
  for (const Pending& u : unsure) {
    if (!exact_overlap(o, u.offset.x, u.offset.y, u.j)) continue;
    total += u.value;
    if (total >= stop) return total;
  }
  return total;
}

Bounds Compactor::range(const Orientation& o) const {
  Bounds r = o.shape->position_range;
  const Bounds& b = o.shape->bounds;
  if (along_x) {
    // A part 30 wide on a strip of length 100 may start at 70 at most. A part longer than the
    // strip gives a maximum below the minimum, which callers have to expect: `move` skips such a
    // turn and `attempt` falls back to the minimum.
    r.max_x = std::fmin(r.max_x, length - (b.max_x - b.min_x));
  } else {
    r.max_y = std::fmin(r.max_y, length - (b.max_y - b.min_y));
  }
  return r;
}

bool Compactor::on_twin(std::size_t i, std::size_t t, double x, double y) const {
  // For a size of 50 the reach is 5, and both axes must be closer than that; a copy level in y but
  // 6 away in x does not count.
  const double reach = kTwinReach * (*pieces[i].turns)[t].size;
  for (std::size_t j : twins)
    if (pieces[j].turn == t && std::fabs(pieces[j].x - x) < reach && std::fabs(pieces[j].y - y) < reach) return true;
  return false;
}

void Compactor::corner_on_corner(std::size_t i, const Orientation& o, double& x, double& y) {
  // Needs at least two pieces, or the remainder would be by zero. Drawing among n - 1 and stepping
  // past i leaves out the piece itself: of 5 pieces with i = 2, draws 0 to 3 become 0, 1, 3 and 4.
  std::size_t j = draws() % (n() - 1);
  if (j >= i) ++j;
  const Piece& q = pieces[j];
  const Ring& theirs = q.at().at_origin.outline;
  const Ring& mine = o.at_origin.outline;
  const Point& a = theirs[draws() % theirs.size()];
  const Point& b = mine[draws() % mine.size()];
  // Both outlines are given for position (0, 0), so this lays corner b on corner a: a piece at 10
  // with a at 4 and b at 1 gives x = 13. The result may lie outside the strip; the caller clamps
  // it.
  x = q.x + a.x - b.x;
  y = q.y + a.y - b.y;
}

void Compactor::move(std::size_t i) {
  Piece& p = pieces[i];
  // Pieces that point to the same list of turns are copies of one outline. The list must be filled
  // before the first `on_twin` below.
  twins.clear();
  for (std::size_t j = 0; j < n(); ++j)
    if (j != i && pieces[j].turns == p.turns) twins.push_back(j);
  // The others stand still while piece i tries its places.
  list_others(i);
  // Standing on a twin counts as infinitely bad, so any permitted place with a finite cost
  // replaces it.
  double best = on_twin(i, p.turn, p.x, p.y) ? std::numeric_limits<double>::infinity()
                                              : cost(i, p.at(), p.x, p.y, std::numeric_limits<double>::infinity());
  if (best == 0) return;
  std::size_t best_turn = p.turn;
  double bx = p.x, by = p.y;
  const double size = p.at().size;
  for (std::size_t t = 0; t < p.turns->size(); ++t) {
    const Orientation& o = (*p.turns)[t];
    const Bounds r = range(o);
    if (r.max_x < r.min_x || r.max_y < r.min_y) continue;
    // Draws 0 to 11 try corners, 12 to 23 the whole range, and 24 to 47 the surroundings. A lone
    // piece has no corner to meet and draws from the whole range instead.
    for (unsigned k = 0; k < kWideDraws + kNearDraws; ++k) {
      double x, y;
      if (k < kCornerDraws && n() > 1) {
        corner_on_corner(i, o, x, y);
        x = std::clamp(x, r.min_x, r.max_x);
        y = std::clamp(y, r.min_y, r.max_y);
      } else if (k < kWideDraws) {
        x = uniform(r.min_x, r.max_x);
        y = uniform(r.min_y, r.max_y);
      } else {
        // The near draws cycle through three radii, eight of each: k = 24 reaches the whole size,
        // 25 a fifth of it and 26 a twenty-fifth.
        const double reach = size * (k % 3 == 0 ? 1.0 : k % 3 == 1 ? 0.2 : 0.04);
        x = std::clamp(p.x + uniform(-reach, reach), r.min_x, r.max_x);
        y = std::clamp(p.y + uniform(-reach, reach), r.min_y, r.max_y);
      }
      if (on_twin(i, t, x, y)) continue;
      const double c = cost(i, o, x, y, best);
      if (c < best) {
        best = c;
        best_turn = t;
        bx = x;
        by = y;
      }
    }
  }
  const Orientation& o = (*p.turns)[best_turn];
  const Bounds r = range(o);
  bool sloped = false;  // whether `slopes` holds the best place's
  // Halving from a tenth of the size gives 14 step sizes at most: for a size of 100, from 10 down
  // to about 0.0012. A cost of zero ends the search, as nothing can be lower.
  for (double step = 0.1 * size; step > 1e-5 * size && best > 0; step *= 0.5) {
    // No place is priced twice at a step: not the best place (a step cut
    // to nothing by the strip's bounds), not the one the best came from,
    // and no step already priced from the best place.
    double from_x = bx, from_y = by;
    unsigned priced = 0;  // the steps priced from the best place, as bits
    std::array<double, 4> growth{};
    bool grown = false;  // whether `growth` holds this step's from the best place
    bool moved = true;
    while (moved && best > 0) {
      moved = false;
      const double tries[4][2] = {{step, 0}, {-step, 0}, {0, step}, {0, -step}};
      for (std::size_t e = 0; e < 4; ++e) {
        const double x = std::clamp(bx + tries[e][0], r.min_x, r.max_x);
        const double y = std::clamp(by + tries[e][1], r.min_y, r.max_y);
        if (on_twin(i, best_turn, x, y)) continue;
        if ((priced >> e & 1) != 0 || (x == bx && y == by) || (x == from_x && y == from_y)) continue;
        priced |= 1u << e;
        // A step cut short by the strip's bounds is priced: the bound takes it whole.
        if (step <= kBoundedStep * size && x == bx + tries[e][0] && y == by + tries[e][1]) {
          // The slopes belong to the place and outlast a change of step size, while `growth`
          // depends on the step too. Clearing `grown` here keeps growth of an earlier place from
          // being used after a move.
          if (!sloped) {
            slopes(i, o, bx, by);
            sloped = true;
            grown = false;
          }
          if (!grown) {
            growth = least_growth(step, size);
            grown = true;
          }
          if (rises(o, x, y, step, size, growth[e], best)) {
#ifndef NDEBUG
            // Priced in full, uncounted, the step passed over lowers nothing.
            if (checks_in_full()) {
              const double spent = work;
              assert(!(cost(i, o, x, y, std::numeric_limits<double>::infinity()) < best));
              work = spent;
            }
#endif
            continue;
          }
        }
        const double c = cost(i, o, x, y, best);
        if (c < best) {
          best = c;
          from_x = bx;
          from_y = by;
          bx = x;
          by = y;
          // A new best place makes the bits stale, so all four directions open up again, apart
          // from the one leading straight back.
          priced = 0;
          moved = true;
          sloped = false;
        }
      }
    }
  }
  p.turn = best_turn;
  p.x = bx;
  p.y = by;
}

// `pair_overlap` is laid out like `weights`, row i and column j with i < j, so `separate` can
// match them by index. The lower piece of a pair is the one read as moving, and each pair is
// counted once.
double Compactor::total_overlap(std::vector<std::size_t>& overlapping, std::vector<double>& pair_overlap) {
  double total = 0;
  overlapping.clear();
  pair_overlap.assign(weights.size(), 0);
  std::vector<bool> flagged(n(), false);
  list_others(n());
  for (std::size_t i = 0; i < n(); ++i) {
    const Piece& p = pieces[i];
    std::size_t next = i + 1;  // the first obstacle not yet looked at
#ifndef NDEBUG
    const bool in_full = checks_in_full();
#endif
    for_each_near(p.at(), p.x, p.y, [&](std::size_t j) {
      if (j <= i) return true;
      for (; next < j; ++next) assert(!in_full || !offset_to(p.at(), p.x, p.y, others[next]));
      next = j + 1;
      const double v = overlap(p.at(), p.x, p.y, j);
      if (v <= 0) return true;
      total += v;
      pair_overlap[i * (n() + fixed.size()) + j] = v;
      flagged[i] = true;
      // Keep-outs cannot move, so just the piece is listed when one of them is overlapped.
      if (j < n()) flagged[j] = true;
      return true;
    });
    for (; next < others.size(); ++next) assert(!in_full || !offset_to(p.at(), p.x, p.y, others[next]));
  }
  for (std::size_t i = 0; i < n(); ++i)
    if (flagged[i]) overlapping.push_back(i);
  return total;
}

// Each round totals the overlaps, raises the weights of the pairs still overlapping, then moves
// the pieces involved one by one. Weights restart at 1 here, so nothing learnt in an earlier
// attempt carries over.
Result<bool, NestError> Compactor::separate(const std::atomic<double>& budget, std::vector<double>& checks) {
  std::fill(weights.begin(), weights.end(), 1.0);
  std::vector<std::size_t> overlapping;
  std::vector<double> pair_overlap;
  double least = std::numeric_limits<double>::infinity();
  unsigned without_gain = 0;
  unsigned stalls = 0;  // in a row since the last gain
  // The pile of the least total overlap seen, which a stall goes back to.
  std::vector<Piece> least_pile;
  double least_pile_total = std::numeric_limits<double>::infinity();
  // Bounded: every round adds work (a stall's too, by reading the
  // overlaps), and the budget ends the loop.
  for (;;) {
    checks.push_back(work);
    if (!(work < budget.load(std::memory_order_relaxed))) break;
    if (current_token_cancelled()) return fail(NestError::cancelled());
    const double total = total_overlap(overlapping, pair_overlap);
    if (overlapping.empty()) return true;
    if (total < least_pile_total) {
      least_pile_total = total;
      least_pile = pieces;
      least_piles.push_back({checks.back(), total, std::make_shared<const std::vector<Piece>>(pieces)});
    }
    // Progress must be at least a thousandth to count: from 100 the total has to fall below 99.9.
    // Smaller gains still update the least pile but do not hold off a stall.
    if (total < least * (1 - 1e-3)) {
      least = total;
      without_gain = 0;
      stalls = 0;
    } else if (++without_gain >= kRoundsWithoutGain) {
      if (++stalls >= kStallsInARow) return false;
      pieces = least_pile;
      without_gain = 0;
      // Goes back to the budget test without reweighting or moving, so the restored pile is
      // totalled afresh, and that round counts towards the next stall.
      continue;
    }
    // Pairs that still overlap weigh more, the deepest most.
    const double deepest = *std::max_element(pair_overlap.begin(), pair_overlap.end());
    // The deepest pair grows by 1.05 + 0.4 = 1.45 and one half as deep by 1.25. `deepest` is above
    // zero because the list of overlapping pieces is not empty.
    for (std::size_t k = 0; k < pair_overlap.size(); ++k)
      if (pair_overlap[k] > 0) weights[k] *= kWeightGrowth + kDeepWeightGrowth * pair_overlap[k] / deepest;
    // Shuffles the order of moving, so the same pieces do not go first in each round. Every move
    // sees where the ones before it ended up.
    for (std::size_t k = overlapping.size(); k > 1; --k) std::swap(overlapping[k - 1], overlapping[draws() % k]);
    for (std::size_t i : overlapping) move(i);
  }
  return false;
}

// Judges the pile by the placement test on the shapes' plain points, independently of the fields
// and bands that steered the moves.
bool Compactor::clean() const {
  std::vector<Obstacle> all;
  all.reserve(n() + fixed.size());
  for (const Piece& p : pieces) {
    PlacedShape placed;
    const PartShape& s = *p.at().shape;
    for (const Point& q : s.points) placed.footprint.push_back({q.x - s.bounds.min_x + p.x, q.y - s.bounds.min_y + p.y});
    placed.outline = placed.footprint;
    all.push_back(Obstacle::from_placed(placed));
  }
  for (std::size_t i = 0; i < n(); ++i) {
    const Piece& p = pieces[i];
    std::vector<std::reference_wrapper<const Obstacle>> others;
    for (std::size_t j = 0; j < n(); ++j)
      if (j != i) others.push_back(all[j]);
    for (const Obstacle& k : fixed) others.push_back(k);
    if (!fits_among(*p.at().shape, p.x, p.y, others)) {
      // In range and clear of the keep-outs, with every piece it meets
      // clear of it the other way round.
      std::vector<std::reference_wrapper<const Obstacle>> keep_outs(others.begin() + static_cast<std::ptrdiff_t>(n() - 1),
                                                                    others.end());
      // `others` holds the n - 1 other pieces and then the keep-outs, hence the start at n - 1.
      // Keep-outs have no second way round, so failing against them is final.
      if (!fits_among(*p.at().shape, p.x, p.y, keep_outs)) return false;
      for (std::size_t j = 0; j < n(); ++j) {
        if (j == i || fits_among(*p.at().shape, p.x, p.y, {all[j]})) continue;
        const Piece& q = pieces[j];
        if (!fits_among(*q.at().shape, q.x, q.y, {all[i]})) return false;
      }
    }
    const Bounds r = range(p.at());
    // The placement test is not told of the shortened strip, so its end is checked here, with a
    // small allowance for rounding.
    if (!(p.x <= r.max_x + 1e-9 && p.y <= r.max_y + 1e-9)) return false;
  }
  return true;
}

double Compactor::reach() const {
  double far = 0;
  for (const Piece& p : pieces) {
    const Bounds& b = p.at().shape->bounds;
    far = std::fmax(far, along_x ? p.x + b.max_x - b.min_x : p.y + b.max_y - b.min_y);
  }
  return far;
}

// `work` and `least_piles` are not reset here: `budget` is compared with whatever `work` already
// holds. With a reach of 200 and a cut of 0.005 the strip becomes 199 long.
Result<bool, NestError> Compactor::attempt(const std::vector<Piece>& from, double from_reach, double cut,
                                           const std::atomic<double>& budget, std::vector<double>& checks) {
  pieces = from;
  length = from_reach * (1 - cut);
  for (Piece& p : pieces) {
    const Bounds r = range(p.at());
    // std::clamp needs its lower bound no greater than its upper, so a part too long for the strip
    // is held at the minimum; `clean` then turns the pile down.
    p.x = std::clamp(p.x, r.min_x, std::fmax(r.min_x, r.max_x));
    p.y = std::clamp(p.y, r.min_y, std::fmax(r.min_y, r.max_y));
  }
  KOLVO_TRY(bool separated, separate(budget, checks));
  // No overlap left by the fields and the exact test is not enough for a true answer; the
  // placement test has the last word and is run just for separated piles.
  return separated && clean();
}

}  // namespace kolvo::nest
