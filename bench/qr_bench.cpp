// QR encoding as every rebuild does it: the maker's mark encodes a short URL
// and a readout may encode a payload at version 40's byte capacity, each with
// the optimal split per version group, the version search and all eight masks.
// Also the trace of real encoded symbols, whose runs differ from random fills.
#include <benchmark/benchmark.h>

#include <string>

#include "mark/module_outline.h"
#include "mark/qr/qr_code.h"

namespace {

using kolvo::mark_base::QrLevel;

void BM_EncodeMakerUrl(benchmark::State& state) {
  const std::string url = "https://kolvo.app/maker/ann-s-workshop-42";  // 40 characters
  for (auto _ : state) {
    auto symbol = kolvo::mark::encode_qr(url, false, QrLevel::L);
    benchmark::DoNotOptimize(symbol);
  }
}
BENCHMARK(BM_EncodeMakerUrl)->Unit(benchmark::kMicrosecond);

void BM_EncodeLargestBytePayload(benchmark::State& state) {
  std::string payload;
  for (std::size_t i = 0; payload.size() < 2953; ++i) payload += static_cast<char>('a' + i % 26);
  for (auto _ : state) {
    auto symbol = kolvo::mark::encode_qr(payload, true, QrLevel::L);
    benchmark::DoNotOptimize(symbol);
  }
}
BENCHMARK(BM_EncodeLargestBytePayload)->Unit(benchmark::kMillisecond);

void BM_TraceEncodedSymbol(benchmark::State& state) {
  std::string payload;
  for (std::size_t i = 0; payload.size() < 2953; ++i) payload += static_cast<char>('a' + i % 26);
  auto symbol = kolvo::mark::encode_qr(payload, true, QrLevel::L);
  const auto n = static_cast<std::size_t>(symbol->size());
  for (auto _ : state) {
    auto rings = kolvo::mark::trace_module_rings(symbol->modules(), n, n);
    benchmark::DoNotOptimize(rings);
  }
}
BENCHMARK(BM_TraceEncodedSymbol)->Unit(benchmark::kMillisecond);

// What a code is charged before it is drawn: its outline's corners, counted
// without tracing (the regions with holes alone are grown).
void BM_CountEncodedSymbol(benchmark::State& state) {
  std::string payload;
  for (std::size_t i = 0; payload.size() < 2953; ++i) payload += static_cast<char>('a' + i % 26);
  auto symbol = kolvo::mark::encode_qr(payload, true, QrLevel::L);
  const auto n = static_cast<std::size_t>(symbol->size());
  for (auto _ : state) {
    auto corners = kolvo::mark::count_module_segments(symbol->modules(), n, n);
    benchmark::DoNotOptimize(corners);
  }
}
BENCHMARK(BM_CountEncodedSymbol)->Unit(benchmark::kMillisecond);

}  // namespace
