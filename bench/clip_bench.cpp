// The clip engine beside Clipper 1 and Boost.Geometry on the same inputs: two
// random spiky star polygons (intersection and union), random closed curves
// that are not star-shaped (1k to 16k edges, for growth), the same stars
// scaled to a thousandth, many small lattice rings, and the unions of a grid of
// overlapping squares and of a tiling of 10,000 unit squares. Boost's time
// grows sharply on spiky input; at these sizes (7,000 edges at most) each of
// its runs stays under a second, so none is skipped. Clipper 1 works on
// integers: inputs are scaled by 2^30 (about 1e-9 mm resolution) and back.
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

#include <polyclipping/clipper.hpp>

#include "geometry/clipper.h"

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

constexpr double kClipperScale = 1073741824.0;  // 2^30

ClipperLib::Path clipper_path(const std::vector<Point>& v, double scale = 1.0) {
  ClipperLib::Path p;
  for (const Point& q : v) {
    p.push_back(ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(q.x * scale * kClipperScale)),
                                     static_cast<ClipperLib::cInt>(std::llround(q.y * scale * kClipperScale))));
  }
  return p;
}

PolygonSet engine_run(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip, ClipOp op) {
  Clipper c;
  c.add_paths(subject, PathRole::Subject);
  c.add_paths(clip, PathRole::Clip);
  return c.execute(op, FillRule::NonZero);
}

ClipperLib::Paths clipper_run(const ClipperLib::Paths& subject, const ClipperLib::Paths& clip, ClipperLib::ClipType op) {
  ClipperLib::Clipper c;
  c.AddPaths(subject, ClipperLib::ptSubject, true);
  c.AddPaths(clip, ClipperLib::ptClip, true);
  ClipperLib::Paths out;
  c.Execute(op, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return out;
}

// A closed curve of random low harmonics sampled at n points: winding, not
// star-shaped, crossing itself a few times whatever n is.
std::vector<Point> curve_points(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> coefficient(0.0, 1.0);
  double ax[8], bx[8], ay[8], by[8];
  for (int k = 0; k < 8; ++k) {
    const double w = 100.0 / (k + 1);
    ax[k] = w * coefficient(rng), bx[k] = w * coefficient(rng), ay[k] = w * coefficient(rng), by[k] = w * coefficient(rng);
  }
  std::vector<Point> v;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * kPi * i / n;
    Point p{0, 0};
    for (int k = 0; k < 8; ++k) {
      p.x += ax[k] * std::cos((k + 1) * t) + bx[k] * std::sin((k + 1) * t);
      p.y += ay[k] * std::cos((k + 1) * t) + by[k] * std::sin((k + 1) * t);
    }
    v.push_back(p);
  }
  return v;
}

std::vector<std::vector<Point>> lattice_rings(int count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> coord(-60, 60);
  std::uniform_int_distribution<int> size(1, 4);
  std::vector<std::vector<Point>> rings;
  for (int k = 0; k < count; ++k) {
    const double x = coord(rng), y = coord(rng), w = size(rng), h = size(rng);
    if (k % 2) {
      rings.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
    } else {
      rings.push_back({{x, y}, {x + w, y}, {x, y + h}});
    }
  }
  return rings;
}

void BM_Ours_CurveUnion(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Polygon> a{std::move(Polygon::create(curve_points(n, 1))).value()};
  std::vector<Polygon> b{std::move(Polygon::create(curve_points(n, 2))).value()};
  for (auto _ : state) benchmark::DoNotOptimize(engine_run(a, b, ClipOp::Union));
}

void BM_Clipper1_CurveUnion(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ClipperLib::Paths a{clipper_path(curve_points(n, 1))};
  ClipperLib::Paths b{clipper_path(curve_points(n, 2))};
  for (auto _ : state) benchmark::DoNotOptimize(clipper_run(a, b, ClipperLib::ctUnion));
}

void BM_Ours_SmallStarIntersection(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto scaled = [](std::vector<Point> v) {
    for (Point& p : v) p = p * 1e-3;
    return std::move(Polygon::create(std::move(v))).value();
  };
  std::vector<Polygon> a{scaled(star_points(n, 1, 0.0))};
  std::vector<Polygon> b{scaled(star_points(n, 2, 0.5 / n))};
  for (auto _ : state) benchmark::DoNotOptimize(engine_run(a, b, ClipOp::Intersection));
}

void BM_Clipper1_SmallStarIntersection(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ClipperLib::Paths a{clipper_path(star_points(n, 1, 0.0), 1e-3)};
  ClipperLib::Paths b{clipper_path(star_points(n, 2, 0.5 / n), 1e-3)};
  for (auto _ : state) benchmark::DoNotOptimize(clipper_run(a, b, ClipperLib::ctIntersection));
}

void BM_Ours_LatticeUnion(benchmark::State& state) {
  std::vector<Polygon> rings;
  for (auto& v : lattice_rings(static_cast<int>(state.range(0)), 3)) rings.push_back(std::move(Polygon::create(v)).value());
  for (auto _ : state) benchmark::DoNotOptimize(engine_run(rings, {}, ClipOp::Union));
}

void BM_Clipper1_LatticeUnion(benchmark::State& state) {
  ClipperLib::Paths rings;
  for (auto& v : lattice_rings(static_cast<int>(state.range(0)), 3)) rings.push_back(clipper_path(v));
  for (auto _ : state) benchmark::DoNotOptimize(clipper_run(rings, {}, ClipperLib::ctUnion));
}

void BM_Clipper1_StarIntersection(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ClipperLib::Paths a{clipper_path(star_points(n, 1, 0.0))};
  ClipperLib::Paths b{clipper_path(star_points(n, 2, 0.5 / n))};
  for (auto _ : state) benchmark::DoNotOptimize(clipper_run(a, b, ClipperLib::ctIntersection));
}

void BM_Clipper1_StarUnion(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ClipperLib::Paths a{clipper_path(star_points(n, 1, 0.0))};
  ClipperLib::Paths b{clipper_path(star_points(n, 2, 0.5 / n))};
  for (auto _ : state) benchmark::DoNotOptimize(clipper_run(a, b, ClipperLib::ctUnion));
}

void BM_Ours_StarIntersection(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Polygon> a{star(n, 1, 0.0)};
  std::vector<Polygon> b{star(n, 2, 0.5 / n)};
  for (auto _ : state) benchmark::DoNotOptimize(engine_run(a, b, ClipOp::Intersection));
}

void BM_Ours_StarUnion(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Polygon> a{star(n, 1, 0.0)};
  std::vector<Polygon> b{star(n, 2, 0.5 / n)};
  for (auto _ : state) benchmark::DoNotOptimize(engine_run(a, b, ClipOp::Union));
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
  for (auto _ : state) benchmark::DoNotOptimize(engine_run(squares, {}, ClipOp::Union));
}

void BM_Clipper1_GridUnion(benchmark::State& state) {
  ClipperLib::Paths squares;
  for (int i = 0; i < kGrid; ++i) {
    for (int j = 0; j < kGrid; ++j) squares.push_back(clipper_path({{1.0 * i, 1.0 * j}, {i + 1.5, 1.0 * j}, {i + 1.5, j + 1.5}, {1.0 * i, j + 1.5}}));
  }
  for (auto _ : state) benchmark::DoNotOptimize(clipper_run(squares, {}, ClipperLib::ctUnion));
}

// 100 x 100 unit squares edge to edge: every inner edge is shared and the
// union is one square ring.
void BM_Ours_TilingUnion(benchmark::State& state) {
  std::vector<Polygon> squares;
  for (int i = 0; i < kGrid; ++i) {
    for (int j = 0; j < kGrid; ++j) squares.push_back(std::move(Polygon::rect(i, j, 1, 1)).value());
  }
  for (auto _ : state) benchmark::DoNotOptimize(engine_run(squares, {}, ClipOp::Union));
}

void BM_Clipper1_TilingUnion(benchmark::State& state) {
  ClipperLib::Paths squares;
  for (int i = 0; i < kGrid; ++i) {
    for (int j = 0; j < kGrid; ++j) squares.push_back(clipper_path({{1.0 * i, 1.0 * j}, {i + 1.0, 1.0 * j}, {i + 1.0, j + 1.0}, {1.0 * i, j + 1.0}}));
  }
  for (auto _ : state) benchmark::DoNotOptimize(clipper_run(squares, {}, ClipperLib::ctUnion));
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
BENCHMARK(BM_Clipper1_StarIntersection)->Arg(1000)->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Boost_StarIntersection)->Arg(1000)->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_StarUnion)->Arg(1000)->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clipper1_StarUnion)->Arg(1000)->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Boost_StarUnion)->Arg(1000)->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_GridUnion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clipper1_GridUnion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Boost_GridUnion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_TilingUnion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clipper1_TilingUnion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_CurveUnion)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clipper1_CurveUnion)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_SmallStarIntersection)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clipper1_SmallStarIntersection)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_LatticeUnion)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clipper1_LatticeUnion)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
