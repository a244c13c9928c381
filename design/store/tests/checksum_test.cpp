#include <gtest/gtest.h>

#include <map>

#include "design/store/migrations.h"

namespace kolvo::design::store {
namespace checksum_test {

TEST(ScriptChecksum, IsTheCrcOfTheLinesWithoutTerminators) {
  const struct {
    std::string_view text;
    std::int32_t checksum;
  } cases[] = {
      {"abc", 891568578},
      {"a\r\nb\nc\r", 891568578},        // every kind of line end counts for nothing
      {"\xEF\xBB\xBF" "abc", 891568578},  // the byte-order mark is skipped
      {"", 0},
      {"\r\n\n\r", 0},
      {"\xEF\xBB", static_cast<std::int32_t>(0xC48C97D8u)},  // two bytes of a mark are text
  };
  for (const auto& each : cases) {
    EXPECT_EQ(script_checksum(each.text), each.checksum) << testing::PrintToString(std::string(each.text));
  }
}

TEST(ScriptChecksum, ReadsAsSigned) {
  // CRC-32 of "a" is 0xE8B7BE43, above 2^31: the history stores it negative.
  EXPECT_EQ(script_checksum("a"), static_cast<std::int32_t>(0xE8B7BE43u));
  EXPECT_LT(script_checksum("a"), 0);
}

TEST(MigrationDescription, FromScriptAndCodeNames) {
  const struct {
    std::string_view name;
    std::string_view description;
  } cases[] = {
      {"V1__design.sql", "design"},
      {"V23__score_edges.sql", "score edges"},
      {"io.V21__vent_size", "vent size"},
      {"V12__kolvo_maker_art.sql", "kolvo maker art"},
      {".sql", ""},
      {"plain_name", "plain name"},  // no dot, no marker: the whole name
      {"a.b.V3__x__y", "x  y"},      // the first marker only
  };
  for (const auto& each : cases) EXPECT_EQ(migration_description(each.name), each.description) << each.name;
}

// Released scripts are frozen: a design file records each checksum, so any
// edit of a script, a comment included, would make every file that recorded
// the old one fail to open. Add a new migration instead of changing these.
TEST(MigrationScripts, ChecksumsArePinned) {
  const std::map<std::uint32_t, std::int32_t> pinned = {
    {1, 1802420139},  // V1__design.sql
    {2, 577157178},  // V2__decal_box_upright.sql
    {3, -2055482342},  // V3__decal_qr.sql
    {4, 26260865},  // V4__item_enabled.sql
    {5, -1216763048},  // V5__tag.sql
    {6, 1487673252},  // V6__mount.sql
    {7, -605065022},  // V7__qr_plate.sql
    {8, -1463894916},  // V8__regular_box_angled_lid_ring.sql
    {9, 97476974},  // V9__upright_fob_decals.sql
    {11, 782997167},  // V11__joint_fit.sql
    {12, 395932839},  // V12__kolvo_maker_art.sql
    {13, 336102017},  // V13__orders.sql
    {14, 1779193162},  // V14__decal_text_block.sql
    {15, 2015481404},  // V15__decal_raster.sql
    {17, -104461418},  // V17__maker_qr_defaults.sql
    {18, -1001259890},  // V18__qr_plate_bottom_line.sql
    {19, 2030543775},  // V19__desk_sign_back.sql
    {20, -1679681691},  // V20__order_placing.sql
    {22, -1511953227},  // V22__decal_face.sql
    {23, 620095329},  // V23__score_edges.sql
    {24, 1466095087},  // V24__desk_sign_back_turned.sql
    {25, -2003819120},  // V25__insert_defaults.sql
    {26, 1391520215},  // V26__item_fits_in.sql
    {27, -362312973},  // V27__item_stacked.sql
    {28, 1808317003},  // V28__lantern_handle.sql
    {29, 806234228},  // V29__fill_finish.sql
    {30, 1053736229},  // V30__stocks.sql
    {31, -1952795876},  // V31__item_stock.sql
    {32, 635322027},  // V32__item_stock_role.sql
  };
  std::size_t scripts = 0;
  for (const Migration& migration : MIGRATIONS) {
    if (!migration.is_sql()) continue;
    ++scripts;
    auto found = pinned.find(migration.version);
    ASSERT_NE(found, pinned.end()) << migration.name;
    EXPECT_EQ(script_checksum(std::get<std::string_view>(migration.body)), found->second)
        << migration.name << " changed: released scripts are frozen";
  }
  EXPECT_EQ(scripts, 29u);
  EXPECT_EQ(pinned.size(), 29u);
}

TEST(MigrationScripts, TableIsInVersionOrderWithItsNames) {
  ASSERT_EQ(MIGRATIONS.size(), 32u);
  for (std::size_t i = 0; i < MIGRATIONS.size(); ++i) {
    const Migration& migration = MIGRATIONS[i];
    EXPECT_EQ(migration.version, i + 1);
    std::string version = std::to_string(migration.version);
    if (migration.is_sql()) {
      EXPECT_TRUE(migration.name.starts_with("V" + version + "__")) << migration.name;
      EXPECT_TRUE(migration.name.ends_with(".sql")) << migration.name;
    } else {
      EXPECT_TRUE(migration.name.starts_with("io.V" + version + "__")) << migration.name;
    }
  }
  for (std::uint32_t code : {10u, 16u, 21u}) EXPECT_FALSE(MIGRATIONS[code - 1].is_sql()) << code;
}

}  // namespace
}  // namespace kolvo::design::store
