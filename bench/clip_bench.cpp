// The clip engine beside Clipper 1 and Boost.Geometry on the same inputs, with
// the engine's time as a ratio of each of theirs printed after the run:
//  - offset stars: two spiky stars about centres apart, so that most edges of
//    one cross many of the other (O(n²) crossings);
//  - co-centred stars: the same stars about one centre, turned half a step;
//  - random walks: closed walks of unit steps, crossing themselves everywhere;
//  - convex-ish polygons: circles sampled with a little radial noise, apart;
//  - random closed curves of low harmonics (1k to 16k edges, for growth), the
//    co-centred stars scaled to a thousandth, many small lattice rings, and
//    the unions of a grid of overlapping squares and of a tiling of 10,000
//    unit squares touching edge to edge.
// Boost.Geometry takes only valid polygons: it is left out of the sets whose
// rings cross themselves (walks, curves, lattice rings). Clipper 1 works on
// integers: inputs are scaled by 2^30 (about 1e-9 mm resolution) and back.
#include <benchmark/benchmark.h>

// Boost.Geometry's own headers trip this warning in optimised builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "geometry/clipper.h"

namespace {

using namespace kolvo::geometry;
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, true>;
using BMulti = bg::model::multi_polygon<BPolygon>;
using Ring = std::vector<Point>;

constexpr double kPi = 3.14159265358979323846;

// Inputs: every ring counter-clockwise where the set is one of valid polygons.
struct Operands {
  std::vector<Ring> subject;
  std::vector<Ring> clip;
};

Ring star_points(int edges, std::uint64_t seed, double rotation, Point centre = {0, 0}) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> r(0.3, 1.0);
  Ring v;
  for (int i = 0; i < edges; ++i) {
    const double a = rotation + 2 * kPi * i / edges;
    const double radius = 100 * r(rng);
    v.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return v;
}

Operands offset_stars(int n) { return {{star_points(n, 1, 0.0)}, {star_points(n, 2, 0.0, {37, 21})}}; }
Operands cocentred_stars(int n) { return {{star_points(n, 1, 0.0)}, {star_points(n, 2, 0.5 / n)}}; }

Ring walk_points(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> turn(0.0, 2 * kPi);
  Ring v;
  Point p{0, 0};
  for (int i = 0; i < n; ++i) {
    v.push_back(p);
    const double a = turn(rng);
    p = {p.x + std::cos(a), p.y + std::sin(a)};
  }
  return v;
}

Operands random_walks(int n) { return {{walk_points(n, 1)}, {walk_points(n, 2)}}; }

Ring convexish_points(int n, std::uint64_t seed, Point centre) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> r(99.5, 100.5);
  Ring v;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    const double radius = r(rng);
    v.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return v;
}

Operands convexish(int n) { return {{convexish_points(n, 1, {0, 0})}, {convexish_points(n, 2, {60, 35})}}; }

// A closed curve of random low harmonics sampled at n points: winding, not
// star-shaped, crossing itself a few times whatever n is.
Ring curve_points(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> coefficient(0.0, 1.0);
  double ax[8], bx[8], ay[8], by[8];
  for (int k = 0; k < 8; ++k) {
    const double w = 100.0 / (k + 1);
    ax[k] = w * coefficient(rng), bx[k] = w * coefficient(rng), ay[k] = w * coefficient(rng), by[k] = w * coefficient(rng);
  }
  Ring v;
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

Operands curves(int n) { return {{curve_points(n, 1)}, {curve_points(n, 2)}}; }

Operands small_stars(int n) {
  Operands o = cocentred_stars(n);
  for (Ring* r : {&o.subject[0], &o.clip[0]}) {
    for (Point& p : *r) p = p * 1e-3;
  }
  return o;
}

Operands lattice_rings(int count) {
  std::mt19937_64 rng(3);
  std::uniform_int_distribution<int> coord(-60, 60);
  std::uniform_int_distribution<int> size(1, 4);
  Operands o;
  for (int k = 0; k < count; ++k) {
    const double x = coord(rng), y = coord(rng), w = size(rng), h = size(rng);
    if (k % 2) {
      o.subject.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
    } else {
      o.subject.push_back({{x, y}, {x + w, y}, {x, y + h}});
    }
  }
  return o;
}

// 100 x 100 squares of the given side on a pitch of 1: side 1.5 overlaps each
// neighbour, side 1 touches it along a shared edge.
Operands square_grid(double side) {
  Operands o;
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 100; ++j) o.subject.push_back({{1.0 * i, 1.0 * j}, {i + side, 1.0 * j}, {i + side, j + side}, {1.0 * i, j + side}});
  }
  return o;
}

// The engine.

std::vector<Polygon> polygons(const std::vector<Ring>& rings) {
  std::vector<Polygon> out;
  for (const Ring& r : rings) out.push_back(std::move(Polygon::create(r)).value());
  return out;
}

void run_ours(benchmark::State& state, const Operands& in, ClipOp op) {
  const std::vector<Polygon> subject = polygons(in.subject);
  const std::vector<Polygon> clip = polygons(in.clip);
  for (auto _ : state) {
    Clipper c;
    c.add_paths(subject, PathRole::Subject);
    c.add_paths(clip, PathRole::Clip);
    PolygonSet out = c.execute(op, FillRule::NonZero);
    if (!c.succeeded()) state.SkipWithError("the clip engine reported a failure");
    benchmark::DoNotOptimize(out);
  }
}

// Clipper 1.

constexpr double kClipperScale = 1073741824.0;  // 2^30

ClipperLib::Paths clipper_paths(const std::vector<Ring>& rings) {
  ClipperLib::Paths out;
  for (const Ring& r : rings) {
    ClipperLib::Path p;
    for (const Point& q : r) {
      p.push_back(ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(q.x * kClipperScale)),
                                       static_cast<ClipperLib::cInt>(std::llround(q.y * kClipperScale))));
    }
    out.push_back(std::move(p));
  }
  return out;
}

void run_clipper1(benchmark::State& state, const Operands& in, ClipOp op) {
  const ClipperLib::Paths subject = clipper_paths(in.subject);
  const ClipperLib::Paths clip = clipper_paths(in.clip);
  const ClipperLib::ClipType type = op == ClipOp::Union ? ClipperLib::ctUnion : ClipperLib::ctIntersection;
  for (auto _ : state) {
    ClipperLib::Clipper c;
    c.AddPaths(subject, ClipperLib::ptSubject, true);
    c.AddPaths(clip, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    c.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    benchmark::DoNotOptimize(out);
  }
}

// Boost.Geometry. It has no many-ring union: a subject of many rings is
// merged pairwise, in a balanced tree, which is its fastest general form.

BMulti boost_multi(const Ring& r) {
  BPolygon p;
  for (const Point& q : r) p.outer().push_back(BPoint(q.x, q.y));
  p.outer().push_back(p.outer().front());
  return BMulti{p};
}

BMulti boost_union_all(std::vector<BMulti> level) {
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
  return level.empty() ? BMulti{} : level.front();
}

void run_boost(benchmark::State& state, const Operands& in, ClipOp op) {
  std::vector<BMulti> subject;
  for (const Ring& r : in.subject) subject.push_back(boost_multi(r));
  const BMulti clip = in.clip.empty() ? BMulti{} : boost_multi(in.clip.front());
  for (auto _ : state) {
    BMulti out;
    if (in.clip.empty()) {
      out = boost_union_all(subject);
    } else if (op == ClipOp::Union) {
      bg::union_(subject.front(), clip, out);
    } else {
      bg::intersection(subject.front(), clip, out);
    }
    benchmark::DoNotOptimize(out);
  }
}

// Runs are named "<library>/<set>/<size>"; after the run the engine's CPU time
// is printed as a ratio of each other library's on the same set (the fastest
// of each library's runs, with --benchmark_repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.benchmark_name();
      const std::size_t slash = name.find('/');
      if (slash == std::string::npos) continue;
      // the fastest of repeated runs: on a shared machine the others only add noise
      const std::string set = name.substr(slash + 1), library = name.substr(0, slash);
      if (order_.empty() || order_.back() != set) {
        if (!times_.count(set)) order_.push_back(set);
      }
      auto [it, fresh] = times_[set].try_emplace(library, r.GetAdjustedCPUTime());
      if (!fresh) it->second = std::min(it->second, r.GetAdjustedCPUTime());
    }
  }
  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    std::printf("\n%-32s %14s %14s\n", "set", "ours/clipper1", "ours/boost");
    for (const std::string& set : order_) {
      const auto& by_library = times_[set];
      const auto ours = by_library.find("ours");
      if (ours == by_library.end()) continue;
      std::printf("%-32s", set.c_str());
      for (const char* other : {"clipper1", "boost"}) {
        const auto it = by_library.find(other);
        if (it == by_library.end()) {
          std::printf(" %14s", "-");
        } else {
          std::printf(" %14.2f", ours->second / it->second);
        }
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
  std::vector<std::string> order_;  // sets as first run
};

using Runner = void (*)(benchmark::State&, const Operands&, ClipOp);

void add_set(const std::string& set, ClipOp op, const std::vector<int>& sizes, const std::function<Operands(int)>& make,
             bool with_boost) {
  std::vector<std::pair<const char*, Runner>> libraries{{"ours", run_ours}, {"clipper1", run_clipper1}};
  if (with_boost) libraries.push_back({"boost", run_boost});
  for (const int n : sizes) {
    // one input per size, shared by the libraries' runs
    auto in = std::make_shared<Operands>(make(n));
    for (const auto& [library, runner] : libraries) {
      std::string name = library;
      name.append("/").append(set);
      if (n > 0) name.append("/").append(std::to_string(n));
      benchmark::RegisterBenchmark(name.c_str(), [runner = runner, in, op](benchmark::State& s) { runner(s, *in, op); })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> stars{1000, 4000, 7000};
  const std::vector<int> growth{1000, 4000, 16000};
  add_set("offset_star_union", ClipOp::Union, stars, offset_stars, true);
  add_set("offset_star_intersection", ClipOp::Intersection, stars, offset_stars, true);
  add_set("cocentred_star_union", ClipOp::Union, stars, cocentred_stars, true);
  add_set("cocentred_star_intersection", ClipOp::Intersection, stars, cocentred_stars, true);
  add_set("random_walk_union", ClipOp::Union, growth, random_walks, false);
  add_set("random_walk_intersection", ClipOp::Intersection, growth, random_walks, false);
  const std::vector<int> convexish_sizes{1000, 2000, 4000, 16000};
  add_set("convexish_union", ClipOp::Union, convexish_sizes, convexish, true);
  add_set("convexish_intersection", ClipOp::Intersection, convexish_sizes, convexish, true);
  add_set("curve_union", ClipOp::Union, growth, curves, false);
  add_set("small_star_intersection", ClipOp::Intersection, {4000}, small_stars, true);
  add_set("lattice_union", ClipOp::Union, {1000, 10000}, lattice_rings, false);
  add_set("overlapping_grid_union", ClipOp::Union, {0}, [](int) { return square_grid(1.5); }, true);
  add_set("touching_grid_union", ClipOp::Union, {0}, [](int) { return square_grid(1.0); }, true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
