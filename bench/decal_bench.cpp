// Decal art as a job build meets it: a raster image turned into dots at a
// fine laser pitch (a million cells) and on a router, a PNG decoded to
// darkness (also one behind text chunks that would inflate past the limit),
// a repeated raster decal (one memo lookup), and the largest square Data
// Matrix symbol encoded and read out.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mark/code_art.h"
#include "mark/raster_art.h"
#include "tests/support/png_text_chunks.h"

namespace {

using kolvo::mark::DarknessGrid;

// A diagonal grey ramp: every darkness from white to black.
DarknessGrid ramp(std::uint32_t side) {
  DarknessGrid grid{side, side, {}};
  grid.darkness.reserve(static_cast<std::size_t>(side) * side);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) grid.darkness.push_back(static_cast<std::uint8_t>(255 * (x + y) / (2 * side)));
  }
  return grid;
}

std::string ramp_png(std::uint32_t side) {
  std::vector<png_byte> pixels;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) pixels.push_back(static_cast<png_byte>(255 * (x + y) / (2 * side)));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = side;
  image.height = side;
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

void BM_RasterDotsLaserMillionCells(benchmark::State& state) {
  const DarknessGrid grid = ramp(1000);
  for (auto _ : state) {
    auto art = kolvo::mark::raster_art_from_grid(grid, 200, 200, 0.2, 0.18, true);
    benchmark::DoNotOptimize(art);
  }
}
BENCHMARK(BM_RasterDotsLaserMillionCells)->Unit(benchmark::kMillisecond);

void BM_RasterDotsRouter(benchmark::State& state) {
  const DarknessGrid grid = ramp(1000);
  for (auto _ : state) {
    auto art = kolvo::mark::raster_art_from_grid(grid, 300, 300, 1.0, 0.5, false);
    benchmark::DoNotOptimize(art);
  }
}
BENCHMARK(BM_RasterDotsRouter)->Unit(benchmark::kMillisecond);

void BM_DecodeDarknessGrid(benchmark::State& state) {
  const std::string png = ramp_png(1000);
  for (auto _ : state) {
    auto grid = kolvo::mark::decode_darkness_grid(png);
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_DecodeDarknessGrid)->Unit(benchmark::kMillisecond);

// A tiny picture behind a hundred text chunks that would each inflate past
// the decode limit: passed over unread, they cost what their bytes cost
// (about 6 MB read). Goal: under 20 ms (2.4 ms measured); inflating them,
// 6.4 GB in all, would take many seconds.
void BM_DecodePngPastInflatingText(benchmark::State& state) {
  const std::string heavy =
      kolvo::test_support::png_with_text_chunks(ramp_png(2), 100, kolvo::mark::kPngDecodeLimitBytes + 1024);
  if (heavy.empty()) return state.SkipWithError("zlib failed");
  for (auto _ : state) {
    auto grid = kolvo::mark::decode_darkness_grid(heavy);
    if (!grid) return state.SkipWithError(grid.error().message.c_str());
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_DecodePngPastInflatingText)->Unit(benchmark::kMillisecond);

// The second and later renders of one decal: a key built and one lookup.
void BM_RepeatedRasterDecal(benchmark::State& state) {
  // A folder no other run or user holds.
  std::string folder = (std::filesystem::temp_directory_path() / "kolvo-decal-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return state.SkipWithError("no temporary folder");
  const std::filesystem::path file = std::filesystem::path(folder) / "ramp.png";
  std::ofstream(file, std::ios::binary) << ramp_png(64);
  const std::string path = file.string();
  auto first = kolvo::mark::render_raster_art(path, 50, 50, 0.5, 0.18, true);
  if (!first) state.SkipWithError(first.error().message.c_str());
  for (auto _ : state) {
    auto art = kolvo::mark::render_raster_art(path, 50, 50, 0.5, 0.18, true);
    benchmark::DoNotOptimize(art);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RepeatedRasterDecal)->Unit(benchmark::kMicrosecond);

void BM_EncodeLargestDataMatrix(benchmark::State& state) {
  const std::string digits(3116, '7');
  for (auto _ : state) {
    auto symbol = kolvo::mark::encode_datamatrix(digits);
    benchmark::DoNotOptimize(symbol);
  }
}
BENCHMARK(BM_EncodeLargestDataMatrix)->Unit(benchmark::kMillisecond);

}  // namespace
