// Each SQL migration on rows of its own: rows written in the layout before a
// migration, the migration applied, its effect checked alone, then the rest
// of the migrations applied and the database checked whole.
#include <gtest/gtest.h>

#include "design/store/migrations.h"
#include "design/store/tests/migration_fixture.h"

namespace kolvo::design::store {
namespace sql_migrations_test {

using namespace testing;
using Rows = std::vector<std::string>;

// Databases start at a chosen schema version, get rows through the fixture's add_ helpers or raw
// SQL, and are then migrated a step further with migrate_through. The results are read back as
// text by params, rows and value, and migrate_rest usually finishes the run so that later
// migrations meet the same rows. Raw SQL relies on the fixture's numbering: the stock's sets are 1
// and 2 unless add_design is told otherwise, and item 1's own set is 11, item 6's 61. Each
// database must be filled before its migration runs, because rows added later would not be
// converted.
constexpr std::string_view DECAL_FRAME =
    "SELECT x, y, width, height, quarter_turns, COALESCE(placement, 'NULL'), anchor, offset_x, offset_y "
    "FROM decal ORDER BY item_id, position";

// The negative turns matter because SQLite's remainder keeps the sign: -1 % 2 is -1, so a test for
// a remainder of 1 would miss that decal. A 10 by 20 box becomes 20 by 10 at turns 1, 3 and -1,
// and keeps its sides at 0, 2 and -2.
TEST(DecalBoxUpright, SwapsSidesForOddTurnsOfEitherSign) {
  Connection db = database_through(1);
  add_design(db);
  add_item(db, 1, 0, "tag");
  const int turns[] = {0, 2, -2, 1, 3, -1};
  for (int i = 0; i < 6; ++i) add_decal(db, 1, i, "face", 0, 0, 10, 20, turns[i]);
  migrate_through(db, 2);
  EXPECT_EQ(rows(db, "SELECT quarter_turns || ':' || width || 'x' || height FROM decal ORDER BY position"),
            (Rows{"0:10.0x20.0", "2:10.0x20.0", "-2:10.0x20.0", "1:20.0x10.0", "3:20.0x10.0", "-1:20.0x10.0"}));
  migrate_rest(db);
}

TEST(Tag, MergesHangAndBagTags) {
  // Both old products become "tag", by different rules. A bag tag has its loop keys renamed, its
  // line count turned into a list of blank fields and its missing sizes written out; a hang tag
  // has just STRING_HOLE renamed. The luggage tag is there to show that a LOOP_HOLE under another
  // product is left alone.
  Connection db = database_through(4);
  add_design(db);
  add_item(db, 1, 0, "bag_tag");  // two ruled lines
  add_integer(db, own_set(1), "FIELD_LINES", 2);
  add_real(db, own_set(1), "LOOP_HOLE", 5);
  add_item(db, 2, 1, "bag_tag");  // sets only its width
  add_real(db, own_set(2), "W", 50);
  add_real(db, retained_set(2), "LOOP_INSET", 3);
  add_item(db, 3, 2, "bag_tag");  // a line count that is no number
  add_text(db, own_set(3), "FIELD_LINES", "two");
  add_item(db, 4, 3, "bag_tag");  // has its fields already
  add_real(db, own_set(4), "FIELD_LINES", 5);
  exec(db, "INSERT INTO param (set_id, key, position, kind) VALUES (41, 'FIELDS', 1, 'list')");
  add_item(db, 5, 4, "hang_tag");
  add_real(db, own_set(5), "STRING_HOLE", 4);
  add_real(db, retained_set(5), "STRING_HOLE", 3);
  add_item(db, 6, 5, "bag_tag");  // a hostile line count
  add_real(db, own_set(6), "FIELD_LINES", 1e15);
  add_item(db, 7, 6, "luggage_tag");
  add_real(db, own_set(7), "LOOP_HOLE", 5);
  migrate_through(db, 5);

  // "[,]" is a list of two empty texts, from FIELD_LINES 2. HOLE comes first because it keeps the
  // place of the LOOP_HOLE row it was renamed from, while the added rows follow.
  EXPECT_EQ(params(db, own_set(1)), (Rows{"HOLE=real:5.0", "FIELDS=list:[,]", "HOLE_INSET=real:8.0",
                                          "L=real:85.0", "W=real:45.0"}));
  // With no line count the tag gets three blank fields. Its own width of 50 stands, and the other
  // sizes are filled in.
  EXPECT_EQ(params(db, own_set(2)), (Rows{"W=real:50.0", "FIELDS=list:[,,]", "HOLE=real:6.0",
                                          "HOLE_INSET=real:8.0", "L=real:85.0"}));
  EXPECT_EQ(params(db, retained_set(2)), (Rows{"HOLE_INSET=real:3.0"}));  // renamed, no defaults
  // A count that is text is dropped and treated like a missing one, giving three fields again.
  EXPECT_EQ(params(db, own_set(3)), (Rows{"FIELDS=list:[,,]", "HOLE=real:6.0", "HOLE_INSET=real:8.0",
                                          "L=real:85.0", "W=real:45.0"}));
  // Any FIELDS list, even an empty one, stops the conversion, and FIELD_LINES then stays as it
  // was.
  EXPECT_EQ(params(db, own_set(4)), (Rows{"FIELD_LINES=real:5.0", "FIELDS=list:[]", "HOLE=real:6.0",
                                          "HOLE_INSET=real:8.0", "L=real:85.0", "W=real:45.0"}));
  EXPECT_EQ(params(db, own_set(5)), (Rows{"HOLE=real:4.0"}));
  EXPECT_EQ(params(db, retained_set(5)), (Rows{"HOLE=real:3.0"}));
  // The count of 1e15 is cut to 1000 entries; taken literally it would ask for that many rows.
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM param_element WHERE set_id = 61"), "1000");
  EXPECT_EQ(params(db, own_set(7)), (Rows{"LOOP_HOLE=real:5.0"}));
  EXPECT_EQ(rows(db, "SELECT product FROM item ORDER BY position"),
            (Rows{"tag", "tag", "tag", "tag", "tag", "tag", "luggage_tag"}));
  // The entries are blank texts at 0 .. n-1.
  EXPECT_EQ(rows(db, "SELECT position || kind || '[' || text_value || ']' FROM param_element WHERE set_id = 11 "
                     "ORDER BY position"),
            (Rows{"0text[]", "1text[]"}));
  migrate_rest(db);
}

// Set and key together are param's primary key, so renaming STRING_HOLE to HOLE collides with the
// HOLE already present. The run has to report this rather than drop one of the two values.
TEST(Tag, RenameOntoAnExistingKeyFailsTheRun) {
  Connection db = database_through(4);
  add_design(db);
  add_item(db, 1, 0, "hang_tag");
  add_real(db, own_set(1), "STRING_HOLE", 4);
  add_real(db, own_set(1), "HOLE", 5);
  // Called directly, because the failure itself is what the test examines.
  Status run = run_migrations(db, false);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().message, "UNIQUE constraint failed: param.set_id, param.key");
  // Four rows stand for V1 to V4: the failed V5 must not be recorded as applied.
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM flyway_schema_history"), "4");
}

// SIZE is renamed to W and copied to H, a square shape becomes a rectangle, and CAPTION becomes
// BOTTOM_TEXT. The second item already holds the new names, and the third holds nothing.
TEST(QrPlate, SizeBecomesWidthAndHeight) {
  Connection db = database_through(6);
  add_design(db);
  add_item(db, 1, 0, "qr_plate");
  add_real(db, own_set(1), "SIZE", 60);
  add_text(db, own_set(1), "SHAPE", "square");
  add_text(db, own_set(1), "CAPTION", "scan me");
  add_real(db, retained_set(1), "SIZE", 30);
  add_item(db, 2, 1, "qr_plate");
  add_integer(db, own_set(2), "SIZE", 50);
  add_real(db, own_set(2), "W", 70);
  add_text(db, own_set(2), "CAPTION", "kept");
  add_text(db, own_set(2), "BOTTOM_TEXT", "below");
  add_item(db, 3, 2, "qr_plate");  // relied on every default
  migrate_through(db, 7);

  EXPECT_EQ(params(db, own_set(1)),
            (Rows{"W=real:60.0", "SHAPE=text:rectangle", "BOTTOM_TEXT=text:scan me", "H=real:60.0", "TOP_TEXT=text:"}));
  // Retained sets get the split size but no texts, as they don't take defaults.
  EXPECT_EQ(params(db, retained_set(1)), (Rows{"W=real:30.0", "H=real:30.0"}));
  // Existing W and BOTTOM_TEXT win, so SIZE and CAPTION stay under their old names. H still comes
  // from SIZE, 50 and an integer, not from the W of 70.
  EXPECT_EQ(params(db, own_set(2)), (Rows{"SIZE=integer:50", "W=real:70.0", "CAPTION=text:kept",
                                          "BOTTOM_TEXT=text:below", "H=integer:50", "TOP_TEXT=text:"}));
  // A plate that named no size is written out as 40 by 40 with empty texts, so it no longer
  // depends on the product's defaults.
  EXPECT_EQ(params(db, own_set(3)),
            (Rows{"BOTTOM_TEXT=text:", "H=real:40.0", "TOP_TEXT=text:", "W=real:40.0"}));
  migrate_rest(db);
}

// The choice is renamed in the own and the retained set of a regular_box. The cabinet holds the
// very same text and must keep it, so the migration has to look at the product and not at the
// value alone.
TEST(RegularBoxAngledLidRing, RenamesTheChoiceInBothSets) {
  Connection db = database_through(7);
  add_design(db);
  add_item(db, 1, 0, "regular_box");
  add_text(db, own_set(1), "TOP", "angled lid 2");
  add_text(db, retained_set(1), "TOP", "angled lid 2");
  add_item(db, 2, 1, "cabinet");
  add_text(db, own_set(2), "TOP", "angled lid 2");
  migrate_through(db, 8);
  EXPECT_EQ(params(db, own_set(1)), (Rows{"TOP=text:angled lid ring"}));
  EXPECT_EQ(params(db, retained_set(1)), (Rows{"TOP=text:angled lid ring"}));
  EXPECT_EQ(params(db, own_set(2)), (Rows{"TOP=text:angled lid 2"}));
  migrate_rest(db);
}

// A file first written by a build before V5: V1..V4 applied long ago.
Connection old_fob_file() {
  // The history rows written here carry the present time; a test that needs an old file moves them
  // back itself. Between them the items cover a default width, a width stored as an integer, and
  // an oval wider than it is long.
  Connection db = database_through(4);
  add_design(db);
  add_item(db, 1, 0, "keychain");  // no W, L or OUTLINE: rounded, w = 25
  add_decal(db, 1, 0, "body", 3, 4, 10, 5, 0, "TOP_LEFT", "TOP_CENTER", 1, 2);
  add_decal(db, 1, 1, "body", 0, 0, 1, 1, -1, "CENTER_H", "BOTTOM_RIGHT");
  add_item(db, 2, 1, "keychain");  // a wide oval
  add_text(db, own_set(2), "OUTLINE", "oval");
  add_real(db, own_set(2), "W", 60);
  add_real(db, own_set(2), "L", 40);
  add_decal(db, 2, 0, "body", 3, 4, 10, 5, 0);
  add_item(db, 3, 2, "zipper_pull");
  add_integer(db, own_set(3), "W", 20);
  add_decal(db, 3, 0, "body", 3, 4, 10, 5, 3, "", "MIDDLE_RIGHT");
  return db;
}

TEST(UprightFobDecals, TurnsDecalsOfFilesFirstWrittenBeforeTheTags) {
  Connection db = old_fob_file();
  // Moves the rows of V1 to V4 two minutes back, while the migrations that follow are stamped with
  // the present. That gap is what marks the file as first written earlier; the next test leaves it
  // out and expects no change.
  exec(db, "UPDATE flyway_schema_history SET installed_on = strftime('%Y-%m-%d %H:%M:%f', 'now', '-2 minutes')");
  migrate_through(db, 9);
  // A quarter turn takes (x, y) to (w - y, x). With the default width of 25, the decal at (3, 4)
  // lands at (21, 3), and on the 20 wide zipper pull at (16, 3). Offsets turn the same way, (1, 2)
  // to (-2, 1), placement and anchor names move round with them, and a turn count of 3 wraps to 0.
  // Width and height keep their values.
  EXPECT_EQ(rows(db, DECAL_FRAME),
            (Rows{"21.0|3.0|10.0|5.0|1|BOTTOM_LEFT|MIDDLE_LEFT|-2.0|1.0",
                  "25.0|0.0|1.0|1.0|0|CENTER_V|TOP_RIGHT|0.0|0.0",
                  "3.0|4.0|10.0|5.0|0|NULL|CENTER|0.0|0.0",  // the wide oval stays
                  "16.0|3.0|10.0|5.0|0|NULL|TOP_CENTER|0.0|0.0"}));
  migrate_rest(db);
}

TEST(UprightFobDecals, LeavesFilesWrittenInOneGo) {
  // Without the old V1 row; and with it, restamped as an import does.
  for (bool restamped : {false, true}) {
    Connection db = old_fob_file();
    if (restamped) {
      exec(db, "UPDATE flyway_schema_history SET installed_on = strftime('%Y-%m-%d %H:%M:%f', 'now', '-2 minutes')");
      // Has to come after the update above, which would otherwise make the restamped row old
      // again.
      ASSERT_TRUE(restamp_base_migration(db));
    }
    // Taken after the history is prepared and before V9, so the comparison covers the whole frame
    // of each decal without repeating its numbers.
    Rows before = rows(db, DECAL_FRAME);
    migrate_through(db, 9);
    EXPECT_EQ(rows(db, DECAL_FRAME), before) << restamped;
    migrate_rest(db);
  }
}

TEST(JointFit, ClearanceAndSnugBecomeOneChoice) {
  // The stock field holds rows as "KEY kind value" joined by semicolons, which the loop below
  // takes apart. A clearance of 0.1 becomes no fit and 0.2 a loose one, and SNUG yes gives "none"
  // even beside a clearance of 0.5. The old rows move to the retained set, also when a JOINT_FIT
  // was already chosen; with neither key, nothing is added.
  const struct {
    std::string_view name;
    std::string_view stock;     // SQL inserting the stock set's rows (set 1)
    Rows stock_after;
    Rows retained_after;
  } cases[] = {
      {"clearance 0.1", "CLR real 0.1", {"JOINT_FIT=text:none"}, {"X=text:x", "CLR=real:0.1"}},
      {"clearance 0.2", "CLR real 0.2", {"JOINT_FIT=text:loose"}, {"X=text:x", "CLR=real:0.2"}},
      {"snug", "CLR integer 0;SNUG text yes", {"JOINT_FIT=text:none"}, {"X=text:x", "CLR=integer:0", "SNUG=text:yes"}},
      {"snug overrides", "CLR real 0.5;SNUG text yes", {"JOINT_FIT=text:none"},
       {"X=text:x", "CLR=real:0.5", "SNUG=text:yes"}},
      {"neither", "T real 5", {"T=real:5.0"}, {"X=text:x"}},
      {"fit kept", "JOINT_FIT text tight;CLR real 0.05", {"JOINT_FIT=text:tight"}, {"X=text:x", "CLR=real:0.05"}},
      {"already kept", "CLR real 0.3;SNUG text no", {"JOINT_FIT=text:loose"}, {"X=text:x", "SNUG=text:no"}},
  };
  for (const auto& each : cases) {
    Connection db = database_through(10);
    add_design(db);
    add_text(db, 2, "X", "x");
    // Gives the retained set a CLR of its own, so the stock's 0.3 has nowhere to go. The older 9
    // must survive.
    if (each.name == "already kept") add_real(db, 2, "CLR", 9);
    std::string stock_rows(each.stock);
    std::size_t start = 0;
    // For "CLR integer 0;SNUG text yes" the first row ends at index 13 and the second starts at
    // 14. The last row has no semicolon, so its end is the length of the string, and the step past
    // it ends the loop.
    while (start < stock_rows.size()) {
      std::size_t end = stock_rows.find(';', start);
      if (end == std::string::npos) end = stock_rows.size();
      std::string row = stock_rows.substr(start, end - start);
      std::string key = row.substr(0, row.find(' '));
      std::string rest = row.substr(row.find(' ') + 1);
      std::string kind = rest.substr(0, rest.find(' '));
      std::string text = rest.substr(rest.find(' ') + 1);
      if (kind == "real") add_real(db, 1, key, std::stod(text));
      if (kind == "integer") add_integer(db, 1, key, std::stoll(text));
      if (kind == "text") add_text(db, 1, key, text);
      start = end + 1;
    }
    migrate_through(db, 11);
    Rows retained = each.retained_after;
    // Here CLR was in the set before the migration and so stands ahead of the moved SNUG, with its
    // value of 9 unchanged.
    if (each.name == "already kept") retained = {"X=text:x", "CLR=real:9.0", "SNUG=text:no"};
    EXPECT_EQ(params(db, 1), each.stock_after) << each.name;
    EXPECT_EQ(params(db, 2), retained) << each.name;
    migrate_rest(db);
  }
}

// A moved row lands at the largest retained position, plus one, plus its own old position: CLR at
// 4 + 1 + 1 = 6 and SNUG at 4 + 1 + 2 = 7. That keeps their order and avoids the places in use.
// JOINT_FIT goes to 3, one past the stock set's old maximum of 2, though the rows at 1 and 2 have
// left.
TEST(JointFit, MovedRowsFollowWhatIsKeptAside) {
  Connection db = database_through(10);
  add_design(db);
  exec(db, "INSERT INTO param (set_id, key, position, kind, text_value) VALUES (2, 'KEPT', 4, 'text', 'k');"
           "INSERT INTO param (set_id, key, position, kind, real_value) VALUES (1, 'T', 0, 'real', 5);"
           "INSERT INTO param (set_id, key, position, kind, real_value) VALUES (1, 'CLR', 1, 'real', 0.5);"
           "INSERT INTO param (set_id, key, position, kind, text_value) VALUES (1, 'SNUG', 2, 'text', 'no');");
  migrate_through(db, 11);
  EXPECT_EQ(rows(db, "SELECT key || '@' || position FROM param WHERE set_id = 2 ORDER BY position"),
            (Rows{"KEPT@4", "CLR@6", "SNUG@7"}));
  EXPECT_EQ(rows(db, "SELECT key || '@' || position FROM param WHERE set_id = 1 ORDER BY position"),
            (Rows{"T@0", "JOINT_FIT@3"}));
}

TEST(MakerArt, WritesTheWLogoAndEachLogosChoice) {
  // An item's logo key gains a matching _ART choice: " None " is trimmed and lowered to "none", a
  // drawing becomes "own", and a blank logo gets no row. An _ART that exists already is kept.
  // Positions count up from 0 in the order of the calls below, and the expected positions depend
  // on that order.
  Connection db = database_through(11);
  add_design(db);
  add_text(db, 1, "MAKER_LOGO", "  ");
  add_text(db, 1, "T", "x");
  add_item(db, 1, 0, "sign");
  add_text(db, own_set(1), "MAKER_LETTERMARK", "");
  add_text(db, own_set(1), "LOGO", " None ");
  add_text(db, own_set(1), "SIDE_LOGO", "<svg/>");
  add_text(db, own_set(1), "TOP_LOGO", " ");        // blank: the product's pick
  add_text(db, own_set(1), "back_logo", "<svg/>");  // LIKE ignores case
  add_text(db, own_set(1), "MAKER_LOGO", "<svg/>");
  add_text(db, own_set(1), "FRONT_LOGO", "<svg/>");
  add_text(db, own_set(1), "FRONT_LOGO_ART", "none");  // already chosen
  add_text(db, own_set(1), "XLOGO", "<svg/>");         // no underscore: not a logo key
  add_text(db, retained_set(1), "LOGO", "<svg/>");     // retained sets are left alone
  migrate_through(db, 12);

  // The pattern result is 1 for a drawing with the expected viewBox and 0 otherwise, as for T. The
  // blank MAKER_LOGO was at position 0 and is now at 2, behind T, so it was written afresh rather
  // than updated in place.
  Rows stock = rows(db, "SELECT key || '@' || position || ':' || (text_value LIKE '<svg %viewBox=\"0 0 271 271\"%</svg>') "
                        "FROM param WHERE set_id = 1 ORDER BY position");
  EXPECT_EQ(stock, (Rows{"T@1:0", "MAKER_LOGO@2:1", "MAKER_LETTERMARK@3:1"}));
  // Removing "<path" shortens the text by five characters an occurrence, so the difference divided
  // by five counts the paths.
  EXPECT_EQ(value(db, "SELECT (LENGTH(text_value) - LENGTH(REPLACE(text_value, '<path', ''))) / 5 FROM param "
                      "WHERE set_id = 1 AND key = 'MAKER_LOGO'"),
            "6");
  // Largest position 8 (XLOGO) + 1 + the logo's own position (LOGO is at 1).
  EXPECT_EQ(rows(db, "SELECT key || '@' || position || '=' || text_value FROM param WHERE set_id = 11 AND key "
                     "LIKE '%\\_ART' ESCAPE '\\' ORDER BY position"),
            (Rows{"FRONT_LOGO_ART@7=none", "LOGO_ART@10=none", "SIDE_LOGO_ART@11=own", "back_logo_ART@13=own"}));
  // The empty lettermark on the item is removed, while the stock set above gains a filled one.
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM param WHERE set_id = 11 AND key = 'MAKER_LETTERMARK'"), "0");
  EXPECT_EQ(params(db, retained_set(1)), (Rows{"LOGO=text:<svg/>"}));
  migrate_rest(db);
}

TEST(Orders, StockOrderNumberBecomesTheOneOrder) {
  // An ORDER_NO becomes text: 12.0 loses its fraction, 12.5 keeps it, and the spaces round A-7 go.
  // A boolean is no order number, so its row stays and the order's number is empty. The last case
  // adds no parameter at all.
  const struct {
    std::string_view kind;
    std::string_view value;
    std::string_view number;
    bool stays;
  } cases[] = {
      {"real", "12.0", "12", false}, {"real", "12.5", "12.5", false}, {"text", "  A-7 ", "A-7", false},
      {"integer", "42", "42", false}, {"boolean", "1", "", true},     {"", "", "", false},
  };
  for (const auto& each : cases) {
    Connection db = database_through(12);
    add_design(db);
    add_item(db, 1, 0, "tray");
    add_item(db, 2, 1, "tray");
    if (each.kind == "real") add_real(db, 1, "ORDER_NO", std::stod(std::string(each.value)));
    if (each.kind == "integer") add_integer(db, 1, "ORDER_NO", 42);
    if (each.kind == "text") add_text(db, 1, "ORDER_NO", each.value);
    if (each.kind == "boolean") add_boolean(db, 1, "ORDER_NO", true);
    migrate_through(db, 13);
    // An order with id 1 exists in every case, even without a usable number, because both items
    // have to point at it.
    EXPECT_EQ(rows(db, "SELECT id || '|' || position || '|' || number FROM job_order"),
              (Rows{"1|0|" + std::string(each.number)}))
        << each.kind << " " << each.value;
    EXPECT_EQ(rows(db, "SELECT order_id FROM item ORDER BY position"), (Rows{"1", "1"}));
    // Counted over all sets, so a row that was moved elsewhere instead of removed would show up.
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM param WHERE key = 'ORDER_NO'"), each.stays ? "1" : "0");
    migrate_rest(db);
  }
}

TEST(DecalRaster, AssetsKeepTheirKeysAndAdmitPng) {
  Connection db = database_through(14);
  add_design(db);
  add_item(db, 1, 0, "sign");
  // The parameter below refers to this asset by key. A migration that changed the key would leave
  // that reference pointing at nothing, and the bytes are checked too.
  exec(db, "INSERT INTO asset (key, type, data) VALUES ('sha256-0011223344556677', 'svg', X'3C7376672F3E')");
  exec(db, "INSERT INTO param (set_id, key, position, kind, asset_key) VALUES (11, 'ART', 0, 'asset', "
           "'sha256-0011223344556677')");
  // Shows that png is refused before V15, so the same insert succeeding afterwards is the
  // migration's doing.
  EXPECT_FALSE(db.execute_batch("INSERT INTO asset (key, type, data) VALUES ('p', 'png', X'89')"));
  migrate_through(db, 15);
  EXPECT_EQ(rows(db, "SELECT key, type, hex(data) FROM asset"), (Rows{"sha256-0011223344556677|svg|3C7376672F3E"}));
  exec(db, "INSERT INTO asset (key, type, data) VALUES ('p', 'png', X'89')");
  migrate_rest(db);
}

// Fobs gain a QR text and a custom QR_CODE, and plates a PAYLOAD and a TOP_TEXT. A QR the user had
// set is kept and just gains the choice. The coaster and the retained set must stay empty.
TEST(MakerQrDefaults, WritesOutWhatFobsAndPlatesReliedOn) {
  Connection db = database_through(16);
  add_design(db);
  add_item(db, 1, 0, "keychain");
  add_text(db, own_set(1), "QR", "mine");
  add_item(db, 2, 1, "qr_plate");
  add_item(db, 3, 2, "zipper_pull");
  add_item(db, 4, 3, "coaster");
  migrate_through(db, 17);
  // The address in the SQL has to agree with what the program returns here; changing one without
  // the other fails the comparisons below.
  std::string url(maker_product_url());
  EXPECT_EQ(params(db, own_set(1)), (Rows{"QR=text:mine", "QR_CODE=text:custom"}));
  EXPECT_EQ(params(db, own_set(2)), (Rows{"PAYLOAD=text:" + url, "TOP_TEXT=text:Made with Kolvo"}));
  EXPECT_EQ(params(db, own_set(3)), (Rows{"QR=text:" + url, "QR_CODE=text:custom"}));
  EXPECT_TRUE(params(db, own_set(4)).empty());
  EXPECT_TRUE(params(db, retained_set(1)).empty());
  // Keeps the comparisons above from agreeing on an empty text.
  EXPECT_TRUE(url.starts_with("https://"));
  migrate_rest(db);
}

TEST(QrPlateBottomLine, BottomTextBecomesAChoice) {
  // The old text decides the new choice. A missing text and the placeholder in braces, spaces
  // round it allowed, both mean the payload line; the placeholder's text is then emptied. A blank
  // text means no line and keeps its spaces, and anything else is custom.
  const struct {
    std::string_view bottom_text;  // "-" for none
    std::string_view line;
    std::string_view text_after;
  } cases[] = {
      {"-", "payload", "-"},
      {" {PAYLOAD} ", "payload", ""},
      {"  ", "none", "  "},
      {"Visit us", "custom", "Visit us"},
  };
  for (const auto& each : cases) {
    Connection db = database_through(17);
    add_design(db);
    add_item(db, 1, 0, "qr_plate");
    if (each.bottom_text != "-") add_text(db, own_set(1), "BOTTOM_TEXT", each.bottom_text);
    migrate_through(db, 18);
    EXPECT_EQ(value(db, "SELECT text_value FROM param WHERE set_id = 11 AND key = 'BOTTOM_LINE'"), each.line)
        << each.bottom_text;
    // The appended '-' row is reached when the set has no BOTTOM_TEXT, which tells a missing row
    // from one whose text is empty.
    std::string after = value(db, "SELECT COALESCE(text_value, '-') FROM param WHERE set_id = 11 AND key = "
                                  "'BOTTOM_TEXT' UNION ALL SELECT '-' LIMIT 1");
    EXPECT_EQ(after, each.text_after) << each.bottom_text;
    migrate_rest(db);
  }
  // A set choice stays; a "no" mount hole goes, a "yes" stays.
  Connection db = database_through(17);
  add_design(db);
  add_item(db, 1, 0, "qr_plate");
  add_text(db, own_set(1), "BOTTOM_LINE", "none");
  add_text(db, own_set(1), "BOTTOM_TEXT", "x");
  add_text(db, own_set(1), "MOUNT_HOLE", "no");
  add_item(db, 2, 1, "qr_plate");
  add_text(db, own_set(2), "MOUNT_HOLE", "yes");
  migrate_through(db, 18);
  // BOTTOM_LINE was chosen before the migration, so the text "x" does not turn it into "custom".
  EXPECT_EQ(params(db, own_set(1)), (Rows{"BOTTOM_LINE=text:none", "BOTTOM_TEXT=text:x"}));
  // Besides keeping its hole, this plate has no bottom text and therefore gets the payload line.
  EXPECT_EQ(params(db, own_set(2)), (Rows{"MOUNT_HOLE=text:yes", "BOTTOM_LINE=text:payload"}));
}

TEST(DeskSignBack, LabelledBackWithOwnTextBecomesOwnBack) {
  // A back with text of its own used to share the front's look, so becoming "own" means copying
  // the front's settings under BACK_ names where the back lacks them. An absent BACK counts like
  // "label" here, as the first item shows.
  Connection db = database_through(18);
  add_design(db);
  add_item(db, 1, 0, "desk_sign");  // no BACK, a second line of its own
  add_text(db, own_set(1), "FONT", "Sans");
  add_real(db, own_set(1), "TEXT_H", 12);
  add_text(db, own_set(1), "BACK_TEXT2", "Room 4");
  add_real(db, own_set(1), "BACK_TEXT_H", 9);  // the back's own height stays
  // Puts a list at position 9, after a gap. Its element row has to be copied along with the list
  // row, or BACK_IMAGE_LEFT would come out empty.
  exec(db, "INSERT INTO param (set_id, key, position, kind) VALUES (11, 'IMAGE_LEFT', 9, 'list');"
           "INSERT INTO param_element (set_id, key, position, kind, text_value) VALUES (11, 'IMAGE_LEFT', 0, 'text', 'a')");
  add_item(db, 2, 1, "desk_sign");  // BACK "own" already
  add_text(db, own_set(2), "BACK", "own");
  add_text(db, own_set(2), "BACK_TEXT", "x");
  add_item(db, 3, 2, "desk_sign");  // "label" with blank texts
  add_text(db, own_set(3), "BACK", "label");
  add_text(db, own_set(3), "BACK_TEXT", "  ");
  add_item(db, 4, 3, "desk_sign");  // "label" with a text
  add_text(db, own_set(4), "BACK", "label");
  add_text(db, own_set(4), "BACK_TEXT", "Hi");
  add_real(db, own_set(4), "TEXT2_SIZE", 0.5);
  migrate_through(db, 19);
  // TEXT_H is not copied, because the back already has its own height of 9. FONT and the image
  // list had no back version and are.
  EXPECT_EQ(params(db, own_set(1)),
            (Rows{"FONT=text:Sans", "TEXT_H=real:12.0", "BACK_TEXT2=text:Room 4", "BACK_TEXT_H=real:9.0",
                  "IMAGE_LEFT=list:[a]", "BACK=text:own", "BACK_FONT=text:Sans", "BACK_IMAGE_LEFT=list:[a]"}));
  EXPECT_EQ(params(db, own_set(2)), (Rows{"BACK=text:own", "BACK_TEXT=text:x"}));
  // Spaces don't count as a text, so the back remains a label and nothing is copied.
  EXPECT_EQ(params(db, own_set(3)), (Rows{"BACK=text:label", "BACK_TEXT=text:  "}));
  EXPECT_EQ(params(db, own_set(4)),
            (Rows{"BACK=text:own", "BACK_TEXT=text:Hi", "TEXT2_SIZE=real:0.5", "BACK_TEXT2_SIZE=real:0.5"}));
  // The underscore in LIKE stands for any one character, so BACK itself doesn't match. The copies
  // follow one another after the old maximum of 9, at 11 and 12, instead of keeping the front's
  // gaps.
  EXPECT_EQ(rows(db, "SELECT key || '@' || position FROM param WHERE set_id = 11 AND key LIKE 'BACK_%' "
                     "AND key NOT LIKE 'BACK_TEXT%' ORDER BY position"),
            (Rows{"BACK_FONT@11", "BACK_IMAGE_LEFT@12"}));
  migrate_rest(db);
}

// "one" becomes "front", "both" becomes "front_back", and an unknown text such as "maybe" becomes
// "none". The stock, own and retained sets are converted alike. Where SCORE_EDGES exists, or
// VENEER isn't text, the old row stays.
TEST(ScoreEdges, VeneerBecomesScoring) {
  Connection db = database_through(22);
  add_design(db);
  add_text(db, 1, "VENEER", "one");
  add_item(db, 1, 0, "tray");
  add_text(db, retained_set(1), "VENEER", "both");
  add_text(db, own_set(1), "VENEER", "maybe");
  add_item(db, 2, 1, "tray");
  add_text(db, own_set(2), "VENEER", "one");
  add_text(db, own_set(2), "SCORE_EDGES", "none");
  add_real(db, retained_set(2), "VENEER", 1);
  migrate_through(db, 23);
  EXPECT_EQ(params(db, 1), (Rows{"SCORE_EDGES=text:front"}));
  EXPECT_EQ(params(db, retained_set(1)), (Rows{"SCORE_EDGES=text:front_back"}));
  EXPECT_EQ(params(db, own_set(1)), (Rows{"SCORE_EDGES=text:none"}));
  EXPECT_EQ(params(db, own_set(2)), (Rows{"VENEER=text:one", "SCORE_EDGES=text:none"}));
  EXPECT_EQ(params(db, retained_set(2)), (Rows{"VENEER=real:1.0"}));
  migrate_rest(db);
}

// Half a turn takes (x, y) to (height - x, length - y) of the sign's face. The medium sign gives
// 70 - 10 = 60 and 200 - 20 = 180; the custom one, with FACE 80 and W 300, gives 70 and 280. Turns
// go up by two and wrap, so 1 becomes 3 and -1 becomes 1, offsets change sign, and corners swap
// with their opposites. The front decal and the door sign's back show what must stay.
TEST(DeskSignBackTurned, BackDecalsTurnHalfRound) {
  Connection db = database_through(23);
  add_design(db);
  add_item(db, 1, 0, "desk_sign");
  add_text(db, own_set(1), "SIZE", "medium");
  add_decal(db, 1, 0, "back", 10, 20, 5, 5, 1, "TOP_RIGHT", "MIDDLE_LEFT", 1, -2);
  add_decal(db, 1, 1, "front", 10, 20, 5, 5, 1, "TOP_RIGHT", "MIDDLE_LEFT", 1, -2);
  add_item(db, 2, 1, "desk_sign");  // custom: its own W and FACE
  add_real(db, own_set(2), "W", 300);
  add_integer(db, own_set(2), "FACE", 80);
  add_decal(db, 2, 0, "back", 10, 20, 5, 5, -1, "", "CENTER");
  add_item(db, 3, 2, "door_sign");
  add_decal(db, 3, 0, "back", 10, 20, 5, 5, 0);
  migrate_through(db, 24);
  EXPECT_EQ(rows(db, DECAL_FRAME), (Rows{"60.0|180.0|5.0|5.0|3|BOTTOM_LEFT|MIDDLE_RIGHT|-1.0|2.0",
                                         "10.0|20.0|5.0|5.0|1|TOP_RIGHT|MIDDLE_LEFT|1.0|-2.0",
                                         "70.0|280.0|5.0|5.0|1|NULL|CENTER|0.0|0.0",
                                         "10.0|20.0|5.0|5.0|0|NULL|CENTER|0.0|0.0"}));
  migrate_rest(db);
}

// Sizes are written out for sets that lack them, so these inserts keep their size whatever the
// defaults become. A key counts as present by its name: the text "wide" blocks the W of 164. The
// divider has its own figures, while tray and divider_tray share theirs.
TEST(InsertDefaults, WritesOutTheSizesInsertsReliedOn) {
  Connection db = database_through(24);
  add_design(db);
  add_item(db, 1, 0, "divider");
  add_real(db, own_set(1), "H", 100);
  add_item(db, 2, 1, "tray");
  add_item(db, 3, 2, "divider_tray");
  add_text(db, own_set(3), "W", "wide");  // present, whatever its kind
  migrate_through(db, 25);
  EXPECT_EQ(params(db, own_set(1)), (Rows{"H=real:100.0", "ABOVE=real:0.0", "L=real:450.0", "W=real:250.0"}));
  // Counting from 1, the run ABOVE, H, L, W would take positions 1 to 4. H is there already, so
  // its place at 2 stays empty.
  EXPECT_EQ(rows(db, "SELECT key || '@' || position FROM param WHERE set_id = 11 ORDER BY position"),
            (Rows{"H@0", "ABOVE@1", "L@3", "W@4"}));
  EXPECT_EQ(params(db, own_set(2)), (Rows{"H=real:40.0", "L=real:193.0", "W=real:164.0"}));
  EXPECT_EQ(params(db, own_set(3)), (Rows{"W=text:wide", "H=real:40.0", "L=real:193.0"}));
  migrate_rest(db);
}

TEST(LanternHandle, BailBecomesHandle) {
  Connection db = database_through(27);
  add_design(db);
  // Item ids 1 and 2 sit at positions 3 and 4 on purpose. Layout pieces name an item by position,
  // so a migration that looked it up by id would rename the wrong pieces or none.
  add_item(db, 1, 3, "lantern");
  add_real(db, own_set(1), "BAIL", 1);
  add_real(db, own_set(1), "BAIL_RISE", 20);
  add_real(db, retained_set(1), "BAIL", 2);
  add_decal(db, 1, 0, "bail", 0, 0, 1, 1, 0);
  add_decal(db, 1, 1, "side", 0, 0, 1, 1, 0);
  exec(db, "INSERT INTO mount (item_id, position, part, x, y, diameter, length, angle, placement, "
           "placement_margin, anchor, offset_x, offset_y) VALUES (1, 0, 'bail', 0, 0, 3, 0, 0, NULL, 0, 'CENTER', 0, 0)");
  add_item(db, 2, 4, "basket");
  add_real(db, own_set(2), "BAIL", 1);
  add_decal(db, 2, 0, "bail", 0, 0, 1, 1, 0);
  // The piece '13/bail#0' ends like the lantern's '3/bail', so matching on the tail would wrongly
  // catch it. '4/bail#0' belongs to the basket, and the lantern's side piece is no handle.
  exec(db, "INSERT INTO layout_piece (position, piece, board, x, y, rotation) VALUES "
           "(0, '3/bail#1', 0, 0, 0, 0), (1, '4/bail#0', 0, 0, 0, 0), (2, '13/bail#0', 0, 0, 0, 0), "
           "(3, '3/side#0', 0, 0, 0, 90)");
  migrate_through(db, 28);
  EXPECT_EQ(params(db, own_set(1)), (Rows{"HANDLE=real:1.0", "HANDLE_RISE=real:20.0"}));
  EXPECT_EQ(params(db, retained_set(1)), (Rows{"HANDLE=real:2.0"}));
  EXPECT_EQ(params(db, own_set(2)), (Rows{"BAIL=real:1.0"}));
  // The part is renamed on the lantern alone: the basket's bail, under item 2, keeps its name, as
  // do its parameters above.
  EXPECT_EQ(rows(db, "SELECT item_id || part FROM decal ORDER BY item_id, position"), (Rows{"1handle", "1side", "2bail"}));
  EXPECT_EQ(value(db, "SELECT part FROM mount"), "handle");
  EXPECT_EQ(rows(db, "SELECT piece FROM layout_piece ORDER BY position"),
            (Rows{"3/handle#1", "4/bail#0", "13/bail#0", "3/side#0"}));
  migrate_rest(db);
}

TEST(Stocks, OlderFileHasOneDefaultStock) {
  // Sets 7 and 8 replace the fixture's usual ones, so a migration that assumed fixed set numbers
  // would not give the row expected below.
  Connection db = database_through(29);
  add_design(db, 7, 8);
  add_item(db, 1, 0, "tray");
  migrate_rest(db);
  // Read as position 0, id stock-1, an empty name, then the design's own parameter set and its
  // retained set. The sets are taken over by number, not copied.
  EXPECT_EQ(rows(db, "SELECT * FROM stock"), (Rows{"0|stock-1||7|8"}));
  // The item names no stock of its own, and the added columns hold their defaults: stacked,
  // inheriting the finish, enabled.
  EXPECT_EQ(rows(db, "SELECT COALESCE(fits_in, 'NULL'), stacked, fill_finish, COALESCE(stock, 'NULL'), enabled "
                     "FROM item"),
            (Rows{"NULL|1|inherit|NULL|1"}));
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM item_stock_role"), "0");
}

// Starts at V1, so the decal passes through every later migration that adds a column or rebuilds
// the table.
TEST(AddedColumns, OldRowsTakeTheDefaults) {
  Connection db = database_through(1);
  add_design(db);
  add_item(db, 1, 0, "tray");
  add_decal(db, 1, 0, "face", 0, 0, 1, 1, 0);
  migrate_rest(db);
  // The values run together without separators: L, compact, centre, 1.2, 0.0, front, inherit. A
  // single null among them would make the whole text null, so this also shows that none was left
  // unset.
  EXPECT_EQ(value(db, "SELECT qr_level || qr_encoding || text_align || line_spacing || pitch || face || fill_finish "
                      "FROM decal"),
            "Lcompactcentre1.20.0frontinherit");
  // The order made for an old file has automatic placing and no size of its own.
  EXPECT_EQ(value(db, "SELECT COUNT(*) FROM job_order WHERE placing = 'auto' AND width IS NULL AND length IS NULL"),
            "1");
}

}  // namespace
}  // namespace kolvo::design::store
