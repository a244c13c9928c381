// The job nested order by order through nest_orders on a 2440 x 1220 board:
// five `auto` orders of 20 mixed parts and one `distribute` order of 40.
// Reports the time, the boards, the utilisation (placed part area over the
// boards' area), the trial nests per order fill and the time from a cancel to
// the return. Every layout passes the independent layout check once, outside
// the timing. Also the largest free rectangle of a board against the number
// of rectangles on it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/cancellation.h"
#include "geometry/polygon.h"
#include "job/half_turn.h"
#include "job/order_fill.h"
#include "job/order_nest.h"
#include "nest/search/nest_caches.h"
#include "nest/tests/layout_check/layout_check.h"

namespace {

using namespace kolvo;
using namespace kolvo::job;
using geometry::Polygon;
using nest::NestPart;

NestPart make_part(std::int32_t id, Polygon outline) {
  return nest::nest_part_from_polygon(id, std::move(outline), id % 4 != 0);
}

Polygon ring(std::vector<geometry::Point> v) { return *Polygon::create(std::move(v)); }

// Rectangles, L-shapes, trapezoids and discs of 30 to 300 mm, in runs of one
// to three copies.
Polygon mixed_shape(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> size(30, 300);
  const double w = std::round(size(rng)), h = std::round(size(rng) * 0.7 + 10);
  switch (rng() % 4) {
    case 0: {
      const double t = std::fmin(w, h) / 3;
      return ring({{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}});
    }
    case 1: return ring({{0, 0}, {w, 0}, {w * 0.3, h}, {0, h}});
    case 2: return *Polygon::circle(0, 0, std::fmin(w, h) / 2);
    default: return *Polygon::rect(0, 0, w, h);
  }
}

struct Job {
  std::vector<NestPart> parts;
  std::vector<PartOrder> orders;
};

Job five_orders_and_a_spread(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  Job job;
  auto add = [&](int count, const PartOrder& order) {
    for (int i = 0; i < count;) {
      const Polygon shape = mixed_shape(rng);
      const int copies = 1 + static_cast<int>(rng() % 3);
      for (int c = 0; c < copies && i < count; ++c, ++i) {
        job.parts.push_back(make_part(static_cast<std::int32_t>(job.parts.size()), shape.clone()));
        job.orders.push_back(order);
      }
    }
  };
  for (int order = 1; order <= 5; ++order) add(20, {OrderPlacing::automatic(), std::to_string(100 + order)});
  add(40, {OrderPlacing::distribute(), "900"});
  return job;
}

OrderNestOptions board() {
  OrderNestOptions o;
  o.board_width = 2440;
  o.board_length = 1220;
  o.spacing = 3.4;
  o.margin = 10;
  o.border_offset = 3;
  o.order_spacing = 3.4;
  o.in_hole_clearance = 3.4;
  o.spacing_b = 3.4;
  return o;
}

double placed_area(const std::vector<NestPart>& parts, const OrderNestResult& r) {
  double area = 0;
  for (const nest::NestBoard& b : r.boards)
    for (const nest::Placement& p : b.placements) area += parts[static_cast<std::size_t>(p.part)].outline->signed_area();
  return area;
}

void BM_NestOrders(benchmark::State& state) {
  const Job job = five_orders_and_a_spread(5);
  const OrderNestOptions options = board();
  std::optional<OrderNestResult> last;
  std::uint64_t trials = 0;
  for (auto _ : state) {
    nest::clear_nest_caches();
    const std::uint64_t before = order_fill_trial_count();
    auto nested = nest_orders(job.parts, job.orders, options);
    trials = order_fill_trial_count() - before;
    if (!nested) {
      state.SkipWithError(nested.error().text().c_str());
      return;
    }
    last = std::move(*nested);
  }
  if (!last) return;
  const auto problems = nest::layout_check::check_layout(
      job.parts, nest_options_of(options, options.board_width, options.board_length), {last->boards, last->unplaced});
  if (!problems.empty()) state.SkipWithError(problems.front().c_str());
  const double boards = static_cast<double>(last->boards.size());
  std::size_t blocks = 0;
  for (const auto& list : last->order_blocks) blocks += list.size();
  state.counters["boards"] = boards;
  state.counters["utilisation"] = placed_area(job.parts, *last) / (boards * options.board_width * options.board_length);
  state.counters["unplaced"] = static_cast<double>(last->unplaced.size());
  state.counters["trials_per_order_fill"] = static_cast<double>(trials) / 5.0;
  state.counters["kept_blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_NestOrders)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// From the cancel to the return of the same job cancelled 300 ms in, while
// the order fills run on their threads.
void BM_NestOrdersCancel(benchmark::State& state) {
  const Job job = five_orders_and_a_spread(6);
  const OrderNestOptions options = board();
  for (auto _ : state) {
    nest::clear_nest_caches();
    CancelToken token;
    std::chrono::steady_clock::time_point returned;
    bool cancelled = false;
    std::thread worker([&] {
      auto nested = run_with_token(&token, [&] { return nest_orders(job.parts, job.orders, options); });
      returned = std::chrono::steady_clock::now();
      cancelled = !nested && nested.error().is_cancelled();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto asked = std::chrono::steady_clock::now();
    token.cancel();
    worker.join();
    state.SetIterationTime(std::chrono::duration<double>(std::max(returned, asked) - asked).count());
    if (!cancelled) state.SkipWithError("the job ended before the cancel");
  }
}
BENCHMARK(BM_NestOrdersCancel)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The largest free rectangle of one 2440 x 1220 board holding k placed
// rectangles of 20 to 120 mm (overlaps allowed: only the grid matters).
void BM_LargestFreeArea(benchmark::State& state) {
  const auto k = static_cast<int>(state.range(0));
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> x(0, 2400), y(0, 1180), side(20, 120);
  std::vector<NestPart> parts;
  std::vector<nest::Placement> placements;
  for (int i = 0; i < k; ++i) {
    parts.push_back(make_part(i, *Polygon::rect(0, 0, std::round(side(rng)), std::round(side(rng)))));
    placements.push_back({std::round(x(rng)), std::round(y(rng)), i, static_cast<std::int32_t>(rng() % 4)});
  }
  double area = 0;
  for (auto _ : state) {
    auto a = largest_free_area(placements, parts, {}, 2440, 1220);
    if (!a) {
      state.SkipWithError(a.error().text().c_str());
      return;
    }
    area = *a;
    benchmark::DoNotOptimize(area);
  }
  state.SetComplexityN(k);
  state.counters["area"] = area;
}
BENCHMARK(BM_LargestFreeArea)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
