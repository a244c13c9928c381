// The vent and pattern work of one parameter change on a large box panel,
// against the 100 ms edit-to-sheet budget: a 600 × 400 end wall of router
// stock with finger notches down both sides and 5 mm hexagonal cells (about
// 8,000), its grille kept clear of the corner reliefs (with and without the
// bounding-box test before each exact clip, to show what the test saves), the
// whole box-vents element on that wall, and an engraved tiling over a face
// with a round logo kept clear by its shape.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "geometry/rect.h"
#include "mark_base/settings.h"
#include "mark/part_art.h"
#include "product/builders/elements/box_vents.h"
#include "product/builders/elements/engraved_patterns.h"
#include "product/builders/elements/vent_grille.h"
#include "product/builders/elements/wrapped_vents.h"
#include "product/builders/patterns/vent_openings.h"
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
using kolvo::geometry::Point;
using kolvo::geometry::Polygon;
using kolvo::geometry::PolygonSet;
using kolvo::geometry::Rect;
using kolvo::part::PartGeometry;
using namespace kolvo::product;

// Lengths in mm: the stock's thickness, the cutter's diameter (its radius is passed as kTool / 2),
// and the wall's width and height.
constexpr double kT = 6, kTool = 3, kWall = 600, kHeight = 400;

// Finger notches t deep every 40 mm down both sides.
Polygon notched_wall() {
  // The outline is walked in one direction: along the bottom, up the right side, along the top and
  // down the left. Each notch is 20 high, with its first at y 20 and its last from 340 to 360,
  // because a start at 380 fails the strict test (380 + 20 is not below 400). That makes nine
  // notches a side and 76 corners in all.
  std::vector<Point> v = {{0, 0}, {kWall, 0}};
  for (double y = 20; y + 20 < kHeight; y += 40) {
    for (Point p : {Point{kWall, y}, Point{kWall - kT, y}, Point{kWall - kT, y + 20}, Point{kWall, y + 20}}) {
      v.push_back(p);
    }
  }
  v.push_back({kWall, kHeight});
  v.push_back({0, kHeight});
  std::vector<double> ys;
  for (double y = 20; y + 20 < kHeight; y += 40) ys.push_back(y);
  // The left side is walked downwards, so the same heights are taken in reverse and each notch is
  // entered at its top. In rising order the outline would cross itself.
  for (auto y = ys.rbegin(); y != ys.rend(); ++y) {
    for (Point p : {Point{0, *y + 20}, Point{kT, *y + 20}, Point{kT, *y}, Point{0, *y}}) v.push_back(p);
  }
  return *Polygon::create(v);
}

std::vector<Polygon> wall_cells() {
  // The fourth argument is the cutter's radius plus 0.05, which is 1.55 here.
  const VentSpec cell_spec = box_vent_spec(5, {}, 2, 0.5 * kTool + 0.05, true, kolvo::product::tile_pattern::kHexagons);
  // The field runs from x 7 to 593, 1 mm inside the notch floors at 6 and 594, so the side notches
  // do not cut into it.
  return *vent_openings(Rect{kT + 1, 16, kWall - kT - 1, kHeight - 4}, cell_spec);
}

void BM_CutVentGrille(benchmark::State& state) {
  const Polygon outline = notched_wall();
  const std::vector<Polygon> cells = wall_cells();
  std::size_t kept = 0;
  for (auto _ : state) {
    // The wall and its cells are made before the loop, so only the selection is timed. It is given
    // the outline and not ready zones, so any work to find them counts here.
    auto result = cut_vent_grille(cells, outline, {}, 2, kTool / 2);
    if (!result) state.SkipWithError(result.error().message.c_str());
    kept = result ? result->size() : 0;
    benchmark::DoNotOptimize(result);
  }
  state.counters["cells"] = static_cast<double>(cells.size());
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_CutVentGrille)->Unit(benchmark::kMillisecond);

// The same selection with every cell clipped against every zone: what the
// bounding-box test saves.
void BM_CutVentGrilleWithoutBoxTest(benchmark::State& state) {
  const Polygon outline = notched_wall();
  const std::vector<Polygon> cells = wall_cells();
  std::vector<PolygonSet> zones;
  const std::vector<Polygon> circles = *relief_zones(outline, false, kTool / 2);
  for (const Polygon& circle : circles) {
    // Each relief circle is grown by the same gap of 2 that cut_vent_grille is given, and becomes
    // a set of its own so that it can be tested alone. This happens before the loop and is not
    // timed.
    zones.push_back(*kolvo::geometry::offset_polygon_set(PolygonSet({circle}), 2, {}));
  }
  std::size_t kept = 0;
  for (auto _ : state) {
    // Started again in each pass, so that the counter reports one selection and not the sum over
    // all iterations.
    kept = 0;
    for (const Polygon& cell : cells) {
      bool clear = true;
      // The first zone that overlaps a cell settles it and ends the search. A cell that is kept
      // has been clipped against all the zones, so the kept cells cost the most.
      for (const PolygonSet& zone : zones) {
        auto common = kolvo::geometry::polygon_intersection(zone, PolygonSet({cell}));
        double area = 0;
        for (const Polygon& p : common->polygons()) area += p.signed_area();
        // The absolute value makes the winding of the result irrelevant. The small threshold lets
        // a cell that only touches a zone, or leaves a sliver from rounding, count as clear: an
        // overlap of 1e-10 is kept.
        if (std::fabs(area) > 1e-9) {
          clear = false;
          break;
        }
      }
      kept += clear ? 1 : 0;
    }
    benchmark::DoNotOptimize(kept);
  }
  state.counters["cells"] = static_cast<double>(cells.size());
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_CutVentGrilleWithoutBoxTest)->Unit(benchmark::kMillisecond);

// The text must parse and read as a definition, since both results are dereferenced directly.
Definition definition_of(const std::string& text) {
  return *read_definition(*parse_toml(text));
}

void BM_AddPartVentsEndWall(benchmark::State& state) {
  // The part's name, end, must match the one passed to add_part_vents below. Inner quotes, as in
  // 'hex', remain in the value after the TOML is parsed.
  const Definition definition = definition_of(R"(
[parts.end]
outline = { rectangle = [600, 400] }
marks = [{ box_vents = { role = "end", length = 800, width = 600, height = 400, web = 2, border = 4, letter_w = 0, letter_h = 0, end_panel_w = 120, handle = "'no'", pattern = "'hex'", size = 5, edge = "'clip'" } }]
)");
  ValueMap values;
  // The cutter goes in twice, here for the scope and below in the settings. Change both together,
  // or the two will disagree.
  values.insert_or_assign("TOOL", ExprValue::num(kTool));
  CutParams cut;
  cut.material_thickness = kT;
  kolvo::mark_base::Settings settings;
  settings.set("MACHINING", "router");
  settings.set("TOOL", kTool);
  // The geometry that gets the vents is the notched wall, not the plain rectangle in the
  // definition, so the corner reliefs play their part.
  const PartGeometry wall("end", notched_wall(), kT);
  std::size_t holes = 0;
  for (auto _ : state) {
    // A new scope for each pass, so nothing it may hold is carried over. Making it is part of the
    // measured time.
    EvalScope scope(definition, values, cut);
    auto vented = add_part_vents(wall, scope, "end", std::nullopt, settings);
    if (!vented) state.SkipWithError(vented.error().message.c_str());
    holes = vented ? vented->holes.size() : 0;
    benchmark::DoNotOptimize(vented);
  }
  state.counters["holes"] = static_cast<double>(holes);
}
BENCHMARK(BM_AddPartVentsEndWall)->Unit(benchmark::kMillisecond);

void BM_EngravedPatternsWithLogo(benchmark::State& state) {
  const Definition definition = definition_of(R"(
[parts.face]
outline = { rectangle = [300, 200] }
marks = [{ engraved_pattern = { field = [5, 5, 295, 195], pattern = "'hex'", look = "'inverted'", cell = 5, clear = 1.2, art = ["logo"] } }]
)");
  // The circle sits at the centre of the 300 × 200 face, and its name is the one listed under art
  // in the definition. That name is what ties the shape to the pattern.
  const PartGeometry face =
      kolvo::mark::add_named_polygon(PartGeometry("face", *Polygon::rect(0, 0, 300, 200), kT),
                                     *Polygon::circle(150, 100, 40), "logo", 0);
  std::size_t areas = 0;
  for (auto _ : state) {
    // No values and default cut parameters are enough, as the definition above is written with
    // plain numbers and quoted words.
    EvalScope scope(definition, {}, CutParams{});
    auto patterned = add_engraved_patterns(face, scope, "face");
    if (!patterned) state.SkipWithError(patterned.error().message.c_str());
    areas = patterned ? patterned->fill_areas.size() : 0;
    benchmark::DoNotOptimize(patterned);
  }
  state.counters["areas"] = static_cast<double>(areas);
}
BENCHMARK(BM_EngravedPatternsWithLogo)->Unit(benchmark::kMillisecond);

}  // namespace
