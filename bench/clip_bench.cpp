// The clip engine beside Boost.Geometry on the same inputs: two random spiky
// star polygons (intersection and union) and the union of a grid of overlapping
// small squares. Boost's time grows sharply on spiky input; at these sizes
// (7,000 edges at most) each of its runs stays under a second, so none is skipped.
#include <benchmark/benchmark.h>

// Boost.Geometry's own headers trip this warning in optimised builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/boolean_ops.h"

namespace {

using namespace kolvo::geometry;
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, true>;
using BMulti = bg::model::multi_polygon<BPolygon>;

constexpr double kPi = 3.14159265358979323846;

std::vector<Point> star_points(int edges, std::uint64_t seed, double rotation) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> r(0.3, 1.0);
  std::vector<Point> v;
  for (int i = 0; i < edges; ++i) {
    double a = rotation + 2 * kPi * i / edges;
    double radius = 100 * r(rng);
    v.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return v;
}

Polygon star(int edges, std::uint64_t seed, double rotation) {
  return std::move(Polygon::create(star_points(edges, seed, rotation))).value();
}

BPolygon boost_star(int edges, std::uint64_t seed, double rotation) {
  BPolygon p;
  for (const Point& q : star_points(edges, seed, rotation)) p.outer().push_back(BPoint(q.x, q.y));
  p.outer().push_back(p.outer().front());
  return p;
}

void BM_Ours_StarIntersection(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  PolygonSet a({star(n, 1, 0.0)});
  PolygonSet b({star(n, 2, 0.5 / n)});
  for (auto _ : state) benchmark::DoNotOptimize(polygon_intersection(a, b));
}

void BM_Ours_StarUnion(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Polygon> a{star(n, 1, 0.0)};
  std::vector<Polygon> b{star(n, 2, 0.5 / n)};
  for (auto _ : state) benchmark::DoNotOptimize(polygon_union(a, b));
}

void BM_Boost_StarIntersection(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BPolygon a = boost_star(n, 1, 0.0);
  BPolygon b = boost_star(n, 2, 0.5 / n);
  for (auto _ : state) {
    BMulti out;
    bg::intersection(a, b, out);
    benchmark::DoNotOptimize(out);
  }
}

void BM_Boost_StarUnion(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BPolygon a = boost_star(n, 1, 0.0);
  BPolygon b = boost_star(n, 2, 0.5 / n);
  for (auto _ : state) {
    BMulti out;
    bg::union_(a, b, out);
    benchmark::DoNotOptimize(out);
  }
}

// 100 x 100 squares of side 1.5 on a pitch of 1: each overlaps its neighbours.
constexpr int kGrid = 100;

void BM_Ours_GridUnion(benchmark::State& state) {
  std::vector<Polygon> squares;
  for (int i = 0; i < kGrid; ++i) {
    for (int j = 0; j < kGrid; ++j) squares.push_back(std::move(Polygon::rect(i, j, 1.5, 1.5)).value());
  }
  std::vector<PolygonSet> sets{PolygonSet(squares), PolygonSet()};
  for (auto _ : state) benchmark::DoNotOptimize(polygon_union_all(sets, FillRule::NonZero));
}

// Boost has no many-ring union: the squares are merged pairwise, in a balanced
// tree, which is its fastest general form.
void BM_Boost_GridUnion(benchmark::State& state) {
  std::vector<BMulti> parts;
  for (int i = 0; i < kGrid; ++i) {
    for (int j = 0; j < kGrid; ++j) {
      BPolygon p;
      bg::convert(bg::model::box<BPoint>(BPoint(i, j), BPoint(i + 1.5, j + 1.5)), p);
      parts.push_back(BMulti{p});
    }
  }
  for (auto _ : state) {
    std::vector<BMulti> level = parts;
    while (level.size() > 1) {
      std::vector<BMulti> next;
      for (std::size_t k = 0; k + 1 < level.size(); k += 2) {
        BMulti out;
        bg::union_(level[k], level[k + 1], out);
        next.push_back(std::move(out));
      }
      if (level.size() % 2) next.push_back(level.back());
      level = std::move(next);
    }
    benchmark::DoNotOptimize(level);
  }
}

BENCHMARK(BM_Ours_StarIntersection)->Arg(1000)->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Boost_StarIntersection)->Arg(1000)->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_StarUnion)->Arg(1000)->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Boost_StarUnion)->Arg(1000)->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_GridUnion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Boost_GridUnion)->Unit(benchmark::kMillisecond);

}  // namespace
