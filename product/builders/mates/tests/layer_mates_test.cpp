/*
 * Runs layer_mates on small definitions assembled as TOML text and compares what comes back:
 * accepted joints against mates written out in full, refused ones against the exact error message.
 * The tests build their scopes through layered, which supplies the same four parts and leaves the
 * copy counts of two of them to the caller. Message wording is therefore part of what is pinned
 * here, and rewording an error means changing these tables too.
 */
#include "product/builders/mates/layer_mates.h"

#include <gtest/gtest.h>

#include <string>

#include "product/builders/mates/tests/mates_fixture.h"

namespace kolvo::product {
namespace layer_mates_test {

using part::MateKind;
using part::kAnyCopy;
using testing::expected_mate;
using testing::expect_mates_near;
using testing::MateFixture;
using testing::num;

// Parts collar and base (copies as given) and the joints under test, t = 6.
MateFixture layered(std::string_view joints, std::string_view collar_copies = "",
                    std::string_view base_copies = "") {
  // A TOML key belongs to the last header above it, so each copies line must directly follow its
  // own part's header. An empty argument leaves the key out altogether.
  std::string toml = "[parts.collar]\n";
  if (!collar_copies.empty()) toml += "copies = " + std::string(collar_copies) + "\n";
  toml += "[parts.base]\n";
  if (!base_copies.empty()) toml += "copies = " + std::string(base_copies) + "\n";
  // The block has four copies for the stacking test, and spare is a part that is not cut. The
  // joints text must open with its own header, or its keys would land in parts.spare.
  toml += "[parts.block]\ncopies = 4\n[parts.spare]\ncut = false\n";
  toml += joints;
  return MateFixture(toml, {{"t", num(6)}});
}

// Without a line the joint uses (0, 0) to (1, 0). With onto, the slot line is the tab line moved
// to start at that point: 5..45 moved to x = 20 ends at 60. Left to themselves, counted parts pair
// the first copy above (0) with the last below (2 of 3), and parts without a count keep kAnyCopy.
// Given copies are rounded, so 1.5 and 2.4 both become 2.
TEST(LayerMates, OneMateFromTheLineMovedOntoThePartBelow) {
  auto layer = [](testing::MateLine tab, testing::MateLine slot, std::int32_t tc = kAnyCopy,
                  std::int32_t sc = kAnyCopy, double gap = 0) {
    return expected_mate(MateKind::Layer, "collar", tab, "base", slot, gap, 6, tc, sc);
  };
  // In a row, step moves the slot line while at_step moves the tab line. A copy that is given goes
  // up by one per entry, as in 4 then 5, and the other stays kAnyCopy.
  const struct {
    std::string_view joint;
    std::string_view collar_copies, base_copies;
    Mates want;
  } cases[] = {
      {R"(layer = { part = "collar", on = "base" })", "", "", {layer({0, 0, 1, 0}, {0, 0, 1, 0})}},
      {R"(layer = { part = "collar", on = "base" })", "", "3", {layer({0, 0, 1, 0}, {0, 0, 1, 0}, kAnyCopy, 2)}},
      {R"(layer = { part = "collar", on = "base" })", "2", "", {layer({0, 0, 1, 0}, {0, 0, 1, 0}, 0, kAnyCopy)}},
      {R"(layer = { part = "collar", on = "base", line = [5, 0, 45, 0], onto = [20, 30] })", "", "",
       {layer({5, 0, 45, 0}, {20, 30, 60, 30})}},
      {R"(layer = { part = "collar", on = "base", line = [[0, 0], [40, 0]], at = [1, 2], gap = 0.5 })", "", "",
       {layer({0, 0, 40, 0}, {1, 2, 41, 2}, kAnyCopy, kAnyCopy, 0.5)}},
      {R"(layer = { part = "collar", on = "base", line = [0, 0, 40, 0], part_copy = 1.5, on_copy = 2.4 })", "", "",
       {layer({0, 0, 40, 0}, {0, 0, 40, 0}, 2, 2)}},
      {R"(layer = { part = "collar", on = "base", row = { count = 3, step = [50, 0] }, part_copy = 0 })", "", "",
       {layer({0, 0, 1, 0}, {0, 0, 1, 0}, 0), layer({0, 0, 1, 0}, {50, 0, 51, 0}, 1),
        layer({0, 0, 1, 0}, {100, 0, 101, 0}, 2)}},
      {R"(layer = { part = "collar", on = "base", row = { count = 2, at_step = [0, 10] }, on_copy = 4 })", "", "",
       {layer({0, 0, 1, 0}, {0, 0, 1, 0}, kAnyCopy, 4), layer({0, 10, 1, 10}, {0, 0, 1, 0}, kAnyCopy, 5)}},
      {R"(layer = { part = "collar", on = "base", row = { count = 0 } })", "", "", {}},
      // Parts not cut for the item: skipped before anything else is read.
      {R"(layer = { part = "collar", on = "spare", line = [1, 2, 3] })", "", "", {}},
      {R"(layer = { part = "collar", on = "lid", line = [1, 2, 3] })", "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joint);
    auto fixture = layered("[joints.j]\n" + std::string(c.joint) + "\n", c.collar_copies, c.base_copies);
    auto mates = layer_mates(*fixture);
    ASSERT_TRUE(mates) << mates.error().message;
    expect_mates_near(*mates, c.want);
    testing::expect_sound(*mates);
    // A second call on the same scope must give exactly the same list, so a call may leave nothing
    // behind that changes the next answer.
    EXPECT_EQ(layer_mates(*fixture).value(), *mates);
  }
}

// Four copies give three mates: 1 on 0, 2 on 1 and 3 on 2, with the same line on both sides. Copy
// 0 has nothing beneath it, so the loop starts at 1.
TEST(LayerMates, APartOnItselfStacksItsCopies) {
  auto fixture = layered("[joints.j]\nlayer = { part = \"block\", on = \"block\", line = [0, 0, 30, 0] }\n");
  auto mates = layer_mates(*fixture);
  ASSERT_TRUE(mates) << mates.error().message;
  Mates want;
  for (std::int32_t i = 1; i < 4; ++i) {
    want.push_back(expected_mate(MateKind::Layer, "block", {0, 0, 30, 0}, "block", {0, 0, 30, 0}, 0, 6, i, i - 1));
  }
  expect_mates_near(*mates, want);
  // With a row it is no stack: the default copies, the first onto the last.
  auto row = layered("[joints.j]\nlayer = { part = \"block\", on = \"block\", row = { count = 1 } }\n");
  expect_mates_near(layer_mates(*row).value(),
                    {expected_mate(MateKind::Layer, "block", {0, 0, 1, 0}, "block", {0, 0, 1, 0}, 0, 6, 0, 3)});
  // A single copy stacks into nothing.
  auto single = layered("[joints.j]\nlayer = { part = \"collar\", on = \"collar\" }\n");
  EXPECT_TRUE(layer_mates(*single).value().empty());
}

// Fractions are refused here, not rounded as part_copy and on_copy are: 0.4 does not become an
// empty row. Both sides of the upper limit are tried, 1000 and 1001.
TEST(LayerMates, RowCountsAreWholeNumbersUpTo1000) {
  const struct {
    std::string count;
    std::string error;
  } cases[] = {{"1000", ""},
               {"0.4", "0.4 is not a whole number from 0 to 1000"},
               {"2.5", "2.5 is not a whole number from 0 to 1000"},
               {"1001", "1001 is not a whole number from 0 to 1000"},
               {"1e9", "1000000000 is not a whole number from 0 to 1000"},
               {"-1", "-1 is not a whole number from 0 to 1000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    auto fixture = layered("[joints.j]\nlayer = { part = \"collar\", on = \"base\", row = { count = " + c.count +
                           ", step = [1, 0] } }\n");
    auto mates = layer_mates(*fixture);
    if (c.error.empty()) {
      ASSERT_TRUE(mates) << mates.error().message;
      EXPECT_EQ(mates->size(), 1000u);
      // The default line starts at x = 0 and each entry adds 1, so the last of 1000 entries, index
      // 999, starts at 999.
      EXPECT_EQ(mates->back().slotLine[0].x, 999);
    } else {
      ASSERT_FALSE(mates);
      EXPECT_EQ(mates.error().message, c.error);
    }
  }
}

// The inner quotes in "'x'" make the value the text x, which is why the message says "got x". A
// row that is no table gets the same message as one lacking its count.
TEST(LayerMates, RefusalsNameTheirKey) {
  const struct {
    std::string joint;
    std::string collar_copies;
    std::string error;
  } cases[] = {
      {R"(layer = { on = "base" })", "", "layer names no part"},
      {R"(layer = { part = "collar", on = 3 })", "", "layer names no on"},
      {R"(layer = { part = "collar", on = "base", at = [1, 2], onto = [3, 4] })", "", "a layer gives at or onto, not both"},
      {R"(layer = { part = "collar", on = "base", line = [1, 2, 3] })", "", "layer's line is a line: x0, y0, x1, y1 or two points"},
      {R"(layer = { part = "collar", on = "base", line = 4 })", "", "layer's line is a line: x0, y0, x1, y1 or two points"},
      {R"(layer = { part = "collar", on = "base", line = [[0, 0], [1, "'x'"]] })", "", "expected a number, got x"},
      {R"(layer = { part = "collar", on = "base", at = [1] })", "", "layer's at is two numbers"},
      {R"(layer = { part = "collar", on = "base", onto = 5 })", "", "expected a list of numbers, got 5"},
      {R"(layer = { part = "collar", on = "base", part_copy = "'x'" })", "", "expected a number, got x"},
      {R"(layer = { part = "collar", on = "base", row = { step = [50, 0] } })", "", "a layer's row has a count"},
      {R"(layer = { part = "collar", on = "base", row = 5 })", "", "a layer's row has a count"},
      {R"(layer = { part = "collar", on = "base", row = { count = 2, step = [50] } })", "", "a layer's row step is two numbers"},
      {R"(layer = { part = "collar", on = "base" })", "2.5", "2.5 is not a whole number from 0 to 1000"},
      // The copy counts are read even for an empty row.
      {R"(layer = { part = "collar", on = "base", row = { count = 0 } })", "1001", "1001 is not a whole number from 0 to 1000"},
      {R"(layer = { part = "collar", on = "base", line = [0, 0, 0, 0] })", "", "tabEdge must have positive length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joint);
    auto fixture = layered("[joints.j]\n" + c.joint + "\n", c.collar_copies);
    EXPECT_EQ(layer_mates(*fixture).error().message, c.error);
  }
  // Every condition is read before any joint is worked.
  auto conditions = layered(
      "[joints.a]\nlayer = { part = \"collar\", on = \"base\", line = [1] }\n[joints.b]\nlayer = { part = \"collar\", "
      "on = \"base\" }\nwhen = 3\n");
  EXPECT_EQ(layer_mates(*conditions).error().message, "expected true or false, got 3");
}

}  // namespace
}  // namespace kolvo::product
