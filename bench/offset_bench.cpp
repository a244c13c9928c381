// Offsetting large outlines with round joins: ours on one thread and on all
// processors, against Boost.Geometry's buffer and Clipper 1's offset of the
// same rings (3600 points per full circle, about the accuracy our true arcs
// give).
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "geometry/offset.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace {

using namespace kolvo::geometry;

// A wavy, star-shaped outline of n vertices about (cx, cy): convex and concave
// corners in turn, as a traced outline has.
Polygon outline(int n, double cx, double cy, double radius, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jitter(0.97, 1.03);
  std::vector<Point> v;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    const double r = radius * (1 + 0.1 * std::sin(7 * a)) * jitter(rng);
    v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return *Polygon::create(std::move(v));
}

// One 10,000-vertex outline (arg 0), or 100 outlines of 100 vertices (arg 1).
PolygonSet fixture(int kind) {
  std::vector<Polygon> rings;
  if (kind == 0) {
    rings.push_back(outline(10000, 0, 0, 200, 1));
  } else {
    for (int i = 0; i < 100; ++i) rings.push_back(outline(100, (i % 10) * 60.0, (i / 10) * 60.0, 20, i + 1));
  }
  return PolygonSet::create(std::move(rings));
}

void run_ours(benchmark::State& state, ThreadCount threads) {
  const PolygonSet input = fixture(static_cast<int>(state.range(0)));
  OffsetOptions options;
  options.threads = threads;
  std::size_t vertices = 0;
  for (auto _ : state) {
    auto offset = offset_polygon_set(input, 1.5, options);
    if (!offset) {
      state.SkipWithError(offset.error().text().c_str());
      return;
    }
    PolygonSet result = std::move(offset).value();
    vertices = 0;
    for (const Polygon& ring : result.polygons()) vertices += ring.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["result_vertices"] = static_cast<double>(vertices);
}

void BM_OffsetRoundOneThread(benchmark::State& state) { run_ours(state, ThreadCount::one()); }
void BM_OffsetRoundAllThreads(benchmark::State& state) { run_ours(state, ThreadCount::all_processors()); }

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMulti = bg::model::multi_polygon<BPolygon>;

void BM_BoostBufferRound(benchmark::State& state) {
  const PolygonSet input = fixture(static_cast<int>(state.range(0)));
  BMulti multi;
  for (const Polygon& ring : input.polygons()) {
    BPolygon poly;
    const auto& v = ring.vertices();
    for (auto it = v.rbegin(); it != v.rend(); ++it) bg::append(poly.outer(), BPoint(it->x, it->y));
    bg::append(poly.outer(), BPoint(v.back().x, v.back().y));
    bg::correct(poly);
    multi.push_back(std::move(poly));
  }
  for (auto _ : state) {
    BMulti out;
    bg::buffer(multi, out, bg::strategy::buffer::distance_symmetric<double>(1.5), bg::strategy::buffer::side_straight(),
               bg::strategy::buffer::join_round(3600), bg::strategy::buffer::end_round(3600),
               bg::strategy::buffer::point_circle(3600));
    benchmark::DoNotOptimize(out);
  }
}

// Clipper 1 on 2^20 integer units a millimetre (the outlines' coordinates stay
// below 2^30, where it needs no 128-bit products), its arcs within the sagitta
// of 3600 points a circle at the offset's radius.
void BM_Clipper1OffsetRound(benchmark::State& state) {
  constexpr double kScale = 1048576.0;
  constexpr double kDistance = 1.5;
  const PolygonSet input = fixture(static_cast<int>(state.range(0)));
  ClipperLib::Paths paths;
  for (const Polygon& ring : input.polygons()) {
    ClipperLib::Path path;
    for (const Point& p : ring.vertices())
      path.push_back(ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                                          static_cast<ClipperLib::cInt>(std::llround(p.y * kScale))));
    paths.push_back(std::move(path));
  }
  for (auto _ : state) {
    ClipperLib::ClipperOffset offset;
    offset.ArcTolerance = state.range(1) == 0 ? kDistance * kScale * (1 - std::cos(std::numbers::pi / 3600)) : 0.01 * kScale;
    offset.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    offset.Execute(out, kDistance * kScale);
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(BM_OffsetRoundOneThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetRoundAllThreads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoostBufferRound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clipper1OffsetRound)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
