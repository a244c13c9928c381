/*
 * Writes rows by SQL into a database of the newest layout, reads them back with read_design, and
 * checks both the design built and the findings gathered on the way. The reader has two ways to
 * answer bad data: it fails with one sentence, or it carries on with a substitute value and adds a
 * finding to the RepairReport. Tests of the second kind mostly go through the read helper, which
 * expects success; tests of the first kind call read_design themselves and compare the message.
 * Findings are compared as whole lists, so their order and number are part of what is checked.
 */
#include "design/store/design_reader.h"

#include <gtest/gtest.h>

#include "design/store/migrations.h"
#include "design/store/tests/migration_fixture.h"

namespace kolvo::design::store {
namespace design_reader_test {

using namespace testing;

// A current-layout database with a design row (sets 1 and 2) and its stock.
Connection current_file() {
  // Following LATEST_SCHEMA_VERSION means a new migration changes the layout under all these
  // tests, and the column lists written out below may have to follow it.
  Connection db = database_through(LATEST_SCHEMA_VERSION);
  add_design(db);
  exec(db, "INSERT INTO stock (position, id, name, param_set, retained_set) VALUES (0, 'stock-1', '', 1, 2)");
  return db;  // V13 made order 1, "" (blank)
}

// The expectation does not stop the test, so a failed read yields an empty design; callers check a
// list's size with ASSERT before they index into it.
document::Design read(Connection& db, RepairReport& notes) {
  auto design = read_design(db, notes);
  EXPECT_TRUE(design) << design.error().message;
  return design ? std::move(design).value() : document::Design{};
}

// Both extras are spliced in directly after the last column and the last value, so each must begin
// with a comma and they must name equally many entries. Each item is a tray with quantity 2 in
// order 1 unless a later UPDATE changes it.
void add_current_item(Connection& db, std::int64_t id, std::int64_t position, std::string_view extra_columns = "",
                      std::string_view extra_values = "") {
  // The item row names both sets, so they are made first; OR IGNORE lets a test have made either
  // of them already.
  exec(db, "INSERT OR IGNORE INTO param_set (id) VALUES (" + std::to_string(own_set(id)) + "), (" +
               std::to_string(retained_set(id)) + ")");
  exec(db, "INSERT INTO item (id, position, product, quantity, param_set, retained_set, order_id" +
               std::string(extra_columns) + ") VALUES (" + std::to_string(id) + ", " + std::to_string(position) +
               ", 'tray', 2, " + std::to_string(own_set(id)) + ", " + std::to_string(retained_set(id)) + ", 1" +
               std::string(extra_values) + ")");
}

TEST(ReadDesign, StocksFromTheStockTable) {
  Connection db = current_file();
  add_real(db, 1, "T", 6);
  add_text(db, 2, "KEPT", "k");
  // The rows are stored in the order 0, 5, 2 to show that further stocks come back by position,
  // and that gaps between positions do not matter. The sets 99 named at position 0 hold nothing,
  // so reading them would lose T and KEPT.
  exec(db, "DELETE FROM stock; INSERT INTO param_set (id) VALUES (30), (31), (50), (51);"
           "INSERT INTO stock VALUES (0, 'main', 'Birch', 99, 99), (5, 'late', 'Five', 50, 51), "
           "(2, 'early', '', 30, 31)");
  add_real(db, 30, "T", 3);
  RepairReport notes;
  document::Design design = read(db, notes);
  // Position 0 gives only its id and name: the sets are the design row's.
  EXPECT_EQ(design.stock.id, "main");
  EXPECT_EQ(design.stock.name, "Birch");
  EXPECT_EQ(design.stock.params, (document::ParamSet{{"T", document::ParamValue(6.0)}}));
  EXPECT_EQ(design.stock.retained, (document::ParamSet{{"KEPT", document::ParamValue("k")}}));
  ASSERT_EQ(design.stocks.size(), 2u);
  EXPECT_EQ(design.stocks[0].id, "early");
  EXPECT_EQ(design.stocks[0].params, (document::ParamSet{{"T", document::ParamValue(3.0)}}));
  EXPECT_EQ(design.stocks[1].id, "late");
  EXPECT_TRUE(notes.empty());

  // With no stock row left, the main stock falls back to the id "stock-1" and a blank name, and
  // the design still reads.
  exec(db, "DELETE FROM stock");
  document::Design bare = read(db, notes);
  EXPECT_EQ(bare.stock.id, "stock-1");
  EXPECT_EQ(bare.stock.name, "");
  EXPECT_TRUE(bare.stocks.empty());
}

TEST(ReadDesign, MissingDesignRowIsOneSentence) {
  // The layout is complete but add_design is not called, so the table exists and holds no row.
  Connection db = database_through(LATEST_SCHEMA_VERSION);
  RepairReport notes;
  auto design = read_design(db, notes);
  ASSERT_FALSE(design);
  EXPECT_EQ(design.error().message, "the design row is missing");
}

TEST(ReadParamSet, ValuesByKindAndMissingFiles) {
  Connection db = current_file();
  add_boolean(db, 1, "FLAG", true);
  add_boolean(db, 1, "OFF", false);
  add_integer(db, 1, "N", 7);
  add_real(db, 1, "R", 2.5);
  // The entries of L are stored as 1, 0, 2 and must come back by position: 3, "b", "no". EMPTY has
  // no entries and must still be an empty list, not a missing parameter. GONE names an asset that
  // is not in the table.
  exec(db, "INSERT INTO param (set_id, key, position, kind) VALUES (1, 'EMPTY', 10, 'list'), (1, 'L', 11, 'list');"
           "INSERT INTO param_element VALUES (1, 'L', 1, 'text', NULL, NULL, 'b'), (1, 'L', 0, 'integer', 3, NULL, NULL),"
           "(1, 'L', 2, 'boolean', 0, NULL, NULL);"
           "INSERT INTO asset VALUES ('svgkey', 'svg', X'3C73E9'), ('fontkey', 'font', X'000102'),"
           "('pngkey', 'png', X'89504E47');"
           "INSERT INTO param (set_id, key, position, kind, asset_key) VALUES (1, 'ART', 12, 'asset', 'svgkey'),"
           "(1, 'FONT', 13, 'asset', 'fontkey'), (1, 'PIC', 14, 'asset', 'pngkey'), (1, 'GONE', 15, 'asset', 'nokey')");
  RepairReport notes;
  document::Design design = read(db, notes);
  // An svg comes back as its plain bytes, a font or png as a data URI in base64: the bytes 00 01
  // 02 become AAEC. Integers widen to doubles and booleans become yes or no, also inside a list.
  // GONE is left out of the set altogether.
  EXPECT_EQ(design.stock.params,
            (document::ParamSet{{"FLAG", document::ParamValue("yes")},
                      {"OFF", document::ParamValue("no")},
                      {"N", document::ParamValue(7.0)},
                      {"R", document::ParamValue(2.5)},
                      {"EMPTY", document::ParamValue(document::ParamValue::List{})},
                      {"L", document::ParamValue(document::ParamValue::List{document::ParamValue(3.0), document::ParamValue("b"), document::ParamValue("no")})},
                      {"ART", document::ParamValue("<s\xE9")},  // as stored: the repair keeps a text that is not UTF-8 aside
                      {"FONT", document::ParamValue("data:font/ttf;base64,AAEC")},
                      {"PIC", document::ParamValue("data:image/png;base64,iVBORw==")}}));
  ASSERT_EQ(notes.size(), 1u);
  // The set belongs to the stock, so the finding names neither an item nor a decal, just the key.
  EXPECT_EQ(notes[0], (RepairIssue{std::nullopt, std::nullopt, "GONE",
                                   "GONE's embedded file is missing; reset to its default",
                                   IssueKind::MISSING_REFERENCE}));
}

TEST(ReadDesign, ItemsWithTheirOrdersAndChoices) {
  Connection db = current_file();
  // The number of order 2 has spaces around it, which the reader trims to "A-7". Both orders store
  // a size, but only the fixed one uses it: order 3 must equal distribute(), which takes none.
  exec(db, "INSERT INTO job_order (id, position, number, placing, width, length) VALUES "
           "(2, 1, '  A-7 ', 'fixed', 300, 200), (3, 2, 'B', 'distribute', 300, 200)");
  add_current_item(db, 1, 0, ", fits_in, stacked, fill_finish, stock, enabled", ", -1, 0, 'outline', '', 0");
  add_current_item(db, 2, 1);
  exec(db, "UPDATE item SET order_id = 2 WHERE id = 2");
  add_current_item(db, 3, 2, ", fits_in", ", 0");
  exec(db, "UPDATE item SET order_id = 3 WHERE id = 3");
  add_current_item(db, 4, 3);
  // An item without an order is read as having the blank order number, not as a failure.
  exec(db, "UPDATE item SET order_id = NULL WHERE id = 4");
  // Stored as walls, then base; the roles are kept in a std::map, so they compare by role name
  // whatever the row order.
  exec(db, "INSERT INTO item_stock_role VALUES (1, 'walls', 'stock-2'), (1, 'base', 'stock-3')");
  RepairReport notes;
  document::Design design = read(db, notes);
  ASSERT_EQ(design.items.size(), 4u);
  const document::CutListItem& first = design.items[0];
  EXPECT_EQ(first.quantity, 2);
  EXPECT_FALSE(first.enabled);
  EXPECT_FALSE(first.fits_in);  // -1: none
  EXPECT_FALSE(first.stacked);
  EXPECT_EQ(first.fill_finish, document::FillFinish::Outline);
  EXPECT_EQ(first.stock, std::optional<std::string>(""));  // the empty text is kept
  EXPECT_EQ(first.stock_roles, (std::map<std::string, std::string>{{"base", "stock-3"}, {"walls", "stock-2"}}));
  EXPECT_EQ(design.items[1].order, "A-7");
  EXPECT_EQ(design.items[1].placing, document::OrderPlacing::fixed(300, 200));
  EXPECT_EQ(design.items[2].placing, document::OrderPlacing::distribute());
  EXPECT_EQ(placing_from_name("FIXED", 300, 200), document::OrderPlacing{});  // names are exact
  EXPECT_EQ(fill_finish_from_name("Fill"), std::nullopt);
  // 0 is a real item index and must not be confused with -1, which stands for none.
  EXPECT_EQ(design.items[2].fits_in, std::optional<std::size_t>(0));
  EXPECT_EQ(design.items[3].order, "");
  // A NULL stock means no choice was made, which is kept apart from the empty text the first item
  // holds.
  EXPECT_EQ(design.items[3].stock, std::nullopt);
  EXPECT_TRUE(design.items[3].stacked);
}

TEST(ReadDesign, QuantitiesAboveTheCapFailAndAnUnknownFinishIsAFinding) {
  // The first value is one above the cap. The other two would become -1 and 0 if cut to 32 bits,
  // and neither is above the cap, so the range has to be checked on the full 64-bit value before
  // it is narrowed.
  for (const char* quantity : {"100001", "4294967295", "-4294967296"}) {
    Connection db = current_file();
    add_current_item(db, 1, 0);
    exec(db, std::string("UPDATE item SET quantity = ") + quantity);
    RepairReport notes;
    auto design = read_design(db, notes);
    ASSERT_FALSE(design) << quantity;
    EXPECT_EQ(design.error().message, std::string("item 1: quantity must be between 1 and 100000, got ") + quantity);
  }
  // Below 1 is read as written: the repair reports it and keeps the original.
  Connection db = current_file();
  add_current_item(db, 1, 0);
  // The schema's own checks refuse such values, so they are switched off for this one UPDATE and
  // back on before the read.
  exec(db, "PRAGMA ignore_check_constraints = ON; UPDATE item SET quantity = 0, fill_finish = 'sparkle'; "
           "PRAGMA ignore_check_constraints = OFF");
  RepairReport notes;
  document::Design design = read(db, notes);
  ASSERT_EQ(design.items.size(), 1u);
  EXPECT_EQ(design.items[0].quantity, 0);
  EXPECT_EQ(design.items[0].fill_finish, document::FillFinish::Inherit);
  // The finding list holds the unknown finish alone: the reader itself says nothing about the
  // quantity of 0.
  EXPECT_EQ(notes, (RepairReport{{0u, std::nullopt, "fill_finish", "unknown fill finish sparkle; inherited instead",
                                  IssueKind::INVALID_VALUE}}));
}

// `rest` must give the 19 values from part to text_align in the order of the column list; the item
// is fixed at 1.
std::string decal_row(int position, std::string_view rest) {
  return "INSERT INTO decal (item_id, position, part, kind, payload_text, payload_asset, x, y, width, height, "
         "quarter_turns, block, font_text, font_asset, placement, placement_margin, anchor, offset_x, offset_y, "
         "face, text_align) VALUES (1, " + std::to_string(position) + ", " + std::string(rest) + ")";
}

// Each owned table is read in one pass and sorted in memory: rows stored in
// any order come back by item and position, the findings item by item, a
// set two items name is built once and charged twice, and rows no item or
// set names are passed over.
TEST(ReadDesign, RowsStoredInAnyOrderComeBackByOwnerAndPosition) {
  Connection db = current_file();
  add_current_item(db, 1, 0);
  add_current_item(db, 2, 1);
  // An empty `payload_asset` stores the payload inline as text; otherwise the text column is NULL
  // and the row names an asset instead.
  const auto decal = [](int item, int position, std::string_view part, std::string_view payload_asset,
                        std::string_view face, std::string_view align) {
    return "INSERT INTO decal (item_id, position, part, kind, payload_text, payload_asset, x, y, width, height, "
           "quarter_turns, block, placement_margin, anchor, offset_x, offset_y, face, text_align) VALUES (" +
           std::to_string(item) + ", " + std::to_string(position) + ", '" + std::string(part) + "', 'svg', " +
           (payload_asset.empty() ? std::string("'<svg/>', NULL") : "NULL, '" + std::string(payload_asset) + "'") +
           ", 0, 0, 1, 1, 0, 'b', 0, 'CENTER', 0, 0, '" + std::string(face) + "', '" + std::string(align) + "');";
  };
  // Foreign keys are off for the decal of item 99, which does not exist, and for the asset "gone";
  // the checks are off for the face "side" and the align "diagonal". The rows go in as q1, q0, p1,
  // orphan, p0, so neither owner nor position is in order.
  exec(db, "PRAGMA foreign_keys = OFF; PRAGMA ignore_check_constraints = ON;" + decal(2, 1, "q1", "", "front", "left") +
               decal(2, 0, "q0", "gone", "front", "left") + decal(1, 1, "p1", "", "side", "left") +
               decal(99, 0, "orphan", "", "front", "left") + decal(1, 0, "p0", "", "front", "diagonal") +
               "PRAGMA ignore_check_constraints = OFF;");
  // Both items now name the first item's set, and what they read from it must be equal.
  exec(db, "UPDATE item SET param_set = " + std::to_string(own_set(1)) + " WHERE id = 2");
  add_text(db, own_set(1), "B", "b");
  add_integer(db, own_set(1), "A", 1);
  // B was added before A, so swapping the positions sets the order to read against the order
  // stored. The list entry hangs on A, which is an integer and not a list, and no item or stock
  // names set 77.
  exec(db, "UPDATE param SET position = 1 WHERE key = 'B'; UPDATE param SET position = 0 WHERE key = 'A';"
           "INSERT INTO param_element VALUES (" + std::to_string(own_set(1)) + ", 'A', 0, 'integer', 5, NULL, NULL);"
           "INSERT INTO param_set (id) VALUES (77); INSERT INTO param (set_id, key, position, kind, text_value) "
           "VALUES (77, 'UNNAMED', 0, 'text', 'x')");
  RepairReport notes;
  // The budget adds up the parameter values the read builds, which is the only way here to see
  // what was charged. The read helper takes no budget, so read_design is called directly.
  OpenBudget budget;
  auto read = read_design(db, notes, &budget);
  ASSERT_TRUE(read) << read.error().message;
  const document::Design& design = *read;
  ASSERT_EQ(design.items.size(), 2u);
  const document::ParamSet shared{{"A", document::ParamValue(1.0)}, {"B", document::ParamValue("b")}};
  EXPECT_EQ(design.items[0].params, shared);
  EXPECT_EQ(design.items[1].params, shared);
  EXPECT_EQ(budget.values, 4u);  // two values, named twice; the unnamed set and the stray entry not at all
  std::vector<std::string> parts;
  for (const document::CutListItem& item : design.items) {
    for (const document::Decal& each : item.decals) parts.push_back(each.part);
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"p0", "p1", "q0", "q1"}));
  // Findings follow item and then position, not storage: p0 comes before p1 although its row was
  // written last. The orphan's row leaves no finding.
  EXPECT_EQ(notes, (RepairReport{
                       {0u, std::nullopt, "p0", "unknown text align diagonal; centred instead",
                        IssueKind::INVALID_DECAL},
                       {0u, std::nullopt, "p1", "unknown face side; on the front instead", IssueKind::INVALID_DECAL},
                       {1u, std::nullopt, "q0", "the decal's embedded file gone is missing",
                        IssueKind::MISSING_REFERENCE},
                   }));
}

TEST(ReadDecals, PayloadsFontsAndPlacements) {
  Connection db = current_file();
  add_current_item(db, 1, 0);
  exec(db, "INSERT INTO asset VALUES ('art', 'svg', X'3C7376672F3E')");
  // Names are matched without regard to case and surrounding spaces: "top_left", "Bottom_Right"
  // and " LEFT " are all understood and give no finding.
  exec(db, decal_row(0, "'lid', 'svg', NULL, 'art', 1, 2, 3, 4, 1, 'b', NULL, NULL, 'top_left', 2, "
                        "'Bottom_Right', 0.5, -0.5, 'back', ' LEFT '"));
  // Three things are wrong in one row: the asset does not exist, the placement is unknown and so
  // is the text align. Each must be reported by itself, and the decal must still be read.
  exec(db, decal_row(1, "'side', 'svg', NULL, 'lost', 0, 0, 1, 1, 0, 'b', NULL, NULL, 'NOWHERE', 2, 'CENTER', 1, 1, "
                        "'front', 'middle'"));
  // A NULL placement just means the decal sits at its x and y, so unlike NOWHERE it gives no
  // finding.
  exec(db, decal_row(2, "'base', 'text', 'Hi', NULL, 0, 0, 1, 1, 0, 'b', NULL, NULL, NULL, 0, 'CENTER', 0, 0, "
                        "'front', 'centre'"));
  // CENTER is known as an anchor but not as a placement, so it is refused here. The unknown anchor
  // "sideways" gives no finding of its own, as the placement it would belong to is dropped.
  exec(db, "INSERT INTO mount (item_id, position, part, x, y, diameter, length, angle, placement, placement_margin, "
           "anchor, offset_x, offset_y) VALUES (1, 0, 'back', 5, 6, 4, 10, 90, 'CENTER', 1, 'sideways', 0, 0)");
  // The schema's checks stand in the way of such rows; a crafted file has none.
  exec(db, "PRAGMA ignore_check_constraints = ON; UPDATE decal SET face = 'top', fill_finish = 'glitter' "
           "WHERE position = 2; PRAGMA ignore_check_constraints = OFF");
  RepairReport notes;
  document::Design design = read(db, notes);
  ASSERT_EQ(design.items.size(), 1u);
  const std::vector<document::Decal>& decals = design.items[0].decals;
  ASSERT_EQ(decals.size(), 3u);
  EXPECT_EQ(decals[0].payload, "<svg/>");
  EXPECT_EQ(decals[0].placement.spot, document::PlacementSpot::TopLeft);
  EXPECT_EQ(decals[0].placement.anchor, document::Anchor::BottomRight);
  EXPECT_EQ(decals[0].placement.offset_y, -0.5);
  EXPECT_EQ(decals[0].face, document::Face::Back);
  EXPECT_EQ(decals[0].text_align, document::TextAlign::Left);
  EXPECT_EQ(decals[0].quarter_turns, 1);
  // The missing key stays in the payload behind "asset:", so the decal still shows which file it
  // lacked.
  EXPECT_EQ(decals[1].payload, "asset:lost");
  // An unknown spot drops the whole placement, its margin of 2 and offsets of 1 included, not just
  // the name.
  EXPECT_TRUE(decals[1].placement.is_blank());
  EXPECT_EQ(decals[1].face, document::Face::Front);
  EXPECT_EQ(decals[1].text_align, document::TextAlign::Centre);
  EXPECT_EQ(decals[2].payload, "Hi");
  // Both font columns are NULL, which reads as the empty font name.
  EXPECT_EQ(decals[2].font, "");
  ASSERT_EQ(design.items[0].mounts.size(), 1u);
  EXPECT_TRUE(design.items[0].mounts[0].placement.is_blank());
  EXPECT_EQ(design.items[0].mounts[0].diameter, 4);

  // Each name the reader does not know is a finding, never a silent default.
  EXPECT_EQ(decals[2].face, document::Face::Front);
  EXPECT_EQ(decals[2].fill_finish, document::FillFinish::Inherit);
  // Within a decal the missing file comes first, then placement, face or text align, and fill
  // finish; the mount's finding follows those of all decals. Each is filed under the part's name.
  EXPECT_EQ(notes, (RepairReport{
                       {0u, std::nullopt, "side", "the decal's embedded file lost is missing",
                        IssueKind::MISSING_REFERENCE},
                       {0u, std::nullopt, "side", "unknown placement NOWHERE; placed at its saved x/y instead",
                        IssueKind::INVALID_DECAL},
                       {0u, std::nullopt, "side", "unknown text align middle; centred instead", IssueKind::INVALID_DECAL},
                       {0u, std::nullopt, "base", "unknown face top; on the front instead", IssueKind::INVALID_DECAL},
                       {0u, std::nullopt, "base", "unknown fill finish glitter; inherited instead",
                        IssueKind::INVALID_VALUE},
                       {0u, std::nullopt, "back", "unknown placement CENTER; placed at its saved x/y instead",
                        IssueKind::INVALID_DECAL},
                   }));
}

TEST(ReadDesign, ManualLayout) {
  const struct {
    std::string_view rows;
    // Empty means the read must succeed and give the layout checked at the end of the loop.
    std::string_view failure;
  } cases[] = {
      {"('0/lid#0', -3, 1, 2, -90), ('0/lid#1', 0, 0, 0, 450)", ""},
      {"('0/lid#0', 0, 0, 0, 45)", "rotationDeg must be a multiple of 90, got 45"},
      {"('0/lid#0', 0, 0, 0, 0), ('0/side#0', 0, 0, 0, 0), ('0/lid#0', 1, 0, 0, 0)",
       "piece placed more than once: 0/lid#0"},
  };
  // The first case shows what is put right without a finding: a board of -3 becomes 0, and turns
  // are brought into 0 to 270, so -90 gives 270 and 450 gives 90. A turn of 45 fails, as does a
  // piece named twice, even with another piece between the two.
  for (const auto& each : cases) {
    Connection db = current_file();
    // The temporary table numbers the rows from 1, so rowid - 1 gives each piece its position from
    // 0 without writing it into the cases.
    exec(db, "CREATE TEMP TABLE rows (piece, board, x, y, rotation); INSERT INTO rows VALUES " +
                 std::string(each.rows) + "; INSERT INTO layout_piece SELECT rowid - 1, * FROM rows");
    RepairReport notes;
    auto design = read_design(db, notes);
    if (!each.failure.empty()) {
      ASSERT_FALSE(design) << each.rows;
      EXPECT_EQ(design.error().message, each.failure);
      continue;
    }
    ASSERT_TRUE(design) << design.error().message;
    EXPECT_EQ(design->layout, (std::vector<document::PiecePose>{{"0/lid#0", 0, 1, 2, 270}, {"0/lid#1", 0, 0, 0, 90}}));
  }
}

TEST(ReadNodeTrees, BuildsTreesFromRows) {
  Connection db = current_file();
  // Key a appears twice under node 1, node 4 has no key, and its boolean is stored as 2. Nodes 7
  // and 6 share position 0 and are inserted with the higher id first. Node 10 hangs under a parent
  // that does not exist.
  exec(db, R"(INSERT INTO extra_node (id, parent_id, key, position, kind, integer_value, real_value, text_value) VALUES
      (1, NULL, 'cam', 0, 'map', NULL, NULL, NULL),
      (2, 1, 'a', 0, 'integer', 1, NULL, NULL),
      (3, 1, 'a', 1, 'text', NULL, NULL, 'later'),
      (4, 1, NULL, 2, 'boolean', 2, NULL, NULL),
      (5, 1, 'list', 3, 'list', NULL, NULL, NULL),
      (7, 5, NULL, 0, 'real', NULL, 1.5, NULL),
      (6, 5, NULL, 0, 'null', NULL, NULL, NULL),
      (8, NULL, 'gone', 1, 'null', NULL, NULL, NULL),
      (9, NULL, 'empty', 2, 'map', NULL, NULL, NULL),
      (10, 99, 'orphan', 0, 'text', NULL, NULL, 'x');
    INSERT INTO unreadable_node (id, parent_id, key, position, kind) VALUES (1, NULL, 'k', 0, 'null'), (2, NULL, NULL, 1, 'list');)");
  RepairReport notes;
  document::Design design = read(db, notes);
  document::ValueTree::Map cam;
  cam.insert_or_assign("a", document::ValueTree::text("later"));  // the later child, in the earlier place
  // A child of a map without a key is filed under the empty key, and any stored boolean other than
  // 0 counts as true, here 2.
  cam.insert_or_assign("", document::ValueTree::boolean(true));
  cam.insert_or_assign("list", document::ValueTree::list({document::ValueTree(), document::ValueTree::real(1.5)}));  // equal positions: by id
  document::OrderedMap<document::ValueTree> extras;
  extras.insert_or_assign("cam", document::ValueTree::map(cam));
  extras.insert_or_assign("empty", document::ValueTree::map({}));
  // The null tree "gone" is left out of the extras while the empty map stays, and the orphan under
  // node 99 is passed over.
  EXPECT_EQ(design.extras, extras);
  // Among the unreadable entries a null is kept, unlike in the extras, and the key "k" of the
  // first is not carried over.
  EXPECT_EQ(design.unreadable, (std::vector<document::ValueTree>{document::ValueTree(), document::ValueTree::list({})}));
}

TEST(ReadNodeTrees, DeepOrSelfParentedTreesFailWithASentence) {
  // Two shapes that could keep a tree builder from ending well: a node listed as its own child,
  // and a chain far deeper than a reader recursing once per level could count on having stack for.
  for (bool self_parented : {false, true}) {
    Connection db = current_file();
    if (self_parented) {
      // Without its primary key a hostile table can hold one number twice.
      exec(db, "DROP TABLE unreadable_node; CREATE TABLE unreadable_node (id INTEGER, parent_id INTEGER, key TEXT, "
               "position INTEGER, kind TEXT, integer_value INTEGER, real_value REAL, text_value TEXT);"
               "INSERT INTO unreadable_node (id, parent_id, position, kind) VALUES (1, NULL, 0, 'list'), (1, 1, 0, 'list')");
    } else {
      // Each of the 100000 lists is the single child of the one before, so the 256-level limit
      // must stop the read long before the end of the chain.
      exec(db, "WITH RECURSIVE chain (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM chain WHERE n < 100000) "
               "INSERT INTO unreadable_node (id, parent_id, position, kind) "
               "SELECT n, CASE WHEN n = 1 THEN NULL ELSE n - 1 END, 0, 'list' FROM chain");
    }
    RepairReport notes;
    auto design = read_design(db, notes);
    ASSERT_FALSE(design) << self_parented;
    EXPECT_EQ(design.error().message, self_parented ? "the design's value trees hold node 1 twice"
                                                    : "a value tree in the design is nested deeper than 256 levels");
  }
}

TEST(AssetContent, Base64OfEveryLength) {
  // One byte left over gives two padding signs, two bytes give one, and a full three give none;
  // "foob" has one left over after a full group. FB FF splits into 62, 63 and 60, which reaches
  // the two signs + and / at the end of the alphabet.
  const struct {
    std::vector<std::uint8_t> bytes;
    std::string_view text;
  } cases[] = {{{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"},
               {{0xFB, 0xFF}, "+/8="}, {{'f', 'o', 'o', 'b'}, "Zm9vYg=="}};
  for (const auto& each : cases) EXPECT_EQ(base64_encode(each.bytes), each.text);
}

}  // namespace
}  // namespace kolvo::design::store
