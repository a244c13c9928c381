/*
 * Checks how an item table read from TOML text becomes a JobItem, and that an item written by
 * item_to_toml reads back equal. The helpers parse the text, pass the table to read_component_item
 * with "/lib" as the library's folder and the shared packs catalog, and hand back either the item
 * or the failure's message. The earlier tests feed small hand-written texts for defaults,
 * coercions and refusals; the round-trip tests build items in code, write them, parse them and
 * compare.
 */
#include "design/component_library/component_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "design/component_library/component_library.h"
#include "design/tests/support/packs_catalog.h"
#include "product/defined_pack.h"
#include "definition/toml_document.h"
#include "definition/toml_writer.h"

namespace kolvo::design {
namespace component_item_test {

using definition::TomlValue;

const Catalog& catalog() { return testing::packs_catalog(); }

// A parse failure is recorded and an empty table returned, so the calling test goes on and reports
// its own mismatch as well.
TomlValue parsed(std::string_view text) {
  auto v = definition::parse_toml(text, definition::TomlParseOptions{.datetimes_as_text = false});
  EXPECT_TRUE(v) << text;
  return v ? *v : TomlValue::table({});
}

// Success answers "ok", so a text that should have been refused shows up as a plain string
// mismatch.
std::string message(std::string_view text) {
  auto item = read_component_item(parsed(text), "/lib", catalog());
  return item ? "ok" : item.error().message;
}

// A fatal assertion cannot be used in a function that returns a value, so a failed read is
// recorded and a default JobItem returned. Hence the product check before a dereference and the
// use of at(), which throws on an empty list.
JobItem read(std::string_view text) {
  auto item = read_component_item(parsed(text), "/lib", catalog());
  EXPECT_TRUE(item) << text << ": " << (item ? "" : item.error().message);
  return item ? *item : JobItem{};
}

TEST(ReadComponentItem, AProductAloneIsAPlainItem) {
  const JobItem item = read("product = \"plate\"");
  ASSERT_TRUE(item.product);
  EXPECT_EQ(item.product->id(), "plate");
  EXPECT_EQ(item.quantity, 1u);
  EXPECT_TRUE(item.enabled);
  EXPECT_TRUE(item.params.values().empty());
  EXPECT_TRUE(item.decals.empty());
  EXPECT_TRUE(item.mounts.empty());
}

TEST(ReadComponentItem, QuantityEnabledAndTurns) {
  struct Case {
    const char* quantity;
    std::uint32_t want;
  };
  // Numbers below 1 are raised to 1 and fractions are cut, 2.9 giving 2; a quoted number and nan
  // count as 1. 100000 is the largest count accepted.
  for (const Case& c : {Case{"0", 1}, Case{"-3", 1}, Case{"2.9", 2}, Case{"\"4\"", 1}, Case{"nan", 1},
                        Case{"100000", 100000}, Case{"7", 7}})
    EXPECT_EQ(read(std::string("product = \"plate\"\nquantity = ") + c.quantity).quantity, c.want) << c.quantity;
  // A count no job could cut is refused before any copy is made.
  EXPECT_EQ(message("product = \"plate\"\nquantity = 4294967295"),
            "quantity must be between 1 and 100000, got 4294967295");
  // The message shows the full count, so the range is checked before narrowing to 32 bits, which
  // would have turned 5e12 into 658067456.
  EXPECT_EQ(message("product = \"plate\"\nquantity = 5e12"),
            "quantity must be between 1 and 100000, got 5000000000000");
  // The text "off" disables the item, and the match is exact: "Off" and the text "0" leave it
  // enabled.
  EXPECT_FALSE(read("product = \"plate\"\nenabled = \"off\"").enabled);
  EXPECT_TRUE(read("product = \"plate\"\nenabled = \"Off\"").enabled);
  EXPECT_TRUE(read("product = \"plate\"\nenabled = \"0\"").enabled);
  EXPECT_FALSE(read("product = \"plate\"\nenabled = false").enabled);

  auto turns = [](const char* value) {
    return read(std::string("product = \"plate\"\n[[decals]]\nkind = \"text\"\npayload = \"a\"\nquarterTurns = ") +
                value)
        .decals.at(0)
        .quarter_turns;
  };
  // Halves round away from zero, 2.5 to 3 and -2.5 to -3, where rounding to even would give 2. A
  // number too large for 32 bits and a text both become 0, and negative turns keep their sign.
  EXPECT_EQ(turns("2.5"), 3);
  EXPECT_EQ(turns("-2.5"), -3);
  EXPECT_EQ(turns("5000000000"), 0);
  EXPECT_EQ(turns("\"1\""), 0);
  EXPECT_EQ(turns("-2"), -2);
}

TEST(ReadComponentItem, DecalFieldsAndTheirMessages) {
  const std::string head = "product = \"plate\"\n[[decals]]\nkind = \"text\"\npayload = \"a\"\n";
  const document::Decal plain = read(head).decals.at(0);
  EXPECT_EQ(plain.line_spacing, 1.2);
  EXPECT_EQ(plain.qr_level, "L");
  EXPECT_EQ(plain.qr_encoding, "compact");
  EXPECT_TRUE(plain.placement.is_blank());
  // A key that is present with the wrong kind gives 0, not the 1.2 an absent key gives.
  EXPECT_EQ(read(head + "lineSpacing = \"x\"").decals.at(0).line_spacing, 0.0);
  EXPECT_EQ(read(head + "align = \"  CENTRE \"").decals.at(0).text_align, document::TextAlign::Centre);
  // Without a placement key the anchor has no effect, so even an unknown one passes; the last case
  // below pairs it with a placement and is refused.
  EXPECT_EQ(read(head + "anchor = \"nowhere\"").decals.at(0).placement, document::Placement{});

  struct Case {
    std::string extra;
    std::string want;
  };
  // An empty placement text is an unknown spot, not a blank placement, so its message has nothing
  // between the colon and the semicolon.
  const Case cases[] = {
      {"align = \"middle\"", "unknown align: middle"},
      {"fillFinish = \"Fill\"", "unknown fillFinish: Fill"},
      {"placement = \"\"", "unknown placement: ; placed at its saved x/y instead"},
      {"placement = \"center\"\nanchor = \"up\"", "unknown anchor: up; placed at its saved x/y instead"},
  };
  for (const Case& c : cases) EXPECT_EQ(message(head + c.extra), c.want) << c.extra;
  EXPECT_EQ(message("product = \"plate\"\n[[decals]]\nkind = \"svg\"\npayload = \"asset:abc\""), "unknown asset: abc");
  EXPECT_EQ(message("product = \"plate\"\ndecals = 3"), "decals: not a list");
  EXPECT_EQ(message("product = \"plate\"\nmounts = [1]"), "1 is not a mapping; mounts rows are tables");
  EXPECT_EQ(message("product = \"plate\"\nparams = 2"), "params: not a mapping");
  EXPECT_EQ(message("product = \"plate\"\nparams = { A = { b = 1 } }"), "{ b = 1 } is not a parameter value");
  EXPECT_EQ(message("product = \"plate\"\nparams = { A = [1, { b = 1 }] }"), "{ b = 1 } is not a parameter value");
  EXPECT_EQ(message("product = \"no_such\""), "unknown product: no_such");
  EXPECT_EQ(message("params = {}"), "unknown product: ");
}

TEST(ReadComponentItem, ParameterValuesByKind) {
  const TomlValue t = parsed("product = \"plate\"\nparams = { PLATE_W = 80, B = true, D = 1979-05-27, L = [1, \"a\", [2]] }");
  auto item = read_component_item(t, "/lib", catalog());
  // The plate declares none of B, D and L: the item check says so; the
  // values are read before that.
  ASSERT_FALSE(item);
  EXPECT_NE(item.error().message.find("unknown parameter"), std::string::npos) << item.error().message;
  const JobItem ok = read("product = \"plate\"\nparams = { PLATE_W = 80 }");
  EXPECT_EQ(ok.params.number("PLATE_W", 0), 80.0);
}

// An item written as a component and read back is the same item, relative
// paths resolved against the library's folder, a font data URL unchanged.
TEST(ReadComponentItem, WhatIsWrittenReadsBack) {
  std::shared_ptr<const product::Product> plate = catalog().find_product("plate");
  ASSERT_TRUE(plate);
  mark_base::Settings params;
  params.set("PLATE_W", 80.0).set("PLATE_H", 62.5);
  JobItem item = JobItem::create(plate, params, 2).value();
  item.enabled = false;
  document::Decal qr = document::Decal::create("plate", "qr", "hello", 1, 2, 30, 40, 1, "b1").with_qr("H", "exact");
  // Margin 2.5, offsets -1 and 1e16: the last is past the whole-number bound, so it is written as
  // a float while -1 is written as an integer, and both must come back as the same doubles.
  qr.placement = {document::PlacementSpot::BottomRight, document::Anchor::TopLeft, 2.5, -1, 1e16};
  document::Decal art = document::Decal::create("plate", "svg", "art/logo.svg", 0, 0, 10, 5, -1, "b2");
  art.face = document::Face::Back;
  art.fill_finish = document::FillFinish::Outline;
  document::Decal filled = document::Decal::create("plate", "filledtext", "Hi", 0, 0, 10, 5, 0, "b3")
                     .with_font("data:font/ttf;base64,AAEAAAALAIAAAwAwT1MvMg==");
  filled.text_align = document::TextAlign::Left;
  filled.line_spacing = 1.5;
  document::Decal dots = document::Decal::create("plate", "raster", "/abs/photo.png", 0, 0, 10, 5, 2, "b4");
  dots.pitch = NAN;
  item.decals = {qr, art, filled, dots};
  item.mounts = {document::Mount{"plate", 10, 20, 4, 12, 90, {document::PlacementSpot::CenterV, document::Anchor::MiddleLeft, 0, 0, 0}},
                 document::Mount{"plate", 1, 2, 3, 0, 0, {}}};

  auto text = definition::write_toml_document(TomlValue::table({{"c", item_to_toml(item), {}}}));
  ASSERT_TRUE(text);
  const TomlValue library = parsed(*text);
  auto back = read_component_item(*library.find("c"), "/lib", catalog());
  ASSERT_TRUE(back) << back.error().message << "\n" << *text;
  EXPECT_EQ(back->product->id(), "plate");
  EXPECT_EQ(back->quantity, 2u);
  EXPECT_FALSE(back->enabled);
  EXPECT_EQ(back->params.values(), item.params.values());
  ASSERT_EQ(back->decals.size(), 4u);
  EXPECT_EQ(back->decals[0], item.decals[0]);
  document::Decal resolved = item.decals[1];
  resolved.payload = "/lib/art/logo.svg";
  EXPECT_EQ(back->decals[1], resolved);
  EXPECT_EQ(back->decals[2], item.decals[2]);  // the font data URL unchanged
  // The pitch is NaN, which is unequal even to itself, so this decal is checked field by field
  // instead of as a whole.
  EXPECT_EQ(back->decals[3].payload, "/abs/photo.png");
  EXPECT_TRUE(std::isnan(back->decals[3].pitch));
  EXPECT_EQ(back->mounts, item.mounts);
}

// The retired keys leave params, and the decal made from them goes after the item's own decals,
// its relative path resolved against the library's folder.
TEST(ReadComponentItem, RetiredLogoParametersBecomeDecals) {
  const JobItem item = read(
      "product = \"project_box\"\nparams = { LOGO_PATH = \"art/logo.svg\", WM_SIZE = 0.5 }\n"
      "[[decals]]\npart = \"lid\"\nkind = \"text\"\npayload = \"A\"\n");
  ASSERT_EQ(item.decals.size(), 2u);
  EXPECT_EQ(item.decals[0].payload, "A");
  EXPECT_EQ(item.decals[1].block, "logo");
  EXPECT_EQ(item.decals[1].payload, "/lib/art/logo.svg");
  EXPECT_TRUE(item.params.values().empty());
}

TEST(ReadComponentItem, EverySpotAndAnchorReadsBack) {
  std::shared_ptr<const product::Product> plate = catalog().find_product("plate");
  ASSERT_TRUE(plate);
  JobItem item = JobItem::create(plate, {}, 1).value();
  // The casts rely on both enums running from 0 without gaps to BottomRight. The margin follows
  // the anchor and the x offset follows the spot, so spot 2 with anchor 3 gives 0.75 and 2, and
  // swapped fields would show.
  for (int s = 0; s <= static_cast<int>(document::PlacementSpot::BottomRight); ++s)
    for (int a = 0; a <= static_cast<int>(document::Anchor::BottomRight); ++a)
      item.mounts.push_back(document::Mount{"plate", 1.5, -2, 4, 0, 0,
                                  {static_cast<document::PlacementSpot>(s), static_cast<document::Anchor>(a), 0.25 * a, 1.0 * s, -3}});
  auto text = definition::write_toml_document(item_to_toml(item));
  ASSERT_TRUE(text);
  auto back = read_component_item(parsed(*text), "/lib", catalog());
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->mounts, item.mounts);
}

}  // namespace
}  // namespace kolvo::design
