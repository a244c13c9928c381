// The candidate search of one part shape on a crowded full-size board and on
// boards of 0, 20 and 80 parts of 8 to 200 vertices (one search is the longest
// a cancellation waits between two checks of the placement), and how soon a
// cancelled search returns (the goal: well within 100 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>
#include <thread>

#include "base/cancellation.h"
#include "geometry/polygon.h"
#include "nest/records.h"
#include "nest/search/obstacle.h"
#include "nest/search/part_shape.h"
#include "nest/search/shape_search.h"

namespace {

using namespace kolvo;
using namespace kolvo::nest;

const SearchSettings kBoard{2440, 1220, 3.4, 5, 3.4, 3.4};

// Rows of 110 x 70 rectangles over the lower two thirds of the board, every
// third one a frame with a 60 x 30 hole.
std::vector<Obstacle> crowded_board() {
  std::vector<PlacedShape> shapes;
  for (double y = 5; y + 70 < 800; y += 75) {
    for (double x = 5; x + 110 < 2435; x += 115) {
      PlacedShape s;
      s.outline = {{x, y}, {x + 110, y}, {x + 110, y + 70}, {x, y + 70}};
      if (shapes.size() % 3 == 0) s.holes = {{{x + 25, y + 20}, {x + 25, y + 50}, {x + 85, y + 50}, {x + 85, y + 20}}};
      s.footprint = s.outline;
      s.position = {x, y};
      shapes.push_back(std::move(s));
    }
  }
  return obstacles_of(shapes);
}

PartShape part_shape(double w, double h) {
  const NestPart part = nest_part_from_polygon(1, *geometry::Polygon::rect(0, 0, w, h), true);
  return **build_part_shape(part, 0, kBoard);
}

void BM_SearchShapeCrowdedBoard(benchmark::State& state) {
  const std::vector<Obstacle> board = crowded_board();
  const PartShape shape = part_shape(150, 80);
  for (auto _ : state) {
    auto found = search_shape(shape, board, kBoard, 5, nullptr);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchShapeCrowdedBoard)->Unit(benchmark::kMillisecond);

// `count` parts of `vertices` points each in rows from the lower-left corner:
// 110 x 70 outlines whose bottom edge carries the extra points as a shallow
// zigzag, so the rings are not simplified away.
std::vector<Obstacle> board_of(int count, int vertices) {
  std::vector<PlacedShape> shapes;
  for (double y = 5; y + 70 < 1215 && static_cast<int>(shapes.size()) < count; y += 75)
    for (double x = 5; x + 110 < 2435 && static_cast<int>(shapes.size()) < count; x += 115) {
      PlacedShape s;
      const int bottom = vertices - 3;
      for (int i = 0; i < bottom; ++i) s.outline.push_back({x + 110.0 * i / bottom, y + (i % 2) * 0.5});
      s.outline.insert(s.outline.end(), {{x + 110, y}, {x + 110, y + 70}, {x, y + 70}});
      s.footprint = s.outline;
      s.position = {x, y};
      shapes.push_back(std::move(s));
    }
  return obstacles_of(shapes);
}

// One orientation of a 150 x 80 part, without and with the board's search cache
// (range 2: 1 keeps one cache across iterations, as a board does between
// searches of one shape when nothing was committed).
void BM_SearchShape(benchmark::State& state) {
  const std::vector<Obstacle> board = board_of(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const PartShape shape = part_shape(150, 80);
  ShapeSearchCache cache = make_search_cache(shape, 1.7);
  for (auto _ : state) {
    auto found = search_shape(shape, board, kBoard, 1.7, state.range(2) != 0 ? &cache : nullptr);
    benchmark::DoNotOptimize(found);
  }
  state.counters["obstacles"] = static_cast<double>(board.size());
}
BENCHMARK(BM_SearchShape)
    ->ArgsProduct({{0, 20, 80}, {8, 200}, {0}})
    ->Args({80, 200, 1})
    ->Unit(benchmark::kMillisecond);

// Time from the cancel to the search's return, the search cancelled 5 ms in.
void BM_CancelledSearchReturns(benchmark::State& state) {
  const std::vector<Obstacle> board = crowded_board();
  const PartShape shape = part_shape(20, 12);
  for (auto _ : state) {
    CancelToken token;
    std::chrono::steady_clock::time_point returned;
    std::thread worker([&] {
      auto found = run_with_token(&token, [&] { return search_shape(shape, board, kBoard, 1, nullptr); });
      returned = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(found);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto cancelled = std::chrono::steady_clock::now();
    token.cancel();
    worker.join();
    state.SetIterationTime(std::chrono::duration<double>(std::max(returned, cancelled) - cancelled).count());
  }
}
BENCHMARK(BM_CancelledSearchReturns)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
