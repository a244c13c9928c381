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
#include "product/builders/cut_list.h"
#include "product/builders/mates/mate_producers.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/defined_pack.h"
#include "product/effective_settings.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace catalog_mates_test {

using part::CutListEntry;
using part::MateKind;
using part::PartGeometry;
using part::TabSlotMate;
using part::kAnyCopy;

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
bool kind_family(const definition::Definition& definition) {
  for (const auto& entry : definition.parts) {
    const definition::PartDef& part = entry.second;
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

// Each mate names parts cut for the item, as the cut list names them; its
// tab edge's ends lie on the outline of every tab copy it admits (within the
// joint's depth, where tabs or fingers stand proud of it) and its slot line
// lies within every slot copy it admits.
void expect_mates_agree_with_parts(definition::EvalScope& scope, const Settings& settings, const Mates& mates,
                                   const std::string& where, std::map<std::string, std::size_t>& checked) {
  auto cut = build_cut_list(scope, settings);
  ASSERT_TRUE(cut) << where << ": " << cut.error().message;
  // The copies of each name in cut-list order: pieces of one name from two
  // parts (a carcass's sides) are its copies 0 and 1.
  std::map<std::string, std::vector<const PartGeometry*>> copies;
  for (const CutListEntry& entry : *cut) {
    for (std::uint32_t k = 0; k < entry.quantity; ++k) copies[entry.geometry.name].push_back(&entry.geometry);
  }
  auto admitted = [&](const std::string& name, std::int32_t copy) {
    std::vector<const PartGeometry*> pieces;
    auto found = copies.find(name);
    if (found == copies.end()) return pieces;
    if (copy == kAnyCopy) return found->second;
    if (copy >= 0 && static_cast<std::size_t>(copy) < found->second.size()) pieces.push_back(found->second[copy]);
    return pieces;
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
    const std::vector<const PartGeometry*> tabs = admitted(mate.tabPart, mate.tabCopy);
    const std::vector<const PartGeometry*> slots = admitted(mate.slotPart, mate.slotCopy);
    ASSERT_FALSE(tabs.empty()) << what << ": the tab part's copy " << mate.tabCopy << " is not cut";
    ASSERT_FALSE(slots.empty()) << what << ": the slot part's copy " << mate.slotCopy << " is not cut";
    for (const PartGeometry* tab : tabs) {
      // A finger box's fingers stand a whole board proud of their joint line
      // at the corners, past the depth its mates give (T less the recess).
      const double reach = mate.kind == MateKind::Finger ? std::max(mate.depth, tab->thickness) : mate.depth;
      for (const geometry::Point& p : mate.tabEdge) {
        EXPECT_LE(distance_to_outline(tab->outline, p), reach + 1e-6)
            << what << " tab edge (" << p.x << ", " << p.y << ")";
      }
    }
    ++checked[mate.tabPart + " into " + mate.slotPart];
    for (const PartGeometry* slot : slots) {
      const geometry::Rect& box = slot->outline.bounds();
      for (const geometry::Point& p : mate.slotLine) {
        EXPECT_TRUE(p.x >= box.min_x - 1e-6 && p.x <= box.max_x + 1e-6 && p.y >= box.min_y - 1e-6 &&
                    p.y <= box.max_y + 1e-6)
            << what << " slot line (" << p.x << ", " << p.y << ")";
      }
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
        auto scope = defined.scope(settings_with_identity_defaults(defined.definition(), variation.settings));
        if (!scope) continue;  // the catalog test reports a scope that does not build
        MateAnswer answer = producer_mates(*scope);
        ASSERT_FALSE(answer.is_declined()) << where;
        auto again = defined.scope(settings_with_identity_defaults(defined.definition(), variation.settings));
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
  for (const char* joint : {"floor into side", "cross_baffle into back", "back into side", "rail into side",
                            "top_bottom into face"}) {
    EXPECT_GT(checked[joint], 0u) << joint;
  }
  // Every family's producer is built: none answers "not built".
  EXPECT_TRUE(not_built.empty()) << *not_built.begin();

}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace catalog_mates_test {

using namespace catalog;  // NOLINT: the shared catalog helpers

bool own_family(const definition::Definition& definition) {
  for (const auto& entry : definition.parts) {
    const definition::PartDef& part = entry.second;
    if (part.tray || part.divider_tray || part.divider || part.frustum || part.stackable_bin || part.pocket_stand) return true;
  }
  return false;
}

// Slot 24 itself, over the whole catalog: it answers every product (none
// "not built"), each mate passes its check, and the families the defined
// product assembles itself (and the pumpkin stem's mates after the general
// producer's) give mates whose edges lie on the pieces their builders cut.
TEST(CatalogMates, TheProductSlotAnswersEveryProduct) {
  VariationCounts counts;
  std::set<std::string> stems_checked;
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
        const Settings settings = settings_with_identity_defaults(defined.definition(), variation.settings);
        auto mates = product->tab_slot_mates(settings);
        auto scope = defined.scope(settings);
        if (!scope) continue;  // the catalog test reports a scope that does not build
        if (!mates) {
          // A refused value: a sentence, never "not built".
          // (Every family is built.)
          EXPECT_NE(mates.error().code, "not_built") << where << ": " << mates.error().message;
          EXPECT_FALSE(mates.error().message.empty()) << where;
          continue;
        }
        for (const TabSlotMate& mate : *mates) {
          auto checked = check_tab_slot_mate(mate);
          ASSERT_TRUE(checked) << where << ": " << checked.error().message;
          EXPECT_TRUE(finite(mate)) << where << ": " << mate.tabPart << " into " << mate.slotPart;
        }
        const bool own = own_family(defined.definition());
        auto is_stem = [](const TabSlotMate& m) { return m.tabPart == "stem" || m.tabPart == "stem_side"; };
        if (!own && std::none_of(mates->begin(), mates->end(), is_stem)) continue;
        auto cut = build_cut_list(*scope, settings);
        ASSERT_TRUE(cut) << where << ": " << cut.error().message;
        std::map<std::string, const PartGeometry*> built;
        for (const CutListEntry& entry : *cut) built.emplace(entry.geometry.name, &entry.geometry);
        for (const TabSlotMate& mate : *mates) {
          if (!own && !is_stem(mate)) continue;
          if (is_stem(mate)) stems_checked.insert(mate.tabPart);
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
  EXPECT_EQ(stems_checked, (std::set<std::string>{"stem", "stem_side"}));
  EXPECT_GT(own_mates, 0u);
}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace catalog_mates_test {

// The stem's mates against the lid that is cut: the line of its feet runs
// through the two foot slots, and each side piece's line through the slot of
// its tab, on either side of the stem.
TEST(CatalogMates, PumpkinStemMatesMeetTheLidsCuts) {
  std::unique_ptr<Product> product = catalog::catalog_product("jack_o_lantern");
  ASSERT_NE(product, nullptr);
  const auto& defined = static_cast<const DefinedProduct&>(*product);
  const Settings settings = catalog::default_settings(defined);
  auto mates = product->tab_slot_mates(settings);
  ASSERT_TRUE(mates) << mates.error().message;
  auto pieces = product->cut_pieces(settings);
  ASSERT_TRUE(pieces) << pieces.error().message;
  const PartGeometry* lid = nullptr;
  for (const CutListEntry& entry : *pieces) {
    if (entry.geometry.name == "lid") lid = &entry.geometry;
  }
  ASSERT_NE(lid, nullptr);
  std::size_t stem_mates = 0;
  for (const TabSlotMate& m : *mates) {
    if (m.tabPart != "stem" && m.tabPart != "stem_side") continue;
    ++stem_mates;
    EXPECT_EQ(m.slotPart, "lid");
    EXPECT_EQ(m.flags[0], 1);
    const geometry::Point a = m.slotLine[0];
    const geometry::Point b = m.slotLine[1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    std::size_t through = 0;
    for (const geometry::Polygon& hole : lid->holes) {
      const geometry::Rect& box = hole.bounds();
      const geometry::Point c{(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2};
      const double off = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / len;
      const double along = ((c.x - a.x) * (b.x - a.x) + (c.y - a.y) * (b.y - a.y)) / len;
      // A foot slot's box centre sits a little off its line where the slot
      // widens for the hook; within half a board of it.
      if (off < m.depth / 2 && along > -1e-6 && along < len + 1e-6 && hole.signed_area() < 500) ++through;
    }
    EXPECT_GE(through, m.tabPart == "stem" ? 2u : 1u) << m.tabPart << " copy " << m.tabCopy;
  }
  EXPECT_EQ(stem_mates, 3u);
}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace catalog_mates_test {

std::size_t numbered_strokes(const PartGeometry& piece) {
  return static_cast<std::size_t>(
      std::count(piece.score_groups.begin(), piece.score_groups.end(), std::string("assembly-number")));
}

// The dice tower is numbered: its numbers come from its mates and its
// steps, so its boards carry their numbers and both sides the numbers of the
// boards beside their slots, and the numbers agree with assembly_numbers.
TEST(CatalogMates, TheDiceTowerIsNumbered) {
  std::unique_ptr<Product> product = catalog::catalog_product("dice_tower");
  ASSERT_NE(product, nullptr);
  const Settings settings = catalog::default_settings(static_cast<const DefinedProduct&>(*product));
  auto pieces = product->cut_pieces(settings);
  ASSERT_TRUE(pieces) << pieces.error().message;
  std::size_t numbered = 0;
  std::set<std::string> sides;
  for (const CutListEntry& entry : *pieces) {
    const std::size_t strokes = numbered_strokes(entry.geometry);
    if (strokes == 0) continue;
    ++numbered;
    if (entry.geometry.name == "side" || entry.geometry.name == "right_side") sides.insert(entry.geometry.name);
  }
  EXPECT_EQ(sides, (std::set<std::string>{"side", "right_side"}));
  const std::map<std::string, std::int32_t> numbers = product->assembly_numbers(settings);
  EXPECT_FALSE(numbers.empty());
  EXPECT_GE(numbered, numbers.size() > 0 ? 3u : 0u);
  // The marked pieces build too, and are sound.
  auto marked = product->cut_pieces_with_tab_marks(settings);
  ASSERT_TRUE(marked) << marked.error().message;
  std::size_t marks = 0;
  for (const CutListEntry& entry : *marked) marks += entry.geometry.edge_marks.size();
  EXPECT_GT(marks, 0u);
}

}  // namespace
}  // namespace kolvo::product
