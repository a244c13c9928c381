/*
 * Builds designs in memory, saves them and checks what was stored, at three levels. Row tests
 * query the database from write_design_database directly; session tests check how
 * design_from_session turns a working session into the document that gets written; file tests save
 * into a temporary folder, reopen the file and compare it with the design that went in. The
 * sqlite3 command line tool reads some files a second time, so that an error shared by the writer
 * and the reader does not go unnoticed.
 */
#include "design/store/save_design.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include "design/store/design_reader.h"
#include "design/store/design_writer.h"
#include "design/store/file_replace.h"
#include "design/store/open_design.h"
#include "design/store/tests/migration_fixture.h"
#include "design/tests/support/store_catalog.h"
#include "tests/support/run_command.h"

namespace kolvo::design::store {
namespace save_design_test {

using namespace testing;

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();
// One markup is used throughout, so tests can check that equal artwork is stored once.
const std::string SVG = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><path d='M0 0h10v10z'/></svg>";

Connection database_of(const document::Design& design, const Catalog& catalog = empty_catalog()) {
  auto db = write_design_database(design, catalog);
  EXPECT_TRUE(db) << (db ? "" : db.error().message);
  // A failed write has already failed the test; the stand-by database only keeps the caller's
  // queries from using a missing result.
  return db ? std::move(*db) : database_through(0);
}

Result<document::Design> reopen(const std::string& path, RepairReport& notes) {
  return open_design_file(path, empty_catalog(), notes);
}

// Decals made here differ only in their payload, so a difference in how they are stored comes from
// the payload.
document::Decal svg_decal(std::string payload) {
  return document::Decal::create("lid", "svg", payload, 10, 20, 30, 40, 1, "art");
}

document::CutListItem item(std::string product, document::ParamSet params = {}) {
  document::CutListItem made;
  made.product = std::move(product);
  made.params = std::move(params);
  return made;
}

// A design with one of everything a file holds.
document::Design rich_design() {
  document::Design design;
  // The fields are id, name, parameters and retained values. The three stocks vary them: both sets
  // filled, no name, and no parameters but a retained value.
  design.stock = {"birch", "Birch 6", {{"T", 6.0}, {"SHEET_W", 600.0}, {"MATERIAL", "birch"}}, {{"OLD", "kept"}}};
  design.stocks.push_back({"acrylic", "", {{"T", 3.0}}, {}});
  design.stocks.push_back({"mdf", "MDF", {}, {{"NOTE", "x"}}});

  // The list mixes numbers with text, and the apostrophe in the name would break SQL put together
  // by pasting values in.
  document::CutListItem box = item("box", {{"L", 120.5}, {"HOLES", document::ParamValue::List{10.0, 20.0, "far"}}, {"NAME", "Ann's"}});
  box.retained = {{"LEGACY", 1.0}};
  box.quantity = 3;
  box.order = "A-1";
  box.placing = document::OrderPlacing::fixed(300, 200);
  box.stacked = true;
  box.fill_finish = document::FillFinish::Outline;
  // The item's stock and the stocks of its roles are named by id, and these ids are among the
  // three stocks above.
  box.stock = "acrylic";
  box.stock_roles = {{"lid", "mdf"}, {"walls", "birch"}};
  box.decals.push_back(svg_decal(SVG));
  document::Decal qr = document::Decal::create("front", "qr", "https://example.com/{{Order No}}", 5, 6, 20, 20, 0, "qr").with_qr("H", "byte");
  // Every placement field gets a value of its own, including a negative and a fractional offset,
  // so a dropped or swapped column shows up in the comparison.
  qr.placement.spot = document::PlacementSpot::TopLeft;
  qr.placement.anchor = document::Anchor::BottomRight;
  qr.placement.placement_margin = 4;
  qr.placement.offset_x = -1.5;
  qr.placement.offset_y = 2;
  box.decals.push_back(qr);
  // The line break in the payload must survive the save as well.
  document::Decal text = document::Decal::create("side", "filledtext", "Line one\nLine two", 1, 2, 3, 4, 3, "text")
                   .with_font("data:font/ttf;base64,AAEAAAAEcmVzdG9maXQ=");
  text.text_align = document::TextAlign::Right;
  text.line_spacing = 1.5;
  text.face = document::Face::Back;
  text.fill_finish = document::FillFinish::Fill;
  box.decals.push_back(text);
  document::Decal dots = document::Decal::create("base", "raster", "data:image/png;base64,iVBORw0KGgo=", 0, 0, 50, 50, 2, "dots");
  dots.pitch = 0.3;
  box.decals.push_back(dots);
  // The placeholder keeps this markup inline in the decal's row, so it adds no asset.
  box.decals.push_back(svg_decal("<svg>{{Maker Name}}</svg>"));
  document::Mount mount{"back", 10, 20, 4.5, 12, 90, {}};
  mount.placement.spot = document::PlacementSpot::CenterH;
  mount.placement.anchor = document::Anchor::MiddleLeft;
  box.mounts.push_back(mount);
  // A second mount on the same part, with a negative x and no placement, must stay separate from
  // the first and after it.
  box.mounts.push_back(document::Mount{"back", -5, 7, 3, 0, 0, {}});
  design.items.push_back(box);

  document::CutListItem insert = item("insert", {{"LOGO", SVG}});  // the same markup: one asset row
  insert.decals.push_back(svg_decal(SVG));
  // fits_in is optional, so 0 must come back as a set value and not as nothing.
  insert.fits_in = 0;
  insert.enabled = false;
  design.items.push_back(insert);

  document::CutListItem plain = item("gone_product");
  plain.order = "A-1";
  plain.placing = box.placing;  // an order has one placing, its first item's
  design.items.push_back(plain);

  // A piece name starts with the index of its item: "0/lid#0" belongs to the box. In "2/x/y#3" the
  // part itself contains a slash, so only the first slash ends the index.
  design.layout = {{"0/lid#0", 0, 10, 20, 0}, {"0/base#1", 1, 0.5, 0, 270}, {"2/x/y#3", 0, 100, 100, 90}};
  document::ValueTree::Map cam;
  cam.insert_or_assign("machine", document::ValueTree::text("laser"));
  // Integer, real and boolean entries share one list, so a type lost on the way would make the
  // reopened tree differ.
  cam.insert_or_assign("passes", document::ValueTree::list({document::ValueTree::integer(2), document::ValueTree::real(1.5), document::ValueTree::boolean(false)}));
  design.extras.insert_or_assign("cam", document::ValueTree::map(cam));
  design.extras.insert_or_assign("flag", document::ValueTree::boolean(true));
  // Entries that could not be read as items are carried along as plain trees, here a text and a
  // map holding a list with an empty value.
  design.unreadable = {document::ValueTree::text("a broken item"), document::ValueTree::map({{"items", document::ValueTree::list({document::ValueTree()})}})};
  return design;
}

// ---------------------------------------------------------------------------
// The rows a save writes

TEST(WriteDesignDatabase, ADesignWithoutStocksWritesTheDefaultStockRowOverTheDesignsSets) {
  document::Design design;
  design.stock.id = "stock-1";
  Connection db = database_of(design);
  // The design row and the stock row name the same two sets: 1 for the parameters and 2 for the
  // retained values.
  EXPECT_EQ(rows(db, "SELECT id, stock_set, retained_stock_set FROM design"), std::vector<std::string>{"1|1|2"});
  EXPECT_EQ(rows(db, "SELECT position, id, name, param_set, retained_set FROM stock"),
            std::vector<std::string>{"0|stock-1||1|2"});
  // Both sets get a row although both are empty, so the references always have a target.
  EXPECT_EQ(rows(db, "SELECT id FROM param_set"), (std::vector<std::string>{"1", "2"}));
  // No items: no orders either (the migrations' blank order is replaced).
  EXPECT_EQ(value(db, "SELECT count(*) FROM job_order"), "0");
  EXPECT_EQ(value(db, "PRAGMA application_id"), "1263488086");
}

TEST(WriteDesignDatabase, SetsAndOrdersAreNumberedInWritingOrder) {
  document::Design design;
  design.stock.id = "stock-1";
  // The blank order comes up twice, to show that items with the same number share one order row.
  for (std::string order : {"", "A", "", "B"}) {
    document::CutListItem added = item("tray");
    added.order = order;
    design.items.push_back(added);
  }
  design.items[1].placing = document::OrderPlacing::fixed(10, 20);
  Connection db = database_of(design);
  // Sets 1 and 2 belong to the stock, so the item at position n gets 3 + 2n and 4 + 2n: position 2
  // has 7 and 8. That item's order id is 1 again, because its blank number was first seen at
  // position 0.
  EXPECT_EQ(rows(db, "SELECT id, position, param_set, retained_set, order_id FROM item ORDER BY id"),
            (std::vector<std::string>{"1|0|3|4|1", "2|1|5|6|2", "3|2|7|8|1", "4|3|9|10|3"}));
  // Order A takes the fixed placing of its item; the other two stay on auto.
  EXPECT_EQ(rows(db, "SELECT id, number, placing FROM job_order ORDER BY id"),
            (std::vector<std::string>{"1||auto", "2|A|fixed", "3|B|auto"}));
}

TEST(WriteDesignDatabase, DecalsKeepTheirFilesOnce) {
  TempFolder folder;
  std::string font_path = folder.file("face.ttf");
  // The length is given because the data contains zero bytes, and a plain C string would end at
  // the first one.
  std::ofstream(font_path, std::ios::binary) << std::string("\x00\x01\x00\x00\x00\x04restofit", 14);
  document::Design design;
  design.stock.id = "stock-1";
  document::CutListItem first = item("sign");
  first.decals.push_back(svg_decal(SVG));
  first.decals.push_back(svg_decal("  " + SVG + "{{Order No}}"));  // a placeholder keeps it inline
  document::Decal placed = svg_decal(SVG);
  placed.placement.spot = document::PlacementSpot::Center;
  first.decals.push_back(placed);
  first.decals.push_back(document::Decal::create("lid", "filledtext", "Hi", 0, 0, 1, 1, 0, "t").with_font(font_path));
  // No such file exists, so there is nothing to embed and the path itself is stored.
  first.decals.push_back(document::Decal::create("lid", "filledtext", "Hi", 0, 0, 1, 1, 0, "t").with_font(folder.file("no.ttf")));
  // The font file exists, but a decal of type "text" keeps the path where "filledtext" above
  // embeds the file.
  first.decals.push_back(document::Decal::create("lid", "text", "Hi", 0, 0, 1, 1, 0, "t").with_font(font_path));
  document::CutListItem second = item("sign");
  second.decals.push_back(svg_decal(SVG));
  design.items = {first, second};
  Connection db = database_of(design);
  const std::string svg_key = asset_key(SVG);
  // Three decals use the same markup, yet there is one svg row. The font's key is computed from
  // the base64 text of its bytes, the markup's from the markup itself.
  EXPECT_EQ(rows(db, "SELECT type, key FROM asset ORDER BY type"),
            (std::vector<std::string>{"font|" + asset_key(base64_encode(std::vector<std::uint8_t>{
                                                    0, 1, 0, 0, 0, 4, 'r', 'e', 's', 't', 'o', 'f', 'i', 't'})),
                                      "svg|" + svg_key}));
  // A payload or a font is stored either as text or as an asset. "1|0|1|<key>||1" is embedded
  // markup with an empty font text, while "1|3|0|NULL|NULL|0" is an inline payload with an
  // embedded font.
  EXPECT_EQ(rows(db, "SELECT item_id, position, payload_text IS NULL, payload_asset, font_text, font_asset IS NULL "
                     "FROM decal ORDER BY item_id, position"),
            (std::vector<std::string>{"1|0|1|" + svg_key + "||1", "1|1|0|NULL||1", "1|2|1|" + svg_key + "||1",
                                      "1|3|0|NULL|NULL|0", "1|4|0|NULL|" + folder.file("no.ttf") + "|1",
                                      "1|5|0|NULL|" + font_path + "|1", "2|0|1|" + svg_key + "||1"}));
  // The third decal differs from the first only in its placement, which is kept per decal even
  // though the two share an asset.
  EXPECT_EQ(value(db, "SELECT placement FROM decal WHERE item_id = 1 AND position = 2"), "CENTER");
}

// A number the file cannot hold would come back as another design (0, or
// nothing): the save refuses it, naming what holds it.
TEST(WriteDesignDatabase, NonFiniteNumbersAreRefused) {
  const struct {
    const char* what;
    // Puts one bad number into a design that is otherwise fit to save, so the message can only be
    // about that number.
    std::function<void(document::Design&)> spoil;
    const char* message;
  } cases[] = {
      {"decal x", [](document::Design& d) { d.items[0].decals[0].x = NaN; }, "a decal's x is NaN, not a finite number"},
      {"decal height", [](document::Design& d) { d.items[0].decals[0].height = -INF; },
       "a decal's height is -Infinity, not a finite number"},
      {"placement offset",
       [](document::Design& d) {
         // The spot is set as well, so the case does not depend on whether the offsets of an
         // unplaced decal are looked at.
         d.items[0].decals[0].placement.spot = document::PlacementSpot::Center;
         d.items[0].decals[0].placement.offset_x = NaN;
       },
       "a placement offset x is NaN, not a finite number"},
      {"mount", [](document::Design& d) { d.items[0].mounts.push_back(document::Mount{"lid", INF, 0, 3, 0, 0, {}}); },
       "a mount's x is Infinity, not a finite number"},
      {"layout", [](document::Design& d) { d.layout = {{"0/lid#0", 0, 0, NaN, 0}}; },
       "a layout piece's y is NaN, not a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The design is built anew for every case, so the bad value of one case cannot trip the next.
    document::Design design;
    design.stock.id = "stock-1";
    design.items = {item("sign")};
    design.items[0].decals.push_back(svg_decal(SVG));
    c.spoil(design);
    auto written = write_design_database(design, empty_catalog());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, c.message);
  }
}

TEST(WriteDesignDatabase, AProductsFileSettingsAreEmbeddedAndUnknownProductsKeepPlainValues) {
  // The product declares LOGO as a file setting, and that declaration is what lets its markup be
  // embedded.
  auto sign = std::make_shared<SchemaProduct>("sign", std::vector<document::SettingEntry>{text_entry("LOGO", "file")});
  Catalog catalog = catalog_of({sign});
  document::Design design;
  design.stock.id = "stock-1";
  design.stock.params = {{"LOGO", SVG}};  // a stock's set has no product
  design.items = {item("sign", {{"LOGO", SVG}, {"T", 3.0}}), item("lost", {{"LOGO", SVG}, {"T", 3.0}})};
  design.items[0].retained = {{"LOGO", SVG}};  // nor has a retained set
  Connection db = database_of(design, catalog);
  // Set 1 is the stock's, 3 and 4 are the parameters and retained values of "sign", and 5 the
  // parameters of "lost". Sets 2 and 6 are empty and have no rows. Only LOGO in set 3 becomes an
  // asset, and 3.0 is stored as an integer because it is whole.
  EXPECT_EQ(rows(db, "SELECT set_id, key, kind FROM param ORDER BY set_id, position"),
            (std::vector<std::string>{"1|LOGO|text", "3|LOGO|asset", "3|T|integer", "4|LOGO|text", "5|LOGO|text",
                                      "5|T|integer"}));
  EXPECT_EQ(rows(db, "SELECT product FROM item ORDER BY position"), (std::vector<std::string>{"sign", "lost"}));
}

TEST(WriteDesignDatabase, AFailingStatementFailsTheWholeSaveWithTheDatabasesText) {
  document::Design design;
  design.stock.id = "same";
  // The extra stock repeats the id of the job stock, which breaks the table's unique constraint,
  // and SQLite's own wording comes back to the caller.
  design.stocks.push_back({"same", "", {}, {}});
  auto written = write_design_database(design, empty_catalog());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "UNIQUE constraint failed: stock.id");
}

// ---------------------------------------------------------------------------
// From the session's design

std::shared_ptr<const product::Product> sized_product() {
  // 70 is the default that an item gets below when its parameters have no SIZE.
  auto size = document::number_setting(document::setting_def("SIZE", "Size", "Size", "The size."), 70, 10, 500);
  return std::make_shared<SchemaProduct>("tower", std::vector<document::SettingEntry>{*size}, "SIZE");
}

TEST(DesignFromSession, StocksItemsAndKeptAsideItemsBecomeTheFileDocument) {
  SessionDesign session;
  mark_base::Settings birch;
  birch.set("T", 6.0).set("MATERIAL", "birch");
  // The first stock in the session becomes the design's job stock; the others follow in
  // design.stocks in their order.
  session.stocks.push_back({"birch", "Birch", birch});
  session.stocks.push_back({"mdf", "", mark_base::Settings()});
  session.stocks.push_back({"ply", "", mark_base::Settings()});
  session.retained_stock = {{"OLD", 1.0}};
  // Retained values of the further stocks are found by stock id, so they reach "ply" and leave
  // "mdf" empty.
  session.retained_stocks.insert_or_assign("ply", document::ParamSet{{"GONE", "x"}});

  mark_base::Settings params;
  // W is set before A, while the document is expected to list them in key order.
  params.set("W", 40.0).set("A", "first");
  // The largest 32-bit unsigned count, more than the document's signed quantity can hold.
  JobItem tower = JobItem::create(sized_product(), params, 4294967295u).value();
  tower.decals.push_back(svg_decal(SVG));
  // No place is recorded for the kept decal, so it goes after the drawn one.
  tower.kept_decals.push_back(svg_decal("kept"));
  tower.mounts.push_back(document::Mount{"back", 1, 2, 3, 0, 0, {}});
  tower.kept_mounts.push_back(document::Mount{"kept", 1, 2, 3, 0, 0, {}});
  tower.fits_in = 1;
  session.items.push_back(tower);
  mark_base::Settings sized;
  sized.set("SIZE", 200.0);
  session.items.push_back(JobItem::create(sized_product(), sized, 2).value());  // has its preset: nothing added
  // An item without a product is still written, with an empty product name, so the indexes of the
  // items after it stay right.
  session.items.push_back(JobItem::create(nullptr, mark_base::Settings(), 1).value());

  KeptAsideItem aside;
  aside.product = "retired_box";
  aside.params = {{"L", 10.0}};
  aside.order = "B";
  aside.quantity = 7;
  aside.enabled = false;
  // The index 5 is out of date. The item is written fourth, after three session items, so its
  // piece must become "3/side#2"; a name that does not parse as a piece is passed on as it is.
  aside.layout = {{"5/side#2", 1, 3, 4, 90}, {"not a piece", 0, 0, 0, 0}};
  session.kept_aside.push_back(aside);
  session.layout = {{"0/lid#0", 0, 1, 2, 0}};

  document::Design design = design_from_session(session).value();
  // The retained value is kept apart from the parameters, which come out in key order.
  EXPECT_EQ(design.stock, (document::DesignStock{"birch", "Birch", {{"MATERIAL", "birch"}, {"T", 6.0}}, {{"OLD", 1.0}}}));
  ASSERT_EQ(design.stocks.size(), 2u);
  EXPECT_EQ(design.stocks[0], (document::DesignStock{"mdf", "", {}, {}}));
  EXPECT_EQ(design.stocks[1], (document::DesignStock{"ply", "", {}, {{"GONE", "x"}}}));
  ASSERT_EQ(design.items.size(), 4u);
  const document::CutListItem& first = design.items[0];
  EXPECT_EQ(first.product, "tower");
  EXPECT_EQ(first.params, (document::ParamSet{{"A", "first"}, {"SIZE", 70.0}, {"W", 40.0}}));  // the preset's default, in key order
  // The count is capped at the largest signed value; a plain conversion would wrap it to -1.
  EXPECT_EQ(first.quantity, 2147483647);
  EXPECT_EQ(first.decals.size(), 2u);
  EXPECT_EQ(first.decals[1].payload, "kept");
  EXPECT_EQ(first.mounts.size(), 2u);
  EXPECT_EQ(first.mounts[1].part, "kept");
  EXPECT_EQ(first.fits_in, 1u);
  // A SIZE that is already set is left alone; the default fills only a gap.
  EXPECT_EQ(design.items[1].params, (document::ParamSet{{"SIZE", 200.0}}));
  EXPECT_EQ(design.items[2].product, "");
  const document::CutListItem& kept = design.items[3];
  EXPECT_EQ(kept.product, "retired_box");
  EXPECT_EQ(kept.params, (document::ParamSet{{"L", 10.0}}));
  // The kept-aside item has no retained values, and it comes out stacked, with an inherited finish
  // and fitting into nothing.
  EXPECT_TRUE(kept.retained.empty());
  EXPECT_TRUE(kept.stacked);
  EXPECT_EQ(kept.fill_finish, document::FillFinish::Inherit);
  EXPECT_FALSE(kept.fits_in);
  EXPECT_EQ(kept.quantity, 7);
  EXPECT_FALSE(kept.enabled);
  EXPECT_EQ(kept.order, "B");
  // The session's own pieces come first, then those of the kept-aside items with their new index.
  EXPECT_EQ(design.layout, (std::vector<document::PiecePose>{{"0/lid#0", 0, 1, 2, 0}, {"3/side#2", 1, 3, 4, 90},
                                                   {"not a piece", 0, 0, 0, 0}}));

  // A kept-aside piece that lands on a name the layout already holds.
  session.layout.push_back({"3/side#2", 0, 0, 0, 0});
  // The clash appears only after 5 has been rewritten to 3, so duplicates have to be looked for in
  // the finished layout.
  auto clash = design_from_session(session);
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().message, "piece placed more than once: 3/side#2");
  // Without stocks the job stock is "stock-1", unnamed, with the retained values.
  SessionDesign bare;
  // Retained stock values must not be lost when the session has no stock to attach them to.
  bare.retained_stock = {{"OLD", 1.0}};
  EXPECT_EQ(design_from_session(bare).value().stock, (document::DesignStock{"stock-1", "", {}, {{"OLD", 1.0}}}));
}

// SVG in any encoding it may legally have goes into the file and comes out
// of it byte for byte, through any number of saves; a kept-aside decal goes
// back to its place in the item's list.
TEST(SaveDesignFile, ArtworkInAnyEncodingRoundTripsByteForByte) {
  ASSERT_TRUE(have_sqlite_cli());
  // Writes the byte-order mark and then two bytes for each character, with the zero byte first
  // when big-endian. This works for ASCII input only.
  const auto utf16 = [](std::string_view ascii, bool big) {
    std::string out = big ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char c : ascii) out += big ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  // The length 4 keeps the two zero bytes of the mark, which a C string would drop.
  std::string utf32 = std::string("\xFF\xFE\0\0", 4);
  for (char c : SVG) utf32 += std::string{c, '\0', '\0', '\0'};
  const std::vector<std::string> artworks = {
      SVG,
      "\xEF\xBB\xBF" + SVG,  // UTF-8 with its byte-order mark
      utf16(SVG, false),
      utf16(SVG, true),
      utf32,
      "<?xml version='1.0' encoding='ISO-8859-1'?><svg xmlns='http://www.w3.org/2000/svg'><text>Caf\xE9 "
      "\xA9</text></svg>",
  };
  TempFolder folder;
  SessionDesign session;
  session.stocks.push_back({"stock-1", "", mark_base::Settings()});
  JobItem item = JobItem::create(sized_product(), mark_base::Settings(), 1).value();
  // Drawn, kept aside, drawn, kept aside ... as the repair leaves them.
  for (std::size_t k = 0; k < artworks.size(); ++k) {
    if (k % 2 == 0) {
      item.decals.push_back(svg_decal(artworks[k]));
    } else {
      item.kept_decals.push_back(svg_decal(artworks[k]));
      // Records where the decal stood in the full list. Artworks 1, 3 and 5 are kept aside and 0,
      // 2 and 4 drawn; putting each kept one back at its place gives the order 0 to 5 again.
      item.kept_decal_places.push_back(k);
    }
  }
  session.items.push_back(item);
  const std::string first = folder.file("first.kolvo");
  ASSERT_TRUE(save_design_file(first, session, empty_catalog()));
  RepairReport notes;
  auto opened = reopen(first, notes);
  ASSERT_TRUE(opened) << opened.error().message;
  ASSERT_EQ(opened->items.size(), 1u);
  ASSERT_EQ(opened->items[0].decals.size(), artworks.size());
  for (std::size_t k = 0; k < artworks.size(); ++k) {
    // This compares position as well as bytes, so a kept decal put back in the wrong place fails
    // too.
    EXPECT_EQ(opened->items[0].decals[k].payload, artworks[k]) << k;
  }
  // Written again from what was read, and compared by the sqlite3 tool.
  const std::string second = folder.file("second.kolvo");
  // The second file is written from the reopened document and not from the session, so bytes
  // changed by either reading or writing would show.
  ASSERT_TRUE(write_design_file(second, *opened, empty_catalog()));
  // Hex makes the bytes printable, and sorting by it gives both files the same order whatever
  // their keys are.
  const std::string blobs = "SELECT hex(data) FROM asset WHERE type = 'svg' ORDER BY hex(data);";
  EXPECT_EQ(sqlite_cli(first, blobs), sqlite_cli(second, blobs));
  std::string expected;
  std::vector<std::string> hexes;
  for (const std::string& art : artworks) {
    std::string hex;
    // The bytes must be unsigned: a negative char, shifted right, would index before the start of
    // the digits.
    for (unsigned char c : art) {
      static const char* digits = "0123456789ABCDEF";
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    hexes.push_back(hex);
  }
  // The digits are plain ASCII, so this sort agrees with the ORDER BY of the query.
  std::sort(hexes.begin(), hexes.end());
  for (const std::string& hex : hexes) expected += hex + "\n";
  EXPECT_EQ(sqlite_cli(second, blobs), expected);
  // None of the six is stored inline, so each encoding was recognised as SVG and embedded.
  EXPECT_EQ(sqlite_cli(second, "SELECT count(*) FROM decal WHERE payload_text IS NOT NULL;"), "0\n");
}

TEST(SaveDesignFile, ASessionSavedOpensToItsDocument) {
  TempFolder folder;
  SessionDesign session;
  session.stocks.push_back({"stock-1", "", mark_base::Settings()});
  // 100000 is the highest quantity allowed, so this save has to succeed.
  session.items.push_back(JobItem::create(sized_product(), mark_base::Settings(), 100000u).value());
  ASSERT_TRUE(save_design_file(folder.file("s.kolvo"), session, empty_catalog()));
  RepairReport notes;
  auto reopened = reopen(folder.file("s.kolvo"), notes);
  ASSERT_TRUE(reopened) << reopened.error().message;
  document::Design opened = *reopened;
  // Opening must give exactly what the session was turned into, with nothing added or repaired.
  EXPECT_EQ(opened, design_from_session(session).value());
  EXPECT_EQ(opened.items[0].quantity, 100000);
  // A count no job can cut is never written: the reader would refuse it.
  session.items[0].quantity = 4294967295u;
  Status refused = save_design_file(folder.file("s.kolvo"), session, empty_catalog());
  ASSERT_FALSE(refused);
  // The message shows 2147483647 because the count is capped before its range is checked. Items
  // are numbered from 1 here, unlike the indexes in piece names.
  EXPECT_EQ(refused.error().message, "item 1: quantity must be between 1 and 100000, got 2147483647");
}

// ---------------------------------------------------------------------------
// Replacing the file

TEST(WriteDesignFile, ReplacesTheTargetWholeAndLeavesNothingElse) {
  TempFolder folder;
  const std::string target = folder.file("box.kolvo");
  // The old content is not a database, so a save that opened the target and edited it could not
  // work.
  std::ofstream(target) << "an older file";
  document::Design design = rich_design();
  ASSERT_TRUE(write_design_file(target, design, empty_catalog()));
  // The listing shows that no temporary or journal file stays next to the target.
  EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"box.kolvo"});
  // An SQLite file starts with these 16 bytes, the last of them zero, hence the explicit length.
  EXPECT_EQ(file_text(target).substr(0, 16), std::string("SQLite format 3\0", 16));
  // A temporary file a killed save left behind is replaced.
  std::string stale = temporary_path(file_place(target).value());
  // The stale file sits at the very path the next save uses for its temporary file, so the save
  // must neither stop at it nor build on its content.
  std::ofstream(stale) << "stale";
  ASSERT_TRUE(write_design_file(target, design, empty_catalog()));
  EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"box.kolvo"});
}

TEST(WriteDesignFile, TargetsThatNameNoFileFailAndWriteNothing) {
  TempFolder folder;
  document::Design design;
  design.stock.id = "stock-1";
  // These paths end in the root, in ".." and in ".", so none of them has a file name to replace.
  for (std::string target : {std::string("/"), folder.file("sub/.."), folder.file(".")}) {
    Status saved = write_design_file(target, design, empty_catalog());
    ASSERT_FALSE(saved) << target;
    EXPECT_EQ(saved.error().message, target + " is not a file path");
  }
  // A missing folder is reported and not created, which the empty listing below confirms.
  Status missing = write_design_file(folder.file("no/such/folder/x.kolvo"), design, empty_catalog());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "cannot reach the folder of " + folder.file("no/such/folder/x.kolvo") + ": No such file or directory");
  EXPECT_TRUE(listing(folder.file("")).empty());
  // A relative target is saved against the current folder.
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(folder.file(""));
  Status relative = write_design_file("rel.kolvo", design, empty_catalog());
  // The current folder belongs to the whole process, so it is put back before the results are
  // checked and the temporary folder goes away.
  std::filesystem::current_path(here);
  EXPECT_TRUE(relative);
  EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"rel.kolvo"});
}

TEST(WriteDesignFile, SavesOfOneTargetTakeTurns) {
  TempFolder folder;
  const std::string target = folder.file("shared.kolvo");
  std::vector<document::Design> designs(4);
  for (std::size_t n = 0; n < designs.size(); ++n) {
    designs[n].stock.id = "stock-1";
    // The designs have 1, 51, 101 and 151 items, so a file mixed from two saves would equal none
    // of them.
    for (std::size_t k = 0; k <= n * 50; ++k) designs[n].items.push_back(item("tray", {{"N", double(k)}}));
  }
  // Each thread writes only to its own slot, so the results need no lock.
  std::vector<Status> results(designs.size(), ok());
  {
    // The threads are joined when this vector goes out of scope, so the block must close before
    // the results and the file are read.
    std::vector<std::jthread> savers;
    for (std::size_t n = 0; n < designs.size(); ++n) {
      // n is captured by value because the loop changes it while the threads are running.
      savers.emplace_back([&, n] {
        for (int round = 0; round < 3; ++round) {
          Status saved = write_design_file(target, designs[n], empty_catalog());
          if (!saved) results[n] = saved;
        }
      });
    }
  }
  for (const Status& result : results) EXPECT_TRUE(result) << result.error().message;
  RepairReport notes;
  document::Design opened = reopen(target, notes).value();
  // Which save comes last is open, but the file must equal one of the designs in full.
  EXPECT_NE(std::find(designs.begin(), designs.end(), opened), designs.end());
  EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"shared.kolvo"});
}

// ---------------------------------------------------------------------------
// Save and open round trip, checked with the sqlite3 tool

nlohmann::json cli_json(const std::string& path, const std::string& sql) {
  using test_support::shell_quoted;
  // The file is opened read-only so that checking cannot change it. Errors join the output, where
  // they are not valid JSON and make the parse throw.
  std::string out =
      test_support::run_command("sqlite3 -readonly -json " + shell_quoted(path) + " " + shell_quoted(sql) + " 2>&1").output;
  // For a query without rows the tool prints nothing at all, which the parser would reject.
  if (out.empty()) return nlohmann::json::array();  // no rows
  return nlohmann::json::parse(out);
}

// The parameter sets as the sqlite3 tool reads them: each row's value from
// its typed columns, lists from their entries, embedded SVG by its key.
std::map<std::int64_t, document::ParamSet> cli_param_sets(const std::string& path) {
  std::map<std::string, std::string> files;
  // The data is a blob, so it is cast to text before it goes into the JSON output.
  for (const auto& row : cli_json(path, "SELECT key, CAST(data AS TEXT) AS text FROM asset WHERE type = 'svg'")) {
    files[row["key"]] = row["text"];
  }
  auto scalar = [](const nlohmann::json& columns) -> document::ParamValue {
    // Parameters hold their numbers as doubles, so a value stored as the integer 3 has to become
    // 3.0 to compare equal.
    if (columns["kind"] == "integer") return double(columns["integer_value"].get<std::int64_t>());
    if (columns["kind"] == "real") return columns["real_value"].get<double>();
    return columns["text_value"].get<std::string>();
  };
  std::map<std::pair<std::int64_t, std::string>, document::ParamValue::List> lists;
  // Ordering by position lets push_back rebuild each list in its saved order.
  for (const auto& entry : cli_json(path, "SELECT set_id, key, kind, integer_value, real_value, text_value FROM "
                                          "param_element ORDER BY set_id, key, position")) {
    lists[{entry["set_id"].get<std::int64_t>(), entry["key"].get<std::string>()}].push_back(scalar(entry));
  }
  std::map<std::int64_t, document::ParamSet> sets;
  // Naming the id creates its entry, so a set without parameters is present as an empty one.
  for (const auto& set : cli_json(path, "SELECT id FROM param_set")) sets[set["id"].get<std::int64_t>()];
  for (const auto& row : cli_json(path, "SELECT set_id, key, kind, integer_value, real_value, text_value, asset_key "
                                        "FROM param ORDER BY set_id, position")) {
    std::int64_t set = row["set_id"];
    std::string key = row["key"];
    if (row["kind"] == "list") {
      sets[set].insert_or_assign(key, lists[{set, key}]);
    } else if (row["kind"] == "asset") {
      // A key without an asset row makes at() throw, which fails the test instead of passing on an
      // empty text.
      sets[set].insert_or_assign(key, files.at(row["asset_key"]));
    } else {
      sets[set].insert_or_assign(key, scalar(row));
    }
  }
  return sets;
}

void check_with_cli(const std::string& path, const document::Design& expected) {
  if (!have_sqlite_cli()) GTEST_SKIP() << "the sqlite3 tool is not installed";
  EXPECT_EQ(sqlite_cli(path, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(sqlite_cli(path, "PRAGMA foreign_key_check"), "");
  EXPECT_EQ(sqlite_cli(path, "PRAGMA application_id"), "1263488086\n");
  EXPECT_EQ(sqlite_cli(path, "SELECT count(*), min(CAST(version AS INTEGER)), max(CAST(version AS INTEGER)) FROM flyway_schema_history WHERE success"),
            "32|1|32\n");
  std::map<std::int64_t, document::ParamSet> sets = cli_param_sets(path);
  auto stock = cli_json(path, "SELECT stock_set, retained_stock_set FROM design");
  ASSERT_EQ(stock.size(), 1u);
  // The row holds only the id of the set, and the set's content is looked up by that id. This
  // checks the reference and the values together.
  EXPECT_EQ(sets[stock[0]["stock_set"]], expected.stock.params);
  EXPECT_EQ(sets[stock[0]["retained_stock_set"]], expected.stock.retained);
  auto items = cli_json(path, "SELECT product, quantity, param_set, retained_set FROM item ORDER BY position");
  ASSERT_EQ(items.size(), expected.items.size());
  // Rows come in position order, so row i has to match item i of the design.
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]["product"], expected.items[i].product);
    EXPECT_EQ(items[i]["quantity"], expected.items[i].quantity);
    EXPECT_EQ(sets[items[i]["param_set"]], expected.items[i].params) << "item " << i;
    EXPECT_EQ(sets[items[i]["retained_set"]], expected.items[i].retained) << "item " << i;
  }
  auto pieces = cli_json(path, "SELECT piece, board, x, y, rotation FROM layout_piece ORDER BY position");
  ASSERT_EQ(pieces.size(), expected.layout.size());
  for (std::size_t n = 0; n < pieces.size(); ++n) {
    const document::PiecePose& pose = expected.layout[n];
    EXPECT_EQ(pieces[n]["piece"], pose.piece);
    EXPECT_EQ(pieces[n]["board"], pose.board);
    EXPECT_EQ(pieces[n]["x"].get<double>(), pose.x);
    EXPECT_EQ(pieces[n]["rotation"], pose.rotation);
  }
}

TEST(SaveAndOpen, DesignsComeBackAsSaved) {
  struct Case {
    std::string name;
    document::Design saved;
    document::Design expected;  // what opening gives: the saved design but for what a file cannot hold
  };
  std::vector<Case> cases;
  {
    document::Design empty;
    empty.stock.id = "stock-1";
    cases.push_back({"empty", empty, empty});
  }
  cases.push_back({"rich", rich_design(), rich_design()});
  {
    document::Design numbers;
    numbers.stock.id = "stock-1";
    // 9007199254740992 is 2^53, where doubles stop telling neighbouring integers apart; TOP lies
    // one below it. 5e-324 is the smallest positive double. These come back unchanged, as do the
    // empty list and the blank text.
    numbers.items.push_back(item("tray", {{"NAN", NaN}, {"INF", -INF}, {"BIG", 9007199254740992.0},
                                          {"TOP", 9007199254740991.0}, {"NEG", -0.0}, {"TINY", 5e-324},
                                          {"NESTED", document::ParamValue::List{1.0, document::ParamValue::List{2.0, "a"}, "b"}},
                                          {"EMPTY", document::ParamValue::List{}}, {"BLANK", ""}}));
    // A non-finite parameter keeps its text form; a decal's (refused on
    // save) is covered by NonFiniteNumbersAreRefused.
    numbers.items[0].decals.push_back(svg_decal("not markup"));
    document::Design expected = numbers;
    document::CutListItem& read = expected.items[0];
    // Unlike a decal's numbers, a non-finite parameter is saved, and it comes back as text.
    read.params.insert_or_assign("NAN", "NaN");
    read.params.insert_or_assign("INF", "-Infinity");
    // A list entry can only be a single value, so the inner list returns as the text "2.0,a" while
    // its neighbours keep their types.
    read.params.insert_or_assign("NESTED", document::ParamValue::List{1.0, "2.0,a", "b"});
    cases.push_back({"numbers", numbers, expected});
  }
  {
    document::Design many;
    many.stock.id = "stock-1";
    for (int i = 0; i < 120; ++i) {
      document::CutListItem added = item(i % 2 ? "tray" : "unknown", {{"N", double(i)}});
      // The remainder gives the seven orders "0" to "6", so items that share an order lie far
      // apart in the list.
      added.order = std::to_string(i % 7);
      added.decals.push_back(svg_decal(SVG));
      many.items.push_back(added);
      // One piece for each item, spread over boards 0 to 2: item 5 gives "5/p#0" on board 2 at x
      // 5.
      many.layout.push_back({std::to_string(i) + "/p#0", std::uint32_t(i % 3), double(i), 0, 180});
    }
    cases.push_back({"many", many, many});
  }
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder.file(c.name + ".kolvo");
    Status saved = write_design_file(path, c.saved, empty_catalog());
    ASSERT_TRUE(saved) << saved.error().message;
    RepairReport notes;
    auto opened = reopen(path, notes);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(*opened, c.expected);
    // A file that was just saved must open without needing a single repair.
    EXPECT_TRUE(notes.empty());
    check_with_cli(path, c.expected);
  }
  // The decals of the box and the insert share one asset. The markup with the placeholder stays
  // inline, and LOGO stays plain text because the empty catalog does not know the product.
  EXPECT_EQ(sqlite_cli(folder.file("rich.kolvo"), "SELECT count(*) FROM asset WHERE type = 'svg'"), "1\n");
}

}  // namespace
}  // namespace kolvo::design::store
