// What the catalog tests share: the settings an item starts with, the
// variations a product is walked through (defaults, each preset, each choice
// alternative) and the validity of a built piece as every consumer needs it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "product/defined_pack.h"
#include "mark/base/settings.h"
#include "product/part/part_geometry.h"
#include "product/tests/catalog_product.h"

namespace kolvo::product::catalog {

inline void set_scalar(Settings& settings, const std::string& name, const Scalar& value) {
  if (const bool* flag = value.as_bool()) {
    settings.set(name, mark::SettingValue(std::string(*flag ? "true" : "false")));
  } else if (const double* number = value.as_num()) {
    settings.set(name, mark::SettingValue(*number));
  } else {
    settings.set(name, mark::SettingValue(*value.as_text()));
  }
}

// The values of the product's own parameters as an item starts with them,
// then what a derived product fixes.
inline Settings default_settings(const DefinedProduct& product) {
  const Definition& definition = product.definition();
  Settings settings;
  for (const auto& [name, param] : definition.params) {
    if (param.stock.value_or(false)) continue;
    if (param.number) {
      settings.set(name, param.number->default_value);
    } else if (param.count) {
      settings.set(name, param.count->default_value);
    } else if (param.text) {
      settings.set(name, *param.text);
    } else if (param.default_value) {
      set_scalar(settings, name, *param.default_value);
    } else if (param.choice && !param.choice->empty()) {
      settings.set(name, param.choice->begin()->first);
    }
  }
  if (product.derived()) {
    for (const auto& [name, value] : product.derived()->fixed_values) set_scalar(settings, name, value);
  }
  return settings;
}

// A parameter the item may change: not fixed or hidden by a derived product.
inline bool offered(const DefinedProduct& product, const std::string& name) {
  if (!product.derived()) return true;
  const DerivedFrom& from = *product.derived();
  return !from.fixed_values.contains(name) &&
         std::find(from.hidden_params.begin(), from.hidden_params.end(), name) == from.hidden_params.end();
}

struct Variation {
  std::string what;
  Settings settings;
};

struct VariationCounts {
  std::size_t presets = 0;
  std::size_t choices = 0;
};

// Defaults, then one variation per preset and per choice alternative.
inline std::vector<Variation> variations(const DefinedProduct& product, VariationCounts& counts) {
  Settings defaults = default_settings(product);
  std::vector<Variation> all{{"defaults", defaults}};
  std::optional<std::string> selector = product.presets_param();
  for (const PresetRecord& preset : product.presets()) {
    Settings with = mark::merge_settings(defaults, preset.values);
    if (selector) with.set(*selector, preset.id);
    all.push_back({"preset " + preset.id, with});
    ++counts.presets;
  }
  for (const auto& [name, param] : product.definition().params) {
    if (!param.choice || !offered(product, name)) continue;
    for (const auto& [option, caption] : *param.choice) {
      Settings with = defaults;
      with.set(name, option);
      all.push_back({name + "=" + option, with});
      ++counts.choices;
    }
  }
  return all;
}

// One built variation as a walk hands it on: what it is, where to say it
// failed, and its pieces.
using PiecesVisit =
    std::function<void(const Variation& variation, const std::string& where, const std::vector<CutListEntry>& pieces)>;

// The strict walk of the catalog tests: every variation builds (any refusal
// fails, "not built yet" included), each piece at least once, the item passes
// its checks and answers its readouts (not empty, for products that give
// readouts) and warnings; `visit` then judges the pieces. Returns how many
// variations were walked.
inline std::size_t walk_variations(const Product& product, const std::vector<Variation>& all,
                                   const PiecesVisit& visit = {}, bool gives_readouts = true) {
  for (const Variation& variation : all) {
    const std::string where = std::string(product.id()) + " at " + variation.what;
    auto pieces = product.cut_pieces(variation.settings);
    EXPECT_TRUE(pieces.has_value()) << where << ": " << pieces.error().code << ": " << pieces.error().message;
    if (!pieces) continue;
    EXPECT_FALSE(pieces->empty()) << where;
    for (const CutListEntry& entry : *pieces) EXPECT_GE(entry.quantity, 1u) << where << ", " << entry.geometry.name;
    if (visit) visit(variation, where, *pieces);
    Status checked = product.check(variation.settings);
    EXPECT_TRUE(checked.has_value()) << where << " fails its checks: " << checked.error().message;
    auto readouts = product.readouts(variation.settings);
    EXPECT_TRUE(readouts.has_value()) << where << ": " << readouts.error().message;
    EXPECT_TRUE(!gives_readouts || !readouts || !readouts->empty()) << where;
    auto warnings = product.warnings(variation.settings);
    EXPECT_TRUE(warnings.has_value()) << where << ": " << warnings.error().message;
  }
  return all.size();
}

// A ring every consumer can cut: finite vertices, no edge shorter than 1e-9.
inline Status check_ring(const geometry::Polygon& ring, const std::string& what) {
  const auto& v = ring.vertices();
  if (v.size() < 3) return fail(what + " has " + std::to_string(v.size()) + " vertices");
  for (std::size_t i = 0; i < v.size(); ++i) {
    const geometry::Point a = v[i];
    const geometry::Point b = v[(i + 1) % v.size()];
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) return fail(what + " has a vertex that is not finite");
    if (std::hypot(b.x - a.x, b.y - a.y) <= 1e-9) return fail(what + " has a zero-length edge " + std::to_string(i));
  }
  return ok();
}

// The piece and its back face checked as a whole: mapping through the identity
// validates every level, where `validate` looks at the front only. The outline
// runs counter-clockwise, and every hole lies within its bounds.
inline Status validate_whole(const PartGeometry& piece) {
  auto mapped = piece.map_points([](const geometry::Polygon& p) -> Result<geometry::Polygon> { return p; },
                                 [](const geometry::Path& p) { return p; }, [](geometry::Point p) { return p; });
  if (!mapped) return fail(mapped.error());
  KOLVO_TRY_STATUS(check_ring(piece.outline, "the outline"));
  if (!(piece.outline.signed_area() > 0.0)) return fail("the outline does not run counter-clockwise");
  const geometry::Rect& box = piece.outline.bounds();
  for (std::size_t i = 0; i < piece.holes.size(); ++i) {
    const std::string what = "hole " + std::to_string(i);
    KOLVO_TRY_STATUS(check_ring(piece.holes[i], what));
    const geometry::Rect& hole = piece.holes[i].bounds();
    if (hole.min_x < box.min_x || hole.min_y < box.min_y || hole.max_x > box.max_x || hole.max_y > box.max_y) {
      return fail(what + " reaches outside the outline's bounds");
    }
  }
  return ok();
}

}  // namespace kolvo::product::catalog
