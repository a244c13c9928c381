// The SVG reader on artwork-sized inputs: the XML layer alone on a document
// of many small elements, and the whole shape reader on a drawing of paths
// with Béziers and arcs, rounded rectangles and ellipses. Reported in bytes
// per second of SVG text.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/svg_reader.h"
#include "base/xml/xml_reader.h"

namespace {

std::string drawing(int count) {
  std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='400mm' height='400mm' viewBox='0 0 1600 1600'>\n";
  for (int i = 0; i < count; ++i) {
    const int x = (i * 37) % 1500, y = (i * 91) % 1500;
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    text += "<g id='g" + std::to_string(i) + "' transform='rotate(" + std::to_string(i % 360) + " " + at + ")' style='fill:#000'>";
    text += "<path d='M " + at + " c 10 -20 30 -20 40 0 s 30 20 40 0 a 20 20 0 0 1 -80 0 z'/>";
    text += "<rect x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='30' height='20' rx='4'/>";
    text += "<ellipse cx='" + std::to_string(x) + "' cy='" + std::to_string(y) + "' rx='12' ry='7'/></g>\n";
  }
  return text + "</svg>\n";
}

std::string flat_document(int count) {
  std::string text = "<svg>";
  for (int i = 0; i < count; ++i) {
    text += "<line id='l" + std::to_string(i) + "' x1='1' y1='2' x2='3' y2='4' style='stroke:#000;stroke-width:0.1'/>";
  }
  return text + "</svg>";
}

void BM_XmlDocument(benchmark::State& state) {
  const std::string text = flat_document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto document = kolvo::read_xml_document(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlDocument)->Arg(1000)->Arg(20000);

void BM_SvgShapes(benchmark::State& state) {
  const std::string text = drawing(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto shapes = kolvo::formats::read_svg_shapes(text);
    if (!shapes) state.SkipWithError(shapes.error().text().c_str());
    benchmark::DoNotOptimize(shapes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SvgShapes)->Arg(100)->Arg(1000);

}  // namespace
