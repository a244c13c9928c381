// The whole catalog swept over its parameter space as a new user would try
// it: every product at its defaults, each preset, each choice, each number at
// its minimum and its maximum, and seeded random sets, under the default stock
// and under stocks of 3 and 12 mm and without a tab recess. Every piece that
// comes back is judged by Boost.Geometry on a flattening of the test's own
// (outline valid, holes inside and apart, material left, no zero-length edge),
// with its engravings, score lines and pockets on the part and off its holes,
// and a piece too large for the board inside its clamping border must be
// named by an item warning. A refusal passes only with a sentence a maker
// would understand. The defaults under the default stock build and fit.
//
// KOLVO_SWEEP_RANDOM sets the random sets per product and stock (3 here; the
// long run in scripts/catalog_sweep.sh takes many), KOLVO_SWEEP_SEED the seed.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>  // NOLINT
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "product/defined_pack.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace {

using namespace catalog;  // NOLINT: the shared catalog helpers

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>;  // counter-clockwise outer ring
using BLine = bg::model::linestring<BPoint>;

// The default board (1200 × 600) inside its 5 mm clamping border.
constexpr double kBoardLong = 1190.0;
constexpr double kBoardShort = 590.0;

std::size_t env_count(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

// The test's own arc flattening: chords at most 2° of turn and 0.002 mm from
// the arc, from the ring's corners and its arcs' centres.
std::vector<BPoint> own_flattening(const geometry::Polygon& ring) {
  std::vector<BPoint> out;
  const auto& v = ring.vertices();
  for (std::size_t i = 0; i < v.size(); ++i) {
    out.emplace_back(v[i].x, v[i].y);
    if (!ring.has_arcs() || !ring.segments()[i].is_arc()) continue;
    const geometry::EdgeSegment& arc = ring.segments()[i];
    const double sag_step = 2.0 * std::acos(std::max(-1.0, 1.0 - 0.002 / arc.radius));
    const double step = std::min(std::numbers::pi / 90.0, sag_step);
    const int chords = std::max(1, static_cast<int>(std::ceil(std::fabs(arc.sweep) / step)));
    for (int k = 1; k < chords; ++k) {
      const double angle = arc.start_angle + arc.sweep * k / chords;
      out.emplace_back(arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle));
    }
  }
  return out;
}

void close_ring(BPolygon::ring_type& ring, bool counter_clockwise) {
  ring.push_back(ring.front());
  if ((bg::area(ring) > 0) != counter_clockwise) std::reverse(ring.begin(), ring.end());
}

BPolygon boost_piece(const PartGeometry& piece) {
  BPolygon polygon;
  for (const BPoint& p : own_flattening(piece.outline)) polygon.outer().push_back(p);
  close_ring(polygon.outer(), true);
  for (const geometry::Polygon& hole : piece.holes) {
    BPolygon::ring_type inner;
    for (const BPoint& p : own_flattening(hole)) inner.push_back(p);
    close_ring(inner, false);
    polygon.inners().push_back(std::move(inner));
  }
  return polygon;
}

bool has_zero_length_edge(const geometry::Polygon& ring) {
  const auto& v = ring.vertices();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (std::hypot(v[(i + 1) % v.size()].x - v[i].x, v[(i + 1) % v.size()].y - v[i].y) <= 1e-9) return true;
  }
  return false;
}

// What is wrong with the piece as Boost.Geometry sees it; empty when nothing.
std::string piece_fault(const PartGeometry& piece) {
  if (has_zero_length_edge(piece.outline)) return "a zero-length outline edge";
  for (const geometry::Polygon& hole : piece.holes) {
    if (has_zero_length_edge(hole)) return "a zero-length hole edge";
  }
  const BPolygon body = boost_piece(piece);
  std::string reason;
  if (!bg::is_valid(body, reason)) return "invalid: " + reason;
  if (!(bg::area(body) > 0)) return "no net area";
  // Marks of a face: closed ones drawn as lines, solid areas and pockets as
  // regions, score lines as lines, each covered by the body.
  auto faces = std::vector<const PartGeometry*>{&piece};
  if (piece.back) faces.push_back(piece.back.get());
  for (const PartGeometry* face : faces) {
    for (const geometry::Polygon& contour : face->engrave_contours) {
      BLine line;
      for (const BPoint& p : own_flattening(contour)) line.push_back(p);
      line.push_back(line.front());
      if (!bg::covered_by(line, body)) return "an engraved line off the part or over a hole";
    }
    auto region_off = [&](const geometry::Polygon& region) {
      BPolygon area;
      for (const BPoint& p : own_flattening(region)) area.outer().push_back(p);
      close_ring(area.outer(), true);
      return !bg::covered_by(area, body);
    };
    // Solid areas are read even-odd: an area may hold its letter's counter.
    bg::model::multi_polygon<BPolygon> solid;
    for (const geometry::Polygon& area : face->fill_areas) {
      BPolygon region;
      for (const BPoint& p : own_flattening(area)) region.outer().push_back(p);
      close_ring(region.outer(), true);
      bg::model::multi_polygon<BPolygon> next;
      bg::sym_difference(solid, region, next);
      solid = std::move(next);
    }
    if (!solid.empty() && !bg::covered_by(solid, body)) return "an engraved area off the part or over a hole";
    for (const Pocket& pocket : face->pockets) {
      if (region_off(pocket.region)) return "a pocket off the part or over a hole";
    }
    for (const geometry::Path& path : face->score_paths) {
      BLine line;
      for (const geometry::Point& p : path.vertices) line.emplace_back(p.x, p.y);
      if (line.size() >= 2 && !bg::covered_by(line, body)) return "a score line off the part or over a hole";
    }
  }
  return {};
}

bool fits_board(const PartGeometry& piece) {
  const geometry::Rect& box = piece.outline.bounds();
  const double a = box.max_x - box.min_x;
  const double b = box.max_y - box.min_y;
  return std::max(a, b) <= kBoardLong + 1e-9 && std::min(a, b) <= kBoardShort + 1e-9;
}

// A refusal a maker can act on: a sentence without code names (a lower-case
// word joined by "_" outside quotes, "::"), internal forms ("got ", "must be
// >") or a negative length.
bool reads_as_a_maker_sentence(const std::string& message) {
  if (message.size() < 12) return false;
  std::string unquoted;
  bool quoted = false;
  for (char c : message) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      unquoted += c;
    }
  }
  for (const char* internal : {"::", "got ", "must be >", "must be <"}) {
    if (unquoted.find(internal) != std::string::npos) return false;
  }
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 1; i + 1 < unquoted.size(); ++i) {
    const char c = unquoted[i];
    if (c == '_' && (lower(unquoted[i - 1]) || digit(unquoted[i - 1])) && lower(unquoted[i + 1])) return false;
    if (c == '-' && unquoted[i - 1] == ' ' && digit(unquoted[i + 1])) return false;
  }
  return true;
}

struct Stock {
  const char* name;
  std::vector<std::pair<const char*, double>> values;
};

const Stock kStocks[] = {
    {"the default stock", {}},
    {"3 mm stock", {{"T", 3.0}}},
    {"12 mm stock", {{"T", 12.0}}},
    {"stock without a tab recess", {{"TAB_RECESS", 0.0}}},
};

// Defaults, presets and choices, then each option of the item's form that
// the choices left out (the tilings' lists), each number of the form at its
// bounds, then the seeded random sets over the whole form.
std::vector<Variation> sweep_variations(const DefinedProduct& product, std::size_t random_sets, std::uint64_t seed) {
  VariationCounts counts;
  std::vector<Variation> all = variations(product, counts);
  auto form = product.item_settings_schema();
  EXPECT_TRUE(form.has_value()) << product.id();
  if (!form) return all;
  const Settings defaults = default_settings(product);
  std::vector<const design::SettingEntry*> entries;
  for (const design::SettingEntry& entry : (*form)->entries) {
    if ((*form)->hidden.contains(entry.key()) || !offered(product, entry.key())) continue;
    entries.push_back(&entry);
  }
  for (const design::SettingEntry* entry : entries) {
    const ParamDef* param = product.definition().params.find(entry->key());
    if (const design::ChoiceSetting* choice = entry->choice()) {
      for (const std::string& option : choice->options) {
        if (param != nullptr && param->choice && param->choice->find(option) != nullptr) continue;
        Settings with = defaults;
        with.set(entry->key(), option);
        all.push_back({entry->key() + "=" + option, with});
      }
    } else if (const design::NumberSetting* number = entry->number()) {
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
    for (const design::SettingEntry* entry : entries) {
      if (const design::NumberSetting* number = entry->number()) {
        double value = std::uniform_real_distribution<double>(number->min, number->max)(random);
        value = number->integer ? std::round(value) : std::round(value * 10) / 10;
        value = std::clamp(value, number->min, number->max);
        with.set(entry->key(), value);
        what += entry->key() + "=" + format_display(value) + " ";
      } else if (const design::ChoiceSetting* choice = entry->choice(); choice && !choice->options.empty()) {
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

class CatalogSweep : public testing::TestWithParam<std::size_t> {};

// Not in CI until the faults it still finds are mended (see the README's
// list); scripts/catalog_sweep.sh runs it.
TEST_P(CatalogSweep, DISABLED_NoInvalidPieceAndOnlyClearRefusals) {
  const Stock& stock = kStocks[GetParam()];
  const bool default_stock = stock.values.empty();
  const std::size_t random_sets = env_count("KOLVO_SWEEP_RANDOM", 3);
  const std::uint64_t seed = env_count("KOLVO_SWEEP_SEED", 132);
  std::size_t built = 0;
  std::size_t refused = 0;
  for (const std::string& folder : pack_folders()) {
    auto pack = load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<Product> product = source->instantiate();
      const auto& defined = static_cast<const DefinedProduct&>(*product);
      // The other stocks take the defaults, the bounds and the random sets.
      std::vector<Variation> all = sweep_variations(defined, random_sets, seed);
      for (const Variation& variation : all) {
        Settings settings = variation.settings;
        for (const auto& [key, value] : stock.values) settings.set(key, value);
        const std::string where = std::string(product->id()) + " at " + variation.what + " on " + stock.name;
        auto pieces = product->cut_pieces(settings);
        if (!pieces) {
          ++refused;
          const Error& error = pieces.error();
          EXPECT_NE(error.code, "not_built") << where << ": " << error.message;
          EXPECT_TRUE(reads_as_a_maker_sentence(error.message)) << where << " refuses with: " << error.message;
          // A product with no parts of its own (printed, or not yet authored) says so.
          const bool has_parts = !defined.definition().parts.empty() || defined.definition().walls.has_value();
          EXPECT_FALSE(has_parts && default_stock && variation.what == "defaults") << where << ": " << error.message;
          continue;
        }
        ++built;
        EXPECT_FALSE(pieces->empty()) << where;
        auto warnings = product->warnings(settings);
        ASSERT_TRUE(warnings.has_value()) << where << ": " << warnings.error().message;
        for (const CutListEntry& entry : *pieces) {
          const std::string fault = piece_fault(entry.geometry);
          EXPECT_TRUE(fault.empty()) << where << ", " << entry.geometry.name << ": " << fault;
          if (fits_board(entry.geometry)) continue;
          EXPECT_FALSE(default_stock && variation.what == "defaults")
              << where << ": " << entry.geometry.name << " does not fit the default board";
          const bool named = std::any_of(warnings->begin(), warnings->end(), [&](const std::string& text) {
            return text.find("\"" + entry.geometry.name + "\"") != std::string::npos;
          });
          EXPECT_TRUE(named) << where << ": " << entry.geometry.name << " is larger than the board, unwarned";
        }
      }
    }
  }
  std::cout << stock.name << ": " << built << " built, " << refused << " refused\n";
  EXPECT_GT(built, refused);
}

INSTANTIATE_TEST_SUITE_P(Stocks, CatalogSweep, testing::Range<std::size_t>(0, std::size(kStocks)));

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace {

using namespace catalog;  // NOLINT: the shared catalog helpers

// The protractor marks the centre its degrees are read about, up from the
// middle of its baseline, at every radius.
TEST(CatalogScales, TheProtractorMarksItsCentre) {
  std::unique_ptr<Product> protractor = catalog_product("protractor");
  ASSERT_NE(protractor, nullptr);
  for (double radius : {40.0, 100.0, 300.0}) {
    Settings settings = default_settings(static_cast<const DefinedProduct&>(*protractor));
    settings.set("RADIUS", radius);
    auto pieces = protractor->cut_pieces(settings);
    ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
    const PartGeometry& piece = pieces->front().geometry;
    const bool marked = std::any_of(piece.score_paths.begin(), piece.score_paths.end(), [](const geometry::Path& p) {
      return p.vertices.size() == 2 && p.vertices[0] == geometry::Point{0, 0} && p.vertices[1].x == 0 &&
             p.vertices[1].y > 2;
    });
    EXPECT_TRUE(marked) << radius;
  }
}

}  // namespace
}  // namespace kolvo::product
