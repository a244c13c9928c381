// The client's reading of a large design answer: 200 cut-list items, each
// with a parameter map, readouts, mounts and two SVG decals, about 4 MB of
// text in all. Goal: under 40 ms per answer.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "client/design_view.h"

namespace {

using nlohmann::ordered_json;

// Text for one decal, varied by the seed so that neighbouring decals differ. The seed enters
// modulo 97, so seeds 0 and 97 give the same text.
std::string svg_payload(int seed) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">";
  // The length is tested before each append, so the text ends at 9500 bytes or up to one path
  // more, plus the closing tag. The growing length also feeds the L coordinate, which makes the
  // paths within one payload differ.
  while (svg.size() < 9500) {
    svg += "<path d=\"M" + std::to_string(seed % 97) + " 10 L" + std::to_string(svg.size() % 89) +
           " 90 C 10 20, 30 40, 50 60 Z\" fill=\"#000\"/>";
  }
  return svg + "</svg>";
}

// The decals set the size: 200 items with two payloads of about 9.5 kB come to 3.8 MB, and dump
// adds a backslash before each quote inside them.
std::string large_answer() {
  ordered_json design = ordered_json::object();
  design["id"] = "bench-design";
  design["revision"] = 1234;
  ordered_json stock = ordered_json::object();
  // Ten of the 28 values are text (k = 0, 3 … 27), the rest doubles. Both branches are wrapped in
  // ordered_json because the conditional needs one common type.
  for (int k = 0; k < 28; ++k)
    stock["KEY_" + std::to_string(k)] = k % 3 == 0 ? ordered_json("text") : ordered_json(k * 1.5);
  design["stock"] = stock;
  // The stock is copied into both places, so it must not be moved from above. A braced list of
  // pairs that each start with a string becomes a JSON object.
  design["stocks"] = ordered_json::array(
      {ordered_json{{"id", "stock-1"}, {"name", "Birch 5 mm"}, {"given_name", ""}, {"params", stock}}});
  ordered_json items = ordered_json::array();
  for (int i = 0; i < 200; ++i) {
    ordered_json item = ordered_json::object();
    item["id"] = "item-" + std::to_string(i);
    item["product"] = "tray";
    item["quantity"] = 1 + i % 4;
    item["enabled"] = true;
    item["order"] = "";
    ordered_json params = ordered_json::object();
    for (int k = 0; k < 16; ++k) params["P_" + std::to_string(k)] = k % 2 == 0 ? ordered_json(k) : ordered_json("v");
    params["LAYOUT"] = ordered_json::array({2, 2});
    item["params"] = params;
    item["readouts"] = ordered_json::array({ordered_json{{"label", "Outside"}, {"value", "200 × 150 × 50 mm"}},
                                            ordered_json{{"label", "Inside"}, {"value", "190 × 140 × 45 mm"}}});
    ordered_json decals = ordered_json::array();
    // Seeds run from 0 to 399 without a gap: item 3 takes 6 and 7.
    for (int d = 0; d < 2; ++d) {
      decals.push_back(ordered_json{{"part", "front"},
                                    {"kind", "svg"},
                                    {"payload", svg_payload(i * 2 + d)},
                                    {"x", 10.5},
                                    {"y", 20.25},
                                    {"width", 40},
                                    {"height", 30},
                                    {"quarter_turns", d},
                                    {"block", "art"},
                                    {"font", ""},
                                    {"placement", "CENTER"},
                                    {"placement_margin", 5},
                                    {"anchor", "CENTER"},
                                    {"offset_x", 0},
                                    {"offset_y", 0},
                                    {"id", "k" + std::to_string(d)},
                                    {"qr_level", nullptr},
                                    {"qr_encoding", nullptr}});
    }
    item["decals"] = decals;
    item["mounts"] = ordered_json::array({ordered_json{{"part", "back"}, {"x", 10}, {"y", 10}, {"diameter", 4}}});
    item["warnings"] = ordered_json::array({"the trays stand taller than the box"});
    item["full_height"] = true;
    item["insert"] = true;
    // Moved to spare a deep copy of some 19 kB of decals; item is not read again.
    items.push_back(std::move(item));
  }
  design["items"] = std::move(items);
  design["cam"] = ordered_json{{"engrave_tool", "v60"},
                               {"tabs", {{"enabled", true}, {"size", 5.0}}},
                               {"fill_mode", "pocket"},
                               {"ramp_angle_deg", 45.0}};
  design["kept_aside"] = ordered_json::array();
  design["saved"] = false;
  return design.dump();
}

// The answer is built once, outside the timed loop. Each pass also pays for destroying its view.
void BM_DecodeFourMegabyteDesignAnswer(benchmark::State& state) {
  const kolvo::client::Answer answer{200, large_answer(), {}};
  for (auto _ : state) {
    auto view = kolvo::client::decode_design_answer("/designs/bench-design", answer);
    if (!view) state.SkipWithError(view.error().message.c_str());
    benchmark::DoNotOptimize(view);
  }
  // Bytes over all passes, from which the library derives a rate: 4 MB in 40 ms shows as about 100
  // MB/s.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.body.size()));
  state.counters["answer_bytes"] = static_cast<double>(answer.body.size());
}
BENCHMARK(BM_DecodeFourMegabyteDesignAnswer)->Unit(benchmark::kMillisecond);

}  // namespace
