// Every piece's order and the board set-up a job's layout starts from.
#include "job/sheet_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "part/board_marks.h"

namespace kolvo::job {
namespace sheet_setup_test {

using design::JobItem;
using mark_base::Settings;

// Only the label is set, so whatever order a piece gets can come only from its label and the item
// list.
part::JobPart piece_named(std::string label) {
  part::JobPart piece;
  piece.label = std::move(label);
  return piece;
}

JobItem item_for(std::string order, OrderPlacing placing) {
  JobItem item;
  item.order = std::move(order);
  item.placing = placing;
  return item;
}

// The item place is read before the first "/" and the copy number after the last "#", so a piece's
// own name may hold both characters: "0/a/b#c#0" is item 0, name "a/b#c", copy 0, and takes order
// "7".
TEST(PieceLabels, EachPieceTakesItsItemsOrderOrTheEmptyOne) {
  const std::vector<JobItem> items = {item_for("7", OrderPlacing::automatic()),
                                      item_for("", OrderPlacing::distribute()),
                                      item_for("A-12", OrderPlacing::fixed(300, 200))};
  const struct {
    const char* label;
    // An empty row expects a default PartOrder: a label that can't be tied to an item gets that
    // and still fills its slot in the result.
    PartOrder order;
  } cases[] = {
      {"2/side#1", {OrderPlacing::fixed(300, 200), "A-12"}},
      {"0/a/b#c#0", {OrderPlacing::automatic(), "7"}},
      {"1/top#4", {OrderPlacing::distribute(), ""}},
      {"3/side#2", {}},              // past the items
      {"1#2/side", {}},              // the last "#" before the first "/"
      {"x/side#0", {}},              // no item number
      {"0/side#", {}},               // no copy number
      {"0/side", {}},                // no "#"
      {"99999999999/side#0", {}},    // past any item place
  };
  std::vector<part::JobPart> pieces;
  for (const auto& c : cases) pieces.push_back(piece_named(c.label));
  const std::vector<PartOrder> orders = piece_labels(pieces, items);
  // The loop indexes orders and cases side by side, so a differing count has to stop the test
  // here.
  ASSERT_EQ(orders.size(), pieces.size());
  for (std::size_t i = 0; i < orders.size(); ++i) {
    EXPECT_TRUE(same_order(orders[i], cases[i].order)) << cases[i].label;
    // same_order passes over the sizes of an order that isn't fixed, so the placing is also
    // compared by its own ==.
    EXPECT_EQ(orders[i].placing, cases[i].order.placing) << cases[i].label;
  }
}

TEST(PieceLabels, SameOrderComparesNumberModeAndAFixedOrdersSize) {
  // A NaN is unequal even to itself, so a fixed order with a NaN size does not match an exact copy
  // of itself.
  const double nan = std::nan("");
  const struct {
    const char* what;
    PartOrder a, b;
    bool same;
  } cases[] = {
      {"equal auto", {OrderPlacing::automatic(), "7"}, {OrderPlacing::automatic(), "7"}, true},
      {"auto ignores stray sizes", {OrderPlacing::automatic(), "7"}, {{OrderPlacing::Mode::Auto, 5, 5}, "7"}, true},
      {"numbers differ", {OrderPlacing::automatic(), "7"}, {OrderPlacing::automatic(), "0007"}, false},
      {"modes differ", {OrderPlacing::automatic(), "7"}, {OrderPlacing::distribute(), "7"}, false},
      {"fixed sizes differ", {OrderPlacing::fixed(300, 200), "7"}, {OrderPlacing::fixed(300, 201), "7"}, false},
      {"fixed sizes equal", {OrderPlacing::fixed(300, 200), "7"}, {OrderPlacing::fixed(300, 200), "7"}, true},
      {"a NaN never matches", {OrderPlacing::fixed(nan, 200), "7"}, {OrderPlacing::fixed(nan, 200), "7"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_order(c.a, c.b), c.same) << c.what;
}

// The attached record is what lets a test ask afterwards which keys were read.
Settings with(Settings::Map values) { return Settings(std::move(values), std::make_shared<mark_base::ReadKeyRecord>()); }

std::vector<PartOrder> numbered(std::vector<std::string> numbers) {
  std::vector<PartOrder> orders;
  for (std::string& n : numbers) orders.push_back({OrderPlacing::automatic(), std::move(n)});
  return orders;
}

// A value of the wrong type counts as absent: the text "600" leaves the width at 800, and a mark
// mode given as the number 2.0 yields 0, not 2. Mark texts match by exact case.
TEST(SheetSetup, SizesSpacingAndBoardMarksFromTheSettings) {
  const struct {
    const char* what;
    Settings::Map values;
    double width, length, spacing;
    std::uint8_t furniture;
  } cases[] = {
      {"defaults", {}, 800, 1200, 9.35, 0},
      {"numbers", {{"SHEET_W", 600.0}, {"SHEET_L", 400.0}, {"SHEET_FURNITURE", "no"}}, 600, 400, 9.35, 2},
      {"texts are not sizes", {{"SHEET_W", "600"}, {"SHEET_L", "400"}, {"SHEET_FURNITURE", "align"}}, 800, 1200, 9.35, 1},
      {"capital A", {{"SHEET_FURNITURE", "Align"}}, 800, 1200, 9.35, 0},
      {"a number mark mode", {{"SHEET_FURNITURE", 2.0}}, 800, 1200, 9.35, 0},
      {"laser spacing", {{"MACHINING", "laser"}, {"KEEP_STOCK", 4.0}}, 800, 1200, 4.4, 0},
  };
  for (const auto& c : cases) {
    const Settings settings = with(c.values);
    const SheetSetup setup = sheet_setup(settings, {});
    EXPECT_EQ(setup.width, c.width) << c.what;
    EXPECT_EQ(setup.length, c.length) << c.what;
    EXPECT_DOUBLE_EQ(setup.spacing, c.spacing) << c.what;
    EXPECT_EQ(setup.furniture, c.furniture) << c.what;
    EXPECT_TRUE(setup.default_label.empty());
    // The keys must be noted even when the settings lack them, as in the "defaults" row, whose map
    // is empty.
    for (const char* key : {"SHEET_W", "SHEET_L", "SHEET_FURNITURE", "KEEP_STOCK"})
      EXPECT_TRUE(settings.read_keys()->contains(key)) << c.what << ": " << key;
  }
}

// A later number replaces the widest only when strictly wider, so a tie keeps the earlier one. The
// result is the number as ordered, without padding.
TEST(SheetSetup, WidestLabelIsTheFirstOfTheWidest) {
  const struct {
    const char* what;
    std::vector<std::string> numbers;
    std::string widest;
  } cases[] = {
      {"no orders", {"", ""}, ""},
      {"no pieces", {}, ""},
      {"9 and 0009 share #0009: the first stays", {"9", "0009"}, "9"},
      {"0009 first", {"", "0009", "9"}, "0009"},
      {"a longer number wins", {"12", "12345"}, "12345"},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet_setup(with({}), numbered(c.numbers)).widest_label, c.widest) << c.what;
}

// A number of digits alone is padded with zeros to four places behind the "#"; one with any other
// character is kept as it stands, so "12a" gives "#12a".
TEST(SheetSetup, LabelWidthMeasuresTheBoardLabel) {
  const struct {
    const char* number;
    const char* label;
  } cases[] = {{"7", "#0007"}, {"123", "#0123"}, {"1234", "#1234"}, {"A-12", "#A-12"}, {"12a", "#12a"}};
  // No number means no label at all, hence zero and not the width of a bare "#".
  EXPECT_EQ(label_width(""), 0.0);
  for (const auto& c : cases) {
    EXPECT_EQ(label_width(c.number), part::stroke_text_width(c.label)) << c.number;
    // Rules out the equality above holding merely because both widths are zero.
    EXPECT_GT(label_width(c.number), 0.0) << c.number;
  }
  EXPECT_EQ(label_width("9"), label_width("0009"));
}

}  // namespace
}  // namespace kolvo::job
