/*
 * Checks add_part_holes, which reads a part's holes list and cuts through holes, pockets, windows
 * and grips into the part it is given. Each case is a TOML list evaluated with D = 8 against a
 * fresh 400 × 300 blank, and the outcome is read from the part's parallel hole lists or from the
 * error message. The last test also needs the mark services installed, a state shared by the whole
 * program that it resets itself.
 */
#include "product/builders/elements/holes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "mark/mark_services.h"
#include "product/builders/elements/outline.h"
#include "product/builders/elements/tests/element_test_support.h"

namespace kolvo::product {
namespace holes_test {

using geometry::Polygon;
using part::PartGeometry;

// The 6 is the thickness, which bounds the pocket depths accepted in Messages.
PartGeometry blank() { return PartGeometry("side", Polygon::rect(0, 0, 400, 300).value(), 6); }

// D lets a case use expressions of either kind: 'D' is the number 8, 'D > 2' is true. The part
// comes from the argument, not from the outline in the text.
Result<PartGeometry> holes_of(const std::string& holes, PartGeometry part = blank()) {
  const definition::Definition definition = test::definition_of("[parts.side]\noutline = { rectangle = [400, 300] }\nholes = " + holes);
  definition::EvalScope scope = test::scope_with(definition, {{"D", 8}});
  return add_part_holes(std::move(part), scope, "side");
}

// The middle of the bounding box, which is the true centre for the symmetric circles and slots
// measured here.
double centre_x(const Polygon& p) { return (p.bounds().min_x + p.bounds().max_x) / 2; }
double centre_y(const Polygon& p) { return (p.bounds().min_y + p.bounds().max_y) / 2; }

// The cases fix which key wins. A fastener is cut through and its pocket text is never evaluated;
// a pocket beats window, leaving neither a through hole nor a window; a window alone is both cut
// and recorded. A block that is not text gives the empty group, and an entry with a false `when`
// may even hold a circle without a diameter.
TEST(PartHoles, GroupsPocketsAndWindows) {
  struct Case {
    std::string holes;
    std::vector<std::string> groups;  // one per through hole
    std::size_t pockets;
    std::size_t windows;
  } cases[] = {
      {"[{ circle = { d = 8 } }]", {""}, 0, 0},
      {"[{ circle = { d = 8 }, fastener = true, pocket = 'nonsense' }]", {"fastener"}, 0, 0},
      {"[{ circle = { d = 8 }, pocket = 2, window = true }]", {}, 1, 0},
      {"[{ circle = { d = 8 }, block = 'chimney' }]", {"chimney"}, 0, 0},
      {"[{ circle = { d = 8 }, block = 3 }]", {""}, 0, 0},
      {"[{ circle = { d = 8 }, window = 'D > 2' }]", {""}, 0, 1},
      {"[{ circle = { d = 8 } }, { when = false, circle = {} }, { box = { at = [1, 1], size = [4, 4], round = 1 } }]",
       {"", ""}, 0, 0},
  };
  for (const Case& c : cases) {
    auto made = holes_of(c.holes);
    ASSERT_TRUE(made.has_value()) << c.holes << ": " << made.error().message;
    EXPECT_EQ(made->holes_groups, c.groups) << c.holes;
    EXPECT_EQ(made->holes.size(), c.groups.size()) << c.holes;
    // The token lists run parallel to the holes, so each must grow by one per through hole, and
    // pockets add nothing to them.
    EXPECT_EQ(made->block_tokens, std::vector<std::uint8_t>(c.groups.size(), 0)) << c.holes;
    EXPECT_EQ(made->glyph_tokens, std::vector<std::uint8_t>(c.groups.size(), 0)) << c.holes;
    EXPECT_EQ(made->pockets.size(), c.pockets) << c.holes;
    EXPECT_EQ(made->windows.size(), c.windows) << c.holes;
  }
  auto circle = holes_of("[{ circle = { d = 'D' } }]");
  ASSERT_TRUE(circle.has_value());
  // D = 8 gives a radius of 4 and so an area of 16π. Without `at` the circle is centred on the
  // origin.
  EXPECT_NEAR(circle->holes[0].signed_area(), 16 * std::numbers::pi, 1e-9);
  EXPECT_NEAR(centre_x(circle->holes[0]), 0, 1e-12);
  auto pocket = holes_of("[{ circle = { d = 8, at = [20, 20] }, pocket = 2.5 }]");
  ASSERT_TRUE(pocket.has_value());
  EXPECT_EQ(pocket->pockets[0].depth, 2.5);
  EXPECT_TRUE(pocket->pockets[0].from_front);
}

// Covers both a part with no holes key and a name the definition does not have.
TEST(PartHoles, NothingToCutLeavesThePieceAsItWas) {
  const definition::Definition definition = test::definition_of("[parts.side]\noutline = { rectangle = [400, 300] }\n");
  definition::EvalScope scope = test::scope_with(definition);
  for (const char* name : {"side", "nowhere"}) {
    auto made = add_part_holes(blank(), scope, name);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, blank()) << name;
  }
}

TEST(PartHoles, Grips) {
  struct Case {
    std::string grip;
    std::vector<double> xs;
    // Length is 0.44 × width held within 100..140, height 0.3 × length up to 40, and y is the rim
    // less 10 less half the height. Width 100 gives 44, raised to 100, a height of 30 and y = 80 −
    // 10 − 15 = 55. Width 1100 gives two grips a third of the width apart, at 200 ± 183.3.
    double y, length, height;
  } cases[] = {
      // 0.44 × 600 = 264 held at 140; 0.3 × 140 = 42 held at 40.
      {"{ at = 200, rim = 60, width = 600 }", {200}, 30, 140, 40},
      // 55 − 10 − 20 = 25 leaves 5 below the slot: centred in the field instead.
      {"{ at = 200, rim = 55, width = 600 }", {200}, 27.5, 140, 40},
      {"{ at = 200, rim = 100, width = 1100 }", {200 - 1100.0 / 3 / 2 * 1, 200 + 1100.0 / 3 / 2}, 70, 140, 40},
      {"{ at = 50, rim = 80, width = 100 }", {50}, 80 - 10 - 15, 100, 30},
  };
  for (const Case& c : cases) {
    auto made = holes_of("[{ grip = " + c.grip + ", circle = { d = 8 } }]");
    ASSERT_TRUE(made.has_value()) << c.grip << ": " << made.error().message;
    // Must stop the test on a mismatch, because the loop below indexes the holes by the expected
    // count.
    ASSERT_EQ(made->holes.size(), c.xs.size()) << c.grip;  // the circle is not cut
    EXPECT_EQ(made->windows.size(), c.xs.size()) << c.grip;
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      const Polygon& slot = made->holes[i];
      EXPECT_EQ(made->holes_groups[i], "handle");
      EXPECT_NEAR(centre_x(slot), c.xs[i], 1e-9) << c.grip;
      EXPECT_NEAR(centre_y(slot), c.y, 1e-9) << c.grip;
      EXPECT_NEAR(slot.bounds().max_x - slot.bounds().min_x, c.length, 1e-9) << c.grip;
      EXPECT_NEAR(slot.bounds().max_y - slot.bounds().min_y, c.height, 1e-9) << c.grip;
    }
  }
}

// The limits are exclusive for pockets: 0 and the full 6 are both refused. A rim of 49.9 just
// misses the 40 + 10 a grip needs, numbers do not pass for true or false, and one bad entry fails
// the list even after a good one.
TEST(PartHoles, Messages) {
  struct Case {
    std::string holes;
    std::string message;
  } cases[] = {
      {"[{ grip = { at = 200, rim = 49.9, width = 600 } }]",
       "the field (49.9 mm, rim to floor) is too short for a 40.0 mm handle plus its 10.0 mm rim gap"},
      {"[{ grip = { at = 200, width = 600 } }]", "a grip has a rim"},
      {"[{ grip = { at = 'D > 1', rim = 60, width = 600 } }]", "expected a number, got true"},
      {"[{ circle = { d = 8 }, pocket = 6 }]", "a pocket's depth must lie between 0 and the 6 mm thickness, got 6"},
      {"[{ circle = { d = 8 }, pocket = 0 }]", "a pocket's depth must lie between 0 and the 6 mm thickness, got 0"},
      {"[{ circle = { d = 8 }, pocket = 'D > 1' }]", "expected a number, got true"},
      {"[{ circle = { d = 8 }, fastener = 'D' }]", "expected true or false, got 8"},
      {"[{ square = 3 }]", "a hole is a circle or a rounded polygon"},
      {"[{ circle = { d = 8 } }, { circle = {} }]", "a circle has a diameter"},
  };
  for (const Case& c : cases) {
    auto made = holes_of(c.holes);
    ASSERT_FALSE(made.has_value()) << c.holes;
    EXPECT_EQ(made.error().message, c.message) << c.holes;
  }
}

// An `outline` hole uses the part outline's language, reached through the
// services the product layer installs for the marks.
TEST(PartHoles, OutlineHolesUseTheOutlineLanguage) {
  mark::MarkServices services;
  services.outline_from_steps = outline_from_steps;
  mark::install_mark_services(std::move(services));
  auto made = holes_of("[{ outline = { start = [10, 10], path = [{ line = [30, 10] }, { line = [10, 40] }] } }]");
  // Reset before the first assertion, since a failing ASSERT returns at once and would leave the
  // services installed for later tests.
  mark::install_mark_services({});
  ASSERT_TRUE(made.has_value()) << made.error().message;
  ASSERT_EQ(made->holes.size(), 1u);
  // Two lines from the start give the triangle (10, 10), (30, 10), (10, 40), closed without a line
  // back: 20 × 30 / 2 = 300.
  EXPECT_NEAR(made->holes[0].signed_area(), 300, 1e-9);
}

}  // namespace
}  // namespace kolvo::product
