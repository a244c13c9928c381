// Settings the geometry cannot take are refused by the product's own check in
// a maker's words, naming the setting and the bound it must reach; the bound
// it names builds, with every piece sound. Narrow trays and lanterns in
// thick stock were refused before by the soundness guard or a joint's
// internal sentence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "product/defined_pack.h"
#include "product/tests/catalog_pieces.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace catalog_limits_test {

using namespace catalog;  // NOLINT: the shared catalog helpers

struct Built {
  std::string refusal;  // empty when built
  bool sound = false;
};

Built build(const std::string& id, double t, const std::string& key, double value, const std::string& also = "") {
  std::unique_ptr<Product> product = catalog_product(id);
  if (product == nullptr) return {"no product " + id, false};
  Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
  settings.set("SIZE", std::string("custom"));
  settings.set("T", t);
  settings.set(key, value);
  settings = with_settings_text(std::move(settings), also);
  if (Status checked = product->check(settings); !checked) return {checked.error().message, false};
  auto pieces = product->cut_pieces(settings);
  if (!pieces) return {"cut: " + pieces.error().message, false};
  bool sound = !pieces->empty();
  for (const part::CutListEntry& entry : *pieces) sound = sound && validate_whole(entry.geometry).has_value();
  return {"", sound};
}

TEST(CatalogLimits, NarrowItemsInThickStockAreRefusedByTheirOwnSentence) {
  struct Case {
    std::string id;
    double t;
    std::string key;
    double value;
    std::string refusal;  // empty: builds
    double bound;         // the least value the sentence names, built in turn
    std::string also;     // other settings, as the sweep prints them
  };
  const std::string tray = "leaves no room between its combs for the dividers: make it at least ";
  const std::string lantern = "has panels too narrow for their feet: make it at least ";
  const std::string pumpkin = "has walls too narrow for their feet: make it at least ";
  const std::vector<Case> cases{
      {"divider_tray", 12, "W", 50, "A 50 mm wide tray in 12 mm stock " + tray + "56 mm wide or use thinner stock.", 56, ""},
      {"divider_tray", 12, "W", 55, "A 55 mm wide tray in 12 mm stock " + tray + "56 mm wide or use thinner stock.", 56, ""},
      {"divider_tray", 11, "W", 51, "A 51 mm wide tray in 11 mm stock " + tray + "52 mm wide or use thinner stock.", 52, ""},
      {"divider_tray", 10, "W", 50, "", 0, ""},
      {"lantern", 9, "WIDTH", 60, "A 60 mm lantern in 9 mm stock " + lantern + "61 mm wide or use thinner stock.", 61, ""},
      {"lantern", 12, "WIDTH", 60, "A 60 mm lantern in 12 mm stock " + lantern + "70 mm wide or use thinner stock.", 70, ""},
      {"lantern", 12, "WIDTH", 69, "A 69 mm lantern in 12 mm stock " + lantern + "70 mm wide or use thinner stock.", 70, ""},
      {"lantern", 8, "WIDTH", 60, "", 0, ""},
      {"jack_o_lantern", 12, "WIDTH", 100, "A 100 mm pumpkin of 10 sides in 12 mm stock " + pumpkin +
       "103 mm wide, give it fewer sides or use thinner stock.", 103, "SIDES=10"},
      {"jack_o_lantern", 12, "WIDTH", 102, "A 102 mm pumpkin of 10 sides in 12 mm stock " + pumpkin +
       "103 mm wide, give it fewer sides or use thinner stock.", 103, "SIDES=10"},
      {"jack_o_lantern", 8, "WIDTH", 100, "", 0, "SIDES=10"},
  };
  for (const Case& c : cases) {
    const std::string where = c.id + " T=" + std::to_string(c.t) + " " + c.key + "=" + std::to_string(c.value);
    const Built built = build(c.id, c.t, c.key, c.value, c.also);
    EXPECT_EQ(built.refusal, c.refusal) << where;
    if (c.refusal.empty()) {
      EXPECT_TRUE(built.sound) << where;
      continue;
    }
    const Built at_bound = build(c.id, c.t, c.key, c.bound, c.also);
    EXPECT_EQ(at_bound.refusal, "") << where << " at the bound it names";
    EXPECT_TRUE(at_bound.sound) << where << " at the bound it names";
  }
}

}  // namespace catalog_limits_test
}  // namespace kolvo::product
