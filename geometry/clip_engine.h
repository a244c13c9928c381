// Internal record of the clip engine; only the engine's sources and tests include it.
//
// Orientation words follow the sweep, which runs from the largest y to the
// smallest: "below" and "bottom" mean larger y (the drawing's top, y up),
// "above" and "top" smaller y; an edge runs from its bottom to its top.
//
// Terms: a scanline is a registered height where something happens; a
// scanbeam the strip between two consecutive ones; a local minimum a vertex
// whose neighbours both lie above it (two bounds start), a local maximum one
// whose neighbours both lie below (two bounds end); the active edge list (AEL)
// holds, left to right, every edge the beam crosses; a hot edge currently
// extends an output ring.
//
// Invariants:
//  1. Every y stored in a vertex went through the engine's YSnapRegistry, so
//     heights closer than kTol are the same exact value.
//  2. Every arc edge the sweep sees is y-monotone: arcs are split at their
//     highest and lowest points when read in.
//  3. References between records are 32-bit indices into the engine's flat
//     lists, kNone for "none"; nothing is freed before the engine is dropped.
//  4. The active list is doubly linked and ordered by current x at the current
//     scanline; a ring record's front and back edges, when set, point back at it.
//  5. The success flag only goes from set to cleared: close_ring meeting two
//     edges on one side of a ring, a loop running past its bound (more edge
//     advances than vertices, a horizontal passing more edges than are
//     active), a beam's crossings not applicable between neighbours, a sweep
//     ending with edges active or rings open, or an assembly whose loops do
//     not close or still change in the last trimming round. No loop of the
//     sweep is unbounded.
// tol is 1e-9 mm throughout.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "geometry/clipper.h"
#include "geometry/y_snap_registry.h"

namespace kolvo::geometry {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr double kTol = 1e-9;

// std::fmin and std::fmax inline (the calls cost more than the comparison in
// the inner loops): a NaN operand gives the other; of +0 and −0, the second.
inline double min_of(double a, double b) { return (a < b || std::isnan(b)) ? a : b; }
inline double max_of(double a, double b) { return (a > b || std::isnan(b)) ? a : b; }
// Branch-free, for values whose order varies call to call (ends of edges
// running every way), where a branch is mispredicted half the time: `a < b ?
// a : b` is one minimum instruction, giving b where either is a NaN; a NaN b
// gives a instead.
inline double branchless_min_of(double a, double b) {
  const double m = a < b ? a : b;
  const std::uint64_t take_a = std::uint64_t{0} - static_cast<std::uint64_t>(b != b);
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & take_a) | (std::bit_cast<std::uint64_t>(m) & ~take_a));
}
inline double branchless_max_of(double a, double b) {
  const double m = a > b ? a : b;
  const std::uint64_t take_a = std::uint64_t{0} - static_cast<std::uint64_t>(b != b);
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & take_a) | (std::bit_cast<std::uint64_t>(m) & ~take_a));
}

// Whether a computed point lies on a computed edge among coordinates as large
// as `magnitude`: kTol, or a few units of rounding where larger (above about
// 5e5 computed points are off their exact place by more than kTol).
inline double on_edge_tolerance(double magnitude) {
  return max_of(kTol, 8 * std::numeric_limits<double>::epsilon() * magnitude);
}

struct SweepVertex {
  static constexpr std::uint8_t kLocalMax = 4;
  static constexpr std::uint8_t kLocalMin = 8;
  static constexpr std::uint8_t kSplit = 16;

  std::uint32_t split_next = kNone;
  std::uint32_t split_prev = kNone;
  EdgeArc arc;  // of the edge leaving this vertex in ring order; Arc or Straight
  double x = 0.0;
  double y = 0.0;
  std::uint32_t next = kNone;
  std::uint32_t prev = kNone;
  std::uint8_t flags = 0;

  Point pt() const { return {x, y}; }
  bool is(std::uint8_t flag) const { return (flags & flag) != 0; }
};

struct LocalMinimum {
  std::uint32_t vertex = 0;
  PathRole role = PathRole::Subject;
};

enum class JoinState : std::uint8_t { None = 0, Left = 1, Right = 2 };

// Cache-line aligned so the fields every pass over the active list reads
// (first, up to top_vertex without arcs) share one line: those passes are the
// sweep's main cost where scanlines meet many edges.
struct alignas(64) ActiveEdge {
  std::uint32_t next = kNone;  // in the active list
  std::uint32_t prev = kNone;
  double current_x = 0.0;
  double dx = 0.0;
  Point bottom;
  Point top;
  std::uint32_t ring = kNone;
  std::uint32_t top_vertex = 0;
  // End of the first cache line.
  EdgeArc arc;  // as travelled from bottom to top
  bool right_half = false;
  bool left_bound = false;
  JoinState join = JoinState::None;
  PathRole role = PathRole::Subject;
  Point centre;
  double radius = 0.0;

  std::uint32_t next_sorted = kNone;  // links the horizontal stack
  std::uint32_t local_min = 0;  // vertex index
  std::uint32_t bottom_vertex = 0;
  int wind_dir = 1;
  int wind = 0;
  int wind2 = 0;

  // cached circle, filled on first need
  bool circle_valid = false;
  Point circle_centre;
  double circle_radius = 0.0;
  double start_angle = 0.0;
  double sweep = 0.0;

  bool is_arc() const { return arc.kind == EdgeArcKind::Arc; }
  bool is_horizontal() const { return std::isinf(dx); }
  bool is_hot() const { return ring != kNone; }
  // x at height y; exact tests at the ends of straight edges, tol at arc ends.
  double x_at(double y) const {
    if (!is_arc()) return straight_x_at(y);
    if (std::fabs(y - top.y) < kTol) return top.x;
    if (std::fabs(y - bottom.y) < kTol) return bottom.x;
    const double ey = y - centre.y;
    const double g = std::sqrt(std::fmax(0.0, radius * radius - ey * ey));
    return right_half ? centre.x + g : centre.x - g;
  }
  double straight_x_at(double y) const {
    if (y == top.y || bottom.x == top.x) return top.x;
    if (y == bottom.y) return bottom.x;
    return bottom.x + (y - bottom.y) * dx;
  }
  // +1 when b runs left of a just above the common height y, -1 right, 0 undecided.
  static int order_above(const ActiveEdge& a, const ActiveEdge& b, double y);
};

struct RingPoint {
  double x = 0.0;
  double y = 0.0;
  EdgeArc arc;  // of the ring edge to the next point
  std::uint32_t next = kNone;
  std::uint32_t prev = kNone;
  std::uint32_t ring = kNone;
  bool split_point = false;

  Point pt() const { return {x, y}; }
};

struct RingRecord {
  std::uint32_t owner = kNone;
  std::uint32_t front = kNone;
  std::uint32_t back = kNone;
  std::uint32_t first = kNone;
  std::uint64_t index = 0;
};

// To the bit (a Chord, or a straight edge with a centre or direction of its
// own, is not).
inline bool is_plain_straight(const EdgeArc& a) {
  return a.kind == EdgeArcKind::Straight && !a.clockwise && std::bit_cast<std::uint64_t>(a.centre.x) == 0 &&
         std::bit_cast<std::uint64_t>(a.centre.y) == 0;
}

// One closed loop of the result before it becomes polygons: arcs[k] is the
// edge from pts[k] to the next point; empty where every edge is
// EdgeArc::straight() (most loops: one list fewer to allocate and copy).
struct OutputLoop {
  std::vector<Point> pts;
  std::vector<EdgeArc> arcs;

  EdgeArc arc(std::size_t k) const { return arcs.empty() ? EdgeArc::straight() : arcs[k]; }
};

// The loops traced again as a valid ring set: vertices on other edges shared,
// opposite coincident edges dropped, tight turns where loops meet, loops split
// where they pass a point twice (clip_topology.cpp). `closed` is false where a
// trace did not come round to its start: the result is then not sound.
struct TracedLoops {
  std::vector<OutputLoop> loops;
  bool closed = true;
};
TracedLoops untangled_loops(std::vector<OutputLoop> loops);

// Traced, trimmed of wedges narrower than the tolerance, again while a trim
// changes them, at most `rounds` trims (clip_assembly.cpp). `settled` false
// (the last still trimmed) or `closed` false leaves the result unsound.
struct SettledLoops {
  std::vector<OutputLoop> loops;
  bool closed = true;
  bool settled = true;
};
inline constexpr int kSliverRounds = 4;
SettledLoops settled_loops(std::vector<OutputLoop> loops, int rounds = kSliverRounds);

struct CrossingNode {
  Point pt;
  std::uint32_t e1 = kNone;
  std::uint32_t e2 = kNone;
};

// An active edge's x at the beam top, as the crossings' sort reads it.
struct BeamSortItem {
  double x = 0.0;
  std::uint32_t edge = kNone;
};

// Grown by the tolerance, for the search for arc crossings inside the beam.
struct BeamInterval {
  double lo = 0.0;
  std::uint32_t edge = 0;
  bool arc = false;
  double hi = 0.0;
};

// The sort record of the sweep's order of the minima.
struct MinimumOrder {
  std::uint64_t key = 0;
  std::uint32_t index = 0;
};

struct TotalOrderLess {
  bool operator()(double a, double b) const { return total_less(a, b); }
};

// The scanlines to come, largest first, by total-order key: local minima's
// heights in one sorted list, those pushed during the sweep in a binary heap
// (a flat array, where a tree would allocate per height; only heights ahead of
// the active edges, so small). A height given more than once comes out once.
class ScanlineQueue {
 public:
  void clear() {
    heap_.clear();
    in_heap_.fill(kNoKey);
    sorted_.clear();
    next_ = 0;
  }
  // Fills the queue with total-order keys already sorted largest first.
  template <class It, class KeyOf>
  void assign_sorted_keys(It first, It last, KeyOf key_of) {
    clear();
    for (It it = first; it != last; ++it) sorted_.push_back(key_of(*it));
  }
  std::size_t capacity_bytes() const { return (heap_.capacity() + sorted_.capacity()) * sizeof(std::uint64_t); }
  bool empty() const { return heap_.empty() && next_ == sorted_.size(); }
  void push(double y) {
    const std::uint64_t key = canonical_order_key(y);
    std::uint64_t& seen = in_heap_[slot_of(key)];
    if (seen == key) return;
    seen = key;
    heap_.push_back(key);
    std::push_heap(heap_.begin(), heap_.end());
  }
  // The largest height, taken out with every copy of it; the queue must not be empty.
  double pop() {
    std::uint64_t key = next_ < sorted_.size() ? sorted_[next_] : 0;
    if (!heap_.empty() && (next_ == sorted_.size() || heap_.front() > key)) key = heap_.front();
    while (next_ < sorted_.size() && sorted_[next_] == key) ++next_;
    while (!heap_.empty() && heap_.front() == key) {
      std::pop_heap(heap_.begin(), heap_.end());
      heap_.pop_back();
    }
    std::uint64_t& seen = in_heap_[slot_of(key)];
    if (seen == key) seen = kNoKey;
    // canonical_order_key undone: it set the sign bit of a positive value and flipped all of a negative one
    return std::bit_cast<double>((key >> 63) != 0 ? key & ~(1ull << 63) : ~key);
  }

 private:
  // No height has this key: it would be a NaN's, and NaNs share another.
  static constexpr std::uint64_t kNoKey = 0;
  static constexpr std::size_t kRecentSlots = 64;
  static std::size_t slot_of(std::uint64_t key) { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 58); }

  std::vector<std::uint64_t> heap_;
  // One per slot, so a height pushed again while waiting is not pushed twice (a
  // lattice's tops share a few heights); cleared as its key comes out, and
  // overwriting one only lets a copy in.
  std::array<std::uint64_t, kRecentSlots> in_heap_{};
  std::vector<std::uint64_t> sorted_;  // largest first; those from sorted_[next_] on still to come
  std::size_t next_ = 0;
};

struct ClipEngine {
  std::vector<SweepVertex> vertices;
  std::vector<LocalMinimum> minima;
  std::vector<MinimumOrder> minimum_order;  // execute's sort scratch
  std::vector<MinimumOrder> minimum_order_buffer;
  std::vector<LocalMinimum> sorted_minima;  // execute's sort scratch
  std::uint64_t next_minimum = 0;
  ScanlineQueue scanlines;
  std::vector<ActiveEdge> edges;
  // The (at most two) bounds whose current edge ends at each local maximum,
  // by vertex: finish_maximum finds a partner without a walk along the list.
  std::vector<std::array<std::uint32_t, 2>> ending_at;
  std::uint32_t head = kNone;
  // While one scanline's minima go in: where the last left bound's walk
  // stopped, and the largest current_x from the head to there (NaN where one
  // was). A left bound more than the tolerance right of that x starts there;
  // until the minima are in, only edges after that place enter or move.
  std::uint32_t walk_from = kNone;
  double walk_from_max_x = 0.0;
  std::uint32_t horizontal_top = kNone;
  std::vector<CrossingNode> crossings;
  std::vector<CrossingNode> node_buffer;  // apply_crossings' sort scratch, kept between beams
  std::vector<BeamSortItem> sort_items, sort_buffer;  // build_crossings' scratch, kept between beams
  std::vector<BeamInterval> beam_intervals;  // shorten_beam_for_arcs' scratch, kept between beams
  std::vector<double> arc_heights;
  std::vector<RingPoint> points;
  std::vector<RingRecord> rings;
  std::vector<Point> loop_pts_scratch;  // collect_loop's, kept between rings
  std::vector<EdgeArc> loop_arcs_scratch;
  YSnapRegistry registry;
  double beam_bottom = 0.0;
  // Set when the beam held no crossing and no arc's x was nudged onto its
  // neighbour's, or by apply_crossings with no arcs and no edge ending at the
  // top crossed: every current_x is then the beam top's, and finish_beam visits
  // from first_top_edge until it has met top_edge_count ending there.
  bool beam_x_ready = false;
  std::uint32_t first_top_edge = kNone;
  std::uint64_t top_edge_count = 0;
  ClipOp op = ClipOp::Union;
  FillRule fill = FillRule::NonZero;
  bool succeeded = true;
  bool has_arcs = false;  // some input edge is an arc
  // on_edge_tolerance of the output's coordinates, set when assembly starts
  double assembly_tol = kTol;
  // A sound sweep advances edges fewer times than there are vertices (each is
  // one bound edge's top once); a damaged ring could walk round for ever, so
  // the sweep fails once this runs out.
  std::uint64_t advances_left = 0;

  ClipEngine();

  // Keeps the lists' storage, so the next clip on this thread writes into pages
  // already mapped.
  void reset();
  // In bytes.
  std::size_t retained_bytes() const;

  // input (clip_input.cpp)
  void add_paths(const std::vector<Polygon>& polygons, PathRole role);
  void add_ring(const Polygon& polygon, PathRole role);
  std::uint32_t remove_spikes(std::uint32_t first);
  void split_arcs(std::uint32_t first);
  void find_local_minima(std::uint32_t first, PathRole role);
  void make_local_minimum(std::uint32_t v, PathRole role);
  std::uint32_t succ(std::uint32_t v) const;  // effective successor
  std::uint32_t pred(std::uint32_t v) const;  // effective predecessor

  // active edges (clip_edges.cpp)
  ActiveEdge& E(std::uint32_t e) { return edges[e]; }
  const ActiveEdge& E(std::uint32_t e) const { return edges[e]; }
  std::uint32_t next_vertex(const ActiveEdge& e) const;
  std::uint32_t prev_prev_vertex(const ActiveEdge& e) const;
  bool is_maximum(std::uint32_t v) const { return vertices[v].is(SweepVertex::kLocalMax); }
  void set_dx(ActiveEdge& e) const;
  void load_edge_arc(ActiveEdge& e) const;
  void fill_circle(ActiveEdge& e) const;
  bool goes_right_of(std::uint32_t resident, std::uint32_t newcomer) const;
  std::vector<Point> edge_crossings(std::uint32_t a, std::uint32_t b);
  double beam_x(const ActiveEdge& e, double y) const { return e.x_at(y); }
  void insert_after(std::uint32_t e, std::uint32_t after);
  void insert_before_head(std::uint32_t e);
  void remove_edge(std::uint32_t e);
  void swap_neighbours(std::uint32_t left, std::uint32_t right);

  // sweep (clip_sweep.cpp)
  PolygonSet execute(ClipOp operation, FillRule fill_rule);
  void insert_minima(double y);
  void insert_bound_pair(std::uint32_t left, std::uint32_t right);
  void start_ring_at_minimum(std::uint32_t left, std::uint32_t right, const LocalMinimum& m);
  void move_right_bound_into_place(std::uint32_t right);
  void queue_bound_top(std::uint32_t bound, bool is_right);
  void set_wind_counts(std::uint32_t e);
  bool is_contributing(const ActiveEdge& e) const;
  void cross_edges(std::uint32_t e1, std::uint32_t e2, Point pt);
  void finish_beam(double y);
  // Ends the maximum at e's top; tops_left drops by the edges ending there it consumes.
  std::uint32_t finish_maximum(std::uint32_t e, std::int64_t& tops_left);
  std::uint32_t maximum_partner(std::uint32_t e) const;
  void advance_edge(std::uint32_t e);
  void note_top(std::uint32_t e);
  void mark_touches(std::uint32_t e, Point pt, bool off_line_only = false);
  void push_horizontal(std::uint32_t e);
  std::uint32_t pop_horizontal();
  void process_horizontals();
  void split_joined(std::uint32_t e, Point pt);
  void join_edges(std::uint32_t a, std::uint32_t b, Point pt);
  void check_join(std::uint32_t e, bool left, Point pt, bool near);
  bool same_circle(const ActiveEdge& a, const ActiveEdge& b) const;
  bool joinable_at(const ActiveEdge& e, const ActiveEdge& n, Point pt) const;
  void clear_success(const char* where);
  // Invariants 3 and 4 above, for assertions in debug builds: O(active edges).
  bool check_invariants() const;
  bool finished_cleanly() const;

  // horizontals (clip_horizontal.cpp)
  void sweep_horizontal(std::uint32_t h);
  void close_horizontal_at_maximum(std::uint32_t h, std::uint32_t partner, std::uint32_t maximum, bool left_to_right);

  // crossings within a beam (clip_crossings.cpp)
  double beam_crossings(double top);
  double shorten_beam_for_arcs(double top);
  void build_crossings(double top);
  void add_crossing(std::uint32_t e1, std::uint32_t e2, double top);
  void apply_crossings(double top);

  // output rings (clip_rings.cpp)
  std::uint32_t new_point(Point pt, std::uint32_t ring);
  std::uint32_t start_ring(std::uint32_t e1, std::uint32_t e2, Point pt, bool is_new);
  std::uint32_t add_ring_point(std::uint32_t e, Point pt);
  std::uint32_t close_ring(std::uint32_t e1, std::uint32_t e2, Point pt);
  void merge_rings(std::uint32_t e1, std::uint32_t e2);
  void swap_rings(std::uint32_t e1, std::uint32_t e2);
  bool is_front(std::uint32_t e) const;
  std::uint32_t last_point(std::uint32_t e) const;
  std::uint32_t real_ring(std::uint32_t ring) const;

  // assembly (clip_assembly.cpp)
  PolygonSet assemble();
  bool clean_ring(std::uint32_t ring);
  void fix_self_crossings(std::uint32_t ring);
  void collect_loop(std::uint32_t ring, std::vector<OutputLoop>& out);
  // `trim`: the loop's wedges narrower than the tolerance are trimmed first.
  void emit_polygon(std::vector<Point> pts, std::vector<EdgeArc> arcs, bool trim, std::vector<Polygon>& out);
};

// Geometry shared by the engine's steps; inline, as the assembly's inner loops
// call them once per point they look at.
inline double cross(Point p, Point q, Point r) {  // (q − p) × (r − q)
  return (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
}
// A ring or loop whose area is below that of a tolerance-wide strip along its
// perimeter (a sliver of width w, perimeter p covers about w·p/2) is rounding
// debris. The rule scales with the ring, so small real features (a 0.1 mm
// hole, a text stroke) survive at any size.
inline bool is_debris(double area, double perimeter) { return std::fabs(area) <= 0.5 * kTol * perimeter; }
inline bool near_point(Point a, Point b) {  // within tol in both coordinates
  return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol;
}
// q within about tol of the line through the other two: the shorter of p–q and
// q–r strays from the longer one's line by at most tol.
inline bool nearly_collinear(Point p, Point q, Point r) {
  const double c = cross(p, q, r);
  return c * c <= kTol * kTol * max_of(dist2(p, q), dist2(q, r));
}
EdgeArc inverted(EdgeArc arc);
// Crossings of the arc edge `arc` (its circle filled) with the segment p0–p1.
std::vector<Point> segment_arc_crossings(const ActiveEdge& arc, Point p0, Point p1);

}  // namespace kolvo::geometry
