// Whole kind parts as one product build makes them: the 560 x 1160 Skadis
// panel (728 slots) and its aligned spacer form (812 slots, the seam screws'
// half-holes cut from the outline by the clip engine), each with the maker's
// mark fitted between its slots on the front; and the eight pieces of the
// Royal Game of Ur box, each of which rebuilds the whole box.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "mark_base/settings.h"
#include "product/builders/kinds/skadis_panel_geometry.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/ur_box_geometry.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "definition/expr/eval_scope.h"

namespace {

using kolvo::definition::CutParams;
using kolvo::definition::Definition;
using kolvo::definition::EvalScope;
using kolvo::definition::ExprValue;
using kolvo::definition::ValueMap;
using kolvo::definition::parse_toml;
using kolvo::definition::read_definition;
using namespace kolvo::product;

// The two panel tables differ in aligned, joins and mount alone, so a gap between their times
// comes from those three. The inner single quotes, as in "'all'", are part of the value that TOML
// hands on, and dropping them changes what the reader gets. The names after "parts." are the ones
// the benchmarks below pass as the part.
constexpr std::string_view kParts = R"toml(
[parts.panel]
skadis_panel = { width = 560, height = 1160, left = 20, right = 20, bottom = 20, top = 20, aligned = false, joins = "'all'", gap = 0, corner_r = 3, mount = "'strapping'", screw_d = 4.5, pitch = 200, line_spacing = 387, hole_spacing = 100, spacer = "'seam'", rows = 5 }
[parts.spacers]
skadis_panel = { width = 560, height = 1160, left = 20, right = 20, bottom = 20, top = 20, aligned = true, joins = "'sides'", gap = 0, corner_r = 3, mount = "'spacers'", screw_d = 4.5, pitch = 200, line_spacing = 387, hole_spacing = 100, spacer = "'seam'", rows = 5 }
[parts.lid]
ur_box = { role = "lid", cell = 20, depth = 16, dice_edge = 18 }
)toml";

// Holds the parsed parts and a scope made from them. The scope is built from *definition, so the
// definition is declared first: members are destroyed in reverse order, and the scope goes before
// what it was built from.
struct Fixture {
  std::unique_ptr<Definition> definition;
  std::unique_ptr<EvalScope> scope;
  Fixture() {
    auto root = parse_toml(kParts);
    auto read = read_definition(*root);
    // A constructor has no benchmark state to report an error to, so a definition that does not
    // read ends the process.
    if (!read) std::abort();
    definition = std::make_unique<Definition>(std::move(read).value());
    ValueMap values;
    values.insert_or_assign("TOOL", ExprValue::num(3.175));
    values.insert_or_assign("MAKER_MARK", ExprValue::text("yes"));
    scope = std::make_unique<EvalScope>(*definition, std::move(values), CutParams{6.0, 0.0, 0.2, 1.0, 0.2, 1.6375, false});
  }
};

// Fixed texts, so that each run fits the same mark and times stay comparable.
kolvo::mark_base::Settings mark_settings() {
  kolvo::mark_base::Settings settings;
  settings.set("MAKER_QR", "yes");
  settings.set("MAKER_NAME", "Pegboard Works");
  settings.set("MAKER_URL", "example.com/pegs");
  settings.set("ORDER_NO", "1042");
  return settings;
}

// Builds the fixture and the mark's settings before the loop, so the time covers skadis_panel_part
// alone, with the whole part made anew in each iteration.
void skadis_panel(benchmark::State& state, const char* part) {
  Fixture fixture;
  const kolvo::mark_base::Settings settings = mark_settings();
  for (auto _ : state) {
    auto panel = skadis_panel_part(*fixture.scope, part, settings);
    if (!panel) state.SkipWithError(panel.error().message.c_str());
    benchmark::DoNotOptimize(panel);
  }
}

void BM_SkadisPanelDefault(benchmark::State& state) { skadis_panel(state, "panel"); }
void BM_SkadisPanelSpacers(benchmark::State& state) { skadis_panel(state, "spacers"); }

// The layout is solved once, outside the timing, from the lid's table; the loop then asks for each
// piece by name. One iteration is all eight pieces, so a reported 80 ms would mean about 10 ms a
// piece.
void BM_UrBoxEightPieces(benchmark::State& state) {
  Fixture fixture;
  auto table = kolvo::product::part_kind_section(*fixture.definition, "lid", "ur_box", "not Ur");
  auto layout = ur_box_layout(*fixture.scope, *table);
  if (!layout) std::abort();
  for (auto _ : state) {
    for (const char* name : {"top", "rail", "lid", "bottom", "front", "back", "left_side", "right_side"}) {
      auto piece = ur_box_faces(*layout, name);
      if (!piece) state.SkipWithError(piece.error().message.c_str());
      benchmark::DoNotOptimize(piece);
    }
  }
}

BENCHMARK(BM_SkadisPanelDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkadisPanelSpacers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UrBoxEightPieces)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace. The registrations above run
// during static initialisation, before main looks for them.
BENCHMARK_MAIN();
