// What cutting a flat face with many holes into triangles costs: the caps of
// vented panels carry thousands of slots. Families of a square plate with a
// k × k lattice of holes (square holes, slots with eight-sided ends, and a
// lattice of holes whose corners touch a neighbour's), so the growth with the
// corner count shows directly; the counter "corners" is the ring vertices in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/triangulate.h"

namespace {

using kolvo::geometry::Point;

enum class Shape : std::uint8_t { square, slot, touching };

struct Face {
  std::vector<Point> outer;
  std::vector<std::vector<Point>> holes;
  std::size_t corners = 0;
};

Face lattice(int k, Shape shape) {
  Face face;
  const double pitch = 10.0, side = static_cast<double>(k) * pitch + 10.0;
  face.outer = {{0, 0}, {side, 0}, {side, side}, {0, side}};
  for (int i = 0; i < k; ++i) {
    for (int j = 0; j < k; ++j) {
      const double x = 5.0 + pitch * i, y = 5.0 + pitch * j;
      std::vector<Point> hole;
      if (shape == Shape::square) {
        hole = {{x + 2, y + 2}, {x + 2, y + 8}, {x + 8, y + 8}, {x + 8, y + 2}};
      } else if (shape == Shape::touching) {
        // Each hole's corner meets the next hole's corner along the diagonal.
        hole = {{x, y}, {x + 2, y + 8}, {x + 10, y + 10}, {x + 8, y + 2}};
      } else {
        const double r = 1.5;
        for (int a = 0; a <= 8; ++a) {
          const double t = -M_PI / 2 + M_PI * a / 8;
          hole.push_back({x + 7 + r * std::cos(t), y + 5 + r * std::sin(t)});
        }
        for (int a = 0; a <= 8; ++a) {
          const double t = M_PI / 2 + M_PI * a / 8;
          hole.push_back({x + 3 + r * std::cos(t), y + 5 + r * std::sin(t)});
        }
      }
      face.corners += hole.size();
      face.holes.push_back(std::move(hole));
    }
  }
  face.corners += face.outer.size();
  return face;
}

void BM_Triangulate(benchmark::State& state) {
  const Face face = lattice(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  std::size_t triangles = 0;
  for (auto _ : state) {
    const auto out = kolvo::geometry::triangulate(face.outer, face.holes);
    triangles = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["corners"] = static_cast<double>(face.corners);
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["us_per_corner"] =
      benchmark::Counter(static_cast<double>(face.corners), benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_Triangulate)
    ->ArgsProduct({{10, 20, 40, 80}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
