// Every catalog product that assembles, at its defaults and presets, planned
// end to end:
// its own steps (or, without any, the copy order search) give a sequence the
// sequence builder accepts, every step after the first a motion, the moves
// end with every copy where the built model has it, and the item has a
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "assembly/assembled_view.h"
#include "assembly/assembly_moves.h"
#include "assembly/copy_order.h"
#include "assembly/model.h"
#include "assembly/render/assembly_view.h"
#include "assembly/render/view_png.h"
#include "assembly/sequence_builder.h"
#include "assembly/step_motion.h"
#include "base/cancellation.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"

namespace kolvo::assembly {
namespace catalog_planner_test {

// What one case carries from the item to the planner. The root names the copy the search and the
// sequence start from, and empty steps mean the product gives none of its own, which sends the
// test to the copy order search.
struct Planned {
  AssemblyModel model;
  std::string root;
  double clearance = 0.0;
  std::vector<product::AssemblyStep> steps;
};

// The product's model and steps at these settings; none when it has no
// model that closes (the catalog assembly test judges those).
std::optional<Planned> plan_of(const product::Product& item, const mark_base::Settings& settings) {
  auto pieces = item.cut_pieces(settings);
  auto fold = item.fold_frame(settings);
  auto mates = item.tab_slot_mates(settings);
  // The fold is tested twice: the call can fail, and it can succeed without holding a frame. The
  // order matters, since the inner value may be read only after the outer one is known to be
  // there.
  if (!pieces || !fold || !*fold || !mates) return std::nullopt;
  auto model = build_assembly_model(*pieces, *mates, FoldPlan::from(**fold));
  // A model of one part is left out as well: the test is about motions, and a lone part has no
  // step after the first.
  if (!model || !model->unplaced.empty() || model->built.size() < 2) return std::nullopt;
  Planned plan{std::move(*model), (*fold)->root, assembly_fit_clearance(settings), {}};
  auto steps = item.subassembly_plan(settings);
  // Unlike the early returns above, a failure here is a test failure. The plan still goes back
  // with empty steps, so the search gets its turn. The message is read only when the check fails,
  // as the macro evaluates what is streamed into it only then.
  EXPECT_TRUE(steps) << steps.error().message;
  if (steps) plan.steps = *steps;
  return plan;
}

// Products the planner finds no order for, each for a fault of its product
// text or mates outside the planner, and what it says; none today.
const std::vector<std::pair<std::string, std::string>> kKnownFaults = {};

// Compares the origin and all three axes number by number, so a part that sits in the right place
// but is turned or flipped fails too.
void expect_frames_near(const part::Frame3& a, const part::Frame3& b, const std::string& name) {
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(a.origin[k], b.origin[k], 1e-9) << name;
    EXPECT_NEAR(a.u[k], b.u[k], 1e-9) << name;
    EXPECT_NEAR(a.v[k], b.v[k], 1e-9) << name;
    EXPECT_NEAR(a.w[k], b.w[k], 1e-9) << name;
  }
}

// Writes the item's picture where KOLVO_PICTURES names a folder, to be looked at.
void keep_picture(const std::vector<PlacedPart>& parts, const std::string& name) {
  // Without the variable nothing is rendered or written here. The folder has to exist already,
  // since opening a file stream does not create one.
  const char* folder = std::getenv("KOLVO_PICTURES");
  if (folder == nullptr) return;
  auto image = render_assembly_view(parts, 320);
  // An ASSERT in a helper leaves only the helper: the test is marked failed, but the caller goes
  // on with its next line.
  ASSERT_TRUE(image) << image.error().message;
  auto png = encode_view_png(*image);
  ASSERT_TRUE(png) << png.error().text();
  std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

TEST(CatalogPlanner, EveryAssemblingProductGetsASequenceMotionsMovesAndAPicture) {
  product::install_product_services();
  install_assembly_services();
  std::size_t planned = 0;
  std::size_t searched = 0;
  std::vector<std::string> refused;
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<product::Product> item = source->instantiate();
      const auto& defined = static_cast<const product::DefinedProduct&>(*item);
      const mark_base::Settings defaults = product::catalog::default_settings(defined);
      std::vector<std::pair<std::string, mark_base::Settings>> cases{{"defaults", defaults}};
      for (const product::PresetRecord& preset : defined.presets()) {
        cases.emplace_back("preset " + preset.id, mark_base::merge_settings(defaults, preset.values));
      }
      for (const auto& [label, settings] : cases) {
        SCOPED_TRACE(std::string(item->id()) + " (" + label + ")");
        std::optional<Planned> plan = plan_of(*item, settings);
        if (!plan) continue;
        // A reference into the plan, so the model must stay where it is until the case ends. Only
        // the steps of the plan are replaced below.
        const std::vector<PlacedPart>& posed = plan->model.built;
        if (plan->steps.empty()) {
          auto order = find_copy_order(plan->model, plan->root, posed, plan->clearance);
          if (!order) {
            const auto known = std::find_if(kKnownFaults.begin(), kKnownFaults.end(),
                                            [&](const auto& entry) { return entry.first == item->id(); });
            // An entry excuses a refusal only when the item and the message both match; a new
            // message for a listed item still fails. With the list empty, any refusal fails.
            if (known == kKnownFaults.end() || order.error().message != known->second) {
              ADD_FAILURE() << order.error().message;
            } else if (label == "defaults") {
              refused.push_back(known->first);
            }
            continue;
          }
          plan->steps = std::move(*order);
          ++searched;
        }
        auto sequence = build_assembly_sequence(plan->model, plan->steps, plan->root);
        ASSERT_TRUE(sequence) << sequence.error().message;
        const MotionLengths lengths = motion_lengths_for(posed, plan->clearance);
        std::vector<std::optional<StepMotion>> motions;
        std::vector<double> weights;
        for (const SequenceStep& step : sequence->steps) {
          // The copies that start the assembly have nothing to move against. They still get an
          // empty motion and a zero weight, because both lists are matched to the steps by index.
          if (step.placed_before.empty()) {
            motions.emplace_back();
            weights.push_back(0);
            continue;
          }
          auto motion = find_step_motion(step, names_to_set(step.placed_before), posed, lengths, unchanged_poses());
          EXPECT_TRUE(motion) << name_list_text(step.copies) << ": " << motion.error().message;
          // Stopping here leaves fewer motions than steps, which the size check after the loop
          // uses to skip the rest of the case. The failure itself is already recorded.
          if (!motion) break;
          // The weight is the distance the exploded model spreads this step's copies along their
          // direction, so a copy is drawn as far out as its way in is long. It is read before the
          // motion is moved from on the next line.
          weights.push_back(motion->travel);
          motions.push_back(std::move(*motion));
        }
        if (motions.size() != sequence->steps.size()) continue;
        MoveInput input{posed,
                        sequence->steps,
                        ExplodedModel::over(posed, std::move(motions), std::move(weights)),
                        {},
                        plan->clearance};
        auto moves = plan_assembly_moves(input);
        ASSERT_TRUE(moves) << moves.error().message;
        ASSERT_FALSE(moves->empty());
        const std::vector<PlacedPart>& last = moves->back().parts;
        // The sizes must agree before the loop indexes both lists with one counter. The loop also
        // requires the same order of names, not just the same set.
        ASSERT_EQ(last.size(), posed.size());
        for (std::size_t k = 0; k < posed.size(); ++k) {
          EXPECT_EQ(last[k].name, posed[k].name);
          expect_frames_near(last[k].frame, posed[k].frame, posed[k].name);
        }
        auto picture = render_assembly_view(posed, 96);
        ASSERT_TRUE(picture) << picture.error().message;
        // The file names hold the item's id but not the label, so a preset would overwrite the
        // pictures of the defaults.
        if (label == "defaults") {
          keep_picture(posed, std::string(item->id()) + ".png");
          keep_picture(moves->front().parts, std::string(item->id()) + "-exploded.png");
        }
        // A render can succeed and still draw nothing; one pixel that is not zero shows that
        // something was drawn.
        EXPECT_TRUE(
            std::any_of(picture->pixels.begin(), picture->pixels.end(), [](std::uint32_t p) { return p != 0; }));
        ++planned;
      }
    }
  }
  // A known fault that is mended is noticed, so that its entry goes.
  for (const auto& [id, message] : kKnownFaults) {
    EXPECT_NE(std::find(refused.begin(), refused.end(), id), refused.end()) << id << " plans now: drop it";
  }
  // Many cases leave the loop by a continue, so a catalog that skipped them all would otherwise
  // pass. The second floor makes sure the search was used too, not only steps the products bring
  // along.
  EXPECT_GE(planned, 10u);
  EXPECT_GT(searched, 0u);
}

TEST(CatalogPlanner, ACancelledOrderSearchEndsWithTheCancellation) {
  product::install_product_services();
  install_assembly_services();
  auto box = product::catalog::catalog_product("project_box");
  ASSERT_NE(box, nullptr);
  const auto& defined = static_cast<const product::DefinedProduct&>(*box);
  std::optional<Planned> plan = plan_of(*box, product::catalog::default_settings(defined));
  ASSERT_TRUE(plan);
  CancelToken token;
  // Cancelled before the search begins, so the result does not depend on timing.
  token.cancel();
  auto order = run_with_token(
      &token, [&] { return find_copy_order(plan->model, plan->root, plan->model.built, plan->clearance); });
  ASSERT_FALSE(order);
  // The message tells a cancelled search from one that ended because no order exists.
  EXPECT_EQ(order.error().message, kCancelledText);
}

}  // namespace
}  // namespace kolvo::assembly
