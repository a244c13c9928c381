// Whole nests through nest_parts_on_boards on a 2440 x 1220 board, at one
// processor and all of them: boards, utilisation (placed part area over the
// boards' area), the last board's fill, unplaced parts and time per set; the
// growth of the time with the part count; the time from a cancel to the
// return; the entries the two process-wide caches hold afterwards. Every
// layout passes the independent layout check once, outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>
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
#include "nest/tests/layout_check/layout_check.h"
#include "product/build/part_builder.h"

namespace {

using namespace kolvo;
using namespace kolvo::nest;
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
  o.board_length = 2440;
  o.board_width = 1220;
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

// Runs the nest under the benchmark's timing, then checks and counts it.
void run_nest(benchmark::State& state, const std::vector<NestPart>& parts, const NestOptions& options) {
  set_nest_processor_count_override(state.range(0) == 0 ? std::nullopt : std::optional<unsigned>(1));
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
  set_nest_processor_count_override(std::nullopt);
  if (!last) return;
  const auto problems = layout_check::check_layout(parts, options, *last);
  if (!problems.empty()) state.SkipWithError(("invalid layout: " + problems.front()).c_str());
  const double board_area = options.board_length * options.board_width;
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
}

// range(0): 0 = all processors, 1 = one.
void BM_NestRectanglesRouter(benchmark::State& state) { run_nest(state, rectangles(120, 1), board(9.35)); }
void BM_NestRectanglesLaser(benchmark::State& state) { run_nest(state, rectangles(120, 1), board(3.4)); }
void BM_NestIrregular(benchmark::State& state) { run_nest(state, irregular(100, 2), board(3.4)); }
BENCHMARK(BM_NestRectanglesRouter)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_NestRectanglesLaser)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_NestIrregular)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The catalog's pieces at their defaults, once their kind builders are in the
// program; until then each is skipped with the builder's own sentence.
void BM_NestCatalog(benchmark::State& state, const char* kind) {
  const product::KindBuilder* builder = product::kind_builder(kind);
  bool built = false;
  for (const product::KindBuilderRow& row : product::kind_builders())
    if (row.key == kind) built = static_cast<bool>(row.build);
  if (builder == nullptr || !built) {
    state.SkipWithError((std::string("the ") + kind + " builder is not built yet").c_str());
    return;
  }
  // Building a product's pieces needs the catalog's product layer; this entry
  // grows with it.
  state.SkipWithError((std::string("nesting the ") + kind + " pieces is not wired up yet").c_str());
}
BENCHMARK_CAPTURE(BM_NestCatalog, tray_x10, "tray");
BENCHMARK_CAPTURE(BM_NestCatalog, stackable_bin_x20, "stackable_bin");
BENCHMARK_CAPTURE(BM_NestCatalog, cabinet, "cabinet");
BENCHMARK_CAPTURE(BM_NestCatalog, dice_tower, "dice_tower");
BENCHMARK_CAPTURE(BM_NestCatalog, keychain_x50, "keychain");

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
