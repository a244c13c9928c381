// Strip density on the public ESICUP instances ALBANO, SWIM, SHIRTS,
// TROUSERS and JAKOBS1, and on instances drawn to the statistics of the rest
// of that family (few small convex parts, mildly and strongly concave ones,
// garment-like ones, many copies of four small kinds, long thin parts, frames
// with holes; and four held out of the compaction's tuning: many small convex
// parts, deep notches, long bars among squares, parts that fit only
// quarter-turned; nest/tests/strip_instances.h): the shortest strip that takes
// every part on one board, found by bisection on the strip's length, and its
// density (the parts' area over the fixed width times the length the parts
// reach), beside the best published
// density at 20 minutes of search (`record`; for a drawn instance the densest
// layout any of our searches found). Each nest of the bisection is timed; the
// longest is reported (the goal is at most 5 s a nest on 6 processors), with
// the most processor time a nest took (the goal at most 25 s), and
// every layout passes the independent layout check outside the timing.
// libnest2d nests the same parts on a long strip in the same binary
// (peer_density, peer_s; no peer_density where it left a part off the strip).
// The strips run along x with their fixed width along y, as the instances are
// drawn and the published layouts were nested (nest/tests/strip_instances.h).
// range(0): processors (6, the goal's, or 1).
// With KOLVO_STRIP_SVG_DIR set, the shortest layout of each instance is
// written there as <instance>-<processors>.svg, to be looked at. With
// KOLVO_STRIP_COMPACT_WORK set, the compaction's work bound is that number,
// with KOLVO_STRIP_END_WORK the strip end's packing's (for sweeps of the
// bounds outside CI). With KOLVO_STRIP_SEED set, the compaction draws from
// that seed instead of the shipped one (to judge the search over seeds).
//
// How the compaction's constants were chosen (nest/compactor.h), in points
// behind the best published mean; "a (b)" is a mean over seeds and its worst.
// Each figure came from this benchmark with KOLVO_STRIP_SEED over the seeds named.
// - `kMostAttemptWork` 0.05: without the cap the early large-cut attempts spent most of the work (on SWIM three of
//   them half of it); 0.05 shortened SWIM on the mean and at its worst over the seeds tried (longer at one of
//   seven); 0.035 and 0.08 left SWIM longer than 0.05 at some seeds.
// - `kStallsInARow` (going back to the least-overlap pile at a stall): over seven chain seeds SWIM 5.96 (worst 6.48)
//   against 6.31 (7.06) giving up; over twelve seeds 6.02 (6.60) against 6.33 (7.55); ALBANO 2.96 (3.76) against
//   3.25 (3.95), SHIRTS 4.84 (5.77) against 5.30 (6.02), TROUSERS 2.38 (2.69) against 2.63 (3.30); longest nest up
//   to ~2 s longer (ALBANO 7.0 s against 5.3 loaded). Stalls after 20–120 rounds, weights reset or halved at a
//   stall, attempt caps 0.035–0.06 with stalls: all left SWIM longer on the mean or at worst.
// - `kFewCornerSpacing` 0.35 / `kSampleSpacing` 0.5: 0.4 for few-cornered outlines left SHIRTS 5.34 (6.13) where 0.5
//   left 6.53 (7.22), ALBANO 3.04 (3.66) and TROUSERS 2.41 (2.64) about the same, SWIM unchanged; 0.35–0.45 on every
//   outline shortened SHIRTS but left SWIM up to a point longer. Over seven other seeds 0.35 left SHIRTS 5.30 (6.02)
//   against 0.4's 5.52 (6.03), 4.73 at the shipped seed against 5.65, ALBANO 3.25 (3.95) against 3.03 (4.01),
//   TROUSERS 2.63 (3.30) against 2.63 (3.33); 0.3 left SHIRTS and ALBANO longer than 0.35.
// - `kDeepWeightGrowth` 0.4 / `kWeightGrowth` 1.05: deep growth 0.4 left SWIM 6.00 (6.32) and SHIRTS 6.53 (7.22)
//   where 0.2 left 6.16 (6.95) and 6.85 (7.33); 0.6 shortened SHIRTS but lengthened SWIM, so did 0.5 on four seeds;
//   0.3 longer on both, 0 about a point longer still. Growth 1.02, 1.1, 1.2 left SWIM or SHIRTS longer; capped
//   weights, additive growth and growth by overlap share did not shorten the piles.
// - `kOverlapFloor` 0.01: deepest point alone, mean depth, sum scaled by the smaller part, floors 0.001–1 or from
//   the smaller part shortened some piles and lengthened others (0.1: SHIRTS shorter, TROUSERS longer), none all.
// - `kBoundedStep` 0.013: on SWIM at the shipped seed a move's refinement prices 23 steps where it priced 65, its
//   work 18,400 → 10,600 (a move's 26,900 → 19,200), 45 % more moves within the work. Seeds 0–7: SWIM 5.63 (6.15)
//   against 5.94 (6.43); seeds 8–15: 5.54 (6.56) against 5.92 (7.59); ALBANO 2.66 (3.22) against 2.84 (3.76), SHIRTS
//   4.25 (4.91) against 4.58 (4.86), TROUSERS 2.15 (2.60) against 2.30 (2.69); at the shipped seed ALBANO 2.90
//   against 2.02. A unit of work ~8 % more time, the longest nest up to 1.5 s longer (7.9 s TROUSERS). Skipping
//   places priced before alone: SWIM 6.04 (7.18); bounds from 0.025 or 0.006 passed over about as many.
// - `kNoFitScale` 10 / `kNoFitReadWork` 6: twin pairs read ~8 on SWIM by sample points against hundreds for other
//   pairs. Fields: SWIM's 400 pairs 3 MB, TROUSERS' 1,156 pairs 19 MB. Counted as `kReadWork` the compaction took
//   12 % more CPU per unit on SWIM; as 6, as much as with sample points. Seeds 0–7 at the bound 1.2e9: SWIM 4.26 (5.17)
//   against 5.63 (6.15), 4.25 at the shipped seed against 5.94; ALBANO 1.27 against 2.90, SHIRTS 2.25 against 3.71,
//   TROUSERS 0.60 against 1.84. At 1.35e9: SWIM 4.15 (5.17); seeds 8–15 4.02 (5.34) against 5.54 (6.56); ALBANO 1.43
//   (2.17) against 2.66 (3.22), SHIRTS 1.95 (2.25) against 4.25 (4.91), TROUSERS 0.94 (1.47) against 2.15 (2.60).
//   Scale 3 or 30: SWIM 4.47 / 4.45 on the mean where 10 gave 3.92; twin places taken as any other: 4.82 against
//   4.25 at the shipped seed (4.02 on the mean).
// - `kGoOnParts` 48 / `kGoOnShare` 0.3 (the second compaction): over the shipped seed and seeds 0-2 at 6 workers no
//   instance was left longer than with one; JAKOBS1 4.07 / 4.51 / 2.34 / 5.14 became 1.91 / 4.29 / 2.26 / 4.72,
//   mao_like 5.10 at the shipped seed 4.97 (its other seeds as before or shorter), fu_like 2.55 and 4.57 at the
//   shipped seed and seed 2 1.93 and 2.85, ALBANO 0.56 at the shipped seed 0.31. Going on from mao_like's clean
//   pile with 0.3, 0.6 or a whole bound more left it as long; 0.5 for JAKOBS1 at seed 2 gave what 0.3 gave. Piles
//   of 48 parts and more (SWIM, SHIRTS, TROUSERS), whose nests are the longest, are compacted once.
// - `kNoFitMostTurns` 48 / `kNoFitMostCornerPairs` 4096: making the fields took 0.07–0.5 s at 6 workers, loaded; at
//   most about 60 MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "nest/nest_driver.h"
#include "nest/search/nest_caches.h"
#include "nest/search/worker_pool.h"
#include "nest/strip_compact.h"
#include "nest/strip_end.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/strip_instances.h"
#include "nest_peer.h"
#include "tests/support/scoped_override.h"

namespace {

using namespace kolvo;
using namespace kolvo::nest;
using kolvo::test_support::ScopedOverride;

constexpr int kBisections = 8;

using bench::process_cpu_seconds;

// The layout as an SVG drawing: the used part of the board (x_extent by
// y_extent) and every part filled, y growing upwards as the nest's.
void write_layout_svg(const std::string& path, const std::vector<NestPart>& parts, const NestResult& result,
                      double x_extent, double y_extent) {
  std::ofstream out(path);
  const double larger = std::max(x_extent, y_extent);
  out << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 " << -y_extent << ' ' << x_extent << ' ' << y_extent
      << "' width='" << 1200 * x_extent / larger << "' height='" << 1200 * y_extent / larger << "'>\n<rect x='0' y='"
      << -y_extent << "' width='" << x_extent << "' height='" << y_extent << "' fill='#f4efe6' stroke='black' stroke-width='"
      << larger / 1200 << "'/>\n";
  for (const Placement& p : result.boards.front().placements) {
    const geometry::Polygon& outline = *parts[static_cast<std::size_t>(p.part)].outline;
    std::vector<geometry::Point> turned;
    for (geometry::Point q : outline.vertices()) {
      for (int t = 0; t < p.turns; ++t) q = {-q.y, q.x};
      turned.push_back(q);
    }
    double min_x = turned.front().x, min_y = turned.front().y;
    for (const geometry::Point& q : turned) min_x = std::min(min_x, q.x), min_y = std::min(min_y, q.y);
    out << "<polygon fill='#8fb3d9' stroke='#1d3f66' stroke-width='" << larger / 2400 << "' points='";
    for (const geometry::Point& q : turned) out << q.x - min_x + p.x << ',' << -(q.y - min_y + p.y) << ' ';
    out << "'/>\n";
  }
  out << "</svg>\n";
}

void run_strip(benchmark::State& state, test::StripInstance (*make)()) {
  const test::StripInstance instance = make();
  const std::vector<NestPart> parts = test::strip_instance_parts(instance);
  const double area = test::strip_parts_area(parts);
  // A work bound from the environment, or none (the library's own).
  const auto work_from = [](const char* name) -> std::optional<double> {
    if (const char* work = std::getenv(name)) return std::strtod(work, nullptr);
    return std::nullopt;
  };
  ScopedOverride compact_work(set_strip_compact_work_override, work_from("KOLVO_STRIP_COMPACT_WORK"));
  ScopedOverride end_work(set_strip_end_work_override, work_from("KOLVO_STRIP_END_WORK"));
  const char* seed = std::getenv("KOLVO_STRIP_SEED");
  ScopedOverride compact_seed(set_strip_compact_seed_override,
                              seed ? std::optional<std::uint64_t>(std::strtoull(seed, nullptr, 10)) : std::nullopt);
  ScopedOverride pinned(set_nest_processor_count_override,
                        state.range(0) == 0 ? std::nullopt
                                            : std::optional<unsigned>(static_cast<unsigned>(state.range(0))));
  double best_length = 0, longest_nest = 0, most_cpu = 0, total = 0;
  std::optional<NestResult> shortest;
  int nests = 0;
  for (auto _ : state) {
    // One nest: whether every part went on one board of this length, and
    // the length it used; a failure or an invalid layout stops the run.
    auto nest_at = [&](double length) -> std::optional<double> {
      const NestOptions options = test::strip_instance_board(instance, length);
      clear_nest_caches();
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = process_cpu_seconds();
      auto nested = nest_parts_on_boards(parts, options);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      total += seconds;
      longest_nest = std::max(longest_nest, seconds);
      most_cpu = std::max(most_cpu, process_cpu_seconds() - cpu_start);
      ++nests;
      if (!nested) {
        state.SkipWithError(nested.error().text().c_str());
        return std::nullopt;
      }
      const auto problems = layout_check::check_layout(parts, options, *nested);
      if (!problems.empty()) {
        state.SkipWithError(("invalid layout: " + problems.front()).c_str());
        return std::nullopt;
      }
      if (nested->boards.size() != 1 || !nested->unplaced.empty()) return -1.0;
      const double used = test::strip_used_length(instance, parts, *nested);
      if (!shortest || used < test::strip_used_length(instance, parts, *shortest)) shortest = *nested;
      return used;
    };
    auto first = nest_at(instance.length);
    if (!first) break;
    if (*first < 0) {
      state.SkipWithError("the ample strip did not take every part");
      break;
    }
    best_length = *first;
    double low = area / instance.fixed_width;
    double high = best_length;
    for (int i = 0; i < kBisections && high - low > 1e-4 * high; ++i) {
      const double mid = (low + high) / 2;
      auto used = nest_at(mid);
      if (!used) break;
      if (*used < 0) {
        low = mid;
      } else {
        high = std::min(mid, *used);
        best_length = std::min(best_length, *used);
      }
    }
    state.SetIterationTime(total);
  }
  pinned.change(std::nullopt);
  compact_work.change(std::nullopt);
  end_work.change(std::nullopt);
  compact_seed.change(std::nullopt);
  if (best_length <= 0) return;
  if (const char* folder = std::getenv("KOLVO_STRIP_SVG_DIR"); folder && shortest) {
    const double used = test::strip_used_length(instance, parts, *shortest);
    write_layout_svg(std::string(folder) + "/" + instance.name + "-" + std::to_string(state.range(0)) + ".svg", parts,
                     *shortest, instance.width_along_y ? used : instance.fixed_width,
                     instance.width_along_y ? instance.fixed_width : used);
  }
  state.counters["density"] = area / (instance.fixed_width * best_length);
  state.counters["record"] = instance.best_density;  // published, or our own best for a drawn instance
  state.counters["points_behind"] = 100 * (instance.best_density - area / (instance.fixed_width * best_length));
  // The peer on a long strip (its length along x, as every strip here runs),
  // each part as its hull, on as many threads.
  std::vector<bench::PeerPart> peer_parts;
  for (const NestPart& part : parts) {
    bench::PeerPart peer{{}, part.may_quarter_turn};
    for (const geometry::Point& q : part.outline->vertices()) peer.outline.push_back({q.x, q.y});
    if (part.outline->signed_area() < 0) std::reverse(peer.outline.begin(), peer.outline.end());
    peer_parts.push_back(std::move(peer));
  }
  // Four times the ample length: the peer's hulls of strongly concave parts
  // take more of it than the parts.
  const bench::PeerResult peer = bench::libnest2d_nest(peer_parts, 4 * instance.length, instance.fixed_width, 0, 0,
                                                       static_cast<unsigned>(state.range(0)));
  if (peer.boards == 1 && peer.placed == parts.size() && peer.used_length > 0)
    state.counters["peer_density"] = area / (instance.fixed_width * peer.used_length);
  state.counters["peer_boards"] = static_cast<double>(peer.boards);
  state.counters["peer_unplaced"] = static_cast<double>(parts.size() - peer.placed);
  state.counters["peer_s"] = peer.seconds;
  state.counters["longest_nest_s"] = longest_nest;
  state.counters["most_nest_cpu_s"] = most_cpu;
  state.counters["nests"] = nests;
}

}  // namespace

BENCHMARK_CAPTURE(run_strip, albano, test::albano_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, swim, test::swim_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, shirts, test::shirts_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, trousers, test::trousers_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, jakobs1, test::jakobs1_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, fu_like, test::fu_like_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, dagli_like, test::dagli_like_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, mao_like, test::mao_like_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, marques_like, test::marques_like_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, shapes_like, test::shapes_like_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, slats_like, test::slats_like_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, frames_like, test::frames_like_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, many_small_like, test::many_small_like_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, deep_notch_like, test::deep_notch_like_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, long_and_square_like, test::long_and_square_like_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(run_strip, turned_like, test::turned_like_instance)
    ->Arg(6)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
