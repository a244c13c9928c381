// Whole nests through nest_parts_on_boards on a 2440 x 1220 board, at one
// processor and all of them, beside libnest2d on the same parts: boards,
// utilisation (placed part area over the boards' area), the last board's fill,
// unplaced parts and time per set, and the peer's boards, utilisation and the
// time ratio (Kolvo over libnest2d); strips of fixed width and open length give
// the density (part area over width times used length) of both. Also the
// growth of the time with the part count, the time from a cancel to the
// return, and the entries the two process-wide caches hold afterwards. Every
// Kolvo layout passes the independent layout check once, outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/cancellation.h"
#include "geometry/polygon.h"
#include "nest/nest_driver.h"
#include "nest/records.h"
#include "nest/search/nest_caches.h"
#include "nest/search/pairs.h"
#include "nest/search/placement_cache.h"
#include "nest/search/worker_pool.h"
#include "job/job_nest.h"
#include "mark_base/settings.h"
#include "nest/search/part_shape.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/strip_instances.h"
#include "nest/tests/test_shapes.h"
#include "nest_peer.h"
#include "product/defined_pack.h"
#include "part/job_part.h"
#include "product/product_services.h"
#include "tests/support/scoped_override.h"

namespace {

using namespace kolvo;
using namespace kolvo::nest;
using kolvo::test_support::ScopedOverride;
using geometry::EdgeArc;
using geometry::Polygon;

NestPart make_part(std::int32_t id, Polygon outline, std::vector<Polygon> holes = {}) {
  NestPart p;
  p.outline = std::make_shared<const Polygon>(std::move(outline));
  for (Polygon& h : holes)
    if (h.signed_area() > 0) h = h.reversed();
  p.holes = std::make_shared<const std::vector<Polygon>>(std::move(holes));
  p.id = id;
  p.may_quarter_turn = true;
  return p;
}

Polygon rect(double x, double y, double w, double h) { return *Polygon::rect(x, y, w, h); }
Polygon ring(std::vector<geometry::Point> v) { return *Polygon::create(std::move(v)); }

NestOptions board(double spacing) {
  NestOptions o;
  o.board_width = 2440;
  o.board_length = 1220;
  o.spacing = spacing;
  o.margin = 10;
  o.in_hole_clearance = spacing;
  o.spacing_b = spacing;
  return o;
}

// Rectangles of mixed sizes, 10 to 600 mm a side, a few repeated.
std::vector<NestPart> rectangles(int count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> side(10, 600);
  std::vector<NestPart> parts;
  while (static_cast<int>(parts.size()) < count) {
    const double w = std::round(side(rng)), h = std::round(side(rng) * 0.6 + 4);
    const int copies = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < copies && static_cast<int>(parts.size()) < count; ++c)
      parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), rect(0, 0, w, h)));
  }
  return parts;
}

Polygon star(double r, int points) {
  std::vector<geometry::Point> v;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = M_PI * i / points, radius = i % 2 == 0 ? r : r * 0.45;
    v.push_back({r + radius * std::cos(a), r + radius * std::sin(a)});
  }
  return ring(std::move(v));
}

Polygon slot(double length, double r) {
  return *Polygon::with_arcs({{r, 0}, {length - r, 0}, {length - r, 2 * r}, {r, 2 * r}},
                             {EdgeArc::straight(), EdgeArc::arc({length - r, r}, false), EdgeArc::straight(),
                              EdgeArc::arc({r, r}, false)});
}

// L-shapes, pairable trapezoids, stars, discs and slots with arcs, holed frames
// and small parts that fit their holes, in runs of one to three copies.
std::vector<NestPart> irregular(int count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> size(40, 320);
  std::vector<NestPart> parts;
  auto add = [&](Polygon outline, std::vector<Polygon> holes = {}) {
    if (static_cast<int>(parts.size()) < count)
      parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), std::move(outline), std::move(holes)));
  };
  while (static_cast<int>(parts.size()) < count) {
    const double w = std::round(size(rng)), h = std::round(size(rng) * 0.7 + 20);
    const int copies = 1 + static_cast<int>(rng() % 3);
    const auto kind = rng() % 6;
    for (int c = 0; c < copies; ++c) {
      switch (kind) {
        case 0: {
          const double t = std::fmin(w, h) / 3;
          add(ring({{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}}));
          break;
        }
        case 1: add(ring({{0, 0}, {w, 0}, {w * 0.3, h}, {0, h}})); break;
        case 2: add(star(std::fmin(w, h) / 2, 5)); break;
        case 3: add(c % 2 == 0 ? *Polygon::circle(0, 0, std::fmin(w, h) / 3) : slot(w, std::fmin(w, h) / 6 + 5)); break;
        case 4: {
          add(rect(0, 0, w + 40, h + 40), {rect(15, 15, w + 10, h + 10)});
          add(rect(0, 0, w * 0.45, h * 0.45));
          break;
        }
        default: add(rect(0, 0, w * 0.6, h * 0.5)); break;
      }
    }
  }
  return parts;
}

double part_area(const std::vector<NestPart>& parts, std::uint32_t id) {
  const NestPart& p = parts[id];
  double a = std::fabs(p.outline->signed_area());
  for (const Polygon& h : *p.holes) a -= std::fabs(h.signed_area());
  return a;
}

// A digest of every placement of a layout (board sizes, parts, turns and the
// exact bits of each position), printed as the benchmark's label so that two
// builds' layouts can be compared without a picture: equal digests, equal
// layouts.
std::string layout_digest(const NestResult& result) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  for (const NestBoard& b : result.boards) {
    mix(&b.size.width, sizeof b.size.width);
    mix(&b.size.length, sizeof b.size.length);
    for (const Placement& p : b.placements) {
      mix(&p.x, sizeof p.x);
      mix(&p.y, sizeof p.y);
      mix(&p.part, sizeof p.part);
      mix(&p.turns, sizeof p.turns);
    }
    const std::int32_t end = -1;
    mix(&end, sizeof end);
  }
  for (const std::uint32_t u : result.unplaced) mix(&u, sizeof u);
  char text[24];
  std::snprintf(text, sizeof text, "digest %016llx", static_cast<unsigned long long>(h));
  return text;
}

// Runs the nest under the benchmark's timing, then checks and counts it.
void run_nest(benchmark::State& state, const std::vector<NestPart>& parts, const NestOptions& options) {
  ScopedOverride pinned(set_nest_processor_count_override,
                        state.range(0) == 0 ? std::nullopt : std::optional<unsigned>(1));
  std::optional<NestResult> last;
  for (auto _ : state) {
    clear_nest_caches();
    auto nested = nest_parts_on_boards(parts, options);
    if (!nested) {
      state.SkipWithError(nested.error().text().c_str());
      break;
    }
    last = std::move(*nested);
  }
  pinned.change(std::nullopt);
  if (!last) return;
  const auto problems = layout_check::check_layout(parts, options, *last);
  if (!problems.empty()) state.SkipWithError(("invalid layout: " + problems.front()).c_str());
  const double board_area = options.board_width * options.board_length;
  double placed = 0, last_fill = 0;
  for (std::size_t b = 0; b < last->boards.size(); ++b) {
    double on_board = 0;
    for (const Placement& p : last->boards[b].placements) on_board += part_area(parts, static_cast<std::uint32_t>(p.part));
    placed += on_board;
    if (b + 1 == last->boards.size()) last_fill = on_board / board_area;
  }
  state.counters["boards"] = static_cast<double>(last->boards.size());
  state.counters["utilisation"] = last->boards.empty() ? 0 : placed / (board_area * last->boards.size());
  state.counters["last_fill"] = last_fill;
  state.counters["unplaced"] = static_cast<double>(last->unplaced.size());
  state.counters["parts"] = static_cast<double>(parts.size());
  state.SetLabel(layout_digest(*last));
}

// range(0): 0 = all processors, 1 = one.
void BM_NestRectanglesRouter(benchmark::State& state) { run_nest(state, rectangles(120, 1), board(9.35)); }
void BM_NestRectanglesLaser(benchmark::State& state) { run_nest(state, rectangles(120, 1), board(3.4)); }
void BM_NestIrregular(benchmark::State& state) { run_nest(state, irregular(100, 2), board(3.4)); }
BENCHMARK(BM_NestRectanglesRouter)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_NestRectanglesLaser)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_NestIrregular)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The nest beside libnest2d on the same parts and board, one processor or all
// (range(0): 0 = all, 1 = one); the iteration time is Kolvo's.
std::vector<bench::PeerPart> peer_parts(const std::vector<NestPart>& parts) {
  std::vector<bench::PeerPart> out;
  for (const NestPart& p : parts) {
    bench::PeerPart peer;
    const auto ring = polygon_points(*p.outline);
    if (ring)
      for (const geometry::Point& q : *ring) peer.outline.push_back({q.x, q.y});
    peer.may_quarter_turn = p.may_quarter_turn;
    out.push_back(std::move(peer));
  }
  return out;
}

double placed_area(const std::vector<NestPart>& parts, const NestResult& result) {
  double placed = 0;
  for (const NestBoard& b : result.boards)
    for (const Placement& p : b.placements) placed += part_area(parts, static_cast<std::uint32_t>(p.part));
  return placed;
}

// The nest under the benchmark's manual timing, every processor's time
// counted too, and its last layout checked by the layout check: none after a
// failure, which is the benchmark's error.
struct TimedNest {
  std::optional<NestResult> layout;
  double seconds = 0;
  double cpu_seconds = 0;
};

TimedNest timed_nest(benchmark::State& state, const std::vector<NestPart>& parts, const NestOptions& options) {
  TimedNest out;
  for (auto _ : state) {
    clear_nest_caches();
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = bench::process_cpu_seconds();
    auto nested = nest_parts_on_boards(parts, options);
    out.cpu_seconds = bench::process_cpu_seconds() - cpu_start;
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(out.seconds);
    if (!nested) {
      state.SkipWithError(nested.error().text().c_str());
      out.layout.reset();
      return out;
    }
    out.layout = std::move(*nested);
  }
  if (!out.layout) return out;
  const auto problems = layout_check::check_layout(parts, options, *out.layout);
  if (!problems.empty()) state.SkipWithError(("invalid layout: " + problems.front()).c_str());
  return out;
}

struct Compared {
  std::optional<NestResult> kolvo;
  bench::PeerResult peer;
};

Compared compare_with_peer(benchmark::State& state, const std::vector<NestPart>& parts, const NestOptions& options) {
  const unsigned threads = state.range(0) == 0 ? 0u : 1u;
  ScopedOverride pinned(set_nest_processor_count_override,
                        threads == 0 ? std::nullopt : std::optional<unsigned>(1));
  TimedNest timed = timed_nest(state, parts, options);
  pinned.change(std::nullopt);
  std::optional<NestResult>& last = timed.layout;
  const double seconds = timed.seconds;
  if (!last) return {};
  const bench::PeerResult peer = bench::libnest2d_nest(peer_parts(parts), options.board_width, options.board_length,
                                                       options.spacing, options.margin, threads);
  const double board_area = options.board_width * options.board_length;
  const double placed = placed_area(parts, *last);
  double all = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) all += part_area(parts, static_cast<std::uint32_t>(i));
  state.counters["boards"] = static_cast<double>(last->boards.size());
  state.counters["unplaced"] = static_cast<double>(last->unplaced.size());
  state.counters["utilisation"] = last->boards.empty() ? 0 : placed / (board_area * last->boards.size());
  state.counters["peer_boards"] = static_cast<double>(peer.boards);
  state.counters["peer_unplaced"] = static_cast<double>(parts.size() - peer.placed);
  // The peer places hulls; its utilisation counts the true parts it placed.
  state.counters["peer_utilisation"] =
      peer.boards == 0 ? 0 : (peer.placed == parts.size() ? all : 0) / (board_area * peer.boards);
  state.counters["peer_s"] = peer.seconds;
  state.counters["ratio"] = peer.seconds > 0 ? seconds / peer.seconds : 0;
  state.SetLabel(layout_digest(*last));
  return {std::move(last), peer};
}

void BM_CompareRectangles(benchmark::State& state) {
  compare_with_peer(state, rectangles(static_cast<int>(state.range(1)), 11), board(3.4));
}
void BM_ComparePolygons(benchmark::State& state) {
  compare_with_peer(state, irregular(static_cast<int>(state.range(1)), 12), board(3.4));
}
BENCHMARK(BM_CompareRectangles)
    ->ArgsProduct({{0, 1}, {50, 200, 800}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ComparePolygons)
    ->ArgsProduct({{0, 1}, {50, 100, 200, 400}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Board sets of the shapes routed furniture gives, beside libnest2d (its
// parts are the outlines, so a hole is room it never fills): curved band
// segments (an annulus's sector, its arcs as chords, `arc_points` corners on
// each arc), frames with a rectangular opening and slotted frames with two
// slot holes, and L-shaped and plain parts without holes. Each set is drawn
// from a fixed seed.
Polygon band(double inner, double width, double span, int arc_points) {
  std::vector<geometry::Point> v;
  const double outer = inner + width;
  for (int i = 0; i < arc_points; ++i) {
    const double a = span * i / (arc_points - 1);
    v.push_back({outer * std::cos(a), outer * std::sin(a)});
  }
  for (int i = arc_points - 1; i >= 0; --i) {
    const double a = span * i / (arc_points - 1);
    v.push_back({inner * std::cos(a), inner * std::sin(a)});
  }
  return ring(std::move(v));
}

void add_bands(std::vector<NestPart>& parts, int count, int arc_points, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> inner(300, 700), width(80, 160), span(0.8, 1.6);
  for (int i = 0; i < count; ++i)
    parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), band(inner(rng), width(rng), span(rng), arc_points)));
}

void add_frames(std::vector<NestPart>& parts, int count, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> side(180, 520);
  for (int i = 0; i < count; ++i) {
    const double w = std::round(side(rng)), h = std::round(side(rng) * 0.7);
    const auto id = static_cast<std::int32_t>(parts.size());
    if (i % 2 == 0) {
      parts.push_back(make_part(id, rect(0, 0, w, h), {rect(40, 40, w - 80, h - 80)}));
    } else {
      const double r = std::fmin(12.0, h / 10);
      std::vector<Polygon> slots;
      for (const double y : {h * 0.3, h * 0.7}) {
        // A slot w * 0.6 long along x, its middle at height y.
        const double x0 = w * 0.2 + r, x1 = w * 0.8 - r;
        slots.push_back(*Polygon::with_arcs({{x0, y - r}, {x1, y - r}, {x1, y + r}, {x0, y + r}},
                                            {EdgeArc::straight(), EdgeArc::arc({x1, y}, false), EdgeArc::straight(),
                                             EdgeArc::arc({x0, y}, false)}));
      }
      parts.push_back(make_part(id, rect(0, 0, w, h), std::move(slots)));
    }
  }
}

void add_l_shapes(std::vector<NestPart>& parts, int count, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> side(100, 640);
  while (count > 0) {
    const double w = std::round(side(rng)), h = std::round(side(rng) * 0.8 + 20);
    const int copies = std::min(count, 1 + static_cast<int>(rng() % 4));
    const bool l_shape = rng() % 3 != 0;
    for (int c = 0; c < copies; ++c) {
      const double t = std::fmin(w, h) / 3;
      parts.push_back(make_part(static_cast<std::int32_t>(parts.size()),
                                l_shape ? ring({{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}}) : rect(0, 0, w, h * 0.5)));
    }
    count -= copies;
  }
}

enum class BoardSet { bands, bands_half, frames_and_bands, frames, l_shapes, l_shapes_and_bands };

std::vector<NestPart> board_set(BoardSet set) {
  std::mt19937_64 rng(2440);
  std::vector<NestPart> parts;
  switch (set) {
    case BoardSet::bands: add_bands(parts, 25, 160, rng); break;
    case BoardSet::bands_half: add_bands(parts, 25, 80, rng); break;
    case BoardSet::frames_and_bands:
      add_frames(parts, 34, rng);
      add_bands(parts, 16, 160, rng);
      break;
    case BoardSet::frames: add_frames(parts, 34, rng); break;
    case BoardSet::l_shapes: add_l_shapes(parts, 150, rng); break;
    case BoardSet::l_shapes_and_bands:
      add_l_shapes(parts, 134, rng);
      add_bands(parts, 16, 160, rng);
      break;
  }
  return parts;
}

// range(0): 0 = all processors, 1 = one (the goal: never slower than the
// peer on one, and never more boards).
void BM_CompareBoardSet(benchmark::State& state, BoardSet set) { compare_with_peer(state, board_set(set), board(3.4)); }
BENCHMARK_CAPTURE(BM_CompareBoardSet, bands_25, BoardSet::bands)
    ->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CompareBoardSet, bands_25_half_vertices, BoardSet::bands_half)
    ->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CompareBoardSet, frames_34_bands_16, BoardSet::frames_and_bands)
    ->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CompareBoardSet, frames_34, BoardSet::frames)
    ->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CompareBoardSet, l_shapes_150, BoardSet::l_shapes)
    ->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CompareBoardSet, l_shapes_134_bands_16, BoardSet::l_shapes_and_bands)
    ->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Shape families outside the board sets above, on the same 2440 x 1220 board
// beside the peer, each at one worker and at six (range(0); the peer on as
// many threads) and at 1, 2 and 4 times its size (range(1)), so that the
// growth with the count shows: thin curved bands (about 240 x 390 mm boxes
// round some 5,000 mm² each, 232 corners), small mixed parts with such bands
// and small frames, the same without holes and without bands, small L-shapes
// (about 160 x 70 mm, in runs of up to six of a size, or all of one),
// combs (a strip with 311 deep narrow notches, 1,248
// corners), small rectangles and small parts with holes. Wall and processor
// time of both, and both ratios.
Polygon thin_band(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> inner(260, 420), width(11, 17), span(0.85, 1.25);
  return band(inner(rng), width(rng), span(rng), 116);
}

// A strip with deep narrow notches along its top edge (test::comb).
using test::comb;

void add_small_l_shapes(std::vector<NestPart>& parts, int count, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> length(140, 180), height(60, 80);
  while (count > 0) {
    const double w = std::round(length(rng)), h = std::round(height(rng)), t = std::round(h * 0.4);
    const int copies = std::min(count, 1 + static_cast<int>(rng() % 6));
    for (int c = 0; c < copies; ++c)
      parts.push_back(make_part(static_cast<std::int32_t>(parts.size()),
                                ring({{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}})));
    count -= copies;
  }
}

// Small parts of every kind in turn: rectangles, L-shapes, trapezoids, frames
// with an opening (with_holes) and thin bands (with_bands); a kind left out
// is skipped, so a set without bands is the same set less its bands.
void add_small_mixed(std::vector<NestPart>& parts, int count, bool with_holes, bool with_bands, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> side(40, 260);
  for (int i = 0; i < count; ++i) {
    const double w = std::round(side(rng)), h = std::round(side(rng) * 0.7 + 20);
    const Polygon band_outline = thin_band(rng);
    const auto id = static_cast<std::int32_t>(parts.size());
    switch (i % 7) {
      case 0:
      case 4: parts.push_back(make_part(id, rect(0, 0, w, h * 0.6))); break;
      case 1: {
        const double t = std::fmin(w, h) / 3;
        parts.push_back(make_part(id, ring({{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}})));
        break;
      }
      case 2: parts.push_back(make_part(id, ring({{0, 0}, {w, 0}, {w * 0.35, h}, {0, h}}))); break;
      case 3:
        if (with_holes)
          parts.push_back(make_part(id, rect(0, 0, w + 40, h + 40), {rect(18, 18, w + 4, h + 4)}));
        else
          parts.push_back(make_part(id, rect(0, 0, w * 0.5, h)));
        break;
      case 5: parts.push_back(make_part(id, *Polygon::circle(0, 0, std::fmin(w, h) / 2.5))); break;
      default:
        if (with_bands) parts.push_back(make_part(id, band_outline));
        break;
    }
  }
}

void add_small_holed(std::vector<NestPart>& parts, int count, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> side(50, 200);
  for (int i = 0; i < count; ++i) {
    const double w = std::round(side(rng)), h = std::round(side(rng) * 0.8 + 10);
    const double r = std::fmin(8.0, h / 8);
    const auto id = static_cast<std::int32_t>(parts.size());
    if (i % 2 == 0)
      parts.push_back(make_part(id, rect(0, 0, w, h), {rect(15, 15, w - 30, h - 30)}));
    else
      parts.push_back(make_part(id, rect(0, 0, w, h), {*Polygon::circle(w / 2, h / 2, r), rect(w * 0.1, h * 0.1, w * 0.2, h * 0.2)}));
  }
}

enum class Family {
  thin_bands,
  mixed,
  mixed_no_holes,
  mixed_no_bands,
  small_l_shapes,
  combs,
  small_rectangles,
  small_holed,
  same_l_shapes,  // each family's seed follows its place here, so new ones go last
  // Families drawn beside the ones above so that a cut is not tuned to their
  // shapes alone: combs of open notches (wider than the spacing, though not by
  // enough for a tooth with the spacing on both sides) of two depths and counts, mixed
  // with a few plain strips; combs of short notches; and curved bands of other
  // widths, spans and corner counts, wider and thinner than the thin ones.
  open_combs,
  shallow_combs,
  other_bands,
  // Combs at other sizes and counts, so that the cut made on the combs above
  // is not theirs alone: many small combs; nine large ones a board, one more
  // than a board holds though their area would allow it (their cheap pass on
  // boxes never settles the search, which shows what a failing try costs);
  // and a few combs among small mixed parts.
  small_combs,
  nine_combs,
  combs_with_mixed,
  // Each comb above at another size, one more than a board holds
  // (times the scale): the count where no area bound proves the board more
  // and the whole search runs. Narrow notches on tall, shallow and small
  // combs; open notches, wider than the spacing.
  one_more_combs,
  one_more_open_combs,
  one_more_shallow_combs,
  one_more_small_combs,
  // A furniture job: large concave parts (a 1900 x 1000 L-shape, a 1100 x 900
  // plate notched along its sides) among 150 small parts of 8 to 30 mm (feet,
  // spacers, corner blocks, discs), both large ones or the L-shape alone; and
  // frames with one large window beside plates that fit the windows.
  large_among_small,
  large_l_among_small,
  window_frames,
  // Large parts of other kinds among small ones, so that a cut made for the
  // family above is not the L-shape's alone: a U-shape with a deep opening, a
  // top with a curved front (its arc cut into many corners), a frame whose
  // window takes most of the small parts, and the first family with no part
  // allowed a quarter turn.
  large_u_among_small,
  curved_top_among_small,
  holed_top_among_small,
  unturned_among_small,
  // The families the benchmark's earlier ones stand for, drawn again, so
  // that a cut is not tuned to their drawings: thin curved bands of other
  // widths, spans and corner counts; small mixed parts with bands, fewer and
  // from another seed; parts without holes (L-shapes and trapezoids of other
  // proportions); and deep combs whose notches are open (wider than twice the
  // spacing, so that neither box stands in for them) though no tooth fits one.
  other_thin_bands,
  other_mixed,
  other_no_holes,
  deep_open_combs
};

// Copies of one outline.
void add_copies(std::vector<NestPart>& parts, int count, const Polygon& outline) {
  for (int i = 0; i < count; ++i) parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), outline));
}

// One more than our nest and the peer place on a board.
constexpr int kOneMoreCombs = 20;
constexpr int kOneMoreOpenCombs = 10;
constexpr int kOneMoreShallowCombs = 18;
constexpr int kOneMoreSmallCombs = 121;

// The small parts of a furniture job, 8 to 30 mm: spacers, feet (discs),
// corner blocks (right triangles) and small L-brackets, in runs of one to
// four of a size.
void add_furniture_smalls(std::vector<NestPart>& parts, int count, std::mt19937_64& rng, bool turns = true) {
  std::uniform_real_distribution<double> side(8, 30);
  while (count > 0) {
    const double w = std::round(side(rng)), h = std::round(side(rng));
    const auto kind = rng() % 4;
    const int copies = std::min(count, 1 + static_cast<int>(rng() % 4));
    for (int c = 0; c < copies; ++c) {
      Polygon outline = kind == 0   ? rect(0, 0, w, h)
                        : kind == 1 ? *Polygon::circle(0, 0, std::fmax(w, h) / 2)
                        : kind == 2 ? ring({{0, 0}, {w, 0}, {0, h}})
                                    : ring({{0, 0}, {w, 0}, {w, 4}, {4, 4}, {4, h}, {0, h}});
      NestPart part = make_part(static_cast<std::int32_t>(parts.size()), std::move(outline));
      part.may_quarter_turn = turns;
      parts.push_back(std::move(part));
    }
    count -= copies;
  }
}

// A plate with rectangular notches, `per_side` along each side, `depth` deep
// and `wide` across, spread evenly.
Polygon notched_plate(double w, double h, int per_side, double wide, double depth) {
  std::vector<geometry::Point> v;
  auto side = [&](geometry::Point from, geometry::Point to, geometry::Point inward) {
    v.push_back(from);
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    const geometry::Point along{(to.x - from.x) / length, (to.y - from.y) / length};
    for (int i = 1; i <= per_side; ++i) {
      const double mid = length * i / (per_side + 1), a = mid - wide / 2, b = mid + wide / 2;
      auto at = [&](double t, double d) {
        return geometry::Point{from.x + along.x * t + inward.x * d, from.y + along.y * t + inward.y * d};
      };
      v.insert(v.end(), {at(a, 0), at(a, depth), at(b, depth), at(b, 0)});
    }
  };
  side({0, 0}, {w, 0}, {0, 1});
  side({w, 0}, {w, h}, {-1, 0});
  side({w, h}, {0, h}, {0, -1});
  side({0, h}, {0, 0}, {1, 0});
  return ring(std::move(v));
}

Polygon furniture_l() { return ring({{0, 0}, {1900, 0}, {1900, 300}, {300, 300}, {300, 1000}, {0, 1000}}); }

// A top with a curved front: a 1800 x 900 plate whose front edge bows in by
// 250 mm, the arc cut into 180 pieces.
Polygon curved_top() {
  const double w = 1800, bow = 250, r = (w * w / 4 + bow * bow) / (2 * bow);
  std::vector<geometry::Point> v;
  for (int i = 0; i <= 180; ++i) {
    const double dx = w * i / 180 - w / 2;
    v.push_back({dx + w / 2, bow - (r - std::sqrt(r * r - dx * dx))});
  }
  v.push_back({w, 900});
  v.push_back({0, 900});
  return ring(std::move(v));
}

std::vector<NestPart> family_parts(Family family, int scale) {
  std::mt19937_64 rng(1220 + static_cast<std::uint64_t>(family));
  std::vector<NestPart> parts;
  switch (family) {
    case Family::thin_bands:
      for (int i = 0; i < 20 * scale; ++i) parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), thin_band(rng)));
      break;
    case Family::mixed: add_small_mixed(parts, 50 * scale, true, true, rng); break;
    case Family::mixed_no_holes: add_small_mixed(parts, 50 * scale, false, true, rng); break;
    case Family::mixed_no_bands: add_small_mixed(parts, 50 * scale, true, false, rng); break;
    case Family::small_l_shapes: add_small_l_shapes(parts, 144 * scale, rng); break;
    case Family::same_l_shapes:
      for (int i = 0; i < 144 * scale; ++i)
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()),
                                  ring({{0, 0}, {161, 0}, {161, 28}, {28, 28}, {28, 70}, {0, 70}})));
      break;
    case Family::combs:
      for (int i = 0; i < 6 * scale; ++i)
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), comb(1100, 260, 200, 311)));
      break;
    case Family::small_rectangles: {
      std::uniform_real_distribution<double> side(15, 120);
      for (int i = 0; i < 500 * scale; ++i)
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()),
                                  rect(0, 0, std::round(side(rng)), std::round(side(rng) * 0.7 + 5))));
      break;
    }
    case Family::small_holed: add_small_holed(parts, 125 * scale, rng); break;
    case Family::open_combs:
      for (int i = 0; i < 5 * scale; ++i) {
        const auto id = static_cast<std::int32_t>(parts.size());
        if (i % 5 == 4)
          parts.push_back(make_part(id, rect(0, 0, 900, 90)));
        else
          parts.push_back(make_part(id, i % 2 == 0 ? comb(1000, 240, 150, 80) : comb(760, 200, 110, 45)));
      }
      break;
    case Family::shallow_combs:
      for (int i = 0; i < 8 * scale; ++i)
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), comb(820, 180, 45, 160)));
      break;
    case Family::small_combs:
      for (int i = 0; i < 40 * scale; ++i)
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), comb(300, 70, 50, 85)));
      break;
    case Family::nine_combs:
      for (int i = 0; i < 9 * scale; ++i)
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), comb(1100, 280, 230, 311)));
      break;
    case Family::combs_with_mixed:
      for (int i = 0; i < 3 * scale; ++i)
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), comb(900, 200, 150, 255)));
      add_small_mixed(parts, 30 * scale, false, false, rng);
      break;
    case Family::one_more_combs: add_copies(parts, kOneMoreCombs * scale, comb(700, 180, 150, 199)); break;
    case Family::one_more_open_combs: add_copies(parts, kOneMoreOpenCombs * scale, comb(1000, 240, 150, 80)); break;
    case Family::one_more_shallow_combs: add_copies(parts, kOneMoreShallowCombs * scale, comb(820, 180, 45, 160)); break;
    case Family::one_more_small_combs: add_copies(parts, kOneMoreSmallCombs * scale, comb(300, 70, 50, 85)); break;
    case Family::large_among_small:
      for (int i = 0; i < scale; ++i) {
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), furniture_l()));
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), notched_plate(1100, 900, 3, 60, 40)));
        add_furniture_smalls(parts, 150, rng);
      }
      break;
    case Family::large_l_among_small:
      for (int i = 0; i < scale; ++i) {
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), furniture_l()));
        add_furniture_smalls(parts, 150, rng);
      }
      break;
    case Family::window_frames: {
      std::uniform_real_distribution<double> side(380, 620);
      for (int i = 0; i < 10 * scale; ++i) {
        const double w = std::round(side(rng)), h = std::round(side(rng) * 0.8), border = 45;
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), rect(0, 0, w, h),
                                  {rect(border, border, w - 2 * border, h - 2 * border)}));
        // A plate that fits the window with the spacing round it, or a little less.
        const double shrink = 2 * border + 8 + std::round(static_cast<double>(rng() % 40));
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), rect(0, 0, w - shrink, h - shrink)));
      }
      break;
    }
    case Family::large_u_among_small:
      for (int i = 0; i < scale; ++i) {
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()),
                                  ring({{0, 0}, {1600, 0}, {1600, 950}, {1300, 950}, {1300, 250}, {300, 250},
                                        {300, 950}, {0, 950}})));
        add_furniture_smalls(parts, 150, rng);
      }
      break;
    case Family::curved_top_among_small:
      for (int i = 0; i < scale; ++i) {
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), curved_top()));
        add_furniture_smalls(parts, 150, rng);
      }
      break;
    case Family::holed_top_among_small:
      for (int i = 0; i < scale; ++i) {
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), rect(0, 0, 2000, 1100),
                                  {rect(150, 150, 1700, 800)}));
        add_furniture_smalls(parts, 150, rng);
      }
      break;
    case Family::unturned_among_small:
      for (int i = 0; i < scale; ++i) {
        NestPart l = make_part(static_cast<std::int32_t>(parts.size()), furniture_l());
        l.may_quarter_turn = false;
        parts.push_back(std::move(l));
        NestPart plate = make_part(static_cast<std::int32_t>(parts.size()), notched_plate(1100, 900, 3, 60, 40));
        plate.may_quarter_turn = false;
        parts.push_back(std::move(plate));
        add_furniture_smalls(parts, 150, rng, false);
      }
      break;
    case Family::other_thin_bands: {
      std::uniform_real_distribution<double> inner(200, 480), width(8, 24), span(0.6, 1.5);
      for (int i = 0; i < 20 * scale; ++i)
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()),
                                  band(inner(rng), width(rng), span(rng), 60 + static_cast<int>(rng() % 140))));
      break;
    }
    case Family::other_mixed: add_small_mixed(parts, 40 * scale, true, true, rng); break;
    case Family::other_no_holes: {
      std::uniform_real_distribution<double> length(100, 220), height(40, 95);
      for (int i = 0; i < 144 * scale; ++i) {
        const double w = std::round(length(rng)), h = std::round(height(rng)), t = std::round(h * 0.35);
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()),
                                  i % 3 == 2 ? ring({{0, 0}, {w, 0}, {w * 0.6, h}, {0, h}})
                                             : ring({{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}})));
      }
      break;
    }
    case Family::deep_open_combs:
      for (int i = 0; i < 6 * scale; ++i)
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()), comb(1100, 260, 200, 50)));
      break;
    case Family::other_bands: {
      std::uniform_real_distribution<double> inner(180, 520), width(6, 40), span(0.6, 1.9);
      for (int i = 0; i < 16 * scale; ++i)
        parts.push_back(make_part(static_cast<std::int32_t>(parts.size()),
                                  band(inner(rng), width(rng), span(rng), 40 + static_cast<int>(rng() % 160))));
      break;
    }
  }
  return parts;
}

// Our nest and the peer's on the parts, `workers` each, with their counters
// and our layout's digest as label.
void compare_parts(benchmark::State& state, const std::vector<NestPart>& parts, unsigned workers) {
  const NestOptions options = board(3.4);
  ScopedOverride pinned(set_nest_processor_count_override, workers);
  const TimedNest timed = timed_nest(state, parts, options);
  pinned.change(std::nullopt);
  const std::optional<NestResult>& last = timed.layout;
  const double seconds = timed.seconds, cpu = timed.cpu_seconds;
  if (!last) return;
  const bench::PeerResult peer = bench::libnest2d_nest(peer_parts(parts), options.board_width, options.board_length,
                                                       options.spacing, options.margin, workers);
  state.counters["parts"] = static_cast<double>(parts.size());
  state.counters["boards"] = static_cast<double>(last->boards.size());
  state.counters["unplaced"] = static_cast<double>(last->unplaced.size());
  state.counters["peer_boards"] = static_cast<double>(peer.boards);
  state.counters["peer_unplaced"] = static_cast<double>(parts.size() - peer.placed);
  state.counters["cpu_s"] = cpu;
  state.counters["peer_s"] = peer.seconds;
  state.counters["peer_cpu_s"] = peer.cpu_seconds;
  state.counters["ratio"] = peer.seconds > 0 ? seconds / peer.seconds : 0;
  state.counters["cpu_ratio"] = peer.cpu_seconds > 0 ? cpu / peer.cpu_seconds : 0;
  state.SetLabel(layout_digest(*last));
}

// range(0): the workers of each side; range(1): the family's scale.
void BM_CompareFamily(benchmark::State& state, Family family) {
  compare_parts(state, family_parts(family, static_cast<int>(state.range(1))), static_cast<unsigned>(state.range(0)));
}
#define KOLVO_FAMILY(name)                                                                                   \
  BENCHMARK_CAPTURE(BM_CompareFamily, name, Family::name)                                                    \
      ->ArgsProduct({{1, 6}, {1, 2, 4}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond)
KOLVO_FAMILY(thin_bands);
KOLVO_FAMILY(mixed);
KOLVO_FAMILY(mixed_no_holes);
KOLVO_FAMILY(mixed_no_bands);
KOLVO_FAMILY(small_l_shapes);
KOLVO_FAMILY(same_l_shapes);
KOLVO_FAMILY(combs);
KOLVO_FAMILY(small_rectangles);
KOLVO_FAMILY(small_holed);
KOLVO_FAMILY(open_combs);
KOLVO_FAMILY(shallow_combs);
KOLVO_FAMILY(other_bands);
KOLVO_FAMILY(small_combs);
KOLVO_FAMILY(nine_combs);
KOLVO_FAMILY(combs_with_mixed);
KOLVO_FAMILY(one_more_combs);
KOLVO_FAMILY(one_more_open_combs);
KOLVO_FAMILY(one_more_shallow_combs);
KOLVO_FAMILY(one_more_small_combs);
KOLVO_FAMILY(large_among_small);
KOLVO_FAMILY(large_l_among_small);
KOLVO_FAMILY(window_frames);
KOLVO_FAMILY(large_u_among_small);
KOLVO_FAMILY(curved_top_among_small);
KOLVO_FAMILY(holed_top_among_small);
KOLVO_FAMILY(unturned_among_small);
KOLVO_FAMILY(other_thin_bands);
KOLVO_FAMILY(other_mixed);
KOLVO_FAMILY(other_no_holes);
KOLVO_FAMILY(deep_open_combs);
#undef KOLVO_FAMILY

// Deep open combs beside deep_open_combs, so that what is cut for that family
// is not its drawing's alone: copies of comb(length, height, depth, notches)
// (open notches no tooth fits), one worker each side. range(0): copies;
// range(1): notches; range(2): depth; range(3): length (the height a quarter
// of it less 15).
void BM_CompareOpenCombs(benchmark::State& state) {
  const double length = static_cast<double>(state.range(3));
  std::vector<NestPart> parts;
  add_copies(parts, static_cast<int>(state.range(0)),
             comb(length, length / 4 - 15, static_cast<double>(state.range(2)), static_cast<int>(state.range(1))));
  compare_parts(state, parts, 1);
}
BENCHMARK(BM_CompareOpenCombs)
    ->Args({3, 50, 200, 1100})
    ->Args({12, 50, 200, 1100})
    ->Args({6, 30, 200, 1100})
    ->Args({6, 80, 200, 1100})
    ->Args({6, 50, 120, 1100})
    ->Args({6, 50, 230, 1100})
    ->Args({6, 40, 150, 800})
    ->Args({9, 60, 300, 1500})
    ->Args({4, 60, 250, 1300})
    ->Args({8, 30, 160, 700})
    ->Args({6, 12, 200, 1100})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The families whose peer takes minutes at their larger sizes, and the two
// whose profiles the peer would cloud, nested alone on one processor
// (range(0): 1) at 1, 2 and 4 times their size (range(1)), so that the growth
// with the count is measured old against new.
void BM_NestFamilyAlone(benchmark::State& state, Family family) {
  run_nest(state, family_parts(family, static_cast<int>(state.range(1))), board(3.4));
}
BENCHMARK_CAPTURE(BM_NestFamilyAlone, small_rectangles, Family::small_rectangles)
    ->ArgsProduct({{1}, {1, 2, 4}})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_NestFamilyAlone, small_holed, Family::small_holed)
    ->ArgsProduct({{1}, {1, 2, 4}})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_NestFamilyAlone, combs, Family::combs)
    ->ArgsProduct({{1}, {1, 2, 4}})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_NestFamilyAlone, thin_bands, Family::thin_bands)
    ->ArgsProduct({{1}, {1, 2, 4}})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_NestFamilyAlone, open_combs, Family::open_combs)
    ->ArgsProduct({{1}, {1, 2, 4}})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A catalog product's pieces at its defaults, `copies` times over.
std::vector<NestPart> catalog_parts(std::string_view id, std::uint64_t copies) {
  product::install_product_services();
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    if (!pack) continue;
    for (const auto& source : pack->products()) {
      auto item = source->instantiate();
      if (item->id() != id) continue;
      auto pieces = item->cut_pieces(mark_base::Settings({}, std::make_shared<mark_base::ReadKeyRecord>()));
      if (!pieces) return {};
      std::vector<part::CutListEntry> entries = *pieces;
      for (auto& e : entries) e.quantity *= copies;
      std::vector<part::JobPart> job_parts;
      part::CopyCounters counters;
      const part::JobItemContext context{"", 0, std::make_shared<const job::JobItemRecord>()};
      part::expand_part_copies(job_parts, entries, context, counters);
      auto parts = job::to_nest_parts(job_parts);
      return parts ? std::move(*parts) : std::vector<NestPart>{};
    }
  }
  return {};
}

void BM_CompareCatalog(benchmark::State& state, const char* id) {
  const std::vector<NestPart> parts = catalog_parts(id, static_cast<std::uint64_t>(state.range(1)));
  if (parts.empty()) {
    state.SkipWithError((std::string("the ") + id + " pieces do not build").c_str());
    return;
  }
  compare_with_peer(state, parts, board(3.4));
}
BENCHMARK_CAPTURE(BM_CompareCatalog, tray, "tray")
    ->ArgsProduct({{0, 1}, {10, 100}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CompareCatalog, rack_shelf, "rack_shelf")
    ->ArgsProduct({{0, 1}, {10, 100}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CompareCatalog, project_box, "project_box")
    ->ArgsProduct({{0, 1}, {10, 100}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The catalog sets nested alone, without the peer's minutes, one processor
// or all (range(0) as above; range(1): copies): the time the search's passes
// take and the boards and fill they end on.
void BM_NestCatalog(benchmark::State& state, const char* id) {
  const std::vector<NestPart> parts = catalog_parts(id, static_cast<std::uint64_t>(state.range(1)));
  if (parts.empty()) {
    state.SkipWithError((std::string("the ") + id + " pieces do not build").c_str());
    return;
  }
  run_nest(state, parts, board(3.4));
}
BENCHMARK_CAPTURE(BM_NestCatalog, tray, "tray")
    ->ArgsProduct({{0, 1}, {10, 100}})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_NestCatalog, rack_shelf, "rack_shelf")
    ->ArgsProduct({{0, 1}, {10, 100}})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_NestCatalog, project_box, "project_box")
    ->ArgsProduct({{0, 1}, {10, 100}})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The used length: the furthest right any placed part reaches, from the board's edge.
double used_length(const std::vector<NestPart>& parts, const NestResult& result) {
  double far = 0;
  if (result.boards.empty()) return 0;
  for (const Placement& p : result.boards.front().placements) {
    const auto& b = parts[static_cast<std::size_t>(p.part)].outline->bounds();
    const double w = p.turns % 2 == 0 ? b.max_x - b.min_x : b.max_y - b.min_y;
    far = std::fmax(far, p.x + w);
  }
  return far;
}

// range(1): the strip's scale, 1 at 10 mm a unit (a 400 mm strip), 10 at
// 100 mm a unit (a 4 m strip of parts a metre across: large coordinates).
void BM_CompareStrip(benchmark::State& state) {
  const double scale = state.range(1) == 0 ? 1.0 : static_cast<double>(state.range(1));
  const std::vector<NestPart> parts = test::strip_parts(21, scale);
  double all = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) all += part_area(parts, static_cast<std::uint32_t>(i));
  NestOptions options = board(0);
  options.board_length = 400 * scale;
  options.board_width = 4 * all / options.board_length;  // ample: one board holds them all
  options.margin = 0;
  const Compared c = compare_with_peer(state, parts, options);
  const std::optional<NestResult>& nested = c.kolvo;
  const bench::PeerResult& peer = c.peer;
  if (nested && nested->boards.size() == 1 && nested->unplaced.empty())
    state.counters["density"] = all / (options.board_length * used_length(parts, *nested));
  if (peer.boards == 1 && peer.placed == parts.size() && peer.used_length > 0)
    state.counters["peer_density"] = all / (options.board_length * peer.used_length);
}
BENCHMARK(BM_CompareStrip)
    ->ArgsProduct({{0, 1}, {1, 10}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The strip instances on square boards, no spacing, no margin: a board nest
// of real outlines beside the peer, on six processors (range(0): 6) or one
// (1), each side on as many; range(1): the board's side in tenths of the
// strip's fixed width.
void BM_CompareInstanceBoard(benchmark::State& state, test::StripInstance (*make)()) {
  const test::StripInstance instance = make();
  const std::vector<NestPart> parts = test::strip_instance_parts(instance);
  NestOptions options;
  const double side = instance.fixed_width * static_cast<double>(state.range(1)) / 10;
  options.board_width = side;
  options.board_length = side;
  const auto threads = static_cast<unsigned>(state.range(0));
  ScopedOverride pinned(set_nest_processor_count_override, threads);
  const TimedNest timed = timed_nest(state, parts, options);
  pinned.change(std::nullopt);
  const std::optional<NestResult>& last = timed.layout;
  const double seconds = timed.seconds;
  if (!last) return;
  const bench::PeerResult peer =
      bench::libnest2d_nest(peer_parts(parts), options.board_width, options.board_length, 0, 0, threads);
  state.counters["boards"] = static_cast<double>(last->boards.size());
  state.counters["unplaced"] = static_cast<double>(last->unplaced.size());
  state.counters["peer_boards"] = static_cast<double>(peer.boards);
  state.counters["peer_s"] = peer.seconds;
  state.counters["ratio"] = peer.seconds > 0 ? seconds / peer.seconds : 0;
  state.SetLabel(layout_digest(*last));
}
BENCHMARK_CAPTURE(BM_CompareInstanceBoard, albano, test::albano_instance)
    ->ArgsProduct({{6, 1}, {10, 12, 14, 16}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CompareInstanceBoard, swim, test::swim_instance)
    ->ArgsProduct({{6, 1}, {10, 12, 14, 16}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CompareInstanceBoard, shirts, test::shirts_instance)
    ->ArgsProduct({{6, 1}, {10, 12, 14, 16}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CompareInstanceBoard, trousers, test::trousers_instance)
    ->ArgsProduct({{6, 1}, {10, 12, 14, 16}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The strip stand-in at seeds 1 to 8 on one processor, so that a change in
// density is not one seed's luck: the mean, least and greatest density and the
// summed time. range(0): the scale, as for BM_CompareStrip.
void BM_StripDensitySeeds(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  ScopedOverride pinned(set_nest_processor_count_override, std::optional<unsigned>(1));
  double sum = 0, least = 1, most = 0, seconds = 0;
  int counted = 0;
  for (auto _ : state) {
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
      const std::vector<NestPart> parts = test::strip_parts(seed, scale);
      double all = 0;
      for (std::size_t i = 0; i < parts.size(); ++i) all += part_area(parts, static_cast<std::uint32_t>(i));
      NestOptions options = board(0);
      options.board_length = 400 * scale;
      options.board_width = 4 * all / options.board_length;
      options.margin = 0;
      clear_nest_caches();
      const auto start = std::chrono::steady_clock::now();
      auto nested = nest_parts_on_boards(parts, options);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!nested) {
        state.SkipWithError(nested.error().text().c_str());
        break;
      }
      if (!layout_check::check_layout(parts, options, *nested).empty()) {
        state.SkipWithError("invalid layout");
        break;
      }
      if (nested->boards.size() != 1 || !nested->unplaced.empty()) {
        state.SkipWithError("the strip did not take every part");
        break;
      }
      const double density = all / (options.board_length * used_length(parts, *nested));
      state.counters["seed" + std::to_string(seed)] = density;
      sum += density;
      least = std::fmin(least, density);
      most = std::fmax(most, density);
      ++counted;
    }
    state.SetIterationTime(seconds);
  }
  pinned.change(std::nullopt);
  if (counted == 0) return;
  state.counters["mean_density"] = sum / counted;
  state.counters["least_density"] = least;
  state.counters["most_density"] = most;
}
BENCHMARK(BM_StripDensitySeeds)->Arg(1)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Growth with the part count, all processors.
void BM_NestGrowth(benchmark::State& state) {
  const std::vector<NestPart> parts = irregular(static_cast<int>(state.range(0)), 3);
  const NestOptions options = board(3.4);
  std::optional<NestResult> last;
  for (auto _ : state) {
    clear_nest_caches();
    auto nested = nest_parts_on_boards(parts, options);
    if (!nested) {
      state.SkipWithError(nested.error().text().c_str());
      return;
    }
    last = std::move(*nested);
  }
  state.SetComplexityN(state.range(0));
  if (last && !layout_check::check_layout(parts, options, *last).empty()) state.SkipWithError("invalid layout");
  if (last) state.counters["boards"] = static_cast<double>(last->boards.size());
}
BENCHMARK(BM_NestGrowth)
    ->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()->Complexity();

// Time from the cancel to the return of a 400-part nest cancelled 300 ms in,
// then the entries the caches hold (bounded by count, not bytes).
void BM_NestCancelLatency(benchmark::State& state) {
  const std::vector<NestPart> parts = irregular(400, 4);
  const NestOptions options = board(3.4);
  for (auto _ : state) {
    clear_nest_caches();
    CancelToken token;
    std::chrono::steady_clock::time_point returned;
    bool cancelled = false;
    std::thread worker([&] {
      auto nested = run_with_token(&token, [&] { return nest_parts_on_boards(parts, options); });
      returned = std::chrono::steady_clock::now();
      cancelled = !nested && nested.error().is_cancelled();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto asked = std::chrono::steady_clock::now();
    token.cancel();
    worker.join();
    state.SetIterationTime(std::chrono::duration<double>(std::max(returned, asked) - asked).count());
    if (!cancelled) state.SkipWithError("the nest ended before the cancel");
  }
  state.counters["placement_entries"] = static_cast<double>(placement_cache_size());
  state.counters["pair_entries"] = static_cast<double>(pair_cache_size());
}
BENCHMARK(BM_NestCancelLatency)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
