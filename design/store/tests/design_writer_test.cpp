#include "design/store/design_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "design/store/design_reader.h"
#include "design/store/layout_pieces.h"
#include "design/store/migrations.h"
#include "design/store/tests/migration_fixture.h"
#include "design/tests/support/store_catalog.h"
#include "tests/support/whole_file.h"

namespace kolvo::design::store {
namespace design_writer_test {

using namespace testing;

// A database at the newest schema with a writer over it.
struct Fresh {
  Connection db = database_through(LATEST_SCHEMA_VERSION);
  RowWriter rows{db};
  SetWriter sets{&rows, 1};
  AssetWriter assets{&rows, true, {}};
};

std::string columns_text(const ParamColumns& c) {
  std::string text = c.kind + ":";
  if (c.integer_value) text += "i" + std::to_string(*c.integer_value);
  if (c.real_value) text += "r" + std::to_string(*c.real_value);
  if (c.text_value) text += "t" + *c.text_value;
  return text;
}

TEST(ParamValueColumns, EachValueTakesExactlyOneColumn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    document::ParamValue value;
    std::string expected;
  } cases[] = {
      {3.0, "integer:i3"},
      {-0.0, "integer:i0"},
      {3.5, "real:r3.500000"},
      {9007199254740991.0, "integer:i9007199254740991"},
      {-9007199254740991.0, "integer:i-9007199254740991"},
      {9007199254740992.0, "real:r9007199254740992.000000"},
      {1e300, "real:r" + std::to_string(1e300)},
      {nan, "text:tNaN"},
      {inf, "text:tInfinity"},
      {-inf, "text:t-Infinity"},
      {"yes", "text:tyes"},
      {"", "text:t"},
      // A list as an entry of a list: numbers by the plain form, deeper lists empty.
      {document::ParamValue::List{1.0, "a", 2.5}, "text:t1.0,a,2.5"},
      {document::ParamValue::List{1.0, document::ParamValue::List{2.0}, "b"}, "text:t1.0,,b"},
      {document::ParamValue::List{}, "text:t"},
  };
  for (const auto& c : cases) EXPECT_EQ(columns_text(param_value_columns(c.value)), c.expected) << c.expected;
}

TEST(AssetKey, FirstEightBytesOfTheSha256Digest) {
  // FIPS 180-4's test vectors.
  EXPECT_EQ(asset_key("abc"), "sha256-ba7816bf8f01cfea");
  EXPECT_EQ(asset_key(""), "sha256-e3b0c44298fc1c14");
}

TEST(WriteParamSet, SetsAreNumberedInWritingOrderAndListsBecomeElements) {
  Fresh fresh;
  EXPECT_EQ(write_param_set(fresh.sets, fresh.assets, document::ParamSet{}, nullptr).value(), 1);
  document::ParamSet set;
  set.insert_or_assign("T", 3.0);
  set.insert_or_assign("W", 2.5);
  set.insert_or_assign("BIG", 9007199254740992.0);
  set.insert_or_assign("ODD", std::numeric_limits<double>::quiet_NaN());
  set.insert_or_assign("PINS", document::ParamValue::List{10.0, 20.5, "x"});
  set.insert_or_assign("NONE", document::ParamValue::List{});
  EXPECT_EQ(write_param_set(fresh.sets, fresh.assets, set, nullptr).value(), 2);
  EXPECT_EQ(write_param_set(fresh.sets, fresh.assets, document::ParamSet{}, nullptr).value(), 3);
  EXPECT_EQ(rows(fresh.db, "SELECT id FROM param_set ORDER BY id"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(rows(fresh.db, "SELECT key, position, kind, integer_value, real_value, text_value, asset_key FROM param "
                           "WHERE set_id = 2 ORDER BY position"),
            (std::vector<std::string>{"T|0|integer|3|NULL|NULL|NULL", "W|1|real|NULL|2.5|NULL|NULL",
                                      "BIG|2|real|NULL|9.00719925474099e+15|NULL|NULL",
                                      "ODD|3|text|NULL|NULL|NaN|NULL", "PINS|4|list|NULL|NULL|NULL|NULL",
                                      "NONE|5|list|NULL|NULL|NULL|NULL"}));
  EXPECT_EQ(rows(fresh.db, "SELECT key, position, kind, integer_value, real_value, text_value FROM param_element "
                           "ORDER BY key, position"),
            (std::vector<std::string>{"PINS|0|integer|10|NULL|NULL", "PINS|1|real|NULL|20.5|NULL",
                                      "PINS|2|text|NULL|NULL|x"}));
  EXPECT_EQ(integrity(fresh.db), "ok");
  EXPECT_EQ(foreign_key_problems(fresh.db), "");
}

// The test font: an sfnt header is all the checked reader looks at.
std::string font_bytes() { return std::string("\x00\x01\x00\x00\x00\x04restofit", 14); }

std::string write_bytes(const TempFolder& folder, std::string_view name, std::string_view bytes) {
  std::string path = folder.file(name);
  test_support::write_whole_file(path, bytes);
  return path;
}

TEST(WriteParamSet, FileSettingsOfTheProductBecomeEmbeddedFiles) {
  TempFolder folder;
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  const std::string svg_path = write_bytes(folder, "logo.svg", svg);
  const std::string text_path = write_bytes(folder, "notes.svg", "not markup at all");
  SchemaProduct product("sign", std::vector<document::SettingEntry>{text_entry("LOGO", "file"), text_entry("FONT", "file"),
                                                          text_entry("ART", "file"), text_entry("PATHED", "file"),
                                                          text_entry("REFUSED", "file"), text_entry("CAPTION", "text"),
                                                          text_entry("EMPTY", "file"), text_entry("BAD", "file")});
  Fresh fresh;
  document::ParamSet set;
  set.insert_or_assign("LOGO", " " + svg);                          // a blank before the markup is kept
  set.insert_or_assign("FONT", "data:font/ttf;base64,AAEAAA==");  // four bytes
  set.insert_or_assign("ART", svg);                                // the same markup as LOGO but for the blank
  set.insert_or_assign("PATHED", svg_path);                        // read from its file: same markup as ART
  set.insert_or_assign("REFUSED", text_path);                      // not an SVG: stays text
  set.insert_or_assign("CAPTION", svg);                            // not a file setting
  set.insert_or_assign("EMPTY", "");
  set.insert_or_assign("BAD", "data:font/ttf;base64,AA*A");  // not a data URL of FONT, nor markup, nor a file
  ASSERT_TRUE(write_param_set(fresh.sets, fresh.assets, set, &product));
  const std::string logo_key = asset_key(" " + svg);
  const std::string art_key = asset_key(svg);
  const std::string font_key = asset_key("AAEAAA==");
  EXPECT_EQ(rows(fresh.db, "SELECT key, kind, text_value, asset_key FROM param ORDER BY position"),
            (std::vector<std::string>{"LOGO|asset|NULL|" + logo_key, "FONT|asset|NULL|" + font_key,
                                      "ART|asset|NULL|" + art_key, "PATHED|asset|NULL|" + art_key,
                                      "REFUSED|text|" + text_path + "|NULL", "CAPTION|text|" + svg + "|NULL",
                                      "EMPTY|text||NULL", "BAD|text|data:font/ttf;base64,AA*A|NULL"}));
  std::vector<std::string> expected{font_key + "|font|4", logo_key + "|svg|" + std::to_string(svg.size() + 1),
                                    art_key + "|svg|" + std::to_string(svg.size())};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows(fresh.db, "SELECT key, type, length(data) FROM asset ORDER BY key"), expected);
  EXPECT_EQ(value(fresh.db, "SELECT CAST(data AS TEXT) FROM asset WHERE key = '" + logo_key + "'"), " " + svg);
}

TEST(WriteParamSet, WithoutAProductOrItsFormOrFileReadingNothingBecomesAFile) {
  TempFolder folder;
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  const std::string path = write_bytes(folder, "logo.svg", svg);
  SchemaProduct formless("sign", std::nullopt);
  SchemaProduct choice_font("sign", std::vector<document::SettingEntry>{text_entry("LOGO", "File"), text_entry("FONT", "text")});
  SchemaProduct with_form("sign", std::vector<document::SettingEntry>{text_entry("LOGO", "file")});
  document::ParamSet set;
  set.insert_or_assign("LOGO", svg);
  set.insert_or_assign("FONT", "data:font/ttf;base64,AAEAAA==");
  for (const product::Product* product : {static_cast<const product::Product*>(nullptr),
                                          static_cast<const product::Product*>(&formless),
                                          static_cast<const product::Product*>(&choice_font)}) {
    Fresh fresh;
    ASSERT_TRUE(write_param_set(fresh.sets, fresh.assets, set, product));
    EXPECT_EQ(value(fresh.db, "SELECT count(*) FROM asset"), "0");
    EXPECT_EQ(value(fresh.db, "SELECT group_concat(kind) FROM param"), "text,text");
  }
  // A path stays text when the writer reads no files (the YAML import).
  Fresh fresh;
  fresh.assets.read_files = false;
  document::ParamSet pathed;
  pathed.insert_or_assign("LOGO", path);
  ASSERT_TRUE(write_param_set(fresh.sets, fresh.assets, pathed, &with_form));
  EXPECT_EQ(value(fresh.db, "SELECT kind || ':' || text_value FROM param"), "text:" + path);
}

TEST(WriteAssets, SameContentIsOneRowAndAnotherTypeNeverTakesItsKey) {
  Fresh fresh;
  // The bare prefix is an empty font.
  auto empty_font = write_data_asset(fresh.assets, "font", "data:font/ttf;base64,", "data:font/ttf;base64,");
  ASSERT_TRUE(empty_font && *empty_font);
  EXPECT_EQ(**empty_font, asset_key(""));
  // The same bytes as a font and as a PNG: the PNG must not read back as a font.
  auto font = write_data_asset(fresh.assets, "font", "data:font/ttf;base64,", "data:font/ttf;base64,iVBORw==");
  auto png = write_data_asset(fresh.assets, "png", "data:image/png;base64,", "data:image/png;base64,iVBORw==");
  auto png_again = write_data_asset(fresh.assets, "png", "data:image/png;base64,", "data:image/png;base64,iVBORw==");
  ASSERT_TRUE(font && png && png_again && *font && *png && *png_again);
  EXPECT_EQ(**font, asset_key("iVBORw=="));
  EXPECT_EQ(**png, asset_key("png:iVBORw=="));
  EXPECT_EQ(**png_again, **png);
  EXPECT_EQ(rows(fresh.db, "SELECT type, hex(data) FROM asset ORDER BY rowid"),
            (std::vector<std::string>{"font|", "font|89504E47", "png|89504E47"}));
  AssetTable table = read_assets(fresh.db).value();
  EXPECT_EQ(asset_content(table, **png), "data:image/png;base64,iVBORw==");
  EXPECT_EQ(asset_content(table, **font), "data:font/ttf;base64,iVBORw==");
  // Texts that are neither data nor readable files are no assets.
  for (std::string_view text : {"data:image/png;base64,@@", "relative/name.png", "/no/such/file.png"}) {
    auto none = write_data_asset(fresh.assets, "png", "data:image/png;base64,", text);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none) << text;
  }
}

TEST(WriteAssets, OnlyCheckedFilesOfTheRightKindAreEmbedded) {
  TempFolder folder;
  const std::string font_path = write_bytes(folder, "face.ttf", font_bytes());
  const std::string png_path = write_bytes(folder, "dots.png", std::string("\x89PNG\r\n\x1a\n....", 12));
  const std::string secret = write_bytes(folder, "id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
  std::filesystem::create_directory(folder.file("folder.svg"));
  Fresh fresh;
  auto font = write_data_asset(fresh.assets, "font", "data:font/ttf;base64,", font_path);
  auto png = write_data_asset(fresh.assets, "png", "data:image/png;base64,", png_path);
  ASSERT_TRUE(font && png);
  ASSERT_TRUE(*font && *png);
  EXPECT_EQ(value(fresh.db, "SELECT hex(data) FROM asset WHERE key = '" + **font + "'"), "000100000004726573746F666974");
  // A file of another kind, a secret, a folder, a FIFO: none is read into the design.
  ASSERT_EQ(mkfifo(folder.file("pipe.svg").c_str(), 0600), 0);
  for (const std::string& path : {png_path, secret, folder.file("folder.svg"), folder.file("pipe.svg")}) {
    auto as_font = write_data_asset(fresh.assets, "font", "data:font/ttf;base64,", path);
    auto as_svg = write_svg_asset(fresh.assets, path);
    ASSERT_TRUE(as_font && as_svg);
    EXPECT_FALSE(*as_font) << path;
    EXPECT_FALSE(*as_svg) << path;
  }
  EXPECT_EQ(value(fresh.db, "SELECT count(*) FROM asset"), "2");
}

TEST(WriteNodeTree, RowsAreDepthFirstWithParentsBeforeChildren) {
  Fresh fresh;
  document::ValueTree::Map cam;
  cam.insert_or_assign("a", document::ValueTree::integer(1));
  cam.insert_or_assign("b", document::ValueTree::list({document::ValueTree::boolean(true), document::ValueTree()}));
  document::OrderedMap<document::ValueTree> extras;
  extras.insert_or_assign("cam", document::ValueTree::map(cam));
  extras.insert_or_assign("odd", document::ValueTree::real(std::numeric_limits<double>::quiet_NaN()));
  extras.insert_or_assign("empty", document::ValueTree::map({}));
  ASSERT_TRUE(write_extras(fresh.rows, extras));
  EXPECT_EQ(rows(fresh.db, "SELECT id, parent_id, key, position, kind, integer_value, real_value, text_value FROM "
                           "extra_node ORDER BY id"),
            (std::vector<std::string>{"1|NULL|cam|0|map|NULL|NULL|NULL", "2|1|a|0|integer|1|NULL|NULL",
                                      "3|1|b|1|list|NULL|NULL|NULL", "4|3|NULL|0|boolean|1|NULL|NULL",
                                      "5|3|NULL|1|null|NULL|NULL|NULL", "6|NULL|odd|1|text|NULL|NULL|NaN",
                                      "7|NULL|empty|2|map|NULL|NULL|NULL"}));
  // Unreadable parts count their own ids.
  std::vector<document::ValueTree> unreadable{document::ValueTree::text("x"), document::ValueTree::list({document::ValueTree::real(2.5)})};
  ASSERT_TRUE(write_unreadable(fresh.rows, unreadable));
  EXPECT_EQ(rows(fresh.db, "SELECT id, parent_id, key, position, kind FROM unreadable_node ORDER BY id"),
            (std::vector<std::string>{"1|NULL|NULL|0|text", "2|NULL|NULL|1|list", "3|2|NULL|0|real"}));
  extras.insert_or_assign("odd", document::ValueTree::text("NaN"));
  EXPECT_EQ(read_extras(fresh.db).value(), extras);
  EXPECT_EQ(read_unreadable(fresh.db).value(), unreadable);
}

TEST(WriteNodeTree, ATreeTooDeepToReadBackIsRefused) {
  auto chain = [](std::size_t depth) {
    document::ValueTree tree = document::ValueTree::integer(1);
    for (std::size_t i = 1; i < depth; ++i) tree = document::ValueTree::list({std::move(tree)});
    return tree;
  };
  {
    Fresh fresh;
    document::OrderedMap<document::ValueTree> extras;
    extras.insert_or_assign("deep", chain(256));
    ASSERT_TRUE(write_extras(fresh.rows, extras));
    EXPECT_EQ(read_extras(fresh.db).value(), extras);
  }
  Fresh fresh;
  std::vector<document::ValueTree> unreadable{chain(257)};
  Status written = write_unreadable(fresh.rows, unreadable);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "a value tree in the design is nested deeper than 256 levels");
}

TEST(WriteJobOrders, EachNumberOnceAtItsFirstItemWithThatItemsPlacing) {
  Fresh fresh;
  std::vector<document::CutListItem> items(5);
  items[0].order = "";
  items[1].order = "A";
  items[1].placing = document::OrderPlacing::fixed(300, 200);
  items[2].order = "";
  items[2].placing = document::OrderPlacing::distribute();  // a later item's placing is not written
  items[3].order = "B";
  items[3].placing = document::OrderPlacing::distribute();
  items[4].order = "a";  // numbers compare byte for byte
  auto orders = write_job_orders(fresh.rows, items);
  if (!orders) FAIL() << "[" << orders.error().message << "]";
  EXPECT_EQ(orders->size(), 4u);
  EXPECT_EQ(rows(fresh.db, "SELECT id, position, number, placing, width, length FROM job_order ORDER BY id"),
            (std::vector<std::string>{"1|0||auto|NULL|NULL", "2|1|A|fixed|300.0|200.0", "3|2|B|distribute|NULL|NULL",
                                      "4|3|a|auto|NULL|NULL"}));
}

TEST(RenumberPiece, ReadableNamesTakeTheNewItemNumber) {
  const struct {
    std::string_view name;
    std::uint64_t number;
    std::string_view expected;
  } cases[] = {
      {"3/side#2", 1, "1/side#2"},          {"003/side#02", 4, "4/side#2"},
      {"3/front/left#1", 0, "0/front/left#1"}, {"3/a#b#1", 0, "0/a#b#1"},
      {"3/#1", 7, "7/#1"},                  {"2147483647/x#2147483647", 9, "9/x#2147483647"},
      {"side#2", 5, "side#2"},              {"3/side", 5, "3/side"},
      {"x3/side#2", 5, "x3/side#2"},        {"3/side#2b", 5, "3/side#2b"},
      {"99999999999/side#1", 5, "99999999999/side#1"}, {"2147483648/a#1", 5, "2147483648/a#1"},
      {"3#1/side", 5, "3#1/side"},          {"/side#1", 5, "/side#1"},
      {"3/side#", 5, "3/side#"},            {"-3/side#1", 5, "-3/side#1"},
  };
  for (const auto& c : cases) {
    document::PiecePose pose{std::string(c.name), 2, 10.5, -3.0, 90};
    document::PiecePose renamed = renumber_piece(pose, c.number);
    EXPECT_EQ(renamed.piece, c.expected) << c.name;
    EXPECT_EQ(renamed.board, 2u);
    EXPECT_EQ(renamed.x, 10.5);
    EXPECT_EQ(renamed.y, -3.0);
    EXPECT_EQ(renamed.rotation, 90);
  }
}

}  // namespace
}  // namespace kolvo::design::store
