// What the catalog tests share: the settings an item starts with, the
// variations a product is walked through (defaults, each preset, each choice
// alternative, and for the long sweeps every form option, bound and seeded
// random set) and the validity of a built piece as every consumer needs it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/float_text.h"
#include "product/defined_pack.h"
#include "mark_base/settings.h"
#include "part/part_geometry.h"
#include "product/tests/catalog_product.h"

namespace kolvo::product::catalog {

inline void set_scalar(Settings& settings, const std::string& name, const definition::Scalar& value) {
  if (const bool* flag = value.as_bool()) {
    settings.set(name, mark_base::SettingValue(std::string(*flag ? "true" : "false")));
  } else if (const double* number = value.as_num()) {
    settings.set(name, mark_base::SettingValue(*number));
  } else {
    settings.set(name, mark_base::SettingValue(*value.as_text()));
  }
}

// The values of the product's own parameters as an item starts with them,
// then what a derived product fixes.
inline Settings default_settings(const DefinedProduct& product) {
  const definition::Definition& definition = product.definition();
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
    Settings with = mark_base::merge_settings(defaults, preset.values);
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
    std::function<void(const Variation& variation, const std::string& where, const std::vector<part::CutListEntry>& pieces)>;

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
    for (const part::CutListEntry& entry : *pieces) EXPECT_GE(entry.quantity, 1u) << where << ", " << entry.geometry.name;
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
inline Status validate_whole(const part::PartGeometry& piece) {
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

// The room the nest has on the default board (1200 × 600) of the default
// router stock: the 5 mm clamping border and the 3.175 mm cut width off each
// edge (half the 9.35 mm spacing, 4.675 mm, is less).
constexpr double kBoardEdge = 5.0 + 3.175;
constexpr double kBoardWidth = 1200.0 - 2 * kBoardEdge;
constexpr double kBoardLength = 600.0 - 2 * kBoardEdge;

// Whether the nest can place the piece on an empty default board: as built,
// or a quarter turn where the piece may turn.
inline bool fits_board(const part::PartGeometry& piece) {
  const geometry::Rect& box = piece.outline.bounds();
  const double a = box.max_x - box.min_x;
  const double b = box.max_y - box.min_y;
  const bool may_turn = piece.orientation == 2;
  return (a <= kBoardWidth + 1e-6 && b <= kBoardLength + 1e-6) ||
         (may_turn && b <= kBoardWidth + 1e-6 && a <= kBoardLength + 1e-6);
}

// The settings with each "KEY=value" of a set as the sweeps print it laid
// over them: a value that reads whole as a number is one, any other a text.
inline Settings with_settings_text(Settings settings, const std::string& text) {
  std::string rest = text;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string word = rest.substr(0, space);
    rest = space == std::string::npos ? "" : rest.substr(space + 1);
    if (word.empty()) continue;
    const std::size_t eq = word.find('=');
    EXPECT_NE(eq, std::string::npos) << word;
    if (eq == std::string::npos) continue;
    const std::string key = word.substr(0, eq);
    const std::string value = word.substr(eq + 1);
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (end != value.c_str() && *end == '\0') {
      settings.set(key, number);
    } else {
      settings.set(key, value);
    }
  }
  return settings;
}

// The stocks the sweeps build every product under.
struct Stock {
  const char* name;
  std::vector<std::pair<const char*, double>> values;
};

inline const Stock kStocks[] = {
    {"the default stock", {}},
    {"3 mm stock", {{"T", 3.0}}},
    {"12 mm stock", {{"T", 12.0}}},
    {"stock without a tab recess", {{"TAB_RECESS", 0.0}}},
};

// Defaults, presets and choices, then each option of the item's form that
// the choices left out (the tilings' lists), each number of the form at its
// bounds, then the seeded random sets over the whole form.
inline std::vector<Variation> sweep_variations(const DefinedProduct& product, std::size_t random_sets, std::uint64_t seed) {
  VariationCounts counts;
  std::vector<Variation> all = variations(product, counts);
  auto form = product.item_settings_schema();
  EXPECT_TRUE(form.has_value()) << product.id();
  if (!form) return all;
  const Settings defaults = default_settings(product);
  std::vector<const document::SettingEntry*> entries;
  for (const document::SettingEntry& entry : (*form)->entries) {
    if ((*form)->hidden.contains(entry.key()) || !offered(product, entry.key())) continue;
    entries.push_back(&entry);
  }
  for (const document::SettingEntry* entry : entries) {
    const definition::ParamDef* param = product.definition().params.find(entry->key());
    if (const document::ChoiceSetting* choice = entry->choice()) {
      for (const std::string& option : choice->options) {
        if (param != nullptr && param->choice && param->choice->find(option) != nullptr) continue;
        Settings with = defaults;
        with.set(entry->key(), option);
        all.push_back({entry->key() + "=" + option, with});
      }
    } else if (const document::NumberSetting* number = entry->number()) {
      for (double value : {number->min, number->max}) {
        Settings with = defaults;
        with.set(entry->key(), value);
        all.push_back({entry->key() + "=" + format_display(value), with});
      }
    }
  }
  std::mt19937_64 random(seed ^ std::hash<std::string_view>{}(product.id()));
  for (std::size_t k = 0; k < random_sets; ++k) {
    Settings with = defaults;
    std::string what = "random set " + std::to_string(k) + " (";
    for (const document::SettingEntry* entry : entries) {
      if (const document::NumberSetting* number = entry->number()) {
        double value = std::uniform_real_distribution<double>(number->min, number->max)(random);
        value = number->integer ? std::round(value) : std::round(value * 10) / 10;
        value = std::clamp(value, number->min, number->max);
        with.set(entry->key(), value);
        what += entry->key() + "=" + format_display(value) + " ";
      } else if (const document::ChoiceSetting* choice = entry->choice(); choice && !choice->options.empty()) {
        const std::string& option =
            choice->options[std::uniform_int_distribution<std::size_t>(0, choice->options.size() - 1)(random)];
        with.set(entry->key(), option);
        what += entry->key() + "=" + option + " ";
      }
    }
    all.push_back({what + ")", with});
  }
  return all;
}

// The defaults and `random_sets` seeded random sets of a product, without
// the presets, choices and bounds.
inline std::vector<Variation> random_variations(const DefinedProduct& product, std::size_t random_sets, std::uint64_t seed) {
  std::vector<Variation> all = sweep_variations(product, random_sets, seed);
  std::vector<Variation> kept;
  for (Variation& variation : all) {
    if (variation.what == "defaults" || variation.what.starts_with("random set ")) kept.push_back(std::move(variation));
  }
  return kept;
}

}  // namespace kolvo::product::catalog
