// The stackable bin and its clip build for real at their defaults, at every
// preset and at every choice, and with the faces decorated: every piece
// validates (finite, no zero-length edge, holes inside the outline by
// Boost.Geometry), every part is cut as often as its text's copies say, and
// the products pass their own checks and give their readouts. Any failure
// fails here, "not built yet" included. The bin's linked pair finds its clip
// frames from the text.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "product/builders/bin_builders.h"
#include "product/defined_pack.h"
#include "product/effective_settings.h"
#include "definition/expr/definition_values.h"
#include "product/tests/catalog_pieces.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace catalog_bins_test {

using part::CutListEntry;
using part::PartGeometry;

using namespace catalog;  // NOLINT: the shared catalog helpers

Variation with_values(const std::string& id, const std::string& what,
                      const std::vector<std::pair<std::string, mark_base::SettingValue>>& values) {
  std::unique_ptr<Product> product = catalog_product(id);
  Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
  for (const auto& [key, value] : values) settings.set(key, value);
  return {what, settings};
}

// Every variation builds, each part cut as often as its text says; returns
// the names of the pieces cut in any of them.
std::map<std::string, std::size_t> walk(const std::string& id, std::vector<Variation> extra = {}) {
  std::map<std::string, std::size_t> seen;
  std::unique_ptr<Product> product = catalog_product(id);
  EXPECT_NE(product, nullptr) << id;
  if (product == nullptr) return seen;
  const auto& defined = static_cast<const DefinedProduct&>(*product);
  VariationCounts counts;
  std::vector<Variation> all = variations(defined, counts);
  for (Variation& v : extra) all.push_back(std::move(v));
  walk_variations(*product, all, [&](const Variation& variation, const std::string& where,
                                     const std::vector<CutListEntry>& pieces) {
    std::map<std::string, std::uint32_t> cut;
    for (const CutListEntry& entry : pieces) {
      expect_valid(entry.geometry, where + ", " + entry.geometry.name);
      EXPECT_FALSE(cut.contains(entry.geometry.name)) << where << ": " << entry.geometry.name << " twice";
      cut[entry.geometry.name] = entry.quantity;
      ++seen[entry.geometry.name];
    }
    EXPECT_EQ(cut, text_copies(defined, variation.settings, where)) << where;
  });
  return seen;
}

TEST(CatalogBins, StackableBinBuildsWithItsClipsBarsAndDecorations) {
  const std::string id = "stackable_bin";
  std::unique_ptr<Product> product = catalog_product(id);
  ASSERT_NE(product, nullptr);
  VariationCounts counts;
  variations(static_cast<const DefinedProduct&>(*product), counts);
  EXPECT_GT(counts.presets, 0u);
  EXPECT_GT(counts.choices, 0u);
  const auto seen = walk(
      id, {with_values(id, "clips, bars and link", {{"CLIPS", std::string("pair")}, {"JIG", std::string("bars")},
                                                      {"LINK", std::string("clip")}}),
           with_values(id, "no maker's mark", {{"MAKER_MARK", std::string("no")}}),
           with_values(id, "patterned faces",
                       {{"SIDE_DECOR", std::string("pattern")}, {"INSIDE_DECOR", std::string("pattern")}}),
           with_values(id, "FRONT 0.2", {{"FRONT", 0.2}}),
           with_values(id, "FRONT 0.8", {{"FRONT", 0.8}})});
  // Every part of the text is cut somewhere along the walk.
  for (const char* part : {"bottom", "back", "retainer", "left_side", "right_side", "cross_bar", "clip"}) {
    EXPECT_GT(seen.count(part), 0u) << part;
  }
}

TEST(CatalogBins, StackableBinClipBuilds) {
  const auto seen = walk("stackable_bin_clip", {with_values("stackable_bin_clip", "COUNT=7", {{"COUNT", 7.0}})});
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.count("clip"), 1u);
}

TEST(CatalogBins, TheDecorationsEngraveTheirFaces) {
  const std::string id = "stackable_bin";
  std::unique_ptr<Product> product = catalog_product(id);
  ASSERT_NE(product, nullptr);
  auto engraved = [&](const Variation& variation) {
    std::map<std::string, bool> marked;
    auto pieces = product->cut_pieces(variation.settings);
    EXPECT_TRUE(pieces) << pieces.error().message;
    for (const CutListEntry& entry : pieces ? *pieces : std::vector<CutListEntry>{}) {
      const PartGeometry& g = entry.geometry;
      marked[g.name] = !g.engrave_contours.empty() || !g.fill_areas.empty() || !g.score_paths.empty();
    }
    return marked;
  };
  const auto sides = engraved(with_values(id, "sides", {{"SIDE_DECOR", std::string("pattern")},
                                                        {"MAKER_MARK", std::string("no")}}));
  EXPECT_TRUE(sides.at("left_side") && sides.at("right_side"));
  EXPECT_FALSE(sides.at("back") || sides.at("bottom") || sides.at("retainer"));
  const auto inside = engraved(with_values(id, "inside", {{"INSIDE_DECOR", std::string("pattern")},
                                                          {"MAKER_MARK", std::string("no")}}));
  EXPECT_TRUE(inside.at("back"));
  EXPECT_FALSE(inside.at("left_side") || inside.at("right_side") || inside.at("bottom"));
}

// The linked pair's clips come from the text's own "clip" part, placed by the
// frames the text names.
TEST(CatalogBins, TheLinkedPairFindsItsClipFrames) {
  std::unique_ptr<Product> product = catalog_product("stackable_bin");
  ASSERT_NE(product, nullptr);
  const auto& defined = static_cast<const DefinedProduct&>(*product);
  const definition::Definition& definition = defined.definition();
  ASSERT_TRUE(definition.linked.has_value());
  ASSERT_TRUE(definition.linked->clips.has_value());
  const definition::LinkedClips& clips = *definition.linked->clips;
  EXPECT_EQ(clips.frames, "bin_clip_frames");
  const definition::PartDef* clip = definition.parts.find(clips.part);
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->bin_clip.has_value());
  EXPECT_EQ(clips.roles, (std::vector<std::string>{"clip_front", "clip_back"}));
  for (const char* link : {"none", "clip"}) {
    Settings settings = default_settings(defined);
    settings.set("LINK", std::string(link));
    auto scope = defined.scope(settings_with_identity_defaults(definition, settings));
    ASSERT_TRUE(scope) << scope.error().message;
    auto frames = bin_clip_frames(*scope);
    ASSERT_TRUE(frames) << link << ": " << frames.error().message;
    const double w = scope->number("W").value();
    const double t = scope->number("t").value();
    const double lift = scope->number("fit.lift").value();
    EXPECT_NEAR(frames->first.origin[0] + 5 + t + lift / 2, w, 1e-9) << link;
    EXPECT_NEAR(frames->second.origin[0], frames->first.origin[0], 1e-12) << link;
    EXPECT_LT(frames->first.origin[1], 12) << link;  // the front clip sits at the front
    EXPECT_GT(frames->second.origin[1], 12) << link;
  }
}

// The bin's checks refuse what its pieces cannot be built from, in their words.
TEST(CatalogBins, TheChecksRefuseWhatCannotBeBuilt) {
  struct Case {
    std::vector<std::pair<std::string, mark_base::SettingValue>> set;
    std::string start;
  };
  const std::vector<Case> cases{
      {{{"SIZE", std::string("custom")}, {"D", 60.0}}, "D must be at least "},
      {{{"SIZE", std::string("custom")}, {"FRONT", 0.0}}, "FRONT 0.00 leaves no room for the retainer's mortises"},
  };
  std::unique_ptr<Product> product = catalog_product("stackable_bin");
  ASSERT_NE(product, nullptr);
  for (const Case& c : cases) {
    Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
    for (const auto& [key, value] : c.set) settings.set(key, value);
    Status checked = product->check(settings);
    ASSERT_FALSE(checked.has_value()) << c.start;
    EXPECT_TRUE(checked.error().message.starts_with(c.start)) << checked.error().message;
    // The refusal stands for a piece that would not be sound.
    auto pieces = product->cut_pieces(settings);
    bool sound = pieces.has_value() && !pieces->empty();
    for (const CutListEntry& entry : pieces ? *pieces : std::vector<CutListEntry>{}) {
      sound = sound && validate_whole(entry.geometry).has_value();
      sound = sound && testing::outline_and_holes_fault(entry.geometry).empty();
    }
    EXPECT_FALSE(sound) << c.start;
  }
}

}  // namespace
}  // namespace kolvo::product
