/*
 * Checks the way from a stored decal to an editable form and back, and the rules applied on the
 * way: which texts are accepted, how turns wrap, which error comes first and where a placement
 * puts the decal. decal_edit_from_decal yields the form together with the decal rebuilt from it,
 * or a typed error that decal_form_error_text words. Most cases start from one valid decal and
 * change a few members. The two-sided check at the end reads a design's stock value before the
 * stock form's default.
 */
#include "ui/core/decal_form.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

namespace kolvo::ui {
namespace decal_form_test {

// A decal that reads without error, so that a test can spoil one member and know what caused the
// failure. Placement and anchor name different corners, which would expose a mix-up of the two.
client::Decal good_decal() {
  client::Decal decal;
  decal.id = "d7";
  decal.part = "lid";
  decal.kind = "qr";
  decal.payload = "https://example.org/k";
  decal.x = 40;
  decal.y = 25;
  decal.width = 20;
  decal.height = 20;
  decal.quarter_turns = 1;
  decal.block = "B1";
  decal.font = "";
  decal.placement = "top_left";
  decal.placement_margin = 4;
  decal.anchor = "bottom_right";
  decal.offset_x = 1.5;
  decal.offset_y = -2;
  decal.qr_level = "M";
  decal.qr_encoding = "utf8";
  decal.face = "back";
  decal.fill_finish = "outline";
  return decal;
}

// A successful read gives "(read)", so a case that wrongly passes shows up as a differing text
// instead of an access to a missing error.
std::string failure(const client::Decal& decal) {
  auto edit = decal_edit_from_decal("lid", 100, 60, decal);
  return edit ? std::string("(read)") : decal_form_error_text(edit.error());
}

TEST(DecalEditFromDecal, ReadsEveryMemberAndComesBackButTheId) {
  const client::Decal decal = good_decal();
  auto edit = decal_edit_from_decal("lid", 100, 60, decal);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->part_name, "lid");
  EXPECT_EQ(edit->part_width, 100);
  EXPECT_EQ(edit->part_height, 60);
  EXPECT_EQ(edit->form.kind, DecalKind::Qr);
  EXPECT_EQ(edit->form.placement, DecalPlacement::TopLeft);
  EXPECT_EQ(edit->form.anchor, DecalAnchor::BottomRight);
  EXPECT_TRUE(edit->form.back);
  // The edit's decal has to be what the form alone produces, with nothing carried over from the
  // input beside it.
  EXPECT_EQ(edit->decal, decal_from_form(edit->form));

  client::Decal expected = decal;
  // The form has no place for the id, so whoever saves the rebuilt decal has to supply the id
  // separately.
  expected.id.reset();
  EXPECT_EQ(edit->decal, expected);
}

TEST(DecalEditFromDecal, AbsentTextsArePresentAndEmptyOnTheWayBack) {
  client::Decal decal;
  decal.kind = "rect";
  decal.width = 5;
  decal.height = 5;
  // The anchor has to be given because an empty one is an error, while an empty placement is valid
  // and means none.
  decal.anchor = "center";
  // The part's size may be 0 by 0, since the positive size rule applies to the decal's own box.
  auto edit = decal_edit_from_decal("", 0, 0, decal);
  ASSERT_TRUE(edit);
  const client::Decal back = edit->decal;
  EXPECT_EQ(back.part, "");
  EXPECT_EQ(back.kind, "rect");
  EXPECT_EQ(back.payload, "");
  EXPECT_EQ(back.block, "");
  EXPECT_FALSE(back.id);
  // Face, QR level and fill finish stay absent instead of turning into empty texts, unlike part,
  // payload and block above.
  EXPECT_FALSE(back.face);
  EXPECT_FALSE(back.qr_level);
  EXPECT_FALSE(back.fill_finish);
  EXPECT_EQ(back.placement, "");
  // A front decal's JSON has no face member at all.
  EXPECT_FALSE(client::decal_value(back).contains("face"));
}

TEST(DecalEditFromDecal, CaseRulesTurnsAndFace) {
  client::Decal decal = good_decal();
  // Anchor and placement are matched without regard to case, and the rebuilt decal carries the
  // lower case spelling. The face is compared exactly, so "Back" with a capital reads as the
  // front.
  decal.anchor = "TOP_LEFT";
  decal.placement = "Center_H";
  decal.quarter_turns = 6;
  decal.face = "Back";
  auto edit = decal_edit_from_decal("lid", 100, 60, decal);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->form.anchor, DecalAnchor::TopLeft);
  EXPECT_EQ(edit->form.placement, DecalPlacement::CenterH);
  EXPECT_EQ(edit->form.quarter_turns, 2U);
  EXPECT_FALSE(edit->form.back);
  EXPECT_EQ(edit->decal.anchor, "top_left");

  // Turns wrap into 0 to 3: 6 gives 2 and -1 gives 3. A plain C++ remainder would leave -1
  // negative, which the unsigned count in the form cannot hold.
  decal.quarter_turns = -1;
  decal.placement = "";
  edit = decal_edit_from_decal("lid", 100, 60, decal);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->form.quarter_turns, 3U);
  EXPECT_EQ(edit->form.placement, DecalPlacement::None);
}

TEST(DecalEditFromDecal, FailsOnTheFirstOfKindBoxPlacementAnchor) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<std::string> kind;
    double width;
    double height;
    std::string placement;
    std::string anchor;
    const char* message;
  };
  // Several rows break more than one member to fix the order of the checks: the logo row also has
  // a zero width, a bad placement and an empty anchor, yet reports the kind. The messages quote
  // the input as it came, and sizes use short number texts, so 12 is not written as 12.0.
  const Case cases[] = {
      {"kind in capitals", "QR", 20, 20, "center", "center", "unknown decal kind: QR"},
      {"no kind", std::nullopt, 20, 20, "center", "center", "unknown decal kind: "},
      {"kind before box", "logo", 0, 12, "nowhere", "", "unknown decal kind: logo"},
      {"zero width", "qr", 0, 12, "center", "center", "fit box must be positive: 0x12"},
      {"negative height", "qr", 12.5, -1, "center", "center", "fit box must be positive: 12.5x-1"},
      {"not a number", "qr", nan, 3, "center", "center", "fit box must be positive: NaNx3"},
      {"box before placement", "qr", 0, 0, "nowhere", "", "fit box must be positive: 0x0"},
      {"placement quoted as it came", "qr", 3, 3, "NoWhere", "", "unknown placement: NoWhere"},
      {"empty anchor", "qr", 3, 3, "", "", "unknown anchor: "},
      {"anchor quoted as it came", "qr", 3, 3, "", "Middle", "unknown anchor: Middle"},
  };
  for (const Case& c : cases) {
    client::Decal decal = good_decal();
    decal.kind = c.kind;
    decal.width = c.width;
    decal.height = c.height;
    decal.placement = c.placement;
    decal.anchor = c.anchor;
    EXPECT_EQ(failure(decal), c.message) << c.name;
  }
  client::Decal box = good_decal();
  box.width = 0;
  auto edit = decal_edit_from_decal("lid", 1, 1, box);
  ASSERT_FALSE(edit);
  // The error also carries both sides of the box as numbers, including the height of 20 that was
  // fine.
  EXPECT_EQ(std::get<FitBoxError>(edit.error()), (FitBoxError{0, 20}));
}

TEST(PlacedDecalCentre, AnchorPointGoesToThePlacementsSpot) {
  DecalForm form;
  form.width = 20;
  form.height = 10;
  form.x = 10;
  form.y = 20;
  struct Case {
    DecalPlacement placement;
    DecalAnchor anchor;
    double margin, ox, oy;
    DecalCentre centre;
  };
  // On the 100 by 60 part y grows upwards. TopRight with margin 5 gives the spot (95, 55), and a
  // 20 by 10 box hung there by its top right corner has its centre at (85, 50). CenterH centres x
  // alone, 50 + 3 = 53, keeps the form's y of 20 and ignores the y offset of 99; CenterV does the
  // reverse. Center ignores the margin, and None returns the form's own x and y untouched by
  // anchor or offset.
  const Case cases[] = {
      {DecalPlacement::TopRight, DecalAnchor::TopRight, 5, 0, 0, {85, 50}},
      {DecalPlacement::CenterH, DecalAnchor::Center, 0, 3, 99, {53, 20}},
      {DecalPlacement::CenterV, DecalAnchor::Center, 7, 99, -4, {10, 26}},
      {DecalPlacement::Center, DecalAnchor::BottomLeft, 7, 1, 1, {61, 36}},
      {DecalPlacement::TopLeft, DecalAnchor::TopLeft, 2, 0, 0, {12, 53}},
      {DecalPlacement::BottomLeft, DecalAnchor::BottomLeft, 2, 1, 1, {13, 8}},
      {DecalPlacement::BottomRight, DecalAnchor::MiddleRight, 2, 0, 0, {88, 2}},
      // With a centre anchor the box's centre sits on the corner spot.
      {DecalPlacement::TopRight, DecalAnchor::Center, 0, 0, 0, {100, 60}},
      {DecalPlacement::None, DecalAnchor::TopRight, 5, 3, 3, {10, 20}},
  };
  // The form is reused, so all five varying members are set in each round and nothing leaks from
  // the row before.
  for (const Case& c : cases) {
    form.placement = c.placement;
    form.anchor = c.anchor;
    form.placement_margin = c.margin;
    form.offset_x = c.ox;
    form.offset_y = c.oy;
    EXPECT_EQ(placed_decal_centre(form, 100, 60), c.centre)
        << decal_placement_text(c.placement) << " / " << decal_anchor_text(c.anchor);
  }
}

TEST(DecalCodes, TextsLabelsAndCardIndexes) {
  EXPECT_EQ(kDecalKinds[static_cast<std::size_t>(DecalKind::FilledText)].label, "Text");
  EXPECT_EQ(decal_kind_text(DecalKind::DataMatrix), "datamatrix");
  // The enum values double as indexes into kDecalKinds, so reordering either one without the other
  // breaks the lookup and this round trip.
  for (std::size_t code = 0; code < kDecalKinds.size(); ++code) {
    EXPECT_EQ(parse_decal_kind(kDecalKinds[code].text).value(), static_cast<DecalKind>(code));
  }
  // Cards put None first, at 0, and the real placements after it, although None itself has the
  // code 255. The code therefore cannot serve as a card index, and an index past the end, such as
  // 8, falls back to None.
  EXPECT_EQ(placement_card_index(DecalPlacement::None), 0U);
  EXPECT_EQ(placement_card_index(DecalPlacement::Center), 1U);
  EXPECT_EQ(placement_card_index(DecalPlacement::BottomRight), 7U);
  EXPECT_EQ(placement_from_card_index(3), DecalPlacement::CenterV);
  EXPECT_EQ(placement_from_card_index(8), DecalPlacement::None);
  EXPECT_EQ(static_cast<int>(DecalPlacement::None), 255);
  // The table has to be in card order, with the entry for None at the front.
  for (std::size_t index = 0; index < kDecalPlacements.size(); ++index) {
    EXPECT_EQ(parse_decal_placement(kDecalPlacements[index].text).value(), placement_from_card_index(index));
  }
  EXPECT_EQ(parse_decal_anchor("BOTTOM_center").value(), DecalAnchor::BottomCenter);
}

TEST(DecalForm, WithQrSetsBothTextsAndKeepsTheRest) {
  auto edit = decal_edit_from_decal("lid", 100, 60, good_decal());
  ASSERT_TRUE(edit);
  DecalForm form = edit->form;
  // Clearing the level first shows that with_qr fills an absent text as well as replacing the
  // encoding that is present.
  form.qr_level.reset();
  const DecalForm changed = form.with_qr("H", "bytes");
  EXPECT_EQ(changed.qr_level, "H");
  EXPECT_EQ(changed.qr_encoding, "bytes");
  DecalForm expected = edit->form;
  expected.qr_level = "H";
  expected.qr_encoding = "bytes";
  EXPECT_EQ(changed, expected);
}

TEST(StockIsTwoSided, DesignValueFirstThenTheStockForm) {
  using Json = nlohmann::ordered_json;
  // The form's default is "two", so a false result further down has to come from the design's
  // value.
  const client::FormFieldSpec sides{"SHEET_SIDES", "Board", "Sides", "", std::nullopt,
                                    client::ChoiceKind{{{"one", "One"}, {"two", "Two"}}, "two"}};
  const std::vector<client::FormFieldSpec> form = {sides};
  client::DesignView design;
  EXPECT_FALSE(stock_is_two_sided(std::nullopt, {}));
  EXPECT_TRUE(stock_is_two_sided(std::nullopt, form));
  // A design without a SHEET_SIDES value leaves the decision to the form.
  EXPECT_TRUE(stock_is_two_sided(design, form));
  design.stock = Json{{"SHEET_SIDES", "one"}};
  EXPECT_FALSE(stock_is_two_sided(design, form));
  design.stock = Json{{"SHEET_SIDES", "two"}};
  EXPECT_TRUE(stock_is_two_sided(design, {}));
  // A value that is present settles the matter even when it is of the wrong type or case. Neither
  // 2 nor "Two" equals "two", and the form's default is not consulted.
  design.stock = Json{{"SHEET_SIDES", 2}};
  EXPECT_FALSE(stock_is_two_sided(design, form));
  design.stock = Json{{"SHEET_SIDES", "Two"}};
  EXPECT_FALSE(stock_is_two_sided(design, form));
}

}  // namespace decal_form_test
}  // namespace kolvo::ui
