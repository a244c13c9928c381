/*
 * Checks the path from a piece's outline as JSON to the lines drawn for it, along with the palette
 * and status texts of a layout. An outline is decoded first, then its path is turned into
 * polylines through a transform that flips y, because pieces measure upwards and the drawing
 * downwards. Palette groups and status counts are worked out from the layout's pieces and
 * placements alone.
 */
#include "ui/core/layout_views.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kolvo::ui {
namespace layout_views_test {

TEST(PieceOutlineDecode, ObjectAndArrayFormsAndTheirFailures) {
  // Unknown members are skipped even when nested, and a null width reads as 0. A member that is
  // missing altogether is an error, as the height case below shows. The array form relies on order
  // instead of names and needs exactly four elements.
  const Result<PieceOutline> object =
      decode_piece_outline(R"({"piece_id":"0/side#1","extra":[1,{"a":2}],"width":null,"height":40.5,"path":"M0 0"})");
  ASSERT_TRUE(object) << object.error().message;
  EXPECT_EQ(*object, (PieceOutline{"0/side#1", 0.0, 40.5, "M0 0"}));
  const Result<PieceOutline> array = decode_piece_outline(R"( ["p", 10, 20, "M0 0 L10 0"] )");
  ASSERT_TRUE(array) << array.error().message;
  EXPECT_EQ(*array, (PieceOutline{"p", 10.0, 20.0, "M0 0 L10 0"}));

  struct Case {
    const char* body;
    const char* words;
  };
  for (const Case& c : {
           Case{R"({"piece_id":"a","piece_id":"b","width":1,"height":1,"path":""})", "duplicate field `piece_id`"},
           Case{R"({"piece_id":"a","width":1,"path":""})", "missing field `height`"},
           Case{R"({"piece_id":"a","width":"1","height":1,"path":""})", "invalid type"},
           Case{R"(["a",1,2])", "invalid length 3"},
           Case{R"(["a",1,2,"",5])", "trailing elements"},
           Case{R"({"piece_id":"a","width":1,"height":1,"path":""} x)", "trailing characters"},
           Case{R"("a")", "invalid type"},
       }) {
    const Result<PieceOutline> outline = decode_piece_outline(c.body);
    ASSERT_FALSE(outline) << c.body;
    // Comparing a fragment leaves the rest of the message free to change.
    EXPECT_NE(outline.error().message.find(c.words), std::string::npos) << c.body << ": " << outline.error().message;
  }
}

client::LayoutPiece piece(std::string id, std::string item, std::string part) {
  // The item text is used twice, so it is copied into the id; moving it there could leave the
  // label without its number.
  return client::LayoutPiece{client::PieceKey(std::move(id)), client::ItemId(item), std::move(part), "item-" + item + " product-box"};
}

TEST(LayoutViews, PaletteGroupsAndLabelsKeepFirstAppearance) {
  // Pieces group by item and part together, so the two items' sides stay apart. The piece of item
  // 1 in between does not split the group of item 0.
  const std::vector<PaletteGroup> groups = palette_groups(
      {piece("0/side#0", "0", "side"), piece("1/side#0", "1", "side"), piece("0/side#1", "0", "side"),
       piece("0/side#2", "0", "side")});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].piece_ids, (std::vector<std::string>{"0/side#0", "0/side#1", "0/side#2"}));
  EXPECT_EQ(groups[1].piece_ids, (std::vector<std::string>{"1/side#0"}));
  EXPECT_EQ(palette_label(groups[0]), "side  \u00D73   (item-0 product-box)");
}

TEST(LayoutViews, StatusCountsPiecesAndEachReason) {
  client::LayoutView layout;
  layout.unplaced = {piece("a", "0", "x"), piece("b", "0", "x"), piece("c", "0", "y")};
  EXPECT_EQ(layout_status_text(layout), "3 to place \u00B7 0 invalid");
  client::LayoutPlacement good;
  good.valid = true;
  client::LayoutPlacement both;
  // This reason counts under both headings, so two invalid placements give 1 off board and 2
  // overlapping. The counts of reasons can add up to more than the invalid total, and reasons
  // without a placement are left out.
  both.invalid_reason = "off_board_and_collision";
  client::LayoutPlacement collides;
  collides.invalid_reason = "collision";
  layout.placements = {good, both, collides};
  EXPECT_EQ(layout_status_text(layout), "3 to place \u00B7 2 invalid (1 off board, 2 overlapping)");
  layout.placements = {collides};
  EXPECT_EQ(layout_status_text(layout), "3 to place \u00B7 1 invalid (1 overlapping)");
  client::LayoutPlacement banded;
  banded.invalid_reason = "in_border";
  client::LayoutPlacement near;
  near.invalid_reason = "too_close";
  layout.placements = {good, banded, near, near};
  EXPECT_EQ(layout_status_text(layout), "3 to place \u00B7 3 invalid (1 in the border, 2 too close)");
}

TEST(LayoutViews, PlacedTurnsMapTheOwnFrameCorner) {
  // The points (1, 0) and (1, 2) of a 10 by 4 piece whose box corner is drawn
  // at (100, 50).
  struct Case {
    std::int32_t rotation;
    double x, y;
    double x2, y2;
  };
  // At 0 degrees (1, 2) goes to (100 + 1, 50 - 2). At 90 the piece turns counterclockwise and is
  // shifted by its height of 4 to stay in the box: (1, 2) becomes (4 - 2, 1), drawn at (102, 49).
  // Turns wrap, so 450 acts as 90 and -90 as 270, while 45 is drawn like 0.
  for (const Case& c : {Case{0, 101, 50, 101, 48}, Case{45, 101, 50, 101, 48}, Case{90, 104, 49, 102, 49},
                        Case{450, 104, 49, 102, 49}, Case{180, 109, 46, 109, 48}, Case{270, 100, 41, 102, 41},
                        Case{-90, 100, 41, 102, 41}}) {
    const std::vector<PathPolyline> lines = outline_polylines("M1 0 L1 2", placed_outline_transform(c.rotation, 10, 4, 100, 50));
    ASSERT_EQ(lines.size(), 1u) << c.rotation;
    EXPECT_EQ(lines[0], (PathPolyline{c.x, c.y, c.x2, c.y2})) << c.rotation;
  }
  // A path with a curve command yields no lines at all, not even its starting point.
  EXPECT_TRUE(outline_polylines("M0 0 C1 1 2 2 3 3", SvgMatrix{}).empty());
}

TEST(LayoutViews, PreviewFitsTheLargerSideCentredAndYDown) {
  const std::vector<PathPolyline> wide = outline_preview({"p", 260, 130, "M0 0 L260 130"});
  ASSERT_EQ(wide.size(), 1u);
  // The drawing area is 150 square with 10 left free at the edges. The larger side of 260 has to
  // fit 130, so the scale is 0.5; the height becomes 65 and is centred from 42.5 to 107.5.
  EXPECT_EQ(wide[0], (PathPolyline{10, 107.5, 140, 42.5}));
  const std::vector<PathPolyline> empty = outline_preview({"p", 0, 0, "M0 0 L0 0"});
  ASSERT_EQ(empty.size(), 1u);
  // A piece without size collapses to the middle of the area, with no division by zero showing in
  // the result.
  EXPECT_EQ(empty[0], (PathPolyline{75, 75, 75, 75}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<PathPolyline> odd = outline_preview({"p", nan, 65, "M0 0 L0 65"});
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_DOUBLE_EQ(odd[0][3], 10.0);  // scale 2, from the height alone
}

}  // namespace layout_views_test
}  // namespace kolvo::ui
