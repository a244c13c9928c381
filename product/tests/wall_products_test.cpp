// The products whose walls the wall panel builder stands: every wall piece at
// the defaults, presets and choices, cut by router and by laser, is a sound
// ring to Boost.Geometry with its holes inside; an odd box wall is its
// unturned build mirrored; and a ring's wrapped window runs on from panel to
// panel as one strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "product/builders/joinery/ring_marks.h"
#include "product/builders/part_builder.h"
#include "product/builders/joinery/wall_panel.h"
#include "product/builders/patterns/fretwork_outline.h"
#include "product/builders/patterns/fretwork_style.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/effective_settings.h"
#include "part/part_faces.h"
#include "part/polygon_moves.h"
#include "product/tests/catalog_support.h"
#include "tests/support/boost_reference.h"

namespace kolvo::product {
namespace wall_products_test {

using catalog::catalog_product;
using BPolygon = reference::Ring;

// An item's starting values: each parameter's default, the first option of a
// choice without one.
Settings item_defaults(const definition::Definition& definition) {
  Settings settings;
  for (const auto& [name, param] : definition.params) {
    if (param.stock.value_or(false)) continue;
    if (param.number) {
      settings.set(name, param.number->default_value);
    } else if (param.count) {
      settings.set(name, param.count->default_value);
    } else if (param.default_value && param.default_value->as_text()) {
      settings.set(name, *param.default_value->as_text());
    } else if (param.default_value && param.default_value->as_num()) {
      settings.set(name, *param.default_value->as_num());
    } else if (param.choice && !param.choice->empty()) {
      settings.set(name, param.choice->begin()->first);
    }
  }
  return settings;
}

struct Variation {
  std::string what;
  Settings settings;
};

// Defaults, every preset and every choice option, each by router and by laser.
std::vector<Variation> sweep(const DefinedProduct& product) {
  const Settings defaults = item_defaults(product.definition());
  std::vector<Variation> base{{"defaults", defaults}};
  std::optional<std::string> selector = product.presets_param();
  for (const PresetRecord& preset : product.presets()) {
    Settings with = mark_base::merge_settings(defaults, preset.values);
    if (selector) with.set(*selector, preset.id);
    base.push_back({"preset " + preset.id, with});
  }
  for (const auto& [name, param] : product.definition().params) {
    if (!param.choice) continue;
    for (const auto& [option, caption] : *param.choice) {
      Settings with = defaults;
      with.set(name, option);
      base.push_back({name + "=" + option, with});
    }
  }
  std::vector<Variation> all;
  for (const Variation& v : base) {
    for (const char* machining : {"router", "laser"}) {
      Settings with = v.settings;
      with.set("MACHINING", std::string(machining));
      all.push_back({v.what + " by " + machining, with});
    }
  }
  return all;
}

BPolygon to_boost(const geometry::Polygon& ring) {
  auto flat = geometry::flatten_arcs(ring, 0.01);
  EXPECT_TRUE(flat.has_value());
  if (!flat) return {};
  return flat->vertices();
}

// Holes may run either way round; Boost is told counter-clockwise.
BPolygon hole_to_boost(const geometry::Polygon& hole) {
  return to_boost(hole.signed_area() < 0 ? hole.reversed() : hole);
}

void expect_sound_wall(const part::PartGeometry& piece, const std::string& where) {
  const geometry::Polygon& outline = piece.outline;
  for (geometry::Point p : outline.vertices()) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << where;
  EXPECT_GT(outline.signed_area(), 0) << where << " runs clockwise";
  const BPolygon body = to_boost(outline);
  EXPECT_EQ(reference::ring_problem(body), "") << where;
  for (std::size_t i = 0; i < piece.holes.size(); ++i) {
    const BPolygon hole = hole_to_boost(piece.holes[i]);
    EXPECT_EQ(reference::ring_problem(hole), "") << where << " hole " << i;
    EXPECT_TRUE(reference::within(hole, body)) << where << " hole " << i << " (" << piece.holes_groups[i]
                                        << ") leaves the outline";
  }
}

// Every position's panel, as the cut list builds it; the cut list itself stops
// after the walls for the products whose assembly grid is not built yet.
TEST(WallProducts, EveryWallPieceIsSoundAcrossTheSweep) {
  for (const char* id : {"project_box", "produce_box", "drawer", "lantern"}) {
    std::unique_ptr<Product> product = catalog_product(id);
    ASSERT_NE(product, nullptr) << id;
    const auto& defined = static_cast<const DefinedProduct&>(*product);
    for (const Variation& v : sweep(defined)) {
      const std::string where = std::string(id) + " at " + v.what;
      const Settings settings = settings_with_identity_defaults(defined.definition(), v.settings);
      auto scope = defined.scope(settings);
      ASSERT_TRUE(scope) << where << ": " << scope.error().message;
      auto sides = scope->wall_sides();
      ASSERT_TRUE(sides) << where;
      ASSERT_FALSE(sides->empty()) << where;
      for (std::uint32_t position = 0; position < sides->size(); ++position) {
        const std::string& part = (*sides)[position];
        auto panel = build_wall_panel(*scope, part, position, settings);
        ASSERT_TRUE(panel) << where << ", " << part << " at " << position << ": " << panel.error().message;
        EXPECT_EQ(panel->name, part);
        expect_sound_wall(*panel, where + ", " + part + " at " + std::to_string(position));
      }
    }
  }
}

// The lantern's base and top ring, which its panels' T-slides pass into.
TEST(WallProducts, TheLanternsPlatesAreSound) {
  std::unique_ptr<Product> product = catalog_product("lantern");
  ASSERT_NE(product, nullptr);
  const auto& defined = static_cast<const DefinedProduct&>(*product);
  for (const Variation& v : sweep(defined)) {
    const Settings settings = settings_with_identity_defaults(defined.definition(), v.settings);
    auto scope = defined.scope(settings);
    ASSERT_TRUE(scope) << v.what;
    for (const char* part : {"base", "top"}) {
      auto plate = build_part(*scope, part, settings);
      ASSERT_TRUE(plate) << v.what << ", " << part << ": " << plate.error().message;
      EXPECT_FALSE(plate->holes.empty()) << v.what << ", " << part << " has no slots";
      expect_sound_wall(*plate, v.what + ", " + part);
    }
  }
}

TEST(WallProducts, AnOddBoxWallIsItsUnturnedBuildMirrored) {
  for (const char* id : {"project_box", "drawer"}) {
    std::unique_ptr<Product> product = catalog_product(id);
    ASSERT_NE(product, nullptr) << id;
    const auto& defined = static_cast<const DefinedProduct&>(*product);
    const Settings settings =
        settings_with_identity_defaults(defined.definition(), item_defaults(defined.definition()));
    auto scope = defined.scope(settings);
    ASSERT_TRUE(scope) << id;
    const std::string part = (*scope->wall_sides())[1];
    auto turned = build_wall_panel(*scope, part, 1, settings);
    ASSERT_TRUE(turned) << id << ": " << turned.error().message;

    definition::Definition unturned = defined.definition();
    unturned.walls->corner.table.push_back(definition::TomlEntry{"reface", definition::TomlValue::string("none"), {}});
    definition::EvalScope plain(unturned, scope->values(), scope->cut_params());
    auto built = build_wall_panel(plain, part, 1, settings);
    ASSERT_TRUE(built) << id << ": " << built.error().message;
    const double length = *plain.wall_side_length(part);
    auto mirrored = part::turned_over(*built, length / 2);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrored->outline, turned->outline) << id;
    EXPECT_EQ(mirrored->holes, turned->holes) << id;
    EXPECT_EQ(mirrored->pockets, turned->pockets) << id;
    EXPECT_EQ(mirrored->score_paths, turned->score_paths) << id;
    EXPECT_EQ(mirrored->windows, turned->windows) << id;
    EXPECT_NE(*built, *turned) << id << ": the odd wall was not turned";
  }
}

// Each panel's window openings, moved back by the panel's offset along the
// strip, lie in the openings of the one pattern traced over the whole strip.
TEST(WallProducts, ARingWindowRunsOnAsOneStrip) {
  std::unique_ptr<Product> product = catalog_product("lantern");
  ASSERT_NE(product, nullptr);
  const auto& defined = static_cast<const DefinedProduct&>(*product);
  Settings values = item_defaults(defined.definition());
  values.set("PATTERN", std::string("waves"));
  const Settings settings = settings_with_identity_defaults(defined.definition(), values);
  auto scope = defined.scope(settings);
  ASSERT_TRUE(scope);
  const double n = *scope->number("walls.sides");
  const double side = *scope->number("walls.side");
  const double tool = *scope->number("tool");
  const double web = std::max(*scope->number("web"), 3.0);
  const double h = *scope->number("walls.height");
  const std::vector<std::string> sides = *scope->wall_sides();

  std::vector<BPolygon> strip;
  // Each opening's box: a window can only lie within an opening whose box
  // holds its own, so the exact test runs on those alone.
  std::vector<geometry::Rect> strip_boxes;
  for (std::uint32_t position = 0; position < sides.size(); ++position) {
    auto panel = build_wall_panel(*scope, sides[position], position, settings);
    ASSERT_TRUE(panel) << position << ": " << panel.error().message;
    const double offset = side * *ring_position_index(*scope, position);
    std::size_t windows = 0;
    for (std::size_t i = 0; i < panel->holes.size(); ++i) {
      if (panel->holes_groups[i] != "window") continue;
      ++windows;
      if (strip.empty()) {
        // The strip as the window's rows give it: traced once, 0 to n × side.
        const FretworkField whole{0, 24, n * side, h - 16, web, tool, tool / 2 + 0.05, true};
        auto cells = trace_fretwork(fretwork_style::kWaves, whole);
        ASSERT_TRUE(cells);
        auto openings = fretwork_outline(*cells, web, tool, tool / 2 + 0.05);
        ASSERT_TRUE(openings);
        for (const geometry::Polygon& opening : *openings) {
          strip.push_back(hole_to_boost(opening));
          strip_boxes.push_back(reference::envelope(strip.back()));
        }
      }
      auto moved = part::translated_polygon(panel->holes[i], offset, 0);
      ASSERT_TRUE(moved);
      BPolygon hole = hole_to_boost(*moved);
      // Shrunk a little, for the flattening of arcs on both sides.
      const reference::Shapes shrunk = reference::buffer(hole, -0.05, reference::BufferJoin::Miter);
      bool inside = false;
      if (!shrunk.parts.empty()) {
        const geometry::Rect box = reference::envelope(shrunk);
        for (std::size_t k = 0; k < strip.size() && !inside; ++k) {
          const geometry::Rect& around = strip_boxes[k];
          if (box.min_x < around.min_x || box.min_y < around.min_y || box.max_x > around.max_x ||
              box.max_y > around.max_y) {
            continue;
          }
          inside = reference::within(shrunk, strip[k]);
        }
      }
      EXPECT_TRUE(inside || shrunk.parts.empty()) << "panel " << position << " window " << i << " is not in the strip";
    }
    EXPECT_GT(windows, 0u) << position;
  }
}

}  // namespace
}  // namespace kolvo::product
