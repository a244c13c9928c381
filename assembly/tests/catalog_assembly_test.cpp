// Every catalog product at its defaults and presets, assembled through the
// product interface: the fold closes over the mates (every copy placed, one
// placed part per cut copy, names as cut), and the assembled and printed STEP
// texts read back in OpenCASCADE as closed solids of the volumes they should
// have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <map>
#include <string>

#include "assembly/assembled_view.h"
#include "assembly/model.h"
#include "assembly/solids/item_step.h"
#include "export/formats/step_model.h"
#include "geometry/boolean_ops.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/printed_models.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"
#include "tests/support/step_reference.h"

namespace kolvo::assembly {
namespace {

struct Case {
  std::string label;
  product::Settings settings;
};

std::vector<Case> cases_of(const product::DefinedProduct& product) {
  std::vector<Case> cases;
  const product::Settings defaults = product::catalog::default_settings(product);
  cases.push_back({"defaults", defaults});
  for (const product::PresetRecord& preset : product.presets()) {
    cases.push_back({"preset " + preset.id, mark::merge_settings(defaults, preset.values)});
  }
  return cases;
}

// The profile's area (outline less holes, arcs flattened as the solids are)
// times the thickness.
double profile_volume(const product::PartGeometry& g) {
  const geometry::PolygonSet face =
      geometry::polygon_difference(geometry::PolygonSet(std::vector<geometry::Polygon>{g.outline}),
                                   geometry::polygon_union(g.holes, {}).value().polygons())
          .value();
  return geometry::polygons_area(face.polygons()) * g.thickness;
}

// Products whose pieces or mates do not yet close the fold, each for a fault
// of its product text or builder outside the assembly: the cabinet's mates
// name its sides by role while its pieces are both cut as "side"; the
// drawer's ribs and the rack rail's ears have no mates; the rack drawer's and
// rack shelf's mates place one piece twice; the lantern's hinge pivot names
// no arm; two loose clips have nothing to hold them together.
const std::vector<std::pair<std::string, std::string>> kKnownFaults = {
    {"cabinet", "names a part not in the cut list: side_right"},
    {"drawer", "unplaced rib"},
    {"rack_rail", "unplaced ear"},
    {"rack_drawer", "places another copy of"},
    {"rack_shelf", "places another copy of"},
    {"lantern", "pivot has no arm"},
    {"stackable_bin_clip", "unplaced clip"},
};

constexpr std::size_t kMostHolesReadBack = 60;

TEST(CatalogAssembly, EveryProductOfSeveralPiecesAssemblesClosed) {
  product::install_product_services();
  install_assembly_services();
  std::size_t assembled = 0;
  std::vector<std::string> failures;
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
        if (!pieces) continue;  // the catalog tests judge what does not build
        std::size_t copies = 0;
        for (const product::CutListEntry& entry : *pieces) copies += entry.quantity;
        auto fold = item->fold_frame(c.settings);
        ASSERT_TRUE(fold) << fold.error().message;
        if (copies > 1 && !*fold) {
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
        for (const product::CutListEntry& entry : *pieces) cut[entry.geometry.name] += entry.quantity;
        std::map<std::string, std::size_t> placed;
        std::vector<product::PlacedPart> list;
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
        for (const product::PlacedPart& part : list) holes = std::max(holes, part.part->holes.size());
        if (holes > kMostHolesReadBack) continue;
        // The assembled STEP as a CAD program reads it.
        auto text = write_step_model(std::string(item->id()), list);
        ASSERT_TRUE(text) << text.error().message;
        const testing::StepReadBack back = testing::read_step_text(*text);
        ASSERT_TRUE(back.read) << back.failure;
        ASSERT_EQ(back.solids.size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
          EXPECT_TRUE(back.solids[i].closed) << list[i].name;
          const double want = profile_volume(*list[i].part);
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
}

}  // namespace
}  // namespace kolvo::assembly
