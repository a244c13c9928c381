// The code migrations' worked numbers, through the fixture: rows in the
// layout before the migration, the migration applied, its effect checked,
// then the rest applied and the database checked whole.
#include <gtest/gtest.h>

#include <chrono>

#include "design/store/code_migrations.h"
#include "design/store/migrations.h"
#include "design/store/param_rows.h"
#include "design/store/tests/migration_fixture.h"

namespace kolvo::design::store {
namespace code_migrations_test {

using namespace testing;
using Rows = std::vector<std::string>;

// A dice tower at cut-list position `id - 1`, with its own parameters.
void add_tower(Connection& db, std::int64_t id, std::string_view dice) {
  // Ids start at 1 and positions at 0, so tower 1 lands at position 0, and distinct ids give
  // distinct positions.
  add_item(db, id, id - 1, "dice_tower");
  // An empty `dice` writes no DICE row at all, which is how a test reaches the migration's default
  // die.
  if (!dice.empty()) add_text(db, own_set(id), "DICE", dice);
}

// The result is text, so callers compare with the form SQLite gives a real: 213 stored as a real
// reads back as "213.0". The integer column stands in only where the real one is NULL.
std::string number(Connection& db, std::int64_t set_id, std::string_view key) {
  return value(db, "SELECT COALESCE(real_value, integer_value) FROM param WHERE set_id = " + std::to_string(set_id) +
                       " AND key = '" + std::string(key) + "'");
}

TEST(DiceTowerSize, SetsWidthDepthAndHeightFromTheDie) {
  // Version 9 is the layout just before migration 10, the one under test.
  Connection db = database_through(9);
  add_design(db);
  add_real(db, 1, "T", 5);
  add_real(db, 1, "TOOL", 3.175);
  add_real(db, 1, "CLR", 0.5);
  add_text(db, 1, "MACHINING", "router");
  add_tower(db, 1, "d20");
  add_real(db, own_set(1), "BAFFLES", 3);
  add_tower(db, 2, "d6");
  add_real(db, own_set(2), "W", 10);  // replaced in place
  add_tower(db, 3, "custom");
  // A custom die keeps its W of 10 and gains neither D nor H, while the d6 tower above with the
  // same W is resized to 51.
  add_real(db, own_set(3), "W", 10);
  add_tower(db, 4, "");  // d6 by default
  migrate_through(db, 10);
  // Missing W, D and H rows are appended after the rows already in the set, so BAFFLES keeps its
  // place before them.
  EXPECT_EQ(params(db, own_set(1)),
            (Rows{"DICE=text:d20", "BAFFLES=real:3.0", "W=real:70.0", "D=real:70.0", "H=real:207.0"}));
  EXPECT_EQ(params(db, own_set(2)), (Rows{"DICE=text:d6", "W=real:51.0", "D=real:51.0", "H=real:160.0"}));
  EXPECT_EQ(params(db, own_set(3)), (Rows{"DICE=text:custom", "W=real:10.0"}));
  EXPECT_EQ(params(db, own_set(4)), (Rows{"W=real:51.0", "D=real:51.0", "H=real:160.0"}));
  EXPECT_TRUE(params(db, retained_set(1)).empty());
  migrate_rest(db);
}

TEST(DiceTowerSize, StockValuesComeBeforeTheItems) {
  // A laser stock with a kerf: c = max(0.5 - 0.2, 0); a snug stock has no
  // clearance; without a design row the defaults stand.
  const struct {
    std::string_view name;
    bool design_row;
    std::string_view machining;
    std::string_view snug;
    // Written without its fraction; the check appends ".0" to match a real read back as text.
    std::string_view height;
  } cases[] = {
      {"no design row", false, "", "", "160"},
      {"router", true, "router", "", "160"},
      {"laser", true, "laser", "", "160"},
      {"snug", true, "", "yes", "160"},
  };
  for (const auto& each : cases) {
    // A migrated file cannot serve the next case, so each one starts again from version 9.
    Connection db = database_through(9);
    // Set 1 is the design's stock set. With no design row nothing names it, and the migration has
    // to fall back on its defaults.
    if (each.design_row) add_design(db);
    if (!each.machining.empty()) add_text(db, 1, "MACHINING", each.machining);
    if (!each.snug.empty()) add_text(db, 1, "SNUG", each.snug);
    add_tower(db, 1, "d6");
    migrate_through(db, 10);
    EXPECT_EQ(number(db, own_set(1), "H"), std::string(each.height) + ".0") << each.name;
  }
}

TEST(DiceTowerSize, HostileBaffleCountIsCapped) {
  Connection db = database_through(9);
  add_design(db);
  add_tower(db, 1, "d6");
  // Stepping through 1e15 baffles one by one would not end in any useful time; the migration works
  // with 1000 instead.
  add_real(db, own_set(1), "BAFFLES", 1e15);
  auto start = std::chrono::steady_clock::now();
  migrate_through(db, 10);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));  // a hang guard only
  // 1000 baffles of 51 * 0.62 * tan 35 and 999 gaps of T + 2, above the rest.
  double h = std::stod(number(db, own_set(1), "H"));
  // With the default T of 5 the baffles come to about 22140.6 and the gaps to 6993, so the height
  // must lie between about 29133.6 and 29233.6; the 100 is room for the rest of the tower.
  EXPECT_GT(h, 1000 * 51 * 0.62 * 0.7002075382097097 + 999 * 7);
  EXPECT_LT(h, 1000 * 51 * 0.62 * 0.7002075382097097 + 999 * 7 + 100);
  migrate_rest(db);
}

// Version 15 is the layout just before migration 16. The heights expected in the DiceTowerPassages
// tests go with these stock values, so changing one may mean working the heights out again.
Connection tower_file() {
  Connection db = database_through(15);
  add_design(db);
  add_real(db, 1, "T", 5);
  add_real(db, 1, "TOOL", 3.175);
  add_text(db, 1, "JOINT_FIT", "loose");
  add_real(db, 1, "FIT_LOOSE", 0.2);
  return db;
}

void add_passage_tower(Connection& db, std::int64_t id, std::string_view style, double baffles, double height) {
  add_tower(db, id, "d6");
  add_text(db, own_set(id), "BAFFLE_STYLE", style);
  add_real(db, own_set(id), "BAFFLES", baffles);
  add_real(db, own_set(id), "W", 51);
  add_real(db, own_set(id), "D", 51);
  // A height of 0 or less means no H row, so the migration has to start from the default height.
  if (height > 0) add_real(db, own_set(id), "H", height);
}

TEST(DiceTowerPassages, RaisesHeightToWhatTheBafflesNeed) {
  Connection db = tower_file();
  add_passage_tower(db, 1, "mixed", 3, 160);       // needs 213
  // Same count and footprint as tower 1, yet 32 lower: the height needed depends on the baffle
  // style too.
  add_passage_tower(db, 2, "front_back", 3, 160);  // needs 181
  add_passage_tower(db, 3, "mixed", 3, 300);       // already tall enough
  add_passage_tower(db, 4, "mixed", 3, 0);         // no H row: default 160
  // A count of 0.4 is taken as one baffle, and the 106 it needs is above the saved 50, so H is
  // raised.
  add_passage_tower(db, 5, "mixed", 0.4, 50);      // one baffle, no passages: 106
  migrate_through(db, 16);
  EXPECT_EQ(number(db, own_set(1), "H"), "213.0");
  // Raising H puts the old 160 aside in the retained set. Tower 3 is not changed and tower 4 had
  // no H row to keep, so their retained sets stay empty.
  EXPECT_EQ(params(db, retained_set(1)), (Rows{"H=real:160.0"}));
  EXPECT_EQ(number(db, own_set(2), "H"), "181.0");
  EXPECT_EQ(params(db, retained_set(2)), (Rows{"H=real:160.0"}));
  EXPECT_EQ(number(db, own_set(3), "H"), "300.0");
  EXPECT_TRUE(params(db, retained_set(3)).empty());
  EXPECT_EQ(number(db, own_set(4), "H"), "213.0");
  EXPECT_TRUE(params(db, retained_set(4)).empty());
  EXPECT_EQ(number(db, own_set(5), "H"), "106.0");
  EXPECT_EQ(number(db, own_set(1), "W"), "51.0");  // width and depth never change
  migrate_rest(db);
}

TEST(DiceTowerPassages, RetiresHooksIntoTheRetainedSet) {
  Connection db = tower_file();
  add_tower(db, 1, "custom");
  add_text(db, own_set(1), "HOOKS", "yes");
  // The migration leaves a height of 500 as it is, so HOOKS is the one row that can reach the
  // retained sets here.
  add_real(db, own_set(1), "H", 500);
  add_tower(db, 2, "d6");
  add_text(db, own_set(2), "HOOKS", "yes");
  add_real(db, own_set(2), "H", 500);
  // The retained set already holds this key. HOOKS still leaves the item's own set, but the
  // earlier "kept" is not overwritten by "yes".
  add_text(db, retained_set(2), "HOOKS", "kept");
  migrate_through(db, 16);
  EXPECT_EQ(params(db, own_set(1)), (Rows{"DICE=text:custom", "H=real:500.0"}));
  EXPECT_EQ(params(db, retained_set(1)), (Rows{"HOOKS=text:yes"}));
  EXPECT_EQ(params(db, own_set(2)), (Rows{"DICE=text:d6", "H=real:500.0"}));
  EXPECT_EQ(params(db, retained_set(2)), (Rows{"HOOKS=text:kept"}));
  migrate_rest(db);
}

TEST(DiceTowerPassages, HostileBaffleCountIsCapped) {
  Connection db = tower_file();
  add_passage_tower(db, 1, "front_back", 1e15, 160);
  migrate_through(db, 16);
  // A lower bound only; reaching this line at all shows that the count did not run to 1e15.
  EXPECT_GT(std::stod(number(db, own_set(1), "H")), 1000.0);
  migrate_rest(db);
}

TEST(CodeMigrations, DesignWithoutTowersOrVentsIsUnchanged) {
  Connection db = database_through(9);
  add_design(db);
  add_real(db, 1, "T", 5);
  add_item(db, 1, 0, "tray");
  add_real(db, own_set(1), "VENT_OPEN", 0.5);  // not a vent product
  migrate_rest(db);
  // VENT_OPEN stays untouched in first place. The H, L and W after it are not rows of this test:
  // migrations later than 9 add them to the tray.
  EXPECT_EQ(params(db, own_set(1)), (Rows{"VENT_OPEN=real:0.5", "H=real:40.0", "L=real:193.0", "W=real:164.0"}));
}

TEST(ParamRows, LookupsPassOverTheOtherKind) {
  ParamMap stock = {{"T", 4.0}, {"MODE", std::string("a")}};
  ParamMap item = {{"T", std::string("thick")}, {"MODE", 2.0}, {"W", 9.0}};
  // Order in the chain is precedence: the item's map is asked first, and the stock's only when the
  // key is absent there or holds the other kind.
  const ParamMap* chain[] = {&item, &stock};
  EXPECT_EQ(param_number("T", 1, chain), 4.0);
  EXPECT_EQ(param_text("MODE", "z", chain), "a");
  EXPECT_EQ(param_number("W", 1, chain), 9.0);
  EXPECT_EQ(param_number("MISSING", 7, chain), 7.0);
  EXPECT_EQ(param_text("T", "z", chain), "thick");
}

TEST(ParamRows, ReadMapKeepsNumbersAndTextsOnly) {
  Connection db = database_through(1);
  add_integer(db, 5, "I", 3);
  add_real(db, 5, "R", 2.5);
  add_text(db, 5, "S", "s");
  add_boolean(db, 5, "B", true);
  exec(db, "INSERT INTO param (set_id, key, position, kind) VALUES (5, 'L', 9, 'list')");
  auto map = read_param_map(db, 5);
  ASSERT_TRUE(map);
  EXPECT_EQ(*map, (ParamMap{{"I", 3.0}, {"R", 2.5}, {"S", std::string("s")}}));
  auto missing = design_stock_set(db);
  ASSERT_TRUE(missing);
  // A file with no design row gives -1, not an error.
  EXPECT_EQ(*missing, -1);
}

TEST(ParamRows, SetRealAndRetain) {
  Connection db = database_through(1);
  add_text(db, 5, "A", "a");
  add_text(db, 5, "K", "k");
  ASSERT_TRUE(set_real_param(db, 5, "K", 1.5));    // in place, kind and value replaced
  ASSERT_TRUE(set_real_param(db, 5, "NEW", 2.0));  // appended
  ASSERT_TRUE(set_real_param(db, 6, "FIRST", 3.0));  // an empty set starts at 0
  // Each text packs set, key, position and kind, so "5K@1real" shows that K kept position 1 when
  // it turned from text to real.
  EXPECT_EQ(rows(db, "SELECT set_id || key || '@' || position || kind FROM param ORDER BY set_id, position"),
            (Rows{"5A@0text", "5K@1real", "5NEW@2real", "6FIRST@0real"}));
  ASSERT_TRUE(retain_param(db, 5, 6, "A"));
  ASSERT_TRUE(retain_param(db, 5, 6, "A"));        // already there: nothing
  ASSERT_TRUE(retain_param(db, 5, 6, "MISSING"));  // not in the source: nothing
  EXPECT_EQ(params(db, 6), (Rows{"FIRST=real:3.0", "A=text:a"}));
}

TEST(ParamRows, YamlScalarsAsParameterValues) {
  EXPECT_EQ(yaml_scalar_param_value(document::ValueTree::integer(12)), document::ParamValue(12.0));
  EXPECT_EQ(yaml_scalar_param_value(document::ValueTree::real(2.5)), document::ParamValue(2.5));
  EXPECT_EQ(yaml_scalar_param_value(document::ValueTree::text("x")), document::ParamValue("x"));
  // Booleans become the texts yes and no, the same form the design reader gives a boolean
  // parameter.
  EXPECT_EQ(yaml_scalar_param_value(document::ValueTree::boolean(true)), document::ParamValue("yes"));
  EXPECT_EQ(yaml_scalar_param_value(document::ValueTree::boolean(false)), document::ParamValue("no"));
  EXPECT_EQ(yaml_scalar_param_value(document::ValueTree()), std::nullopt);
  EXPECT_EQ(yaml_scalar_param_value(document::ValueTree::list({})), std::nullopt);
  EXPECT_EQ(yaml_scalar_param_value(document::ValueTree::map({})), std::nullopt);
}

}  // namespace
}  // namespace kolvo::design::store
