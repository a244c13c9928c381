// Every compiled-in product, at its defaults, each preset and each choice,
// asked for its joint mates through the producers' table: never declined,
// the same answer when asked again, and every mate it gives passes its check
// with finite numbers; no family answers "not built". The kind families'
// mates are cross-checked against the parts their builders cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "geometry/measures.h"
#include "product/build/cut_list.h"
#include "product/build/cut_list_parts.h"
#include "product/build/joinery/mates/mate_producers.h"
#include "product/build/part_builder.h"
#include "product/build/joinery/tab_slot_mates.h"
#include "product/defined_pack.h"
#include "product/effective_settings.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace {

using namespace catalog;  // NOLINT: the shared catalog helpers

bool finite(const TabSlotMate& m) {
  bool ok = std::isfinite(m.clearance) && std::isfinite(m.depth) && std::isfinite(m.angle);
  for (const auto& p : m.tabEdge) ok = ok && std::isfinite(p.x) && std::isfinite(p.y);
  for (const auto& p : m.slotLine) ok = ok && std::isfinite(p.x) && std::isfinite(p.y);
  for (double v : m.further) ok = ok && std::isfinite(v);
  return ok;
}

// Whether the product is one of the families with a producer of its own
// kind, whose mates are checked against the built parts.
bool kind_family(const Definition& definition) {
  for (const auto& entry : definition.parts) {
    const PartDef& part = entry.second;
    if (part.dice_tower || part.ur_box || part.rack_mini || part.rack_cantilever || part.rack_shelf ||
        part.rack_manager || part.rack_baffle || part.cabinet) {
      return true;
    }
  }
  return false;
}

double distance_to_outline(const geometry::Polygon& outline, geometry::Point p) {
  const std::vector<geometry::Point>& v = outline.vertices();
  double best = INFINITY;
  for (std::size_t i = 0; i < v.size(); ++i) {
    best = std::min(best, geometry::distance_to_segment(p, v[i], v[(i + 1) % v.size()]));
  }
  return best;
}

// Each mate names parts cut for the item; its tab edge's ends lie on the
// built tab part's outline (within the joint's depth, where tabs or fingers
// stand proud of it) and its slot line lies within the slot part.
void expect_mates_agree_with_parts(EvalScope& scope, const Settings& settings, const Mates& mates,
                                   const std::string& where, std::map<std::string, std::size_t>& checked) {
  auto cut = parts_to_build(scope);
  ASSERT_TRUE(cut) << where << ": " << cut.error().message;
  std::map<std::string, PartGeometry> built;
  auto part = [&](const std::string& name) -> const PartGeometry* {
    if (std::find(cut->begin(), cut->end(), name) == cut->end()) return nullptr;
    auto found = built.find(name);
    if (found == built.end()) {
      auto piece = build_part(scope, name, settings);
      EXPECT_TRUE(piece) << where << " " << name << ": " << piece.error().message;
      if (!piece) return nullptr;
      found = built.emplace(name, std::move(piece).value()).first;
    }
    return &found->second;
  };
  // A box's walls are built from the walls as a whole, and their mates are
  // the general producer's, checked with the boxes.
  std::vector<std::string> walls;
  if (scope.definition().walls) {
    auto sides = scope.wall_sides();
    ASSERT_TRUE(sides) << where << ": " << sides.error().message;
    walls = std::move(sides).value();
  }
  auto is_wall = [&](const std::string& name) { return std::find(walls.begin(), walls.end(), name) != walls.end(); };
  for (const TabSlotMate& mate : mates) {
    if (is_wall(mate.tabPart) || is_wall(mate.slotPart)) continue;
    const std::string what = where + ": " + mate.tabPart + " into " + mate.slotPart;
    const PartGeometry* tab = part(mate.tabPart);
    const PartGeometry* slot = part(mate.slotPart);
    ASSERT_NE(tab, nullptr) << what << ": the tab part is not cut";
    ASSERT_NE(slot, nullptr) << what << ": the slot part is not cut";
    // A finger box's fingers stand a whole board proud of their joint line
    // at the corners, past the depth its mates give (T less the recess).
    const double reach = mate.kind == MateKind::Finger ? std::max(mate.depth, tab->thickness) : mate.depth;
    for (const geometry::Point& p : mate.tabEdge) {
      EXPECT_LE(distance_to_outline(tab->outline, p), reach + 1e-6) << what << " tab edge (" << p.x << ", " << p.y << ")";
    }
    ++checked[mate.tabPart + " into " + mate.slotPart];
    const geometry::Rect& box = slot->outline.bounds();
    for (const geometry::Point& p : mate.slotLine) {
      EXPECT_TRUE(p.x >= box.min_x - 1e-6 && p.x <= box.max_x + 1e-6 && p.y >= box.min_y - 1e-6 &&
                  p.y <= box.max_y + 1e-6)
          << what << " slot line (" << p.x << ", " << p.y << ")";
    }
  }
}

TEST(CatalogMates, EveryProductAnswersSoundMatesOrSaysWhy) {
  VariationCounts counts;
  std::size_t with_mates = 0;
  std::set<std::string> not_built;
  std::map<std::string, std::size_t> checked;  // kind family mates checked against their parts
  for (const std::string& folder : pack_folders()) {
    auto pack = load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<Product> product = source->instantiate();
      const auto& defined = static_cast<const DefinedProduct&>(*product);
      for (const Variation& variation : variations(defined, counts)) {
        const std::string where = std::string(product->id()) + " at " + variation.what;
        auto scope = defined.scope(effective_settings(defined.definition(), variation.settings));
        if (!scope) continue;  // the catalog test reports a scope that does not build
        MateAnswer answer = producer_mates(*scope);
        ASSERT_FALSE(answer.is_declined()) << where;
        auto again = defined.scope(effective_settings(defined.definition(), variation.settings));
        ASSERT_TRUE(again);
        EXPECT_EQ(producer_mates(*again), answer) << where << ": asked twice";
        if (answer.is_failed()) {
          EXPECT_FALSE(answer.error().message.empty()) << where;
          if (answer.error().code == "not_built") not_built.insert(answer.error().message);
          continue;
        }
        with_mates += answer.list().empty() ? 0 : 1;
        for (const TabSlotMate& mate : answer.list()) {
          auto checked = check_tab_slot_mate(mate);
          ASSERT_TRUE(checked) << where << ": " << checked.error().message;
          EXPECT_EQ(*checked, mate) << where;
          EXPECT_TRUE(finite(mate)) << where << ": " << mate.tabPart << " into " << mate.slotPart;
        }
        if (kind_family(defined.definition())) {
          expect_mates_agree_with_parts(*scope, variation.settings, answer.list(), where, checked);
        }
      }
    }
  }
  EXPECT_GT(with_mates, 0u);  // the sweep reached products that have joints
  // The kind families reached the check against their built parts.
  for (const char* joint : {"floor into side", "cross_baffle into back", "back into side_right", "rail into side",
                            "top_bottom into face"}) {
    EXPECT_GT(checked[joint], 0u) << joint;
  }
  // Every family's producer is built: none answers "not built".
  EXPECT_TRUE(not_built.empty()) << *not_built.begin();

}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace {

using namespace catalog;  // NOLINT: the shared catalog helpers

// The families the defined product assembles itself and does not yet: each
// must still answer exactly so, and a built one must leave the list.
const std::map<std::string, std::string> kNotBuiltFamilies{
    {"jack_o_lantern", "a pumpkin stem's assembly is not built yet"},
};

bool own_family(const Definition& definition) {
  for (const auto& entry : definition.parts) {
    const PartDef& part = entry.second;
    if (part.tray || part.divider_tray || part.divider || part.frustum || part.stackable_bin || part.pocket_stand) return true;
  }
  return false;
}

// Slot 24 itself, over the whole catalog: it answers every product (the
// families not built yet fail so by name), each mate passes its check, and
// the families the defined product assembles itself give mates whose edges
// lie on the pieces their builders cut.
TEST(CatalogMates, TheProductSlotAnswersEveryProduct) {
  VariationCounts counts;
  std::set<std::string> families_seen;
  std::size_t own_mates = 0;
  for (const std::string& folder : pack_folders()) {
    auto pack = load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<Product> product = source->instantiate();
      const auto& defined = static_cast<const DefinedProduct&>(*product);
      const std::string id(product->id());
      for (const Variation& variation : variations(defined, counts)) {
        const std::string where = id + " at " + variation.what;
        const Settings settings = effective_settings(defined.definition(), variation.settings);
        auto mates = product->tab_slot_mates(settings);
        if (auto family = kNotBuiltFamilies.find(id); family != kNotBuiltFamilies.end()) {
          ASSERT_FALSE(mates) << where;
          EXPECT_EQ(mates.error().code, "not_built") << where;
          EXPECT_EQ(mates.error().message, family->second) << where;
          families_seen.insert(id);
          continue;
        }
        // The lantern's hinge names no turning part and no arm: a known fault
        // of its text (the handle is not authored).
        if (id == "lantern") {
          ASSERT_FALSE(mates) << where;
          EXPECT_EQ(mates.error().message, "pivot has no arm") << where;
          continue;
        }
        auto scope = defined.scope(settings);
        if (!scope) continue;  // the catalog test reports a scope that does not build
        if (!mates) {
          // A refused value: a sentence, never "not built".
          EXPECT_NE(mates.error().code, "not_built") << where << ": " << mates.error().message;
          EXPECT_FALSE(mates.error().message.empty()) << where;
          continue;
        }
        for (const TabSlotMate& mate : *mates) {
          auto checked = check_tab_slot_mate(mate);
          ASSERT_TRUE(checked) << where << ": " << checked.error().message;
          EXPECT_TRUE(finite(mate)) << where << ": " << mate.tabPart << " into " << mate.slotPart;
        }
        if (!own_family(defined.definition())) continue;
        auto cut = build_cut_list(*scope, settings);
        ASSERT_TRUE(cut) << where << ": " << cut.error().message;
        std::map<std::string, const PartGeometry*> built;
        for (const CutListEntry& entry : *cut) built.emplace(entry.geometry.name, &entry.geometry);
        for (const TabSlotMate& mate : *mates) {
          const std::string what = where + ": " + mate.tabPart + " into " + mate.slotPart;
          ASSERT_TRUE(built.contains(mate.tabPart)) << what << ": the tab part is not cut";
          ASSERT_TRUE(built.contains(mate.slotPart)) << what << ": the slot part is not cut";
          const PartGeometry& tab = *built.at(mate.tabPart);
          const PartGeometry& slot = *built.at(mate.slotPart);
          const double reach = mate.kind == MateKind::Finger ? std::max(mate.depth, tab.thickness) : mate.depth;
          for (const geometry::Point& p : mate.tabEdge) {
            EXPECT_LE(distance_to_outline(tab.outline, p), reach + 1e-6)
                << what << " tab edge (" << p.x << ", " << p.y << ")";
          }
          const geometry::Rect& box = slot.outline.bounds();
          for (const geometry::Point& p : mate.slotLine) {
            EXPECT_TRUE(p.x >= box.min_x - 1e-6 && p.x <= box.max_x + 1e-6 && p.y >= box.min_y - 1e-6 &&
                        p.y <= box.max_y + 1e-6)
                << what << " slot line (" << p.x << ", " << p.y << ")";
          }
          ++own_mates;
        }
      }
    }
  }
  EXPECT_EQ(families_seen.size(), kNotBuiltFamilies.size());
  EXPECT_GT(own_mates, 0u);
}

}  // namespace
}  // namespace kolvo::product
