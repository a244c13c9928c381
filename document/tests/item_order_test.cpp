/*
 * Checks how a stored order text becomes an order number with automatic placing, and how strictly
 * placement names are read. The two differ on purpose of input: outer white space is trimmed from
 * an order, yet makes a placement name invalid.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/decal.h"
#include "document/item_order.h"

namespace kolvo::document {
namespace item_order_test {

TEST(AutoOrder, TrimsUnicodeWhiteSpaceAndPlacesAutomatically) {
  struct Case {
    std::string stored;
    std::string number;
  };
  const Case cases[] = {
      {"  A-1042 ", "A-1042"},
      {"\t\n 7 \r", "7"},
      {"\xC2\xA0order 5\xE3\x80\x80", "order 5"},  // no-break space, ideographic space
      {"\xE2\x80\xAF" "x\xE2\x80\xA8", "x"},       // narrow no-break space, line separator
      {"a  b", "a  b"},                            // inner spaces stay
      {"   ", ""},
      {"", ""},
  };
  // The placing mode is checked for each case, so an empty or all-space order is still placed
  // automatically and not refused.
  for (const Case& c : cases) {
    const ItemOrder order = auto_order(c.stored);
    EXPECT_EQ(order.number, c.number) << c.stored;
    EXPECT_EQ(order.placing.mode, OrderPlacing::Mode::Auto) << c.stored;
  }
}

TEST(PlacementName, WholeNamesInAnyCaseWithoutTrimming) {
  EXPECT_EQ(parse_placement("BOTTOM_RIGHT"), PlacementSpot::BottomRight);
  EXPECT_EQ(parse_placement("Center_H"), PlacementSpot::CenterH);
  // Near misses are refused, including the British spelling that parse_text_align accepts.
  for (const char* other : {" center", "center ", "centre", "", "bottom-right", "centerx"}) {
    EXPECT_EQ(parse_placement(other), std::nullopt) << '"' << other << '"';
  }
}

}  // namespace
}  // namespace kolvo::document
