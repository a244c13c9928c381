// Every part of every catalog product at its defaults as a panel mesh: closed,
// outward, and (without engraving) of the volume its flat face and pockets say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "assembly/solids/panel_solid.h"
#include "assembly/solids/tests/mesh_checks.h"
#include "geometry/boolean_ops.h"
#include "product/tests/catalog_support.h"

namespace kolvo::assembly {
namespace catalog_solids_test {

using geometry::Polygon;
using geometry::PolygonSet;

// The flattened face's area times the thickness, less the pockets' area on
// the face times their depth (capped at the thickness); pockets of one depth
// from one face are united first, as grooves that cross share their crossing.
double expected_volume(const part::PartGeometry& g) {
  PolygonSet face = geometry::polygon_difference(PolygonSet(std::vector<Polygon>{g.outline}),
                                                 geometry::polygon_union(g.holes, {}).value().polygons())
                        .value();
  face = flatten_polygons(face.polygons()).value();
  double volume = geometry::polygons_area(face.polygons()) * g.thickness;
  std::map<std::pair<bool, double>, std::vector<Polygon>> by_depth;
  for (const part::Pocket& pocket : g.pockets) {
    by_depth[{pocket.from_front, pocket.depth}].push_back(flatten_polygons({pocket.region}).value().polygons()[0]);
  }
  for (const auto& [key, regions] : by_depth) {
    const double depth = std::clamp(key.second, 0.0, g.thickness);
    if (depth <= 0) continue;
    const PolygonSet united = geometry::polygon_union(regions, {}).value();
    const PolygonSet on_face = geometry::polygon_intersection(face, united).value();
    volume -= geometry::polygons_area(on_face.polygons()) * depth;
  }
  return volume;
}

// Meshes known to come out open, each for a fault outside this folder (none
// now). Each must still be open here, so that a mend is noticed and the entry
// dropped.
const std::set<std::string> kKnownOpen = {};

TEST(CatalogSolids, EveryPartAtItsDefaultsIsAClosedOutwardMeshOfItsVolume) {
  std::size_t parts = 0;
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<product::Product> item = source->instantiate();
      const auto& defined = static_cast<const product::DefinedProduct&>(*item);
      auto pieces = item->cut_pieces(product::catalog::default_settings(defined));
      if (!pieces) continue;  // the catalog tests judge what does not build
      for (const part::CutListEntry& entry : *pieces) {
        const part::PartGeometry& g = entry.geometry;
        const std::string where = std::string(item->id()) + ", " + g.name;
        ++parts;
        auto engraved = build_panel_solid(g, true);
        ASSERT_TRUE(engraved) << where << ": " << engraved.error().message;
        if (kKnownOpen.contains(where)) {
          EXPECT_GT(testing::open_edge_count(*engraved), 0u) << where << " is closed now: drop it from kKnownOpen";
        } else {
          EXPECT_EQ(testing::open_edge_count(*engraved), 0u) << where << " with engraving";
        }
        EXPECT_GT(testing::mesh_volume(*engraved), 0) << where;
        auto plain = build_panel_solid(g, false);
        ASSERT_TRUE(plain) << where << ": " << plain.error().message;
        EXPECT_EQ(testing::open_edge_count(*plain), 0u) << where;
        const double want = expected_volume(g);
        EXPECT_NEAR(testing::mesh_volume(*plain), want, 1e-6 * want) << where;
        EXPECT_LE(testing::mesh_volume(*engraved), testing::mesh_volume(*plain) * (1 + 1e-9)) << where;
      }
    }
  }
  EXPECT_GT(parts, 60u);
}

}  // namespace
}  // namespace kolvo::assembly
