// Every catalog product at its defaults and presets, assembled through the
// product interface: the fold closes over the mates (every copy placed, one
// placed part per cut copy, names as cut), and the assembled and printed STEP
// texts read back in OpenCASCADE as closed solids of the volumes they should
// have.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include "assembly/assembled_view.h"
#include "assembly/model.h"
#include "assembly/solids/item_step.h"
#include "assembly/solids/panel_solid.h"
#include "formats/step_model.h"
#include "geometry/boolean_ops.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/effective_settings.h"
#include "definition/expr/definition_values.h"
#include "product/printed_models.h"
#include "product/product_services.h"
#include "product/spacer_models/spacer_shapes.h"
#include "product/tests/catalog_support.h"
#include "tests/support/step_reference.h"

namespace kolvo::assembly {
namespace catalog_assembly_test {

struct Case {
  std::string label;
  product::Settings settings;
};

std::vector<Case> cases_of(const product::DefinedProduct& product) {
  std::vector<Case> cases;
  const product::Settings defaults = product::catalog::default_settings(product);
  cases.push_back({"defaults", defaults});
  for (const product::PresetRecord& preset : product.presets()) {
    cases.push_back({"preset " + preset.id, mark_base::merge_settings(defaults, preset.values)});
  }
  return cases;
}

// The profile's area (outline less holes, arcs flattened as the solids are)
// times the thickness.
double profile_volume(const part::PartGeometry& g) {
  const geometry::PolygonSet face =
      geometry::polygon_difference(geometry::PolygonSet(std::vector<geometry::Polygon>{g.outline}),
                                   geometry::polygon_union(g.holes, {}).value().polygons())
          .value();
  return geometry::polygons_area(face.polygons()) * g.thickness;
}

// A part's volume as its STEP solid holds it: the profile's, less the
// recesses its mesh cuts where it has any (countersinks stay in the solid).
double solid_volume(const part::PartGeometry& g) {
  const bool recessed =
      std::any_of(g.pockets.begin(), g.pockets.end(), [](const part::Pocket& p) { return !p.countersink; });
  if (!recessed) return profile_volume(g);
  part::PartGeometry uncountersunk = g;
  std::erase_if(uncountersunk.pockets, [](const part::Pocket& p) { return p.countersink.has_value(); });
  const std::vector<SolidTriangle> mesh = build_panel_solid(uncountersunk, false).value();
  double sum = 0;
  for (const SolidTriangle& t : mesh) sum += formats::dot(t.a, formats::cross(t.b, t.c));
  return sum / 6.0;
}

// Products whose pieces or mates do not yet close the fold, each for a fault
// of its product text or builder outside the assembly, with the failure it
// must still show. None is listed now; the list stays for the next one found.
const std::vector<std::pair<std::string, std::string>> kKnownFaults = {};

constexpr std::size_t kMostHolesReadBack = 60;

TEST(CatalogAssembly, EveryProductOfSeveralPiecesAssemblesClosed) {
  product::install_product_services();
  install_assembly_services();
  std::size_t assembled = 0;
  std::vector<std::string> failures;
  std::set<std::string> printed_only;
  std::set<std::string> loose;
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<product::Product> item = source->instantiate();
      const auto& defined = static_cast<const product::DefinedProduct&>(*item);
      for (const Case& c : cases_of(defined)) {
        const std::string where = std::string(item->id()) + " (" + c.label + ")";
        SCOPED_TRACE(where);
        auto pieces = item->cut_pieces(c.settings);
        if (!pieces && !defined.definition().walls && defined.definition().parts.empty()) {
          // Nothing is cut from sheet: its printed models are its item,
          // checked below, and there is nothing to fold.
          printed_only.insert(std::string(item->id()));
          continue;
        }
        if (!pieces) continue;  // the catalog tests judge what does not build
        std::size_t copies = 0;
        for (const part::CutListEntry& entry : *pieces) copies += entry.quantity;
        auto fold = item->fold_frame(c.settings);
        ASSERT_TRUE(fold) << fold.error().message;
        if (copies > 1 && !*fold) {
          // Pieces that no mate joins are loose: the item has no assembled
          // model, and its text no fold.
          auto mates = item->tab_slot_mates(c.settings);
          if (mates && mates->empty()) {
            loose.insert(std::string(item->id()));
            continue;
          }
          failures.push_back(where + ": no fold");
          continue;
        }
        if (!*fold) continue;
        auto mates = item->tab_slot_mates(c.settings);
        if (!mates) {
          failures.push_back(where + ": " + mates.error().message);
          continue;
        }
        auto model = build_assembly_model(*pieces, *mates, FoldPlan::from(**fold));
        if (!model) {
          failures.push_back(where + ": " + model.error().message);
          continue;
        }
        if (!model->unplaced.empty()) {
          failures.push_back(where + ": unplaced " + model->unplaced.front());
          continue;
        }
        auto parts = item->assembly(c.settings);
        ASSERT_TRUE(parts) << parts.error().message;
        ASSERT_TRUE(*parts);
        ASSERT_EQ((*parts)->size(), copies);
        // One placed part per cut copy, named as cut.
        std::map<std::string, std::size_t> cut;
        for (const part::CutListEntry& entry : *pieces) cut[entry.geometry.name] += entry.quantity;
        std::map<std::string, std::size_t> placed;
        std::vector<part::PlacedPart> list;
        for (const auto& part : **parts) {
          ++placed[part->part->name];
          list.push_back(*part);
        }
        EXPECT_EQ(placed, cut);
        ++assembled;
        if (c.label != "defaults") continue;
        // OpenCASCADE takes a minute over a lattice of hundreds of holes
        // under the sanitizers; such items are read back by the solids' own
        // tests, and their fold is checked above.
        std::size_t holes = 0;
        for (const part::PlacedPart& part : list) holes = std::max(holes, part.part->holes.size());
        if (holes > kMostHolesReadBack) continue;
        // The assembled STEP as a CAD program reads it.
        auto text = write_step_model(std::string(item->id()), list);
        ASSERT_TRUE(text) << text.error().message;
        const testing::StepReadBack back = testing::read_step_text(*text);
        ASSERT_TRUE(back.read) << back.failure;
        ASSERT_EQ(back.solids.size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
          EXPECT_TRUE(back.solids[i].closed) << list[i].name;
          const double want = solid_volume(*list[i].part);
          EXPECT_NEAR(back.solids[i].volume, want, 1e-3 * want) << list[i].name;
        }
      }
    }
  }
  for (const std::string& failure : failures) {
    const auto known = std::find_if(kKnownFaults.begin(), kKnownFaults.end(), [&](const auto& entry) {
      return failure.starts_with(entry.first + " (") && failure.find(entry.second) != std::string::npos;
    });
    if (known == kKnownFaults.end()) ADD_FAILURE() << failure;
  }
  // A known fault that is mended is noticed, so that its entry goes.
  for (const auto& [id, fault] : kKnownFaults) {
    EXPECT_TRUE(std::any_of(failures.begin(), failures.end(),
                            [&](const std::string& failure) { return failure.starts_with(id + " ("); }))
        << id << " assembles now: drop it from kKnownFaults";
  }
  EXPECT_GT(assembled, 30u);
  // Only these have no fold to check: the spacers are printed, the clips
  // are loose until they hold two bins.
  EXPECT_EQ(printed_only, std::set<std::string>{"skadis_stud_spacers"});
  EXPECT_EQ(loose, std::set<std::string>{"stackable_bin_clip"});
}

// The cabinet's two sides are cut mirrored, each with its runner lines for
// the drawers, and folded up on either side of the back: both carry their
// lines at the same heights, 16 mm over each opening's floor. Sides placed
// the wrong way round would show the right side's lines mirrored up the
// height.
TEST(CatalogAssembly, CabinetSidesCarryTheirRunnerLinesOverTheOpeningsFloors) {
  product::install_product_services();
  install_assembly_services();
  std::unique_ptr<product::Product> item = product::catalog::catalog_product("cabinet");
  ASSERT_NE(item, nullptr);
  const auto& defined = static_cast<const product::DefinedProduct&>(*item);
  product::Settings settings = product::catalog::default_settings(defined);
  settings.set("FILL", std::string("drawers"));
  settings.set("OPENINGS", 3.0);
  auto parts = item->assembly(settings);
  ASSERT_TRUE(parts) << parts.error().message;
  ASSERT_TRUE(*parts);
  auto scope = defined.scope(product::settings_with_identity_defaults(defined.definition(), settings));
  ASSERT_TRUE(scope) << scope.error().message;
  const double opening = scope->number("OPENING_H").value();
  const double t = scope->number("t").value();
  double floor = INFINITY;
  for (const auto& part : **parts) {
    if (part->part->name == "top_bottom") floor = std::min(floor, part::placed_part_bounds_3d(*part).max[2]);
  }
  std::set<long> want;
  for (int k = 0; k < 3; ++k) want.insert(std::lround((floor + k * (opening + t) + 16) * 1000));
  std::size_t sides = 0;
  for (const auto& part : **parts) {
    if (part->part->name != "side") continue;
    ++sides;
    std::set<long> heights;
    for (const geometry::Polygon& mark : part->part->engrave_contours) {
      const geometry::Rect& box = mark.bounds();
      const part::Vec3 at =
          part::frame_point(part->frame, {(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2, 0});
      heights.insert(std::lround(at[2] * 1000));
    }
    EXPECT_EQ(heights, want) << part->name;
  }
  EXPECT_EQ(sides, 2u);
}

// The volume each printed model must have: the 48-gon tube, the tetrahedron
// less its two tips (each a 1/64 of it), the spacer's footprint times height.
double printed_volume(const product::PrintedModel& model, const definition::SpecTable& entry,
                      const std::map<std::string, double>& numbers) {
  if (model.name == "standoff") {
    const double ring = numbers.at("d") * numbers.at("d") / 4 - numbers.at("bore") * numbers.at("bore") / 4;
    return 0.5 * 48 * std::sin(2 * std::numbers::pi / 48) * ring * numbers.at("length");
  }
  if (model.name == "die") {
    const double a = numbers.at("edge");
    return a * a * a / (6 * std::sqrt(2.0)) * (1 - 2.0 / 64);
  }
  for (const auto& shape : product::spacers::kSpacerShapes) {
    if (shape.file == "skadis_" + model.name) return product::spacers::spacer_volume(shape);
  }
  ADD_FAILURE() << "no volume for " << model.name << " of " << entry.name;
  return 0;
}

TEST(CatalogAssembly, EveryPrintedModelReadsBackClosedWithItsVolume) {
  product::install_product_services();
  const struct {
    const char* id;
    std::vector<std::pair<std::string, std::string>> values;
    std::size_t models;
  } items[] = {{"royal_game_of_ur", {}, 1}, {"skadis_panel", {{"MOUNT_HOLES", "strips"}}, 1},
               {"skadis_stud_spacers", {}, 2}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.id);
    std::unique_ptr<product::Product> product = product::catalog::catalog_product(item.id);
    ASSERT_NE(product, nullptr);
    const auto& defined = static_cast<const product::DefinedProduct&>(*product);
    product::Settings settings = product::catalog::default_settings(defined);
    for (const auto& [key, value] : item.values) settings.set(key, value);
    auto models = product->printed_models(settings);
    ASSERT_TRUE(models) << models.error().message;
    ASSERT_EQ(models->size(), item.models);
    auto scope = defined.scope(settings);
    ASSERT_TRUE(scope) << scope.error().message;
    std::size_t k = 0;
    for (const definition::SpecTable& entry : defined.definition().printed) {
      if (!definition::eval_condition(*scope, entry.when).value()) continue;
      const product::PrintedModel& model = *(*models)[k++];
      std::map<std::string, double> numbers;
      for (const char* key : {"d", "bore", "length", "edge"}) {
        if (entry.arg(key) != nullptr) numbers[key] = definition::spec_table_require_number(*scope, entry, key).value();
      }
      std::string text;
      if (model.step_text) {
        text = *model.step_text;
      } else {
        std::vector<formats::Solid> solids;
        for (const product::ModelBody& body : model.bodies) solids.push_back(body.solid);
        text = formats::StepModel::create(model.name, std::move(solids)).value().to_step().value();
      }
      const testing::StepReadBack back = testing::read_step_text(text);
      ASSERT_TRUE(back.read) << back.failure;
      ASSERT_EQ(back.solids.size(), 1u) << model.name;
      EXPECT_TRUE(back.solids[0].closed) << model.name;
      for (const auto& shape : product::spacers::kSpacerShapes) {
        if (shape.file != "skadis_" + model.name) continue;
        const std::array<double, 3> extent{shape.width, shape.depth, shape.height};
        for (int axis = 0; axis < 3; ++axis) {
          EXPECT_NEAR(back.solids[0].max[axis] - back.solids[0].min[axis], extent[axis], 1e-6) << model.name;
        }
      }
      const double want = printed_volume(model, entry, numbers);
      EXPECT_NEAR(back.solids[0].volume, want, 1e-6 * want) << model.name;
    }
    EXPECT_EQ(k, models->size());
  }
  // The panel's standoffs are one per screw.
  std::unique_ptr<product::Product> panel = product::catalog::catalog_product("skadis_panel");
  const auto& defined = static_cast<const product::DefinedProduct&>(*panel);
  product::Settings settings = product::catalog::default_settings(defined);
  settings.set("MOUNT_HOLES", std::string("strapping"));
  auto models = panel->printed_models(settings).value();
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]->count, defined.scope(settings).value().number("skadis_panel.mounts").value());
}

}  // namespace
}  // namespace kolvo::assembly
