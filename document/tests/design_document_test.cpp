/*
 * Pins the value behaviour of a design's building blocks: decals, parameter values and sets, value
 * trees, and the design with its cut list items. The tests build an object, copy or change it, and
 * compare whole objects, so they lean on each type's equality as much as on its fields. The name
 * parsers are checked for what they refuse as well as what they accept, since their rules on case
 * and spaces differ from one to another. No state is shared between the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document/decal.h"
#include "document/design_document.h"

namespace kolvo::document {
namespace design_document_test {

// Empty texts and zero sizes are accepted without an error, as create returns a decal directly and
// has no way here to report a refusal by value. The fields it takes no argument for must come out
// at the defaults listed.
TEST(DecalTest, CreateSetsTheDefaultsAndAcceptsEmptyValues) {
  Decal decal = Decal::create("", "", "", 0, 0, 0, 0, 0, "");
  EXPECT_EQ(decal.qr_level, "L");
  EXPECT_EQ(decal.qr_encoding, "compact");
  EXPECT_TRUE(decal.font.empty());
  EXPECT_TRUE(decal.placement.is_blank());
  EXPECT_EQ(decal.placement.anchor, Anchor::Center);
  EXPECT_EQ(decal.placement.placement_margin, 0.0);
  EXPECT_EQ(decal.line_spacing, 1.2);
  EXPECT_EQ(decal.pitch, 0.0);
  EXPECT_EQ(decal.face, Face::Front);
  EXPECT_EQ(decal.text_align, TextAlign::Centre);
  EXPECT_EQ(decal.fill_finish, FillFinish::Inherit);
}

// The font and QR builders run on a temporary copy, while with_payload is called on the decal
// itself, whose payload must still read "Hi" afterwards.
TEST(DecalTest, BuildersReplaceOnlyTheirFields) {
  Decal decal = Decal::create("lid", "filledtext", "Hi", 10, 20, 30, 8, 1, "logo");
  Decal with_font = Decal(decal).with_font("data:font/ttf;base64,AA==");
  EXPECT_EQ(with_font.font, "data:font/ttf;base64,AA==");
  EXPECT_EQ(Decal(with_font).with_font("").font, "");
  Decal with_qr = Decal(decal).with_qr("H", "verbatim");
  EXPECT_EQ(with_qr.qr_level, "H");
  EXPECT_EQ(with_qr.qr_encoding, "verbatim");
  Decal renamed = decal.with_payload("Bye");
  EXPECT_EQ(renamed.payload, "Bye");
  EXPECT_EQ(decal.payload, "Hi");
  // Putting the old payload back and comparing whole decals shows that the builder touched no
  // other compared field.
  renamed.payload = "Hi";
  EXPECT_EQ(renamed, decal);
  EXPECT_EQ(decal.part, "lid");
  EXPECT_EQ(decal.block, "logo");
  EXPECT_EQ(decal.quarter_turns, 1);
  EXPECT_EQ(decal.width, 30);
}

TEST(DecalTest, NamesReadWithoutRegardToCase) {
  EXPECT_EQ(parse_placement("TOP_LEFT"), PlacementSpot::TopLeft);
  EXPECT_EQ(parse_placement("center_v"), PlacementSpot::CenterV);
  // A leading space is refused here, whereas parse_text_align trims its input.
  EXPECT_EQ(parse_placement(" center"), std::nullopt);
  EXPECT_EQ(parse_placement("middle_left"), std::nullopt);
  EXPECT_EQ(parse_anchor_point("Bottom_Center"), Anchor::BottomCenter);
  // The two name sets overlap without being equal: center_h names a placement spot but no anchor
  // point.
  EXPECT_EQ(parse_anchor_point("center_h"), std::nullopt);
  // Name and parser must be inverses. The loops go by numeric value, 0 to 6 here and 0 to 8 for
  // anchors, so an enumerator added after those is covered once the bound is raised.
  for (int i = 0; i < 7; ++i) {
    auto spot = static_cast<PlacementSpot>(i);
    EXPECT_EQ(parse_placement(placement_spot_name(spot)), spot);
  }
  for (int i = 0; i < 9; ++i) {
    auto anchor = static_cast<Anchor>(i);
    EXPECT_EQ(parse_anchor_point(anchor_name(anchor)), anchor);
  }
}

TEST(DecalTest, TextAlignTrimsAndTakesBothSpellingsOfCentre) {
  struct Case {
    std::string_view text;
    std::optional<TextAlign> align;
  } cases[] = {
      {"left", TextAlign::Left},     {" RIGHT\t", TextAlign::Right}, {"center", TextAlign::Centre},
      {"Centre", TextAlign::Centre}, {"middle", std::nullopt},       {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_text_align(c.text), c.align) << c.text;
  // Both spellings are read but one is written, so "center" comes back as "centre" after a round
  // trip.
  EXPECT_EQ(text_align_name(TextAlign::Centre), "centre");
}

// Numbers compare as floating-point values do, so NaN differs from itself, and a list holding NaN
// differs from an equal-looking list. Kinds never mix: the text "yes" is not 1, and an empty list
// is not an empty text.
TEST(ParamValueTest, EqualityByKindAndValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    ParamValue a;
    ParamValue b;
    bool equal;
  } cases[] = {
      {"NaN against itself", ParamValue(nan), ParamValue(nan), false},
      {"0 against -0", ParamValue(0.0), ParamValue(-0.0), true},
      {"a stored boolean against 1", ParamValue("yes"), ParamValue(1.0), false},
      {"a stored boolean against its text", ParamValue("no"), ParamValue("no"), true},
      {"texts byte for byte", ParamValue("Yes"), ParamValue("yes"), false},
      {"an integer as a float", ParamValue(3), ParamValue(3.0), true},
      {"lists entry by entry", ParamValue(ParamValue::List{1.0, "a"}), ParamValue(ParamValue::List{1.0, "a"}), true},
      {"lists of other length", ParamValue(ParamValue::List{1.0}), ParamValue(ParamValue::List{1.0, 1.0}), false},
      {"a list holding NaN", ParamValue(ParamValue::List{nan}), ParamValue(ParamValue::List{nan}), false},
      {"an empty list against an empty text", ParamValue(ParamValue::List{}), ParamValue(""), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.what;
}

// The second W replaces the value at index 0 and does not move behind HOLE, so three distinct keys
// give a size of 3 after four insertions.
TEST(ParamSetTest, KeepsStoreOrderAndReplacesInPlace) {
  ParamSet set;
  set.insert_or_assign("W", 100.0);
  set.insert_or_assign("HOLE", "yes");
  set.insert_or_assign("W", 120.0);
  set.insert_or_assign("LIST", ParamValue::List{});
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(set[0].first, "W");
  EXPECT_EQ(set[0].second, ParamValue(120.0));
  EXPECT_EQ(set[1].first, "HOLE");
  // An empty list is a value, not a missing key.
  ASSERT_NE(set.find("LIST"), nullptr);
  EXPECT_EQ(set.find("OTHER"), nullptr);
}

TEST(ValueTreeTest, KindsAndDeepCopies) {
  ValueTree::Map entries;
  entries.insert_or_assign("a", ValueTree::integer(1));
  entries.insert_or_assign("b", ValueTree::list({ValueTree::real(2.5), ValueTree::text("x"), ValueTree::boolean(true),
                                                 ValueTree()}));
  entries.insert_or_assign("a", ValueTree::integer(7));
  ValueTree tree = ValueTree::map(entries);
  ValueTree copy = tree;
  EXPECT_EQ(copy, tree);
  // The change goes into the copy's own map. The original must still have two entries afterwards,
  // which a copy sharing its storage would break.
  std::get<ValueTree::Map>(copy.value).insert_or_assign("c", ValueTree());
  EXPECT_NE(copy, tree);
  const auto& map = std::get<ValueTree::Map>(tree.value);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].first, "a");
  EXPECT_EQ(*map.find("a"), ValueTree::integer(7));
  const auto& list = std::get<ValueTree::List>(map.find("b")->value);
  std::vector<std::string_view> kinds;
  for (const ValueTree& element : list) kinds.push_back(element.kind_name());
  EXPECT_EQ(kinds, (std::vector<std::string_view>{"real", "text", "boolean", "null"}));
  EXPECT_EQ(tree.kind_name(), "map");
  // A tree keeps integers and reals apart, unlike ParamValue, where 3 equals 3.0.
  EXPECT_NE(ValueTree::integer(1), ValueTree::real(1.0));
}

TEST(DesignTest, DefaultsOfAnEmptyDesignAndAnItem) {
  Design design;
  EXPECT_TRUE(design.stocks.empty());
  design.stock.id = "stock-1";
  CutListItem item;
  EXPECT_EQ(item.order, "");
  EXPECT_EQ(item.placing.mode, OrderPlacing::Mode::Auto);
  EXPECT_TRUE(item.enabled);
  EXPECT_FALSE(item.fits_in.has_value());
  EXPECT_EQ(item.fill_finish, FillFinish::Inherit);
  design.items.push_back(item);
  Design copy = design;
  EXPECT_EQ(copy, design);
  // Items and their role maps are copied by value and take part in equality, so one added role in
  // the copy is enough to make the designs differ.
  copy.items[0].stock_roles["lid"] = "stock-2";
  EXPECT_NE(copy, design);
  EXPECT_EQ(order_placing_mode_name(OrderPlacing::Mode::Distribute), "distribute");
  EXPECT_EQ(parse_order_placing_mode("fixed"), OrderPlacing::Mode::Fixed);
  // Mode names are matched with exact case, unlike placement and anchor names.
  EXPECT_EQ(parse_order_placing_mode("Fixed"), std::nullopt);
}

}  // namespace
}  // namespace kolvo::document
