// The assembly planner as a guide waits on it, and the item preview's
// picture. Goals: the copy order search plus the moves for the cabinet at its
// defaults under 2 s; render_assembly_view at 512 px under 100 ms.
// The cabinet's mates do not close yet (its sides are cut under one name), so
// its runs report the product's sentence; the produce box and the dice tower
// (which has steps of its own) stand beside it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "assembly/assembled_view.h"
#include "assembly/assembly_moves.h"
#include "assembly/copy_order.h"
#include "assembly/model.h"
#include "assembly/render/assembly_view.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/product_services.h"
#include "product/tests/catalog_product.h"

namespace {

using namespace kolvo;
using namespace kolvo::assembly;

using kolvo::product::catalog::catalog_product;

// Builds a catalog product's assembly model once, then times either the full planning of its moves
// or one 512 px picture of it. item_of gathers what both need, plan runs the ordered stages from
// copy order to moves, and run_plan and run_render wrap them as benchmark bodies. Loading stays
// outside the timed loops. A failure at any stage comes back as a Result, and the runner reports
// its message as the skip reason and leaves.
struct Item {
  AssemblyModel model;
  std::string root;
  double clearance = 0.0;
  std::vector<product::AssemblyStep> steps;
};

// Both service installs come before the product lookup. Everything is asked of one Settings
// object, so pieces, fold, mates and steps describe the same configuration.
Result<Item> item_of(const std::string& id) {
  product::install_product_services();
  install_assembly_services();
  std::unique_ptr<product::Product> product = catalog_product(id);
  if (!product) return fail("no such product");
  const mark_base::Settings settings({}, std::make_shared<mark_base::ReadKeyRecord>());
  KOLVO_TRY(const auto pieces, product->cut_pieces(settings));
  KOLVO_TRY(const auto fold, product->fold_frame(settings));
  // The fold is optional even when the call succeeds, so it is tested before being dereferenced
  // for the model and the root name.
  if (!fold) return fail("no fold");
  KOLVO_TRY(const auto mates, product->tab_slot_mates(settings));
  KOLVO_TRY(AssemblyModel model, build_assembly_model(pieces, mates, FoldPlan::from(*fold)));
  KOLVO_TRY(auto steps, product->subassembly_plan(settings));
  return Item{std::move(model), fold->root, assembly_fit_clearance(settings), std::move(steps)};
}

// Order (when the product gives no steps), sequence, motions and moves.
Result<std::size_t> plan(const Item& item) {
  const std::vector<part::PlacedPart>& posed = item.model.built;
  // A copy, since the search below may fill it. The item stays unchanged, so each iteration of a
  // product without steps pays for the search again.
  std::vector<product::AssemblyStep> steps = item.steps;
  if (steps.empty()) {
    KOLVO_TRY(steps, find_copy_order(item.model, item.root, posed, item.clearance));
  }
  KOLVO_TRY(const AssemblySequence sequence, build_assembly_sequence(item.model, steps, item.root));
  const MotionLengths lengths = motion_lengths_for(posed, item.clearance);
  // Motions and weights run parallel to the sequence's steps, one entry each per step. Three
  // steps, the first with nothing placed before it and the others travelling 40 and 25, give
  // weights 0, 40, 25 and an empty first motion.
  std::vector<std::optional<StepMotion>> motions;
  std::vector<double> weights;
  for (const SequenceStep& step : sequence.steps) {
    if (step.placed_before.empty()) {
      motions.emplace_back();
      weights.push_back(0);
      continue;
    }
    auto motion = find_step_motion(step, names_to_set(step.placed_before), posed, lengths, unchanged_poses());
    if (!motion) return fail(motion.error().message);
    // The travel is read before the motion is moved from on the next line.
    weights.push_back(motion->travel);
    motions.push_back(std::move(*motion));
  }
  MoveInput input{posed, sequence.steps, ExplodedModel::over(posed, std::move(motions), std::move(weights)), {},
                  item.clearance};
  KOLVO_TRY(const auto moves, plan_assembly_moves(input));
  return moves.size();
}

// The moves counter holds the last iteration's count and is set only when every iteration planned
// successfully.
void run_plan(benchmark::State& state, const std::string& id) {
  auto item = item_of(id);
  if (!item) return state.SkipWithError(item.error().message.c_str());
  std::size_t moves = 0;
  for (auto _ : state) {
    auto planned = plan(*item);
    if (!planned) return state.SkipWithError(planned.error().message.c_str());
    moves = *planned;
    benchmark::DoNotOptimize(moves);
  }
  state.counters["moves"] = static_cast<double>(moves);
}

// The picture uses only the built parts, yet item_of must still get through mates and steps, so a
// failure there skips this run too.
void run_render(benchmark::State& state, const std::string& id) {
  auto item = item_of(id);
  if (!item) return state.SkipWithError(item.error().message.c_str());
  for (auto _ : state) {
    auto image = render_assembly_view(item->model.built, 512);
    if (!image) return state.SkipWithError(image.error().message.c_str());
    benchmark::DoNotOptimize(image->pixels.data());
  }
}

void BM_PlanCabinet(benchmark::State& state) { run_plan(state, "cabinet"); }
void BM_PlanProduceBox(benchmark::State& state) { run_plan(state, "produce_box"); }
void BM_PlanDiceTower(benchmark::State& state) { run_plan(state, "dice_tower"); }
void BM_RenderCabinet512(benchmark::State& state) { run_render(state, "cabinet"); }
void BM_RenderDiceTower512(benchmark::State& state) { run_render(state, "dice_tower"); }
void BM_RenderGameBox512(benchmark::State& state) { run_render(state, "royal_game_of_ur"); }

}  // namespace

// Times print in milliseconds, so the 2 s planning goal reads as 2000 and the picture's goal as
// 100.
BENCHMARK(BM_PlanCabinet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanProduceBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanDiceTower)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderCabinet512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderDiceTower512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderGameBox512)->Unit(benchmark::kMillisecond);
