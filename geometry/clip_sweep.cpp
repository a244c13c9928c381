// The sweep of the clip engine: the scanbeam loop, insertion of local minima
// with their winding counts, the rule applied where two edges cross, the work
// at the top of each beam, and the joining of coincident hot edges.
#include "geometry/clip_engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "base/log.h"

namespace kolvo::geometry {

namespace {

bool in_01(int w) { return w == 0 || w == 1; }

// The minima's order keys sorted largest first, ties in the order found (as
// `order` holds them on entry). Many minima are sorted by byte, least
// significant first, stable, skipping bytes all keys share (lattice heights
// differ in a few high bytes): a comparison sort mispredicts most branches.
// Both give the same order, as no two places are equal.
void sort_minimum_order(std::vector<MinimumOrder>& order, std::vector<MinimumOrder>& buffer) {
  auto before = [](const MinimumOrder& a, const MinimumOrder& b) {
    return a.key != b.key ? a.key > b.key : a.index < b.index;
  };
  constexpr std::size_t kByteSortFrom = 256;
  const std::size_t n = order.size();
  if (n < kByteSortFrom) {
    std::sort(order.begin(), order.end(), before);
    return;
  }
  // Negative heights' keys are shifted down by a constant while sorted, which
  // keeps their order: such a key is its height's bits flipped, so a short
  // mantissa (an integer) has low bytes of all ones, each costing a pass;
  // shifted, they are zero as for positive heights. No negative height's key
  // lies below the shift (it would be a NaN's) or reaches the sign bit.
  constexpr std::uint64_t kPositive = std::uint64_t{1} << 63;
  constexpr std::uint64_t kShift = 0x0007FFFFFFFFFFFFull;
  for (MinimumOrder& o : order) o.key -= o.key < kPositive ? kShift : 0;
  std::array<std::array<std::uint32_t, 256>, 8> counts{};
  for (const MinimumOrder& o : order) {
    for (int b = 0; b < 8; ++b) ++counts[b][(o.key >> (8 * b)) & 0xFF];
  }
  buffer.resize(n);
  for (int b = 0; b < 8; ++b) {
    std::array<std::uint32_t, 256>& count = counts[b];
    if (count[(order.front().key >> (8 * b)) & 0xFF] == n) continue;
    // larger bytes first: each bucket starts after those of every larger byte
    std::uint32_t at = 0;
    for (int v = 255; v >= 0; --v) {
      const std::uint32_t c = count[v];
      count[v] = at;
      at += c;
    }
    for (const MinimumOrder& o : order) buffer[count[(o.key >> (8 * b)) & 0xFF]++] = o;
    order.swap(buffer);
  }
  for (MinimumOrder& o : order) o.key += o.key < kPositive ? kShift : 0;
}

}  // namespace

namespace {

// One engine per thread waits between clips with its storage kept: freed
// storage of a large clip's size goes back to the system, and fresh pages
// would be touched on every clip. A clipper made while another lives on the
// thread gets an engine of its own; the thread's engine dies with the thread.
// One holding more than this is freed instead, so a huge clip does not pin
// its memory (each nest worker may keep one; 16,000 edges need a few MB).
constexpr std::size_t kKeptEngineBytes = std::size_t{16} << 20;

std::unique_ptr<ClipEngine>& waiting_engine() {
  thread_local std::unique_ptr<ClipEngine> engine;
  return engine;
}

std::unique_ptr<ClipEngine> take_engine() {
  std::unique_ptr<ClipEngine>& waiting = waiting_engine();
  if (!waiting) return std::make_unique<ClipEngine>();
  std::unique_ptr<ClipEngine> engine = std::move(waiting);
  engine->reset();
  return engine;
}

void give_back_engine(std::unique_ptr<ClipEngine> engine) {
  std::unique_ptr<ClipEngine>& waiting = waiting_engine();
  if (!engine || waiting || engine->retained_bytes() > kKeptEngineBytes) return;
  waiting = std::move(engine);
}

}  // namespace

Clipper::Clipper() : engine_(take_engine()) {}
Clipper::~Clipper() { give_back_engine(std::move(engine_)); }
Clipper::Clipper(Clipper&&) noexcept = default;
Clipper& Clipper::operator=(Clipper&& other) noexcept {
  if (this != &other) {
    give_back_engine(std::move(engine_));
    engine_ = std::move(other.engine_);
  }
  return *this;
}
void Clipper::add_paths(const std::vector<Polygon>& polygons, PathRole role) { engine_->add_paths(polygons, role); }
PolygonSet Clipper::execute(ClipOp op, FillRule fill) { return engine_->execute(op, fill); }
bool Clipper::succeeded() const { return engine_->succeeded; }

void ClipEngine::clear_success(const char* where) {
  if (succeeded) {
    std::string message = "the clip sweep met an inconsistency in ";
    message.append(where);
    message.append("; returning the rings built so far");
    log::warn("kolvo::geometry::clip", message);
  }
  succeeded = false;
}

bool ClipEngine::check_invariants() const {
  std::uint32_t prev = kNone;
  std::size_t count = 0;
  for (std::uint32_t e = head; e != kNone; e = edges[e].next) {
    if (e >= edges.size() || edges[e].prev != prev || ++count > edges.size()) return false;
    const std::uint32_t r = edges[e].ring;
    if (r != kNone && (r >= rings.size() || (rings[r].front != e && rings[r].back != e))) return false;
    prev = e;
  }
  for (const RingRecord& r : rings) {
    if (r.front != kNone && edges[r.front].ring != static_cast<std::uint32_t>(r.index)) return false;
    if (r.back != kNone && edges[r.back].ring != static_cast<std::uint32_t>(r.index)) return false;
  }
  return true;
}

PolygonSet ClipEngine::execute(ClipOp operation, FillRule fill_rule) {
  op = operation;
  fill = fill_rule;
  succeeded = true;
  // The minima largest height first, those of one height in the order they
  // were found: a sort by key and then place, in lists kept between clips.
  minimum_order.clear();
  for (std::size_t i = 0; i < minima.size(); ++i) {
    minimum_order.push_back({canonical_order_key(vertices[minima[i].vertex].y), static_cast<std::uint32_t>(i)});
  }
  auto before = [](const MinimumOrder& a, const MinimumOrder& b) {
    return a.key != b.key ? a.key > b.key : a.index < b.index;
  };
  if (!std::is_sorted(minimum_order.begin(), minimum_order.end(), before)) {
    sort_minimum_order(minimum_order, minimum_order_buffer);
    sorted_minima.clear();
    for (const MinimumOrder& o : minimum_order) sorted_minima.push_back(minima[o.index]);
    minima.swap(sorted_minima);
  }
  scanlines.assign_sorted_keys(minimum_order.begin(), minimum_order.end(), [](const MinimumOrder& o) { return o.key; });
  next_minimum = 0;
  advances_left = 2 * static_cast<std::uint64_t>(vertices.size()) + 2;
  beam_bottom = std::numeric_limits<double>::infinity();
  head = kNone;
  horizontal_top = kNone;
  rings.clear();
  points.clear();
  crossings.clear();
  edges.clear();
  ending_at.assign(vertices.size(), {kNone, kNone});
  // Each minimum starts two edges; rings get about one point per vertex.
  edges.reserve(2 * minima.size());
  points.reserve(vertices.size() + vertices.size() / 2);

  if (scanlines.empty()) return PolygonSet();
  auto take_largest = [&](double& y) {
    if (scanlines.empty()) return false;
    y = scanlines.pop();
    return true;
  };
  double y = 0.0;
  take_largest(y);
  while (succeeded) {
    insert_minima(y);
    process_horizontals();
    beam_bottom = y;
    if (!take_largest(y)) break;
    y = beam_crossings(y);
    finish_beam(y);
    process_horizontals();
    assert(check_invariants() && "clip engine invariants broken");
  }
  if (succeeded && !finished_cleanly()) clear_success("the end of the sweep");
  return assemble();
}

// A sweep that ran to its end has used every minimum, left no edge active and
// no horizontal waiting, and closed every ring; anything else means a bound
// was lost on the way and the rings are not to be trusted.
bool ClipEngine::finished_cleanly() const {
  if (next_minimum != minima.size() || head != kNone || horizontal_top != kNone) return false;
  return std::all_of(rings.begin(), rings.end(),
                     [](const RingRecord& r) { return r.front == kNone && r.back == kNone; });
}

void ClipEngine::process_horizontals() {
  for (std::uint32_t h = pop_horizontal(); h != kNone; h = pop_horizontal()) sweep_horizontal(h);
}

void ClipEngine::push_horizontal(std::uint32_t e) {
  edges[e].next_sorted = horizontal_top;
  horizontal_top = e;
}

std::uint32_t ClipEngine::pop_horizontal() {
  const std::uint32_t e = horizontal_top;
  if (e != kNone) horizontal_top = edges[e].next_sorted;
  return e;
}

namespace {

// The two bounds that leave local minimum m, appended to the edge list and
// returned as (left, right): their order just above the minimum.
std::pair<std::uint32_t, std::uint32_t> new_bounds(ClipEngine& c, const LocalMinimum& m) {
  const std::uint32_t v = m.vertex;
  auto make_bound = [&](int wind_dir) {
    // Made in place: a record built aside and copied in is read back in wider
    // pieces than it was written in, which stalls. Copied from a fresh record:
    // building one clears it with a string store, slow to start at this size.
    static constexpr ActiveEdge fresh{};
    const auto index = static_cast<std::uint32_t>(c.edges.size());
    ActiveEdge& e = c.edges.emplace_back(fresh);
    e.wind_dir = wind_dir;
    e.bottom_vertex = v;
    e.top_vertex = wind_dir > 0 ? c.succ(v) : c.pred(v);
    e.bottom = c.vertices[v].pt();
    e.top = c.vertices[e.top_vertex].pt();
    e.current_x = e.bottom.x;
    e.local_min = v;
    e.role = m.role;
    c.set_dx(e);
    c.load_edge_arc(e);
    c.note_top(index);
    return index;
  };
  const std::uint32_t a = make_bound(-1);
  const std::uint32_t b = make_bound(+1);
  const ActiveEdge& A = c.edges[a];
  const ActiveEdge& B = c.edges[b];
  bool swap;
  if (A.is_horizontal()) {
    swap = A.dx > 0.0;
  } else if (B.is_horizontal()) {
    swap = B.dx < 0.0;
  } else if (A.is_arc() || B.is_arc()) {
    const int k = ActiveEdge::order_above(A, B, A.bottom.y);
    swap = k == -1 || (k == 0 && !(A.dx < B.dx));
  } else {
    swap = !(A.dx < B.dx);
  }
  const std::uint32_t left = swap ? a : b;
  const std::uint32_t right = swap ? b : a;
  c.edges[left].left_bound = true;
  c.edges[right].left_bound = false;
  return {left, right};
}

// Puts the left bound after the last active edge it lies right of, but never
// between two edges joined to each other.
void insert_left_bound(ClipEngine& c, std::uint32_t left) {
  const double x = c.edges[left].current_x;
  std::uint32_t at = c.head;
  double passed_max = 0.0;  // the largest current_x from the head to `at`
  // From the head the walk would pass every edge up to walk_from by the
  // first test below (x − current_x rounds no smaller for a smaller
  // current_x), and the head by goes_right_of's same first test.
  if (c.walk_from != kNone && x - c.walk_from_max_x > kTol) {
    at = c.walk_from;
    passed_max = c.walk_from_max_x;
  } else {
    if (c.head == kNone || !c.goes_right_of(c.head, left)) {
      c.insert_before_head(left);
      c.walk_from = kNone;
      return;
    }
    passed_max = c.edges[at].current_x;
  }
  for (;;) {
    const std::uint32_t n = c.edges[at].next;
    if (n == kNone) break;
    // goes_right_of's first test, here without the call: the walk passes
    // most edges of a long active list by their x alone
    const double nx = c.edges[n].current_x;
    if (!(x - nx > kTol) && !c.goes_right_of(n, left)) break;
    at = n;
    if (std::isnan(nx) || nx > passed_max) passed_max = nx;
  }
  c.walk_from = at;
  c.walk_from_max_x = passed_max;
  if (c.edges[at].join == JoinState::Right && c.edges[at].next != kNone) at = c.edges[at].next;
  c.insert_after(left, at);
}

}  // namespace

// Each local minimum at height y: its two bounds enter the active list with
// their winding counts, start an output ring when they bound the result, move
// the right bound past the edges it lies right of (crossing them there), and
// queue their tops (a horizontal bound on the horizontal stack).
void ClipEngine::insert_minima(double y) {
  walk_from = kNone;
  while (next_minimum < minima.size() && std::fabs(vertices[minima[next_minimum].vertex].y - y) < kTol) {
    const LocalMinimum m = minima[next_minimum++];
    // The next minimum's vertex, read by the test above when this one is
    // in: the minima come in height order, their vertices from anywhere.
    if (next_minimum < minima.size()) __builtin_prefetch(&vertices[minima[next_minimum].vertex]);
    const auto [left, right] = new_bounds(*this, m);
    insert_bound_pair(left, right);
    if (is_contributing(edges[left])) start_ring_at_minimum(left, right, m);
    move_right_bound_into_place(right);
    queue_bound_top(right, true);
    queue_bound_top(left, false);
  }
}

// The left bound goes where its x and slope place it and takes the winding
// counts of that place; the right bound follows it with the same counts.
void ClipEngine::insert_bound_pair(std::uint32_t left, std::uint32_t right) {
  insert_left_bound(*this, left);
  set_wind_counts(left);
  edges[right].wind = edges[left].wind;
  edges[right].wind2 = edges[left].wind2;
  insert_after(right, left);
}

// Both bounds of a minimum that bounds the result start one ring at its vertex.
void ClipEngine::start_ring_at_minimum(std::uint32_t left, std::uint32_t right, const LocalMinimum& m) {
  const Point at = edges[left].bottom;
  const std::uint32_t p = start_ring(left, right, at, true);
  if (vertices[m.vertex].is(SweepVertex::kSplit)) points[p].split_point = true;
  mark_touches(left, at);
  mark_touches(right, at);
  if (!edges[left].is_horizontal()) check_join(left, true, at, false);
}

// A right bound that starts left of edges it lies right of just above the
// minimum crosses each of them at the minimum's vertex.
void ClipEngine::move_right_bound_into_place(std::uint32_t right) {
  while (edges[right].next != kNone && goes_right_of(edges[right].next, right)) {
    const std::uint32_t n = edges[right].next;
    cross_edges(right, n, edges[right].bottom);
    swap_neighbours(right, n);
  }
}

// A horizontal bound waits on the horizontal stack; any other one registers
// its top as a scanline (the right bound also tries to join its right
// neighbour there).
void ClipEngine::queue_bound_top(std::uint32_t bound, bool is_right) {
  if (edges[bound].is_horizontal()) {
    push_horizontal(bound);
    return;
  }
  if (is_right) check_join(bound, false, edges[bound].bottom, false);
  scanlines.push(edges[bound].top.y);
}

void ClipEngine::set_wind_counts(std::uint32_t ei) {
  ActiveEdge& e = edges[ei];
  const int wd = e.wind_dir;
  std::uint32_t other = e.prev;
  while (other != kNone && edges[other].role != e.role) other = edges[other].prev;
  std::uint32_t from;
  if (other == kNone) {
    e.wind = wd;
    e.wind2 = 0;
    from = head;
  } else {
    const ActiveEdge& E2 = edges[other];
    if (fill == FillRule::EvenOdd) {
      e.wind = wd;
    } else if (E2.wind * E2.wind_dir < 0) {
      if (std::abs(E2.wind) > 1) {
        e.wind = E2.wind_dir * wd < 0 ? E2.wind : E2.wind + wd;
      } else {
        e.wind = wd;
      }
    } else {
      e.wind = E2.wind_dir * wd < 0 ? E2.wind : E2.wind + wd;
    }
    e.wind2 = E2.wind2;
    from = E2.next;
  }
  for (std::uint32_t c = from; c != ei && c != kNone; c = edges[c].next) {
    if (edges[c].role == e.role) continue;
    if (fill == FillRule::EvenOdd) {
      e.wind2 = 1 - e.wind2;
    } else {
      e.wind2 += edges[c].wind_dir;
    }
  }
}

bool ClipEngine::is_contributing(const ActiveEdge& e) const {
  switch (fill) {
    case FillRule::NonZero:
      if (std::abs(e.wind) != 1) return false;
      break;
    case FillRule::EvenOdd:
      break;
    case FillRule::Positive:
      if (e.wind != 1) return false;
      break;
    case FillRule::Negative:
      if (e.wind != -1) return false;
      break;
  }
  // "inside the other role" under the fill rule, as the operation table reads
  auto other_inside = [&] {
    switch (fill) {
      case FillRule::Positive:
        return e.wind2 > 0;
      case FillRule::Negative:
        return e.wind2 < 0;
      default:
        return e.wind2 != 0;
    }
  };
  switch (op) {
    case ClipOp::Union:
      return !other_inside();
    case ClipOp::Intersection:
      return other_inside();
    case ClipOp::Difference:
      return e.role == PathRole::Subject ? !other_inside() : other_inside();
    case ClipOp::Xor:
      return true;
  }
  return false;
}

void ClipEngine::cross_edges(std::uint32_t i1, std::uint32_t i2, Point pt) {
  if (edges[i1].join != JoinState::None) split_joined(i1, pt);
  if (edges[i2].join != JoinState::None) split_joined(i2, pt);
  ActiveEdge& e1 = edges[i1];
  ActiveEdge& e2 = edges[i2];
  if (e1.role == e2.role) {
    if (fill == FillRule::EvenOdd) {
      std::swap(e1.wind, e2.wind);
    } else {
      e1.wind = e1.wind + e2.wind_dir == 0 ? -e1.wind : e1.wind + e2.wind_dir;
      e2.wind = e2.wind == e1.wind_dir ? -e2.wind : e2.wind - e1.wind_dir;
    }
  } else if (fill == FillRule::EvenOdd) {
    e1.wind2 = 1 - e1.wind2;
    e2.wind2 = 1 - e2.wind2;
  } else {
    e1.wind2 += e2.wind_dir;
    e2.wind2 -= e1.wind_dir;
  }
  auto read = [&](int w) {
    switch (fill) {
      case FillRule::Positive:
        return w;
      case FillRule::Negative:
        return -w;
      default:
        return std::abs(w);
    }
  };
  const int w1 = read(e1.wind);
  const int w2 = read(e2.wind);
  const bool hot1 = e1.is_hot();
  const bool hot2 = e2.is_hot();
  if (hot1 && hot2) {
    if (!in_01(w1) || !in_01(w2) || (e1.role != e2.role && op != ClipOp::Xor)) {
      close_ring(i1, i2, pt);
    } else if (is_front(i1) || e1.ring == e2.ring) {
      close_ring(i1, i2, pt);
      start_ring(i1, i2, pt, false);
    } else {
      add_ring_point(i1, pt);
      add_ring_point(i2, pt);
      swap_rings(i1, i2);
    }
    return;
  }
  if (hot1) {
    if (!in_01(w2)) return;
    add_ring_point(i1, pt);
    swap_rings(i1, i2);
    return;
  }
  if (hot2) {
    if (!in_01(w1)) return;
    add_ring_point(i2, pt);
    swap_rings(i1, i2);
    return;
  }
  if (!in_01(w1) || !in_01(w2)) return;
  if (e1.role != e2.role) {
    start_ring(i1, i2, pt, false);
    return;
  }
  if (w1 != 1 || w2 != 1) return;
  auto read2 = [&](int w) {
    switch (fill) {
      case FillRule::NonZero:
        return std::abs(w);
      case FillRule::Negative:
        return -w;
      default:
        return w;
    }
  };
  const int o1 = read2(e1.wind2);
  const int o2 = read2(e2.wind2);
  bool start = false;
  switch (op) {
    case ClipOp::Union:
      start = !(o1 > 0 && o2 > 0);
      break;
    case ClipOp::Difference:
      start = e1.role == PathRole::Subject ? (o1 <= 0 && o2 <= 0) : (o1 > 0 && o2 > 0);
      break;
    case ClipOp::Intersection:
      start = o1 > 0 && o2 > 0;
      break;
    case ClipOp::Xor:
      start = true;
      break;
  }
  if (start) start_ring(i1, i2, pt, false);
}

void ClipEngine::finish_beam(double y) {
  horizontal_top = kNone;
  // With the x in place only edges ending at the top need work; skipping
  // those outside them saves most of a pass per beam on long active lists.
  const bool skip = beam_x_ready;
  beam_x_ready = false;
  std::int64_t tops_left = skip ? static_cast<std::int64_t>(top_edge_count) : 0;
  if (skip && tops_left == 0) return;
  std::uint32_t e = skip ? first_top_edge : head;
  while (e != kNone) {
    ActiveEdge& x = edges[e];
    if (std::fabs(x.top.y - y) < kTol) {
      x.current_x = x.top.x;
      if (is_maximum(x.top_vertex)) {
        e = finish_maximum(e, tops_left);
        if (skip && tops_left <= 0) return;
        continue;
      }
      if (x.is_hot() && !vertices[x.top_vertex].is(SweepVertex::kSplit)) {
        add_ring_point(e, x.top);
        mark_touches(e, edges[e].top);
      }
      advance_edge(e);
      if (edges[e].is_horizontal()) push_horizontal(e);
      if (skip && --tops_left <= 0) return;
    } else {
      x.current_x = has_arcs ? x.x_at(y) : x.straight_x_at(y);
    }
    e = edges[e].next;
  }
}

// The other bound ending at e's top when it stands right of e, else kNone (the
// partner is a horizontal still to be processed). A partner that is not
// horizontal stands right: one left of e would have ended this maximum when
// the pass over the list met it. A horizontal partner stands where it starts,
// which tells its side unless that is within the tolerance of e.
std::uint32_t ClipEngine::maximum_partner(std::uint32_t e) const {
  const auto& both = ending_at[edges[e].top_vertex];
  const std::uint32_t m = both[0] == e ? both[1] : both[0];
  if (m == kNone || !edges[m].is_horizontal()) return m;
  if (edges[m].current_x > edges[e].current_x + kTol) return m;
  if (edges[m].current_x < edges[e].current_x - kTol) return kNone;
  std::uint32_t x = edges[e].next;
  while (x != kNone && x != m) x = edges[x].next;
  return x;
}

std::uint32_t ClipEngine::finish_maximum(std::uint32_t e, std::int64_t& tops_left) {
  const std::uint32_t p = edges[e].prev;
  const std::uint32_t n = edges[e].next;
  const std::uint32_t m = maximum_partner(e);
  if (m == kNone) {
    --tops_left;
    return n;
  }
  tops_left -= 2;
  if (edges[e].join != JoinState::None) split_joined(e, edges[e].top);
  if (edges[m].join != JoinState::None) split_joined(m, edges[m].top);
  while (edges[e].next != m) {
    const std::uint32_t next = edges[e].next;
    if (next == kNone) {  // the partner is not right of e after all
      clear_success("finish_maximum");
      return kNone;
    }
    cross_edges(e, next, edges[e].top);
    swap_neighbours(e, next);
  }
  if (edges[e].is_hot() && edges[m].is_hot()) {
    mark_touches(e, edges[e].top);
    mark_touches(m, edges[e].top);
    const std::uint32_t pt = close_ring(e, m, edges[e].top);
    if (pt != kNone && vertices[edges[e].top_vertex].is(SweepVertex::kSplit)) points[pt].split_point = true;
  }
  remove_edge(e);
  remove_edge(m);
  return p != kNone ? edges[p].next : head;
}

// A ring vertex at pt on a hot neighbour's edge (within tol) becomes a point
// of that neighbour's ring too. Where both are one output ring, it passes pt
// twice and assembly splits it there, rather than leave a ring touching
// itself mid-edge.
// `off_line_only` (for a horizontal's end) skips a neighbour whose line pt
// lies on within on_edge_tolerance's rounding: the trace shares that point
// with the edge however merging moves its ends. A point off the line by up
// to the tolerance does need it: a merge may move the edge farther away than
// the trace looks, and the ring would cross itself by about the tolerance.
void ClipEngine::mark_touches(std::uint32_t ei, Point pt, bool off_line_only) {
  for (const std::uint32_t o : {edges[ei].prev, edges[ei].next}) {
    if (o == kNone) continue;
    const ActiveEdge& n = edges[o];
    if (!n.is_hot() || n.is_horizontal()) continue;
    if (near_point(n.top, pt) || near_point(n.bottom, pt)) continue;
    const double off = std::fabs(n.x_at(pt.y) - pt.x);
    if (off >= kTol) continue;
    if (off_line_only) {
      const double m = std::max({std::fabs(pt.x), std::fabs(pt.y), std::fabs(n.bottom.x), std::fabs(n.bottom.y),
                                 std::fabs(n.top.x), std::fabs(n.top.y)});
      if (!(off > 8 * std::numeric_limits<double>::epsilon() * m)) continue;
    }
    const std::uint32_t last = last_point(o);
    if (last != kNone && near_point(points[last].pt(), pt)) continue;
    add_ring_point(o, pt);
  }
}

void ClipEngine::advance_edge(std::uint32_t ei) {
  if (advances_left == 0) {
    clear_success("advance_edge");
    return;
  }
  --advances_left;
  {
    ActiveEdge& e = edges[ei];
    e.bottom = e.top;
    e.bottom_vertex = e.top_vertex;
    e.top_vertex = next_vertex(e);
    e.top = vertices[e.top_vertex].pt();
    e.current_x = e.bottom.x;
    set_dx(e);
    load_edge_arc(e);
  }
  if (edges[ei].join != JoinState::None) split_joined(ei, edges[ei].bottom);
  ActiveEdge& e = edges[ei];
  if (e.is_horizontal()) {
    bool trimmed = false;
    for (std::size_t guard = 0; guard <= vertices.size(); ++guard) {
      const std::uint32_t w = next_vertex(e);
      const Point wp = vertices[w].pt();
      if (std::fabs(wp.y - e.top.y) >= kTol) break;
      if ((wp.x < e.top.x) != (e.bottom.x < e.top.x)) break;  // runs straight on
      e.bottom_vertex = e.top_vertex;
      e.top_vertex = w;
      e.top = wp;
      trimmed = true;
      if (is_maximum(w)) break;
    }
    if (trimmed) {
      set_dx(e);
      load_edge_arc(e);
    }
    note_top(ei);
    return;
  }
  note_top(ei);
  scanlines.push(e.top.y);
  check_join(ei, true, e.bottom, false);
  check_join(ei, false, edges[ei].bottom, true);
}

void ClipEngine::note_top(std::uint32_t e) {
  const std::uint32_t v = edges[e].top_vertex;
  if (!is_maximum(v)) return;
  auto& both = ending_at[v];
  if (both[0] == kNone || both[0] == e) {
    both[0] = e;
  } else if (both[1] == kNone || both[1] == e) {
    both[1] = e;
  }
}

// Whether a join at pt would be trivial: pt at the top of one edge and below
// the bottom of one.
static bool trivial_join(const ActiveEdge& e, const ActiveEdge& n, Point pt) {
  return (pt.y < e.top.y + kTol || pt.y < n.top.y + kTol) && (e.bottom.y > pt.y + kTol || n.bottom.y > pt.y + kTol);
}

// How far a crossing point may stray from a hot neighbour's circle for two arc
// edges to be taken as one coincident edge and joined: arc crossings are
// computed through square roots. Straight edges join only when the point lies
// within the tolerance of the neighbour's line; a fixed distance larger than
// that would join edges that merely pass close at small scale.
constexpr double kNearArcJoinDistance = 1e-6;
// Below this squared length an edge has no direction to measure a distance from.
constexpr double kShortestEdge2 = 1e-30;

bool ClipEngine::joinable_at(const ActiveEdge& e, const ActiveEdge& n, Point pt) const {
  if (e.is_arc() != n.is_arc()) return false;
  if (e.is_arc()) return same_circle(e, n) && std::fabs(n.x_at(pt.y) - pt.x) <= kNearArcJoinDistance;
  const double sx = n.top.x - n.bottom.x;
  const double sy = n.top.y - n.bottom.y;
  const double len2 = sx * sx + sy * sy;
  double d2 = 0.0;
  if (len2 >= kShortestEdge2) {
    const double c = (pt.x - n.bottom.x) * sy - (pt.y - n.bottom.y) * sx;
    d2 = c * c / len2;
  }
  return d2 <= kTol * kTol && nearly_collinear(e.top, pt, n.top);
}

// Joins e with its neighbour on the given side when both are hot and run
// together from pt: `near` after a crossing, where pt is computed and the edges
// need only pass within the tolerance (kNearArcJoinDistance for arcs); else at
// a vertex, both at one x and pointing the same way. One neighbour at a time.
void ClipEngine::check_join(std::uint32_t ei, bool left, Point pt, bool near) {
  const ActiveEdge& e = edges[ei];
  const std::uint32_t ni = left ? e.prev : e.next;
  if (ni == kNone) return;
  const ActiveEdge& n = edges[ni];
  if (e.is_horizontal() || n.is_horizontal() || !e.is_hot() || !n.is_hot()) return;
  if (e.join != JoinState::None || n.join != JoinState::None || trivial_join(e, n, pt)) return;
  if (near) {
    if (!joinable_at(e, n, pt)) return;
  } else {
    if (e.is_arc() != n.is_arc() || (e.is_arc() && !same_circle(e, n))) return;
    if (std::fabs(e.current_x - n.current_x) > kTol) return;
    if (!e.is_arc() && !nearly_collinear(e.top, pt, n.top)) return;
  }
  if (left) {
    join_edges(ni, ei, pt);
  } else {
    join_edges(ei, ni, pt);
  }
}

void ClipEngine::join_edges(std::uint32_t a, std::uint32_t b, Point pt) {
  if (edges[a].ring == edges[b].ring) {
    close_ring(a, b, pt);
  } else {
    // The rings are linked end to end: each must end at pt first. At a
    // vertex both do; after a crossing that added no point (one with an edge
    // of no contribution, just short of where the two meet) an end can lie
    // far back along its edge, and linking there would cut off the region
    // between the two edges.
    for (const std::uint32_t e : {a, b}) {
      if (edges[e].is_arc() || !near_point(points[last_point(e)].pt(), pt)) add_ring_point(e, pt);
    }
    if (rings[edges[a].ring].index < rings[edges[b].ring].index) {
      merge_rings(a, b);
    } else {
      merge_rings(b, a);
    }
  }
  edges[a].join = JoinState::Right;
  edges[b].join = JoinState::Left;
}

void ClipEngine::split_joined(std::uint32_t e, Point pt) {
  if (edges[e].join == JoinState::Right && edges[e].next != kNone) {
    const std::uint32_t n = edges[e].next;
    edges[e].join = JoinState::None;
    edges[n].join = JoinState::None;
    start_ring(e, n, pt, true);
  } else if (edges[e].join == JoinState::Left && edges[e].prev != kNone) {
    const std::uint32_t p = edges[e].prev;
    edges[e].join = JoinState::None;
    edges[p].join = JoinState::None;
    start_ring(p, e, pt, true);
  }
}

}  // namespace kolvo::geometry
