// The reading operations over value trees and the placement readers.
#include <gtest/gtest.h>

#include "document/value_tree_text.h"
#include "design/yaml/document_reading.h"
#include "design/yaml/loader/yaml_load.h"
#include "design/yaml/tests/yaml_test_text.h"
#include "design/yaml/yaml_placement.h"

namespace kolvo::design::yaml {
namespace document_reading_test {

// The debug form shows each value's kind, so the text "yes" and the boolean true cannot pass for
// each other in the checks below.
std::string debug_map(const document::ValueTree::Map& map) { return document::debug_form(document::ValueTree::map(map)); }

using testing::trees_text;
using testing::yaml;

std::string issues_text(const OpenReport& report) { return testing::issues_text(report, true); }

// Only the top level is converted: `a: true` becomes the text "yes" and the null `b` goes, while
// the null inside list `c` and the boolean inside map `d` stay as they were read.
TEST(DocumentReading, ParamsAndMaps) {
  EXPECT_EQ(debug_map(*params_from_map(yaml("{a: true, b: null, c: [true, null], d: {e: false}}"))),
            "Map({\"a\": Text(\"yes\"), \"c\": List([Boolean(true), Null]), \"d\": Map({\"e\": Boolean(false)})})");
  EXPECT_FALSE(params_from_map(yaml("[1]")));
  // A missing value and a value that is not a map both give an empty map, so callers need no check
  // of their own.
  EXPECT_EQ(debug_map(map_without_nulls(nullptr)), "Map({})");
  const document::ValueTree list = yaml("[1]");
  EXPECT_EQ(debug_map(map_without_nulls(&list)), "Map({})");
  const document::ValueTree mixed = yaml("{a: null, b: true}");
  EXPECT_EQ(debug_map(map_without_nulls(&mixed)), "Map({\"b\": Boolean(true)})");

  // Both calls write to the same report, yet it ends with one finding: a missing "stock" is normal
  // and stays silent, while a text in its place is reported and kept under its key.
  OpenReport report;
  const document::ValueTree text = yaml("abc");
  EXPECT_TRUE(read_param_map(&text, "stock", report).empty());
  EXPECT_TRUE(read_param_map(nullptr, "stock", report).empty());
  EXPECT_EQ(issues_text(report), "MALFORMED_ROW - stock: not a mapping; kept as written");
  EXPECT_EQ(trees_text(report), "{stock=abc}");
}

// Rows come from a list under `items` or from a document that is itself a list, and an empty
// document has none without being an error. In the other cases the whole document is set aside, so
// `{items: 5}` keeps its key.
TEST(DocumentReading, ItemRowsOfADocument) {
  struct Case {
    const char* document;
    const char* rows;
    const char* aside;
  };
  const Case cases[] = {
      {"{items: [1, {a: 2}]}", "[1, {a=2}]", ""},
      {"[x, y]", "[x, y]", ""},
      {"~", "[]", ""},
      {"{items: 5}", "[]", "{items=5}"},
      {"{rows: [1]}", "[]", "{rows=[1]}"},
      {"text", "[]", "text"},
      {"7", "[]", "7"},
  };
  for (const Case& c : cases) {
    // The report and the rows are made anew for each case, because the call fills both and
    // findings of an earlier case would otherwise show up in the next.
    OpenReport report;
    std::vector<document::ValueTree> rows;
    collect_item_rows(yaml(c.document), rows, report);
    EXPECT_EQ(document::to_text(document::ValueTree::list(rows)), c.rows) << c.document;
    EXPECT_EQ(trees_text(report), c.aside) << c.document;
    // An empty `aside` means nothing was refused; the check above has already shown that no tree
    // was kept, so the finding is compared only for the refused documents.
    if (*c.aside != '\0') {
      EXPECT_EQ(issues_text(report), "MALFORMED_ROW - document: a document holds no item rows; kept as written");
    }
  }
}

TEST(DocumentReading, TextListsAndConversions) {
  // Inside a list the null is dropped and other values turn into their text, so 3 gives "3" and
  // [x] gives "[x]". Outside a list only a non-empty text counts as a list of one; a bare 5 gives
  // nothing.
  const document::ValueTree list = yaml("[a, null, 3, [x]]");
  EXPECT_EQ(text_list(&list), (std::vector<std::string>{"a", "3", "[x]"}));
  const document::ValueTree empty = document::ValueTree::text("");
  EXPECT_TRUE(text_list(&empty).empty());
  const document::ValueTree one = document::ValueTree::text("lib.toml");
  EXPECT_EQ(text_list(&one), std::vector<std::string>{"lib.toml"});
  const document::ValueTree number = yaml("5");
  EXPECT_TRUE(text_list(&number).empty());

  // Integers become doubles, and one element that cannot be a parameter, such as a nested list or
  // a null, makes the whole list fail instead of being skipped. An empty list is still a value.
  EXPECT_EQ(to_param_value(yaml("[1, yes, x]")),
            document::ParamValue(document::ParamValue::List{document::ParamValue(1.0), document::ParamValue("yes"), document::ParamValue("x")}));
  EXPECT_FALSE(to_param_value(yaml("[1, [2]]")));
  EXPECT_FALSE(to_param_value(yaml("[1, null]")));
  EXPECT_EQ(to_param_value(yaml("[]")), document::ParamValue(document::ParamValue::List{}));
  EXPECT_FALSE(to_param_value(yaml("null")));
  EXPECT_FALSE(to_param_value(yaml("{a: 1}")));
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; it lies halfway between two doubles
  // and rounds to the even one, 2^53.
  EXPECT_EQ(to_param_value(yaml("9007199254740993")), document::ParamValue(9007199254740992.0));
  EXPECT_EQ(to_param_value(yaml("no")), document::ParamValue("no"));

  // TOML has no null, so nulls are left out of tables and arrays alike: three keys become two and
  // [null, 1] becomes [1]. A null on its own has nothing to become and gives no value.
  std::optional<definition::TomlValue> toml = to_toml_value(yaml("{a: null, b: [null, 1], c: {d: 2.5, e: x, f: true}}"));
  ASSERT_TRUE(toml);
  // The size is asserted first because the next lines index the table.
  ASSERT_EQ(toml->as_table().size(), 2u);
  EXPECT_EQ(toml->as_table()[0].key, "b");
  EXPECT_EQ(toml->as_table()[0].value, definition::TomlValue::array({definition::TomlValue::integer(1)}));
  const definition::TomlValue* c = toml->find("c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(*c->find("d"), definition::TomlValue::floating(2.5));
  EXPECT_EQ(*c->find("e"), definition::TomlValue::string("x"));
  EXPECT_EQ(*c->find("f"), definition::TomlValue::boolean(true));
  EXPECT_FALSE(to_toml_value(yaml("null")));
}

TEST(YamlPlacement, PlacementKeys) {
  struct Case {
    const char* mapping;
    const char* result;  // spot anchor margin x y, or the failure
  };
  // Without `placement` the other keys are not looked at, so even a bad anchor gives a blank
  // result. Names match without regard to case or outer spaces, but a failure repeats the text
  // unstripped, hence the two spaces before "middle". A quoted "4" is text, not a number, and
  // reads as 0.0; the keys `placement_margin` and `offset_x` have no effect.
  const Case cases[] = {
      {"{x: 1}", "blank"},
      {"{anchor: nowhere, placementMargin: 3, offsetX: 4}", "blank"},
      {"{placement: Top_Left}", "top_left center 0.0 0.0 0.0"},
      {"{placement: '  center  '}", "center center 0.0 0.0 0.0"},
      {"{placement: middle}", "unknown placement: middle"},
      {"{placement: 5}", "unknown placement: 5"},
      {"{placement: ' middle '}", "unknown placement:  middle "},
      {"{placement: center, anchor: nowhere}", "unknown anchor: nowhere"},
      {"{placement: center, anchor: ' Bottom_Right'}", "center bottom_right 0.0 0.0 0.0"},
      {"{placement: center, placementMargin: 3, offsetX: \"4\", offsetY: 2.5}", "center center 3.0 0.0 2.5"},
      {"{placement: center_v, placement_margin: 3, offset_x: 4}", "center_v center 0.0 0.0 0.0"},
  };
  for (const Case& c : cases) {
    const document::ValueTree tree = yaml(c.mapping);
    // std::get throws when the tree holds another kind, so each case above has to be a mapping.
    Result<document::Placement> placement = read_yaml_placement(std::get<document::ValueTree::Map>(tree.value));
    std::string got;
    if (!placement) {
      got = placement.error().message;
    } else if (placement->is_blank()) {
      got = "blank";
    } else {
      // A blank placement has to be handled before this point, since `spot` is optional and is
      // dereferenced here.
      got = std::string(document::placement_spot_name(*placement->spot)) + " " + std::string(document::anchor_name(placement->anchor)) +
            " " + document::to_text(document::ValueTree::real(placement->placement_margin)) + " " +
            document::to_text(document::ValueTree::real(placement->offset_x)) + " " + document::to_text(document::ValueTree::real(placement->offset_y));
    }
    EXPECT_EQ(got, c.result) << c.mapping;
  }
}

// Four rows give three mounts. The 7 is dropped, but the row with the unknown placement still
// yields a mount at its x of 4, with a blank placement.
TEST(YamlPlacement, MountsAndMappingLists) {
  OpenReport report;
  const document::ValueTree row = yaml(
      "mounts: [{part: lid, x: 10, y: 20}, {part: lid, placement: middle, x: 4}, 7, "
      "{part: base, diameter: null, placement: center, length: 12, angle: 90}]");
  const std::vector<document::Mount> mounts = read_mounts(std::get<document::ValueTree::Map>(row.value), 3, report);
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].part, "lid");
  EXPECT_EQ(mounts[0].x, 10.0);
  EXPECT_EQ(mounts[0].y, 20.0);
  EXPECT_EQ(mounts[0].diameter, 0.0);
  EXPECT_TRUE(mounts[0].placement.is_blank());
  EXPECT_TRUE(mounts[1].placement.is_blank());
  EXPECT_EQ(mounts[1].x, 4.0);
  // The row says `diameter: null`, which reads the same as a row without the key: 0.0.
  EXPECT_EQ(mounts[2].diameter, 0.0);
  EXPECT_EQ(mounts[2].length, 12.0);
  EXPECT_EQ(mounts[2].angle, 90.0);
  EXPECT_EQ(mounts[2].placement.spot, document::PlacementSpot::Center);
  // The 7 is reported before the unknown placement although its row comes later, so the order of
  // findings is not the order of rows.
  EXPECT_EQ(issues_text(report),
            "MALFORMED_ROW 3 mount: 7 is not a mapping; kept as written | "
            "INVALID_MOUNT 3 lid: unknown placement: middle; placed at its saved x/y instead; kept as written");
  EXPECT_EQ(trees_text(report), "{mount=7} | {mount={part=lid, placement=middle, x=4}}");

  // A value that is not a list is kept whole under the plural key, whereas a single bad row is
  // kept under the singular one, as in `{mount=7}` above.
  OpenReport not_list;
  const document::ValueTree mapping = yaml("mounts: {part: lid}");
  EXPECT_TRUE(read_mounts(std::get<document::ValueTree::Map>(mapping.value), 0, not_list).empty());
  EXPECT_EQ(issues_text(not_list), "MALFORMED_ROW 0 mounts: not a list; kept as written");
  EXPECT_EQ(trees_text(not_list), "{mounts={part=lid}}");

  OpenReport decals;
  const document::ValueTree list = yaml("[{kind: qr, on: yes, x: null}, [1]]");
  const std::vector<document::ValueTree::Map> maps = read_mapping_list(&list, {"decals", "decal"}, 1, decals);
  ASSERT_EQ(maps.size(), 1u);
  // The unquoted key `on` is read as a boolean and comes out as the key "true"; its value comes
  // out as the text "yes", and the null `x` is gone.
  EXPECT_EQ(debug_map(maps[0]), "Map({\"kind\": Text(\"qr\"), \"true\": Text(\"yes\")})");
  EXPECT_EQ(issues_text(decals), "MALFORMED_ROW 1 decal: [1] is not a mapping; kept as written");
  EXPECT_TRUE(read_mapping_list(nullptr, {"decals", "decal"}, 1, decals).empty());
  // Still the one finding from [1]: a missing list adds none.
  EXPECT_EQ(decals.issues.size(), 1u);
}

}  // namespace
}  // namespace kolvo::design::yaml
