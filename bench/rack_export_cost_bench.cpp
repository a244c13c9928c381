// What a large rack or cabinet item costs an export, and how soon a stop
// ends it: the catalog's rack and cabinet products at the big ends of their
// ranges (vent- and hole-heavy shelves and blanks, a 48 U rail, a 16 U mini
// rack, a 1,200 mm cabinet shelf), in 6 mm stock.
//
//  - BM_PanelSolids/k: every distinct piece of member k extruded once, cold
//    (the triangulation cache emptied). Counters: pieces, triangles, corners
//    (outline and hole vertices): the cost should follow the corners.
//  - BM_ShelfDepth/d: the vented 8 U shelf's pieces at depth d: the same
//    product at growing size, so the cost's growth shows directly.
//  - BM_GuideDocument/k: the item's guide document alone (its steps and
//    assemblies) on one thread: the longest single job of a large export.
//  - BM_ItemGuide/k: the item's guide (document, pictures through one memo,
//    PDF) on 4 threads; counters: panel builds against distinct pieces.
//  - BM_StopDuringGuide/k: the guide's pictures started, cancelled after
//    200 ms; the time from the cancel to the call's end (goal: under 1 s).
//  - BM_StopDuringRender: a 4096 px picture of the shelf, cancelled after
//    100 ms; the time from the cancel to its end.
// Goals: every member's solids under 2 s cold, each guide under 10 s on
// four processors, every stop under 1 s. Here (Release, taskset on four
// processors of a 15-core machine at a load of 16-23 from other builds):
// the shelf's 9 pieces 1.64 s before the welder's coarse cells and the
// sorted edge lists, 0.69 s after; the vented blank 2.97 s, then 1.34 s;
// shelf depth 200 / 400 / 800: 188 / 201 / 670 ms. The shelf's guide (63
// pictures) 13.9 s, building each of its 9 pieces once; stops within 8 ms of
// the cancel for the shelf, 0.28 s for the cantilever shelf (one clip of
// its vents), 57 ms for a 4096 px picture whose whole drawing takes 0.39 s.
// Once a part's body side cut all its holes in one clip (taskset on four
// processors at a load of 14): the shelf's guide document 8.4 s -> 1.6 s on
// one thread, its whole guide 10.4 s -> 4.7 s; shelf depth 200 / 400 / 800
// still 168 / 218 / 680 ms, the caps' ear clipping growing about as the
// corners to the power 1.4 (bench/triangulate_bench.cpp).
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assembly/assembled_view.h"
#include "assembly/render/view_image.h"
#include "assembly/solids/panel_solid.h"
#include "assembly/solids/piece_key.h"
#include "assembly/solids/solid_faces.h"
#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "guide/builder.h"
#include "guide/compose.h"
#include "guide/page_views.h"
#include "guide/picture_memo.h"
#include "product/product_services.h"
#include "product/tests/catalog_product.h"
#include "tests/support/scoped_override.h"

namespace {

using namespace kolvo;
using Clock = std::chrono::steady_clock;
using kolvo::test_support::ScopedOverride;

struct Member {
  const char* product;
  std::vector<std::pair<const char*, mark_base::SettingValue>> params;
};

const std::vector<Member>& members() {
  static const std::vector<Member> all{
      {"rack_shelf", {{"U", 8.0}, {"DEPTH", 800.0}, {"SUPPORTS", 3.0}, {"VENT_TOP", std::string("yes")}}},
      {"rack_shelf_cantilever", {{"U", 8.0}, {"DEPTH", 500.0}, {"VENT", std::string("yes")}, {"VENT_SIZE", 3.0}}},
      {"rack_blank", {{"U", 8.0}, {"FACE", std::string("vents")}, {"VENT_SIZE", 2.0}, {"VENT_WEB", 1.0}}},
      {"rack_mini_10", {{"U", 16.0}, {"DEPTH", 600.0}, {"REAR_RAILS", std::string("yes")}, {"RAIL_HOLES", std::string("square")}}},
      {"rack_rail", {{"U", 48.0}, {"DEPTH", 1000.0}}},
      {"rack_patch_panel", {{"U", 2.0}, {"PORTS", 16.0}}},
      {"rack_drawer", {{"U", 8.0}, {"DEPTH", 500.0}}},
      {"cabinet_shelf", {{"W", 1200.0}, {"D", 800.0}}},
  };
  return all;
}

void install() {
  static const bool installed = [] {
    product::install_product_services();
    assembly::install_assembly_services();
    return true;
  }();
  (void)installed;
}

mark_base::Settings settings_of(const Member& member) {
  mark_base::Settings settings;
  settings.set("T", 6.0);
  for (const auto& [key, value] : member.params) settings.set(key, value);
  return settings;
}

struct Item {
  std::unique_ptr<product::Product> product;
  mark_base::Settings settings;
};

Item item_of(const Member& member) {
  install();
  return {product::catalog::catalog_product(member.product), settings_of(member)};
}

std::size_t corners_of(const part::PartGeometry& g) {
  std::size_t n = g.outline.vertices().size();
  for (const geometry::Polygon& hole : g.holes) n += hole.vertices().size();
  return n;
}

// Every distinct piece once, cold; false with the error set on a failure.
bool time_solids(benchmark::State& state, const std::vector<part::CutListEntry>& pieces) {
  std::size_t triangles = 0, corners = 0;
  for (auto _ : state) {
    assembly::clear_triangulation_cache();
    triangles = corners = 0;
    for (const part::CutListEntry& entry : pieces) {
      auto mesh = assembly::build_panel_solid(entry.geometry, true);
      if (!mesh) {
        state.SkipWithError(mesh.error().message.c_str());
        return false;
      }
      triangles += mesh->size();
      corners += corners_of(entry.geometry);
    }
  }
  state.counters["pieces"] = static_cast<double>(pieces.size());
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["corners"] = static_cast<double>(corners);
  return true;
}

void BM_PanelSolids(benchmark::State& state) {
  const Member& member = members()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(member.product);
  Item item = item_of(member);
  if (!item.product) return state.SkipWithError("no such product");
  auto pieces = item.product->cut_pieces(item.settings);
  if (!pieces) return state.SkipWithError(pieces.error().message.c_str());
  (void)time_solids(state, *pieces);
}
BENCHMARK(BM_PanelSolids)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ShelfDepth(benchmark::State& state) {
  Member member = members()[0];
  member.params[1].second = static_cast<double>(state.range(0));
  Item item = item_of(member);
  auto pieces = item.product->cut_pieces(item.settings);
  if (!pieces) return state.SkipWithError(pieces.error().message.c_str());
  (void)time_solids(state, *pieces);
}
BENCHMARK(BM_ShelfDepth)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond)->Iterations(2);

Result<std::optional<guide::GuideDocument>> document_of(const Item& item) {
  return guide::build_guide_document(*item.product, item.settings, guide::GuideContext{});
}

// The guide's document alone (steps, the assembly and its parts), on one thread.
void BM_GuideDocument(benchmark::State& state) {
  const Member& member = members()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(member.product);
  ScopedOverride pinned(set_processor_count_override, 1);
  Item item = item_of(member);
  for (auto _ : state) {
    auto doc = document_of(item);
    if (!doc) return state.SkipWithError(doc.error().message.c_str());
  }
}
BENCHMARK(BM_GuideDocument)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ItemGuide(benchmark::State& state) {
  const Member& member = members()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(member.product);
  ScopedOverride pinned(set_processor_count_override, 4);
  Item item = item_of(member);
  std::uint64_t builds = 0, meshes = 0;
  std::size_t bytes = 0, views = 0;
  for (auto _ : state) {
    assembly::clear_triangulation_cache();
    auto doc = document_of(item);
    if (!doc) return state.SkipWithError(doc.error().message.c_str());
    if (!*doc) return state.SkipWithError("no guide");
    guide::GuidePictureMemo memo;
    const std::uint64_t before = assembly::panel_solid_builds();
    auto images = guide::render_guide_views(**doc, &memo);
    if (!images) return state.SkipWithError(images.error().message.c_str());
    builds = assembly::panel_solid_builds() - before;
    meshes = memo.solids().meshes();
    views = images->entries.size();
    auto pdf = guide::compose_guide_pdf(**doc, *images);
    if (!pdf) return state.SkipWithError(pdf.error().message.c_str());
    bytes = pdf->size();
  }
  state.counters["pictures"] = static_cast<double>(views);
  state.counters["panel_builds"] = static_cast<double>(builds);
  state.counters["distinct_pieces"] = static_cast<double>(meshes);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ItemGuide)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(1);

// Runs `work` under a token on a thread of its own, cancels it after
// `delay`, and gives the seconds from the cancel to the work's end.
template <class Work>
double stop_latency(std::chrono::milliseconds delay, Work work) {
  const CancelToken token;
  auto ran = std::async(std::launch::async, [&] { return run_with_token(&token, work); });
  std::this_thread::sleep_for(delay);
  const auto cancelled = Clock::now();
  token.cancel();
  (void)ran.get();
  return std::chrono::duration<double>(Clock::now() - cancelled).count();
}

void BM_StopDuringGuide(benchmark::State& state) {
  const Member& member = members()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(member.product);
  ScopedOverride pinned(set_processor_count_override, 4);
  Item item = item_of(member);
  auto doc = document_of(item);
  if (!doc || !*doc) return state.SkipWithError("no guide");
  double worst = 0;
  for (auto _ : state) {
    assembly::clear_triangulation_cache();
    guide::GuidePictureMemo memo;
    const double latency = stop_latency(std::chrono::milliseconds(200), [&] {
      return guide::render_guide_views(**doc, &memo);
    });
    worst = std::max(worst, latency);
    state.SetIterationTime(latency);
  }
  state.counters["worst_stop_s"] = worst;
}
BENCHMARK(BM_StopDuringGuide)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StopDuringRender(benchmark::State& state) {
  ScopedOverride pinned(set_processor_count_override, 4);
  Item item = item_of(members()[0]);
  auto parts = item.product->assembly(item.settings);
  if (!parts || !*parts) return state.SkipWithError("no assembly");
  std::vector<part::PlacedPart> placed;
  for (const auto& part : **parts) placed.push_back(*part);
  const assembly::Point3 direction{1, -1, 0.8};
  // The model is built before the timing: what is timed is the picture.
  (void)assembly::draw_view_image(placed, direction, {{240, 400, 180}, 600, 64});
  double worst = 0, whole = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    (void)assembly::draw_view_image(placed, direction, {{240, 400, 180}, 600, assembly::kMaxViewSide});
    whole = std::chrono::duration<double>(Clock::now() - started).count();
    const double latency = stop_latency(std::chrono::milliseconds(100), [&] {
      return assembly::draw_view_image(placed, direction, {{240, 400, 180}, 600, assembly::kMaxViewSide});
    });
    worst = std::max(worst, latency);
    state.SetIterationTime(latency);
  }
  state.counters["whole_render_s"] = whole;
  state.counters["worst_stop_s"] = worst;
}
BENCHMARK(BM_StopDuringRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
