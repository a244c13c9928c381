// The vent size migration's worked numbers: the closed form of the patterns
// without a tiling, the bisection over a tiling's open fraction, and open
// fractions that no cell size reaches.
#include <gtest/gtest.h>

#include "design/store/migrations.h"
#include "design/store/tests/migration_fixture.h"
#include "product/builders/patterns/tile_pattern.h"
#include "product/builders/patterns/tiling.h"

namespace kolvo::design::store {
namespace vent_size_test {

using namespace testing;
using Rows = std::vector<std::string>;

std::string number(Connection& db, std::int64_t set_id, std::string_view key) {
  return value(db, "SELECT COALESCE(real_value, integer_value) FROM param WHERE set_id = " + std::to_string(set_id) +
                       " AND key = '" + std::string(key) + "'");
}

std::string vent_params(Connection& db, std::int64_t set_id) {
  std::string out;
  for (const std::string& row : params(db, set_id)) out += row + " ";
  return out;
}

TEST(VentSize, ReplacesOpenFractionAndHoleByCellSize) {
  const struct {
    std::string_view product;
    std::string_view rows;  // SQL-free: "KEY=value" reals and texts, space separated
    std::string_view after;
  } cases[] = {
      {"produce_box", "VENT_WEB=3", "VENT_WEB=real:3.0 VENT_SIZE=real:20.0 "},
      {"coaster", "VENT_OPEN=0.55", "VENT_SIZE=real:5.74 "},
      {"coaster", "VENT_OPEN=0.8 VENT_HOLE=2", "VENT_SIZE=real:16.94 "},
      {"coaster", "T=3", "T=real:3.0 "},
      {"coaster", "VENT_OPEN=1", "VENT_SIZE=real:4.0 "},  // no cell size reaches it: the hole
      {"coaster", "VENT_OPEN=1 VENT_PATTERN=brick", "VENT_PATTERN=text:brick VENT_SIZE=real:4.0 "},
      {"coaster", "VENT_WEB=0 VENT_PATTERN=brick", "VENT_WEB=real:0.0 VENT_PATTERN=text:brick VENT_SIZE=real:4.0 "},
      {"rack_blank", "BAFFLE_VENT_OPEN=0.55 BAFFLE_VENT_HOLE=1 VENT_WEB=2.5",
       "VENT_WEB=real:2.5 VENT_SIZE=real:7.18 BAFFLE_VENT_SIZE=real:7.18 "},
      {"tray", "VENT_OPEN=0.55", "VENT_OPEN=real:0.55 "},
  };
  for (const auto& each : cases) {
    Connection db = database_through(20);
    add_design(db);
    add_item(db, 1, 0, each.product);
    std::string rows(each.rows);
    std::size_t start = 0;
    while (start < rows.size()) {
      std::size_t end = rows.find(' ', start);
      if (end == std::string::npos) end = rows.size();
      std::string row = rows.substr(start, end - start);
      std::string key = row.substr(0, row.find('='));
      std::string text = row.substr(row.find('=') + 1);
      if (text == "brick") {
        add_text(db, own_set(1), key, text);
      } else {
        add_real(db, own_set(1), key, std::stod(text));
      }
      start = end + 1;
    }
    migrate_through(db, 21);
    EXPECT_EQ(vent_params(db, own_set(1)), each.after) << each.product << " " << each.rows;
    migrate_rest(db);
  }
}

TEST(VentSize, TiledPatternSizeReachesTheOpenFraction) {
  Connection db = database_through(20);
  add_design(db);
  add_item(db, 1, 0, "coaster");
  add_text(db, own_set(1), "VENT_PATTERN", "brick");
  add_real(db, own_set(1), "VENT_OPEN", 0.5);
  add_real(db, own_set(1), "VENT_HOLE", 0.1);
  migrate_through(db, 21);
  double size = std::stod(number(db, own_set(1), "VENT_SIZE"));
  // size = 2 (s - w/2), rounded to hundredths: the tiling at s is open 0.5.
  const product::Tiling* tiling = product::vent_tiling(product::tile_pattern_from_name("brick"));
  ASSERT_NE(tiling, nullptr);
  double scale = size / 2 + 1;
  EXPECT_NEAR(product::tiling_open_fraction(*tiling, scale, 1), 0.5, 0.01);
  migrate_rest(db);
}

// The migration sizes tiled vents through the live tiling code (the other
// patterns by a closed form): what it gives for every pattern at two open
// fractions is pinned here, so that a change to a tiling that would change how
// old designs open fails this test first.
TEST(VentSize, EveryPatternsSizeIsPinned) {
  const struct {
    std::string_view pattern;
    double open;
    double hole;
    std::string_view size;
  } cases[] = {
      {"hexagons", 0.55, 1, "5.74"},
      {"hexagons", 0.3, 2.5, "2.5"},
      {"cairo", 0.55, 1, "5.74"},
      {"cairo", 0.3, 2.5, "2.5"},
      {"triangles", 0.55, 1, "5.74"},
      {"triangles", 0.3, 2.5, "2.5"},
      {"squares", 0.55, 1, "5.74"},
      {"squares", 0.3, 2.5, "2.5"},
      {"rhombille", 0.55, 1, "5.74"},
      {"rhombille", 0.3, 2.5, "2.5"},
      {"asanoha", 0.55, 1, "5.74"},
      {"asanoha", 0.3, 2.5, "2.5"},
      {"kisrhombille", 0.55, 1, "5.74"},
      {"kisrhombille", 0.3, 2.5, "2.5"},
      {"trihexagonal", 0.55, 1, "8.88"},
      {"trihexagonal", 0.3, 2.5, "3.44"},
      {"octagons", 0.55, 1, "7.3"},
      {"octagons", 0.3, 2.5, "3.02"},
      {"brick", 0.55, 1, "3.92"},
      {"brick", 0.3, 2.5, "2.5"},
      {"basketweave", 0.55, 1, "3.92"},
      {"basketweave", 0.3, 2.5, "2.5"},
  };
  for (const auto& each : cases) {
    Connection db = database_through(20);
    add_design(db);
    add_item(db, 1, 0, "coaster");
    add_text(db, own_set(1), "VENT_PATTERN", std::string(each.pattern));
    add_real(db, own_set(1), "VENT_OPEN", each.open);
    add_real(db, own_set(1), "VENT_HOLE", each.hole);
    migrate_through(db, 21);
    const std::string size = number(db, own_set(1), "VENT_SIZE");
    EXPECT_EQ(size, each.size) << each.pattern << " open " << each.open << " hole " << each.hole;
    migrate_rest(db);
  }
}

}  // namespace
}  // namespace kolvo::design::store
