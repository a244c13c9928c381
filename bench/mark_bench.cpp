// Tracing symbols into hole-free filled rings, as on a memo miss (a new decal
// payload): QR sizes of versions 1, 10, 25 and 40 and the largest square Data
// Matrix. A seeded half-dark fill with three finder squares stands in for an
// encoded symbol; a version 40 trace must stay well under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mark/module_outline.h"

namespace {

std::vector<std::uint8_t> symbol_like(std::size_t n) {
  std::mt19937 random(static_cast<unsigned>(n));
  std::vector<std::uint8_t> bytes(n * n);
  for (auto& b : bytes) b = random() % 2;
  auto finder = [&](std::size_t r0, std::size_t c0) {
    for (std::size_t r = 0; r < 7; ++r) {
      for (std::size_t c = 0; c < 7; ++c) {
        const bool rim = r == 0 || r == 6 || c == 0 || c == 6;
        const bool core = r >= 2 && r <= 4 && c >= 2 && c <= 4;
        bytes[(r0 + r) * n + c0 + c] = rim || core ? 1 : 0;
      }
    }
  };
  finder(0, 0);
  finder(0, n - 7);
  finder(n - 7, 0);
  return bytes;
}

void BM_TraceSymbol(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<std::uint8_t> bytes = symbol_like(n);
  for (auto _ : state) {
    auto rings = kolvo::mark::trace_module_rings(bytes, n, n);
    benchmark::DoNotOptimize(rings);
  }
}
BENCHMARK(BM_TraceSymbol)->Arg(21)->Arg(57)->Arg(117)->Arg(177)->Arg(144)->Unit(benchmark::kMillisecond);

}  // namespace
