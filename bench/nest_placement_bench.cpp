// The placement of one part on a full-size board: the search over every
// orientation at 1 and 4 workers (the difference is the cost of the threads),
// the cached placement cold and warm, placing on a board work record cold
// and warm, and the key against the board's size.
#include <benchmark/benchmark.h>

#include <vector>

#include "geometry/polygon.h"
#include "nest/records.h"
#include "nest/search/board.h"
#include "nest/search/nest_caches.h"
#include "nest/search/obstacle.h"
#include "nest/search/placement_cache.h"
#include "nest/search/placement_key.h"
#include "nest/search/placement_search.h"
#include "nest/search/worker_pool.h"
#include "tests/support/scoped_override.h"

namespace {

using namespace kolvo;
using namespace kolvo::nest;
using kolvo::test_support::ScopedOverride;

const SearchSettings kBoard{2440, 1220, 3.4, 5, 3.4, 3.4};

// `count` rectangles of 110 x 70 in rows from the lower-left corner, each
// outline carrying `vertices` points along its bottom edge.
std::vector<PlacedShape> board_of(int count, int vertices) {
  std::vector<PlacedShape> shapes;
  for (double y = 5; y + 70 < 1215 && static_cast<int>(shapes.size()) < count; y += 75)
    for (double x = 5; x + 110 < 2435 && static_cast<int>(shapes.size()) < count; x += 115) {
      PlacedShape s;
      for (int i = 0; i + 3 < vertices; ++i) s.outline.push_back({x + 110.0 * i / (vertices - 3), y});
      s.outline.insert(s.outline.end(), {{x + 110, y}, {x + 110, y + 70}, {x, y + 70}});
      s.footprint = s.outline;
      s.position = {x, y};
      shapes.push_back(std::move(s));
    }
  return shapes;
}

const NestPart kPart = nest_part_from_polygon(1, *geometry::Polygon::rect(0, 0, 150, 80), true);

void BM_SearchPlacement(benchmark::State& state) {
  ScopedOverride pinned(set_nest_processor_count_override, static_cast<unsigned>(state.range(0)));
  const std::vector<Obstacle> obstacles = obstacles_of(board_of(static_cast<int>(state.range(1)), 8));
  for (auto _ : state) {
    auto found = search_placement(kPart, obstacles, kBoard, nullptr, 0);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchPlacement)->ArgsProduct({{1, 4}, {0, 20, 80}})->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlaceWithCache(benchmark::State& state) {
  const bool warm = state.range(0) != 0;
  const std::vector<PlacedShape> shapes = board_of(20, 8);
  clear_nest_caches();
  for (auto _ : state) {
    if (!warm) clear_nest_caches();
    auto found = place_with_cache(kPart, shapes, kBoard);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PlaceWithCache)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// place_on_board on a board of 20 parts: cold (no cache entry, no board
// search caches: key, search, store, commit) and warm (key, lookup, commit).
// The board is copied outside the timing, so each iteration places on the
// same board.
void BM_PlaceOnBoard(benchmark::State& state) {
  const bool warm = state.range(0) != 0;
  BoardWork board = open_board({});
  commit_to_board(board, board_of(20, 8));
  clear_nest_caches();
  for (auto _ : state) {
    state.PauseTiming();
    if (!warm) clear_nest_caches();
    BoardWork work = board;
    state.ResumeTiming();
    auto placed = place_on_board(kPart, 0, work, kBoard, {}, {});
    benchmark::DoNotOptimize(placed);
  }
}
BENCHMARK(BM_PlaceOnBoard)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PlacementKey(benchmark::State& state) {
  const std::vector<PlacedShape> shapes = board_of(80, static_cast<int>(state.range(0)));
  std::size_t points = 0;
  for (const PlacedShape& s : shapes) points += s.outline.size();
  for (auto _ : state) benchmark::DoNotOptimize(placement_key(kPart, shapes, kBoard));
  state.counters["board_vertices"] = static_cast<double>(points);
}
BENCHMARK(BM_PlacementKey)->Arg(8)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
