// The last step of the clip engine's assembly: the sweep's closed loops are
// taken apart into directed edges and traced again, so the result is a valid
// set of rings whatever the sweep left at touching places.
//  - A vertex within the tolerance of an edge (of any loop) becomes a vertex
//    of it, so touching places are shared vertices.
//  - Opposite straight edges between the same two vertices bound nothing and
//    are dropped: the regions either side are one.
//  - At a vertex met by several edges, each arriving edge goes on along the
//    first leaving edge clockwise from it, so the loops bound the connected
//    pieces one by one: pieces meeting at points become separate rings, and a
//    hole touching its outer ring at two points splits that ring in two.
// Where the edges round a vertex do not alternate arriving and leaving
// (overlapping input the sweep got wrong), the sweep's own order is kept.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <memory>
#include <optional>

#include "geometry/box_grid.h"
#include "geometry/clip_engine.h"

namespace kolvo::geometry {

namespace {

std::pair<std::uint64_t, std::uint64_t> key_of(Point p) {
  return {std::bit_cast<std::uint64_t>(p.x + 0.0), std::bit_cast<std::uint64_t>(p.y + 0.0)};  // −0 as 0
}

// Ids of distinct points in one flat open-addressing table: a node-based map
// spends most of untangled_loops' time allocating its nodes.
class PointIds {
 public:
  // Empty, with room for `count` points, storage kept. Keys are read only
  // where an id is set.
  void reset(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count + 2) size *= 2;
    keys_.resize(size);
    ids_.assign(size, kNone);
  }
  std::size_t capacity_bytes() const { return keys_.capacity() * sizeof(keys_[0]) + ids_.capacity() * sizeof(ids_[0]); }
  // The id of p; `fresh` (and true) where p is new.
  std::pair<std::uint32_t, bool> insert(Point p, std::uint32_t fresh) {
    const auto key = key_of(p);
    const std::size_t mask = ids_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(mix(key.first ^ mix(key.second))) & mask;; i = (i + 1) & mask) {
      if (ids_[i] == kNone) {
        keys_[i] = key;
        ids_[i] = fresh;
        return {fresh, true};
      }
      if (keys_[i] == key) return {ids_[i], false};
    }
  }

 private:
  // Every bit of z reaches every bit of the result (the bits of a double with
  // a short mantissa, an integer coordinate, are all high).
  static std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> keys_;
  std::vector<std::uint32_t> ids_;
};

// The direction an edge leaves its start in (at_end false) or arrives at its
// end in (at_end true): the chord for a straight edge, the tangent for an arc.
Point direction(Point from, Point to, const EdgeArc& arc, bool at_end) {
  if (!arc.is_arc()) return to - from;
  const Point r = (at_end ? to : from) - arc.centre;
  return arc.clockwise ? Point{r.y, -r.x} : Point{-r.y, r.x};
}

// Every loop's points in loop order, with a uniform grid over them stored cell
// by cell: each query visits a few cells, and contiguous cells stay in cache.
struct LoopPoints {
  std::vector<Point> all;
  double on_edge = kTol;  // on_edge_tolerance of the points' coordinates
  BoxGrid grid;           // cell addressing only; its lists stay empty
  double cell_width = 0;  // 0 where the grid has one column and no extent
  std::vector<std::uint32_t> cell_start;
  std::vector<std::uint32_t> cell_ids;
  // all[cell_ids[k]]'s coordinates, kept equal to it, apart for loops the compiler vectorises
  std::vector<double> cell_xs, cell_ys;
  std::vector<std::uint32_t> slot_of;  // where each point id sits in cell_ids
  // By point id (merge_near_points, points it looks at): first/last column and
  // row of the point's box grown by on_edge, at its final place. An edge's
  // grown box spans from its ends' lesser firsts to greater lasts, as a
  // coordinate's cell only grows with it. `spans_ready`: spans set and every
  // coordinate finite (a NaN's cell is the first, whatever the other end's).
  std::vector<std::array<std::uint32_t, 4>> spans;
  bool spans_ready = false;

  template <class Visit>
  void for_each_in_cell(std::uint32_t cell, Visit&& visit) const {
    for (std::uint32_t k = cell_start[cell]; k < cell_start[cell + 1]; ++k) visit(cell_ids[k], Point{cell_xs[k], cell_ys[k]});
  }
  void move_point(std::uint32_t id, Point p) {
    all[id] = p;
    cell_xs[slot_of[id]] = p.x;
    cell_ys[slot_of[id]] = p.y;
  }
};

// Where a point lies along its edge: measured from the nearer end, since a
// fraction of the edge's length rounds to 0 or 1 for a point within the
// tolerance of an end of a long edge at large coordinates.
struct Split {
  bool second_half;
  double along;  // from the start in the first half, to the end (negative) in the second
  Point p;
  std::uint32_t id;  // p's point id
};

// The directed edges the loops are taken apart into, with the edges leaving
// and arriving at each vertex in flat lists (counting sort).
struct HalfEdge {
  std::uint32_t from = 0;  // vertex ids
  std::uint32_t to = 0;
  std::uint32_t next = kNone;  // the following edge of its loop
  EdgeArc arc;
  bool dropped = false;
};

struct EdgeGraph {
  std::vector<Point> vertex_pts;
  std::vector<HalfEdge> edges;
  bool shared = false;  // some vertex is met more than once
  std::vector<std::uint32_t> out_start, out_list, in_start, in_list;

  bool kept_straight(std::uint32_t e) const { return !edges[e].dropped && !edges[e].arc.is_arc(); }
};

struct Around {
  Point dir;  // away from the vertex
  int half;
  std::uint32_t edge;
  bool leaving;
};

// A run of consecutive loop edges along which neither x nor y turns back and
// no edge is shorter than the tolerance in both coordinates (`bad`: an edge
// that short, or a whole loop not looked into). Along a run each coordinate
// only grows (or falls) with distance, so no two of its points are near and
// no point lies on one of its edges away from the ends; likewise for two
// neighbouring runs whose directions agree.
struct Run {
  double lo_x, lo_y, hi_x, hi_y;  // the points' box
  std::uint32_t first;            // id of the first point; the run's edges leave first … first + edges − 1
  std::uint32_t edges;
  std::uint32_t loop_first, loop_size;  // the loop's first point id and its point count
  std::uint32_t prev, next;       // neighbouring runs of the loop
  std::int8_t sx, sy;             // −1, 0 or +1: the direction of every edge's x and y steps (0: none yet)
  bool bad;
  bool crowded = false;           // its box meets that of a run other than its neighbours
  bool clear = false;
};

// A run's box, as the sweep over the boxes reads it.
struct RunBox {
  double lo_x, hi_x, lo_y, hi_y;
  std::uint32_t run;
};

// The lists one trace works in, several times as long as its loops' points.
// Made fresh, the large ones would come from pages the allocator returns to
// the system, and every trace would touch fresh pages; so one set per thread
// is kept between traces. A trace finding it in use (none does: a trace calls
// nothing that traces) works in a set of its own.
struct TraceScratch {
  LoopPoints lp;
  std::vector<std::uint32_t> cell, fill;
  std::vector<Split> splits;
  // The point id of each loop point, in loop order, while the loops' points
  // are those of lp; `alone` marks, by point id, each point no other point
  // equals (none within the tolerance, and not inserted into another edge).
  std::vector<std::uint32_t> loop_ids, new_loop_ids;
  std::vector<std::uint8_t> alone;
  // By loop, while the loop ids are valid: `apart` marks a loop of three or
  // more points, all alone. It meets no loop and passes no point twice, so the
  // trace would give it back as it is; such loops stay out of the graph.
  // `graphed` lists the others: the first edge of each and the loop's place.
  std::vector<std::uint8_t> apart;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> graphed;
  // By point id, from the proof of clear runs (clear_runs): `settled` marks a
  // point no other point is near and that is never moved, `gridded` one the
  // grid holds; `edge_settled` marks, by its start, a loop edge no point lies on.
  std::vector<std::uint8_t> settled, gridded, edge_settled;
  std::vector<std::uint32_t> grid_ids;  // the gridded points' ids
  std::vector<Run> runs;
  std::vector<RunBox> run_boxes;
  bool loop_ids_valid = false;
  PointIds ids;
  EdgeGraph graph;
  std::vector<std::uint32_t> succ;
  std::vector<Around> around;
  std::vector<bool> used;
  std::vector<std::uint32_t> place, stack, walked;
  bool in_use = false;

  std::size_t capacity_bytes() const {
    auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return bytes(lp.all) + bytes(lp.cell_start) + bytes(lp.cell_ids) + bytes(lp.cell_xs) + bytes(lp.cell_ys) +
           bytes(lp.slot_of) + bytes(lp.spans) + bytes(cell) + bytes(fill) + bytes(splits) + bytes(loop_ids) + bytes(new_loop_ids) +
           bytes(alone) + bytes(apart) + bytes(graphed) + bytes(settled) + bytes(gridded) + bytes(edge_settled) + bytes(grid_ids) + bytes(runs) +
           bytes(run_boxes) + ids.capacity_bytes() +
           bytes(graph.vertex_pts) + bytes(graph.edges) + bytes(graph.out_start) + bytes(graph.out_list) +
           bytes(graph.in_start) + bytes(graph.in_list) + bytes(succ) + bytes(around) + used.capacity() / 8 +
           bytes(place) + bytes(stack) + bytes(walked);
  }
};

// Storage above this is freed after the trace, so that one huge trace does
// not pin its memory for the thread's life.
constexpr std::size_t kKeptTraceBytes = std::size_t{16} << 20;

class TraceScratchLease {
 public:
  TraceScratchLease() {
    thread_local TraceScratch kept;
    if (kept.in_use) {
      own_ = std::make_unique<TraceScratch>();
      scratch_ = own_.get();
    } else {
      scratch_ = &kept;
    }
    scratch_->in_use = true;
  }
  ~TraceScratchLease() {
    if (own_) return;
    if (scratch_->capacity_bytes() > kKeptTraceBytes) *scratch_ = TraceScratch();
    scratch_->in_use = false;
  }
  TraceScratchLease(const TraceScratchLease&) = delete;
  TraceScratchLease& operator=(const TraceScratchLease&) = delete;
  TraceScratch& operator*() const { return *scratch_; }

 private:
  std::unique_ptr<TraceScratch> own_;
  TraceScratch* scratch_ = nullptr;
};

// At most this many edges make one run: short runs keep their boxes small,
// so that the boxes of runs that come nowhere near each other do not meet.
constexpr std::uint32_t kRunEdges = 8;

// Whether the x and y steps of two runs never go opposite ways.
bool same_ways(const Run& a, const Run& b) { return a.sx * b.sx >= 0 && a.sy * b.sy >= 0; }

// Splits the loops (points in s.lp.all, s.lp.on_edge set) into runs and
// proves, without a grid, which points and edges merging and splitting cannot
// change. A run is clear where it and both neighbours are not bad, its
// directions agree with theirs, and its box grown by several tolerances meets
// no other run's. A point of a clear run has no point near it (its own and
// its neighbours' steps only grow; other runs are too far), so it keeps its
// place, and no place a merged point takes lies on a clear run's edge away
// from its ends. A point stays out of the grid where every run it belongs to
// is clear with clear neighbours: nothing is near it, and no edge that can
// gain a point (one of an unclear run, ends moved by under the tolerance)
// comes within reach.
// Fills s.settled, s.gridded and s.edge_settled; where the proof cannot be
// made (a coordinate not finite, too many boxes meeting) every point is
// looked at.
void clear_runs(const std::vector<OutputLoop>& loops, TraceScratch& s) {
  const std::vector<Point>& all = s.lp.all;
  const std::size_t count = all.size();
  const double t = s.lp.on_edge;
  s.settled.assign(count, 0);
  s.edge_settled.assign(count, 0);
  s.gridded.assign(count, 1);
  std::vector<Run>& runs = s.runs;
  runs.clear();
  bool finite = true;
  std::uint32_t base = 0;
  for (const OutputLoop& l : loops) {
    // Runs under three edges on average (loops turning at nearly every point,
    // whose boxes mostly meet): the sweep would cost more than the proof saves.
    if (base >= 256 && 3 * runs.size() > base) return;
    const auto n = static_cast<std::uint32_t>(l.pts.size());
    const auto first_run = static_cast<std::uint32_t>(runs.size());
    if (n < 3 || !l.arcs.empty()) {
      // not looked into: one bad run over the whole loop, which still keeps
      // other runs from being clear near it
      Run r{INFINITY, INFINITY, -INFINITY, -INFINITY, base, n, base, n, first_run, first_run, 0, 0, true};
      for (const Point& p : l.pts) {
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        r.lo_x = min_of(r.lo_x, p.x), r.lo_y = min_of(r.lo_y, p.y);
        r.hi_x = max_of(r.hi_x, p.x), r.hi_y = max_of(r.hi_y, p.y);
      }
      if (n > 0) runs.push_back(r);
      base += n;
      continue;
    }
    // the run being grown is kept aside, out of the list, until it ends
    Run r{};
    bool open = false;
    for (std::uint32_t k = 0; k < n; ++k) {
      if ((k & 255) == 255 && 3 * (runs.size() - first_run) > k) return;  // the same, within a long loop
      const Point p = l.pts[k], q = l.pts[k + 1 == n ? 0 : k + 1];
      finite = finite & std::isfinite(p.x) & std::isfinite(p.y);
      const double dx = q.x - p.x, dy = q.y - p.y;
      const auto sx = static_cast<std::int8_t>((dx > 0) - (dx < 0));
      const auto sy = static_cast<std::int8_t>((dy > 0) - (dy < 0));
      const bool short_edge = (std::fabs(dx) < t) & (std::fabs(dy) < t);
      if (open & !r.bad & !short_edge & (r.edges < kRunEdges) & (r.sx * sx >= 0) & (r.sy * sy >= 0)) {
        ++r.edges;
        r.sx = sx != 0 ? sx : r.sx;
        r.sy = sy != 0 ? sy : r.sy;
        r.lo_x = min_of(r.lo_x, q.x), r.lo_y = min_of(r.lo_y, q.y);
        r.hi_x = max_of(r.hi_x, q.x), r.hi_y = max_of(r.hi_y, q.y);
        continue;
      }
      if (open) runs.push_back(r);
      r = {min_of(p.x, q.x), min_of(p.y, q.y), max_of(p.x, q.x), max_of(p.y, q.y), base + k, 1, base, n, 0, 0,
           sx, sy, short_edge};
      open = true;
    }
    if (open) runs.push_back(r);
    const auto end = static_cast<std::uint32_t>(runs.size());
    for (std::uint32_t i = first_run; i < end; ++i) {
      runs[i].prev = i == first_run ? end - 1 : i - 1;
      runs[i].next = i + 1 == end ? first_run : i + 1;
    }
    base += n;
  }
  if (!finite || 3 * runs.size() > count) return;
  // The runs whose grown boxes meet, by one sweep over the boxes in order of
  // their left ends; past a budget of pairs looked at (boxes stacked over one
  // another) nothing is taken as proven.
  const double reach = 8 * t;  // both boxes grown by four times the tolerance
  const std::size_t m = runs.size();
  // the boxes copied out in that order, so that the sweep reads them one after another
  std::vector<RunBox>& boxes = s.run_boxes;
  boxes.resize(m);
  for (std::uint32_t i = 0; i < m; ++i) boxes[i] = {runs[i].lo_x, runs[i].hi_x, runs[i].lo_y, runs[i].hi_y, i};
  std::sort(boxes.begin(), boxes.end(), [](const RunBox& a, const RunBox& b) { return a.lo_x < b.lo_x; });
  std::size_t budget = 16 * m + 4096;
  for (std::size_t a = 0; a < m; ++a) {
    const RunBox x = boxes[a];
    const double right = x.hi_x + reach, top = x.hi_y + reach, bottom = x.lo_y - reach;
    const Run& xr = runs[x.run];
    for (std::size_t b = a + 1; b < m && boxes[b].lo_x <= right; ++b) {
      if (--budget == 0) return;
      const RunBox& y = boxes[b];
      if (y.lo_y > top || y.hi_y < bottom || y.run == xr.prev || y.run == xr.next) continue;
      runs[x.run].crowded = true;
      runs[y.run].crowded = true;
    }
  }
  for (Run& r : runs) {
    const Run& p = runs[r.prev];
    const Run& n = runs[r.next];
    r.clear = !r.bad && !r.crowded && !p.bad && !n.bad && same_ways(r, p) && same_ways(r, n);
  }
  std::fill(s.gridded.begin(), s.gridded.end(), 0);
  for (const Run& r : runs) {
    const bool alone_here = r.clear && runs[r.prev].clear && runs[r.next].clear;
    const auto clear = static_cast<std::uint8_t>(r.clear);
    const auto gridded = static_cast<std::uint8_t>(!alone_here);
    for (std::uint32_t id = r.first; id < r.first + r.edges; ++id) {
      s.settled[id] |= clear;
      s.gridded[id] |= gridded;
      s.edge_settled[id] = clear;
    }
    // the run's last point, the loop's first where the run ends the loop
    const std::uint32_t last = r.first + r.edges == r.loop_first + r.loop_size ? r.loop_first : r.first + r.edges;
    s.settled[last] |= clear;
    s.gridded[last] |= gridded;
  }
}

// The loops' points and their grid, in s.lp; false where there are too few
// points to touch or no finite extent to grid. The grid holds only the
// points clear_runs leaves in it.
bool loop_points(const std::vector<OutputLoop>& loops, TraceScratch& s) {
  std::size_t count = 0;
  double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
  for (const OutputLoop& l : loops) {
    for (const Point& p : l.pts) {
      lo_x = min_of(lo_x, p.x), lo_y = min_of(lo_y, p.y);
      hi_x = max_of(hi_x, p.x), hi_y = max_of(hi_y, p.y);
    }
    count += l.pts.size();
  }
  if (count < 3 || !(hi_x >= lo_x) || !(hi_y >= lo_y)) return false;
  LoopPoints& lp = s.lp;
  lp.all.clear();
  lp.on_edge = on_edge_tolerance(max_of(max_of(-lo_x, hi_x), max_of(-lo_y, hi_y)));
  lp.all.reserve(count);
  for (const OutputLoop& l : loops) lp.all.insert(lp.all.end(), l.pts.begin(), l.pts.end());
  clear_runs(loops, s);
  std::vector<std::uint32_t>& grid_ids = s.grid_ids;
  grid_ids.clear();
  for (std::uint32_t id = 0; id < count; ++id) {
    if (s.gridded[id] != 0) grid_ids.push_back(id);
  }
  const std::size_t gridded = grid_ids.size();
  // Four cells per point: the points lie along curves, so one per point would
  // crowd the cells they fall in. Only the addressing is set: the cell lists
  // would be allocated and cleared for every trace.
  const GridDimensions dims = grid_dimensions(hi_x - lo_x, hi_y - lo_y, 4 * gridded);
  lp.grid.min_x = lo_x;
  lp.grid.min_y = lo_y;
  lp.grid.cols = dims.cols;
  lp.grid.rows = dims.rows;
  lp.grid.inv_cell_width = dims.inv_cell_width;
  lp.grid.inv_cell_height = dims.inv_cell_height;
  lp.cell_width = lp.grid.inv_cell_width > 0 ? 1.0 / lp.grid.inv_cell_width : 0.0;
  s.loop_ids.resize(count);
  for (std::uint32_t id = 0; id < count; ++id) s.loop_ids[id] = id;
  s.alone.assign(count, 0);
  // counting sort of the gridded point ids by cell
  std::vector<std::uint32_t>& cell = s.cell;
  cell.resize(gridded);
  lp.cell_start.assign(static_cast<std::size_t>(dims.cols) * dims.rows + 1, 0);
  for (std::size_t k = 0; k < gridded; ++k) {
    const Point p = lp.all[grid_ids[k]];
    cell[k] = lp.grid.cell_of(p.x, p.y);
    ++lp.cell_start[cell[k] + 1];
  }
  for (std::size_t c = 0; c + 1 < lp.cell_start.size(); ++c) lp.cell_start[c + 1] += lp.cell_start[c];
  lp.cell_ids.resize(gridded);
  lp.cell_xs.resize(gridded);
  lp.cell_ys.resize(gridded);
  lp.slot_of.resize(count);
  lp.spans.resize(count);
  lp.spans_ready = false;
  std::vector<std::uint32_t>& fill = s.fill;
  fill.assign(lp.cell_start.begin(), lp.cell_start.end() - 1);
  for (std::size_t g = 0; g < gridded; ++g) {
    const std::uint32_t id = grid_ids[g];
    const std::uint32_t k = fill[cell[g]]++;
    lp.cell_ids[k] = id;
    lp.cell_xs[k] = lp.all[id].x;
    lp.cell_ys[k] = lp.all[id].y;
    lp.slot_of[id] = k;
  }
  return true;
}

// Points within the tolerance of an earlier one become that point, so that
// rounding cannot leave two copies of one touching place. Among coordinates
// so large that a point counts as on an edge farther off than the tolerance,
// points that close are one too: two points a vertex could lie on the edge
// of both of, yet not be merged, would leave rings overlapping between them.
// Whether any point had another that close (an exact repeat too), whether
// any moved, and whether any moved to other bits (not onto an exact copy).
struct Merged {
  bool near = false;
  bool moved = false;
  bool shifted = false;
};
// Points clear_runs settled are alone without a look.
Merged merge_near_points(LoopPoints& lp, std::vector<std::uint8_t>& alone, const std::vector<std::uint8_t>& settled) {
  Merged m;
  const double t = lp.on_edge;
  bool finite = true;
  for (std::uint32_t id = 0; id < lp.all.size(); ++id) {
    if (settled[id] != 0) {
      alone[id] = 1;
      continue;
    }
    const Point p = lp.all[id];
    std::uint32_t into = id;
    const std::uint32_t c0 = lp.grid.col_of(p.x - t), c1 = lp.grid.col_of(p.x + t);
    const std::uint32_t r0 = lp.grid.row_of(p.y - t), r1 = lp.grid.row_of(p.y + t);
    lp.spans[id] = {c0, c1, r0, r1};
    finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    // A first look counts the points that close, p itself among them, with
    // no branch in its loop (which the compiler vectorises): most points
    // have no other, and need not be looked at again. Cells holding p alone
    // need no look at all: p has not moved, so its own slot is among theirs.
    std::size_t slots = 0;
    for (std::uint32_t r = r0; r <= r1; ++r) {
      const std::uint32_t row = r * lp.grid.cols;
      slots += lp.cell_start[row + c1 + 1] - lp.cell_start[row + c0];
    }
    double close = slots <= 1 ? 1 : 0;
    for (std::uint32_t r = r0; r <= r1 && slots > 1; ++r) {
      const std::uint32_t row = r * lp.grid.cols;
      for (std::size_t k = lp.cell_start[row + c0]; k < lp.cell_start[row + c1 + 1]; ++k) {
        // the test below, negated as it is there (a NaN counts as close)
        const bool near = !((std::fabs(lp.cell_xs[k] - p.x) >= t) | (std::fabs(lp.cell_ys[k] - p.y) >= t));
        close += near ? 1.0 : 0.0;
      }
    }
    if (close <= 1) {
      // None near, so none equal: a later point merges only into one near it.
      alone[id] = std::isfinite(p.x) && std::isfinite(p.y);
      continue;
    }
    for (std::uint32_t r = r0; r <= r1; ++r) {
      for (std::uint32_t c = c0; c <= c1; ++c) {
        lp.for_each_in_cell(c + r * lp.grid.cols, [&](std::uint32_t other, Point q) {
          if (other == id || std::fabs(q.x - p.x) >= t || std::fabs(q.y - p.y) >= t) return;
          m.near = true;
          into = std::min(into, other);
        });
      }
    }
    if (into != id) {
      const Point q = lp.all[into];
      m.shifted = m.shifted || std::bit_cast<std::uint64_t>(q.x) != std::bit_cast<std::uint64_t>(p.x) ||
                  std::bit_cast<std::uint64_t>(q.y) != std::bit_cast<std::uint64_t>(p.y);
      lp.move_point(id, q);
      lp.spans[id] = {lp.grid.col_of(q.x - t), lp.grid.col_of(q.x + t), lp.grid.row_of(q.y - t), lp.grid.row_of(q.y + t)};
      m.moved = true;
    }
  }
  lp.spans_ready = finite;
  return m;
}

// The loops' points replaced by their merged positions; an edge merged to no
// length gives way to the next.
// `ids` (the loop points' ids) follows: it loses the ids of the points dropped.
void apply_merged_points(std::vector<OutputLoop>& loops, const std::vector<Point>& all, std::vector<std::uint32_t>& ids) {
  auto same_bits = [](Point p, Point q) {
    return std::bit_cast<std::uint64_t>(p.x) == std::bit_cast<std::uint64_t>(q.x) &&
           std::bit_cast<std::uint64_t>(p.y) == std::bit_cast<std::uint64_t>(q.y);
  };
  std::size_t id = 0;
  std::size_t kept_id = 0;  // where the next kept point's id goes in ids, never past id
  for (OutputLoop& l : loops) {
    // A loop none of whose points moved, and which repeats no point from one
    // to the next, stays as it is: most loops, as few points merge.
    bool keep = true;
    const std::size_t n = l.pts.size();
    for (std::size_t k = 0; k < n && keep; ++k) {
      keep = same_bits(l.pts[k], all[id + k]) && !(n > 1 && l.pts[k] == l.pts[k + 1 == n ? 0 : k + 1]);
    }
    if (keep) {
      for (std::size_t k = 0; k < l.pts.size(); ++k) ids[kept_id++] = ids[id++];
      continue;
    }
    std::vector<Point> pts;
    std::vector<EdgeArc> arcs;  // left empty for a loop of straight edges
    const bool with_arcs = !l.arcs.empty();
    pts.reserve(l.pts.size());
    if (with_arcs) arcs.reserve(l.pts.size());
    for (std::size_t k = 0; k < l.pts.size(); ++k, ++id) {
      if (!pts.empty() && pts.back() == all[id]) {
        if (with_arcs) arcs.back() = l.arcs[k];
        continue;
      }
      pts.push_back(all[id]);
      if (with_arcs) arcs.push_back(l.arcs[k]);
      ids[kept_id++] = ids[id];
    }
    while (pts.size() > 1 && pts.front() == pts.back()) {
      pts.pop_back();
      if (with_arcs) arcs.pop_back();
      --kept_id;
    }
    l.pts = std::move(pts);
    l.arcs = std::move(arcs);
  }
  ids.resize(kept_id);
}

// Whether some loop repeats a point from one to the next (or from its last
// to its first). Only points not alone can: the two are near each other.
bool any_repeat(const std::vector<OutputLoop>& loops, const std::vector<std::uint8_t>& alone,
                const std::vector<std::uint32_t>& ids) {
  std::size_t id = 0;
  for (const OutputLoop& l : loops) {
    const std::size_t n = l.pts.size();
    for (std::size_t k = 0; k < n && n > 1; ++k) {
      if (alone[ids[id + k]] == 0 && l.pts[k] == l.pts[k + 1 == n ? 0 : k + 1]) return true;
    }
    id += n;
  }
  return false;
}

// The points of any loop lying on the straight edge a–b within on_edge,
// away from its ends, in order from a to b.
// `spans`, where given, are those of a and b in lp.spans.
void touching_points(const LoopPoints& lp, Point a, Point b, const std::array<std::uint32_t, 4>* span_a,
                     const std::array<std::uint32_t, 4>* span_b, std::vector<Split>& splits) {
  splits.clear();
  const double on_edge = lp.on_edge;
  const Point d = b - a;
  const double len2 = dot(d, d);
  if (len2 < kTol * kTol) return;
  const double x0 = branchless_min_of(a.x, b.x) - on_edge, x1 = branchless_max_of(a.x, b.x) + on_edge;
  const double y0 = branchless_min_of(a.y, b.y) - on_edge, y1 = branchless_max_of(a.y, b.y) + on_edge;
  const double reach2 = on_edge * on_edge * len2;
  // The points of cell slots [k0, k1). Nearly every point visited is none: the
  // three tests that reject most (distance from the line, before the start,
  // past the end) run together without a branch, and only a point passing
  // them meets the rest; each test only rejects, so the order finds the same
  // points. A first pass counts those passing, with no branch and no write,
  // and almost always ends the visit. Values are copied into locals: read
  // through the captures, each would be reloaded after every push.
  auto visit = [&, a, b, d, reach2, x0, x1, y0, y1](std::uint32_t k0, std::uint32_t k1) {
    const double* const xs = lp.cell_xs.data();
    const double* const ys = lp.cell_ys.data();
    // counted in a double, which the compiler vectorises where it does not an integer
    double passing = 0;
    for (std::size_t k = k0; k < k1; ++k) {
      const double x = xs[k], y = ys[k];
      const double vax = x - a.x, vay = y - a.y;
      const double c = d.x * vay - d.y * vax;
      const double from_a = vax * d.x + vay * d.y;
      const double to_b = (x - b.x) * d.x + (y - b.y) * d.y;
      const bool passes = (c * c <= reach2) & (from_a > 0.0) & (to_b < 0.0) & (x >= x0) & (x <= x1) & (y >= y0) & (y <= y1);
      passing += passes ? 1.0 : 0.0;
    }
    if (passing == 0) return;
    for (std::uint32_t k = k0; k < k1; ++k) {
      const Point v{xs[k], ys[k]};
      const Point va = v - a;
      const double c = cross(d, va);
      const double from_a = dot(va, d);
      const double to_b = dot(v - b, d);
      if (!((c * c <= reach2) & (from_a > 0.0) & (to_b < 0.0))) continue;
      // outside the edge's box grown by on_edge: not within on_edge of it
      if (v.x < x0 || v.x > x1 || v.y < y0 || v.y > y1) continue;
      if (near_point(v, a) || near_point(v, b)) continue;
      bool seen = false;
      for (const Split& s : splits) seen = seen || s.p == v;
      if (seen) continue;
      const bool second = -to_b < from_a;
      splits.push_back({second, second ? to_b : from_a, v, lp.cell_ids[k]});
    }
  };
  const BoxGrid& grid = lp.grid;
  std::uint32_t c0, c1, r0, r1;
  if (span_a != nullptr) {
    c0 = std::min((*span_a)[0], (*span_b)[0]), c1 = std::max((*span_a)[1], (*span_b)[1]);
    r0 = std::min((*span_a)[2], (*span_b)[2]), r1 = std::max((*span_a)[3], (*span_b)[3]);
  } else {
    c0 = grid.col_of(x0), c1 = grid.col_of(x1);
    r0 = grid.row_of(y0), r1 = grid.row_of(y1);
  }
  const bool whole_box = c1 - c0 <= 1 || r1 - r0 <= 1;
  if (whole_box) {
    // Two slots of these cells hold a and b (their points were found within
    // on_edge of where they are now, and the box is grown by that much): with
    // no third, nothing lies on the edge, and most short edges end here.
    std::size_t slots = 0;
    for (std::uint32_t r = r0; r <= r1; ++r) {
      const std::uint32_t row = r * grid.cols;
      slots += lp.cell_start[row + c1 + 1] - lp.cell_start[row + c0];
    }
    if (slots <= 2) return;
    // An edge within two columns or two rows: every cell of its grown box,
    // one run of cells per row. Most edges are so short, and the cells they
    // skip by the walk below are few; along a row or two (a level edge) the
    // walk would visit the same cells a column at a time.
    for (std::uint32_t r = r0; r <= r1; ++r) {
      const std::uint32_t row = r * grid.cols;
      visit(lp.cell_start[row + c0], lp.cell_start[row + c1 + 1]);
    }
  }
  // the cells along a longer edge, column by column
  const double cell_w = lp.cell_width;
  for (std::uint32_t c = c0; !whole_box && c <= c1; ++c) {
    double ya = a.y, yb = b.y;
    if (cell_w > 0 && d.x != 0.0) {
      // the stretch of the edge within on_edge of the column in x: a point
      // of the column can lie that far beside the edge's part in the next
      // column (an edge just right of a column's border, a point just left);
      // an edge within one column is all of it
      const double cx0 = max_of(x0, grid.min_x + c * cell_w - on_edge);
      const double cx1 = min_of(x1, grid.min_x + (c + 1.0) * cell_w + on_edge);
      const double t0 = std::clamp((cx0 - a.x) / d.x, 0.0, 1.0);
      const double t1 = std::clamp((cx1 - a.x) / d.x, 0.0, 1.0);
      ya = a.y + t0 * d.y;
      yb = a.y + t1 * d.y;
    }
    const std::uint32_t lo_row = grid.row_of(min_of(ya, yb) - on_edge);
    const std::uint32_t hi_row = grid.row_of(max_of(ya, yb) + on_edge);
    // a column's cells lie one after another in the cell-sorted slots
    const std::uint32_t first = c + lo_row * grid.cols;
    for (std::uint32_t r = lo_row; r <= hi_row; ++r) {
      const std::uint32_t cell = first + (r - lo_row) * grid.cols;
      visit(lp.cell_start[cell], lp.cell_start[cell + 1]);
    }
  }
  // Ties (two points as far along, beside each other) by position, so that
  // the order does not hang on the order the cells were read in.
  std::sort(splits.begin(), splits.end(), [](const Split& x, const Split& y) {
    if (x.second_half != y.second_half) return y.second_half;
    if (x.along != y.along) return x.along < y.along;
    return x.p.x != y.p.x ? x.p.x < y.p.x : x.p.y < y.p.y;
  });
}

// Inserts into each straight edge the points of any loop lying on it; returns
// whether any edge gained one. A loop is copied only once an edge of it does.
// The loop points' ids in s.loop_ids follow, and an inserted point is alone
// no more.
bool split_touched_edges(std::vector<OutputLoop>& loops, TraceScratch& s) {
  const LoopPoints& lp = s.lp;
  std::vector<Split>& splits = s.splits;
  const std::vector<std::uint32_t>& ids = s.loop_ids;
  std::vector<std::uint32_t>& new_ids = s.new_loop_ids;
  new_ids.clear();
  std::size_t id = 0;  // ids[id] is the id of the loop's first point
  bool any = false;
  for (OutputLoop& l : loops) {
    const std::size_t n = l.pts.size();
    std::vector<Point> pts;
    std::vector<EdgeArc> arcs;  // left empty for a loop of straight edges
    const bool with_arcs = !l.arcs.empty();
    bool changed = false;
    for (std::size_t k = 0; k < n; ++k) {
      new_ids.push_back(ids[id + k]);
      if (changed) {
        pts.push_back(l.pts[k]);
        if (with_arcs) arcs.push_back(l.arcs[k]);
      }
      // an edge clear_runs settled keeps its two points, and no point lies on it
      if (l.arc(k).is_arc() || n < 2 || s.edge_settled[ids[id + k]] != 0) continue;
      // a settled point's span is not set
      const std::uint32_t ia = ids[id + k], ib = ids[id + (k + 1 == n ? 0 : k + 1)];
      const bool spans = lp.spans_ready && s.settled[ia] == 0 && s.settled[ib] == 0;
      touching_points(lp, l.pts[k], l.pts[k + 1 == n ? 0 : k + 1], spans ? &lp.spans[ia] : nullptr,
                      spans ? &lp.spans[ib] : nullptr, splits);
      if (splits.empty()) continue;
      if (!changed) {
        pts.reserve(n + splits.size() + 4);
        pts.assign(l.pts.begin(), l.pts.begin() + static_cast<std::ptrdiff_t>(k + 1));
        if (with_arcs) {
          arcs.reserve(n + splits.size() + 4);
          arcs.assign(l.arcs.begin(), l.arcs.begin() + static_cast<std::ptrdiff_t>(k + 1));
        }
        changed = true;
      }
      for (const Split& split : splits) {
        pts.push_back(split.p);
        if (with_arcs) arcs.push_back(EdgeArc::straight());
        new_ids.push_back(split.id);
        s.alone[split.id] = 0;
      }
    }
    id += n;
    if (changed) {
      l.pts = std::move(pts);
      l.arcs = std::move(arcs);
      any = true;
    }
  }
  s.loop_ids.swap(new_ids);
  return any;
}

// Merges points closer than the tolerance and inserts into each straight edge
// the vertices of any loop that lie on it within on_edge_tolerance, away from
// its ends. Returns false only where no two points were near and no vertex
// lay on an edge: the loops are then simple and apart, and need no tracing.
bool insert_touching_vertices(std::vector<OutputLoop>& loops, TraceScratch& s) {
  s.loop_ids_valid = false;
  if (!loop_points(loops, s)) return true;  // not looked at: traced as they are
  LoopPoints& lp = s.lp;
  const Merged merged = merge_near_points(lp, s.alone, s.settled);
  // Where every point that moved went onto an exact copy of itself, the
  // merged points change no loop but one that repeats a point.
  if (merged.moved && (merged.shifted || any_repeat(loops, s.alone, s.loop_ids))) {
    apply_merged_points(loops, lp.all, s.loop_ids);
  }
  // The edges now run between the merged points of lp.all.
  const bool split = split_touched_edges(loops, s);
  s.loop_ids_valid = true;
  return merged.near || split;
}

// Fills s.apart (all 0 where the loop ids are not known).
void mark_apart_loops(const std::vector<OutputLoop>& loops, TraceScratch& s) {
  s.apart.assign(loops.size(), 0);
  if (!s.loop_ids_valid) return;
  std::size_t point = 0;  // the loop's first point's place in s.loop_ids
  for (std::size_t i = 0; i < loops.size(); ++i) {
    const std::size_t n = loops[i].pts.size();
    std::uint8_t apart = n >= 3 ? 1 : 0;
    for (std::size_t k = 0; k < n; ++k) apart &= s.alone[s.loop_ids[point + k]];
    s.apart[i] = apart;
    point += n;
  }
}

// The loops as directed edges between distinct vertices, in s.graph, the
// loops s.apart marks left out; its lists by vertex are left for
// index_by_vertex. The vertices of the loops left out are met once: they
// make no other vertex shared.
EdgeGraph& edge_graph(const std::vector<OutputLoop>& loops, TraceScratch& s) {
  EdgeGraph& g = s.graph;
  g.vertex_pts.clear();
  g.edges.clear();
  g.shared = false;
  s.graphed.clear();
  std::size_t total = 0;
  for (const OutputLoop& l : loops) total += l.pts.size();
  PointIds& ids = s.ids;
  // Where the loops' point ids are known, a point alone is a new vertex
  // without a look in the table: most points are, and the table then holds
  // only those met more than once. The vertices are numbered as the table
  // alone would number them, in the order they are first met.
  const bool by_id = s.loop_ids_valid;
  std::size_t shared_count = total;
  if (by_id) {
    shared_count = 0;
    for (const std::uint32_t id : s.loop_ids) shared_count += s.alone[id] == 0;
  }
  ids.reset(shared_count);
  std::size_t point = 0;  // the loop point's place in s.loop_ids
  auto id_of = [&](Point p) {
    if (by_id && s.alone[s.loop_ids[point++]] != 0) {
      g.vertex_pts.push_back(p);
      return static_cast<std::uint32_t>(g.vertex_pts.size() - 1);
    }
    const auto [id, fresh] = ids.insert(p, static_cast<std::uint32_t>(g.vertex_pts.size()));
    if (fresh) {
      g.vertex_pts.push_back(p);
    } else {
      g.shared = true;
    }
    return id;
  };
  g.vertex_pts.reserve(total);
  g.edges.reserve(total);
  for (std::size_t i = 0; i < loops.size(); ++i) {
    const OutputLoop& l = loops[i];
    const std::size_t n = l.pts.size();
    if (n < 2 || s.apart[i] != 0) {
      point += n;
      continue;
    }
    const auto first = static_cast<std::uint32_t>(g.edges.size());
    s.graphed.push_back({first, static_cast<std::uint32_t>(i)});
    std::uint32_t prev_vertex = id_of(l.pts[0]);
    const std::uint32_t first_vertex = prev_vertex;
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint32_t to = k + 1 < n ? id_of(l.pts[k + 1]) : first_vertex;
      // Written in place field by field: a record built aside and copied in
      // whole is read back in wider pieces than its fields were written in,
      // which stalls on every edge.
      const auto index = static_cast<std::uint32_t>(g.edges.size());
      HalfEdge& e = g.edges.emplace_back();
      e.from = prev_vertex;
      e.to = to;
      e.arc = l.arc(k);
      e.next = k + 1 < n ? index + 1 : first;
      prev_vertex = to;
    }
  }
  return g;
}

void index_by_vertex(EdgeGraph& g, bool by_end, std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& list,
                     std::vector<std::uint32_t>& fill) {
  const std::size_t nv = g.vertex_pts.size();
  start.assign(nv + 1, 0);
  for (const HalfEdge& e : g.edges) ++start[(by_end ? e.to : e.from) + 1];
  for (std::size_t v = 0; v < nv; ++v) start[v + 1] += start[v];
  list.resize(g.edges.size());
  fill.assign(start.begin(), start.end() - 1);
  for (std::uint32_t e = 0; e < g.edges.size(); ++e) list[fill[by_end ? g.edges[e].to : g.edges[e].from]++] = e;
}

// Opposite straight edges between the same two vertices cancel.
void cancel_opposite_edges(EdgeGraph& g) {
  for (std::uint32_t e = 0; e < g.edges.size(); ++e) {
    HalfEdge& x = g.edges[e];
    if (x.dropped || x.arc.is_arc() || x.from == x.to) continue;
    for (std::uint32_t k = g.out_start[x.to]; k < g.out_start[x.to + 1]; ++k) {
      HalfEdge& y = g.edges[g.out_list[k]];
      if (y.dropped || y.arc.is_arc() || y.to != x.from) continue;
      x.dropped = true;
      y.dropped = true;
      break;
    }
  }
}

// A straight edge taken twice in one direction overlaps itself: two loops
// both took a sub-tolerance edge, or crossed within it. Where one copy and
// two more kept edges close a triangle narrower than the tolerance, that
// triangle covers nothing and is dropped, which leaves each of its vertices
// met by one arriving and one leaving edge more.
void drop_sliver_triangles(EdgeGraph& g) {
  for (std::uint32_t e = 0; e < g.edges.size(); ++e) {
    const HalfEdge& x = g.edges[e];
    if (!g.kept_straight(e) || x.from == x.to) continue;
    bool twice = false;
    for (std::uint32_t k = g.out_start[x.from]; k < g.out_start[x.from + 1] && !twice; ++k) {
      twice = g.out_list[k] != e && g.kept_straight(g.out_list[k]) && g.edges[g.out_list[k]].to == x.to;
    }
    if (!twice) continue;
    const Point u = g.vertex_pts[x.from];
    const Point v = g.vertex_pts[x.to];
    bool done = false;
    for (std::uint32_t k = g.out_start[x.to]; k < g.out_start[x.to + 1] && !done; ++k) {
      const std::uint32_t z = g.out_list[k];
      const std::uint32_t w = g.edges[z].to;
      if (!g.kept_straight(z) || w == x.from || w == x.to) continue;
      for (std::uint32_t k2 = g.out_start[w]; k2 < g.out_start[w + 1] && !done; ++k2) {
        const std::uint32_t q = g.out_list[k2];
        if (!g.kept_straight(q) || g.edges[q].to != x.from) continue;
        const Point p = g.vertex_pts[w];
        const double perimeter = std::sqrt(dist2(u, v)) + std::sqrt(dist2(v, p)) + std::sqrt(dist2(p, u));
        if (!is_debris(0.5 * cross(v - u, p - u), perimeter)) continue;
        g.edges[e].dropped = g.edges[z].dropped = g.edges[q].dropped = true;
        done = true;
      }
    }
  }
}

// The sign of a.x·b.y − a.y·b.x, exact: in double where the rounding cannot
// reach the sign, else in binary128, where each product of two doubles is
// exact and the difference keeps its sign.
int cross_sign(Point a, Point b) {
  const double p = a.x * b.y, q = a.y * b.x;
  const double det = p - q;
  if (std::fabs(det) > 1e-15 * (std::fabs(p) + std::fabs(q))) return det > 0 ? 1 : -1;
  const __float128 exact = static_cast<__float128>(a.x) * b.y - static_cast<__float128>(a.y) * b.x;
  return exact > 0 ? 1 : exact < 0 ? -1 : 0;
}

// A direction's place in the order of its angle in (−π, π] as atan2 gives it
// (a zero y's sign chooses between −π and π): 0 at −π, 1 below the x axis,
// 2 along the positive x axis, 3 above, 4 at π. Directions of one half (1 or
// 3) are ordered by their cross product, which leaves the order exact; those
// of the other places all have one angle.
int half_of(Point d) {
  if (d.y < 0) return 1;
  if (d.y > 0) return 3;
  if (d.x > 0 || (d.x == 0 && !std::signbit(d.x))) return 2;
  return std::signbit(d.y) ? 0 : 4;
}

bool angle_below(const Around& a, const Around& b) {
  if (a.half != b.half) return a.half < b.half;
  return (a.half == 1 || a.half == 3) && cross_sign(a.dir, b.dir) > 0;
}
// At a vertex where kept edges alternate between leaving and arriving round
// it, each arriving edge goes on along the first leaving edge clockwise from
// where it came in; false where they do not alternate (or two share a
// direction, or one has none that is finite), succ left as it was.
// `around` is scratch, kept between vertices.
bool tight_turns(const EdgeGraph& g, std::uint32_t v, std::uint32_t leaving, std::vector<std::uint32_t>& succ,
                 std::vector<Around>& around) {
  around.clear();
  bool finite = true;
  auto add = [&](Point d, std::uint32_t edge, bool leaves) {
    finite = finite && std::isfinite(d.x) && std::isfinite(d.y);
    around.push_back({d, half_of(d), edge, leaves});
  };
  for (std::uint32_t k = g.out_start[v]; k < g.out_start[v + 1]; ++k) {
    const HalfEdge& e = g.edges[g.out_list[k]];
    if (e.dropped) continue;
    add(direction(g.vertex_pts[e.from], g.vertex_pts[e.to], e.arc, false), g.out_list[k], true);
  }
  for (std::uint32_t k = g.in_start[v]; k < g.in_start[v + 1]; ++k) {
    const HalfEdge& e = g.edges[g.in_list[k]];
    if (e.dropped) continue;
    const Point d = direction(g.vertex_pts[e.from], g.vertex_pts[e.to], e.arc, true);
    add({-d.x, -d.y}, g.in_list[k], false);
  }
  if (around.size() <= 2 || 2 * leaving != around.size() || !finite) return false;
  std::sort(around.begin(), around.end(), angle_below);
  for (std::size_t k = 0; k < around.size(); ++k) {
    const Around& a = around[k];
    const Around& b = around[k + 1 == around.size() ? 0 : k + 1];
    if (a.leaving == b.leaving || !(angle_below(a, b) || angle_below(b, a))) return false;
  }
  // clockwise from an arriving edge: the entry before it
  for (std::size_t k = 0; k < around.size(); ++k) {
    if (around[k].leaving) continue;
    succ[around[k].edge] = around[k == 0 ? around.size() - 1 : k - 1].edge;
  }
  return true;
}

// The sweep's own order at v where it still holds (an arriving edge goes on
// along the next edge of its loop); any free leaving edge else.
void loop_order_turns(const EdgeGraph& g, std::uint32_t v, std::vector<std::uint32_t>& succ) {
  const std::uint32_t first_out = g.out_start[v];
  std::vector<bool> taken(g.out_start[v + 1] - first_out, false);
  auto take = [&](std::uint32_t edge) {
    for (std::uint32_t k = first_out; k < g.out_start[v + 1]; ++k) {
      if (g.out_list[k] == edge && !taken[k - first_out]) {
        taken[k - first_out] = true;
        return true;
      }
    }
    return false;
  };
  std::vector<std::uint32_t> pending;
  for (std::uint32_t k = g.in_start[v]; k < g.in_start[v + 1]; ++k) {
    const std::uint32_t e = g.in_list[k];
    if (g.edges[e].dropped) continue;
    const std::uint32_t n = g.edges[e].next;
    if (!g.edges[n].dropped && take(n)) {
      succ[e] = n;
    } else {
      pending.push_back(e);
    }
  }
  for (const std::uint32_t e : pending) {
    for (std::uint32_t k = first_out; k < g.out_start[v + 1]; ++k) {
      if (!g.edges[g.out_list[k]].dropped && !taken[k - first_out]) {
        taken[k - first_out] = true;
        succ[e] = g.out_list[k];
        break;
      }
    }
  }
}

// The successor of each kept edge: the next kept edge of its loop where its
// end is met once, the tight turn where it is met more often.
const std::vector<std::uint32_t>& successors(const EdgeGraph& g, TraceScratch& s) {
  std::vector<std::uint32_t>& succ = s.succ;
  succ.assign(g.edges.size(), kNone);
  std::vector<Around>& around = s.around;
  for (std::uint32_t v = 0; v < g.vertex_pts.size(); ++v) {
    // Most vertices are met by one kept edge each way: no angles needed.
    std::uint32_t only_out = kNone, only_in = kNone, kept_out = 0, kept_in = 0;
    for (std::uint32_t k = g.out_start[v]; k < g.out_start[v + 1]; ++k) {
      if (!g.edges[g.out_list[k]].dropped) only_out = g.out_list[k], ++kept_out;
    }
    for (std::uint32_t k = g.in_start[v]; k < g.in_start[v + 1]; ++k) {
      if (!g.edges[g.in_list[k]].dropped) only_in = g.in_list[k], ++kept_in;
    }
    if (kept_out == 1 && kept_in == 1) {
      succ[only_in] = only_out;
    } else if (!tight_turns(g, v, kept_out, succ, around)) {
      loop_order_turns(g, v, succ);
    }
  }
  return succ;
}

// The kept edges traced along succ into loops, each split where it passes a
// vertex twice (regions meeting at a corner, a hole touching its outer ring),
// so no ring is pinched. One pass per loop: walked vertices wait on a stack,
// and meeting one on it again closes the loop above it. `closed` is cleared
// where a trace ends before returning to its first edge.
// Loops s.apart marks move into the result as they are, each where its first
// edge would have traced it, so the order is that of a trace of all loops.
TracedLoops traced_loops(const EdgeGraph& g, const std::vector<std::uint32_t>& succ, TraceScratch& s,
                         std::vector<OutputLoop>& loops) {
  TracedLoops out;
  // room for as many as went in, usually about as many as come out
  out.loops.reserve(loops.size());
  std::size_t next_apart = 0;  // loops before it are in the result, or traced
  auto apart_before = [&](std::size_t loop) {
    for (; next_apart < loop; ++next_apart) {
      if (s.apart[next_apart] == 0) continue;
      OutputLoop& l = loops[next_apart];
      // the trace keeps no list of edges that are all plain straight
      if (std::all_of(l.arcs.begin(), l.arcs.end(), is_plain_straight)) l.arcs.clear();
      out.loops.push_back(std::move(l));
    }
  };
  std::size_t graphed = 0;  // s.graphed[graphed] is the loop of the edge e0 below
  std::size_t spare = 0;    // s.graphed[spare] is the next loop whose storage a piece takes

  std::vector<bool>& used = s.used;
  used.assign(g.edges.size(), false);
  std::vector<std::uint32_t>& place = s.place;  // on the stack, by vertex
  place.assign(g.vertex_pts.size(), kNone);
  std::vector<std::uint32_t>& stack = s.stack;  // edges, by the vertex each leaves
  std::vector<std::uint32_t>& walked = s.walked;
  for (std::uint32_t e0 = 0; e0 < g.edges.size(); ++e0) {
    if (used[e0] || g.edges[e0].dropped) continue;
    while (graphed + 1 < s.graphed.size() && s.graphed[graphed + 1].first <= e0) ++graphed;
    apart_before(s.graphed[graphed].second);
    walked.clear();
    std::uint32_t e = e0;
    for (std::size_t guard = 0; guard <= g.edges.size() && e != kNone && !used[e]; ++guard) {
      used[e] = true;
      walked.push_back(e);
      e = succ[e];
    }
    if (e != e0) out.closed = false;
    if (walked.size() < 2) continue;
    auto piece = [&](std::size_t from, std::size_t to) {
      OutputLoop l;
      // in the storage of a loop the graph was made of, read no more: as
      // many pieces come out as loops went in, most of them as long
      if (spare < s.graphed.size()) {
        OutputLoop& used_up = loops[s.graphed[spare++].second];
        l.pts = std::move(used_up.pts);
        l.arcs = std::move(used_up.arcs);
        l.pts.clear();
        l.arcs.clear();
      }
      l.pts.reserve(to - from);
      bool with_arcs = false;
      for (std::size_t k = from; k < to; ++k) {
        l.pts.push_back(g.vertex_pts[g.edges[stack[k]].from]);
        with_arcs = with_arcs || !is_plain_straight(g.edges[stack[k]].arc);
      }
      if (with_arcs) {
        l.arcs.reserve(to - from);
        for (std::size_t k = from; k < to; ++k) l.arcs.push_back(g.edges[stack[k]].arc);
      }
      out.loops.push_back(std::move(l));
    };
    stack.clear();
    for (const std::uint32_t w : walked) {
      const std::uint32_t v = g.edges[w].from;
      const std::uint32_t p = place[v];
      if (p == kNone) {
        place[v] = static_cast<std::uint32_t>(stack.size());
        stack.push_back(w);
        continue;
      }
      piece(p, stack.size());
      for (std::size_t q = p + 1; q < stack.size(); ++q) place[g.edges[stack[q]].from] = kNone;
      stack.resize(p + 1);
      stack[p] = w;  // the vertex stays, left along this edge now
    }
    piece(0, stack.size());
    for (const std::uint32_t w : stack) place[g.edges[w].from] = kNone;
  }
  apart_before(loops.size());
  return out;
}

}  // namespace

TracedLoops untangled_loops(std::vector<OutputLoop> loops) {
  const TraceScratchLease lease;
  TraceScratch& s = *lease;
  if (!insert_touching_vertices(loops, s)) return {std::move(loops), true};
  mark_apart_loops(loops, s);
  EdgeGraph& g = edge_graph(loops, s);
  // Every vertex met once: the loops are already simple and apart.
  if (!g.shared) return {std::move(loops), true};
  index_by_vertex(g, false, g.out_start, g.out_list, s.fill);
  cancel_opposite_edges(g);
  drop_sliver_triangles(g);
  index_by_vertex(g, true, g.in_start, g.in_list, s.fill);
  return traced_loops(g, successors(g, s), s, loops);
}

}  // namespace kolvo::geometry
