/*
 * Checks the mates that join a rack baffle's cheeks to the face and to the plate. Each test builds
 * a fixture from a small TOML text and runs rack_baffle_mates on it, which answers with mates, a
 * decline or a failure. The expected lines take their x from the same layout functions the baffle
 * uses, while lengths, fit and depth are written out as numbers. The part names in the text
 * matter, since the expected mates refer to them.
 */
#include "product/builders/mates/rack_baffle_mates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "product/builders/mates/mate_producers.h"
#include "product/builders/mates/tests/mates_fixture.h"
#include "product/builders/kinds/rack_baffle.h"

namespace kolvo::product {
namespace rack_baffle_mates_test {

using testing::expected_mate;
using testing::KindFixture;
using testing::num;

std::string baffle_toml(const std::string& cheeks) {
  return R"(
[parts.face]
rack_panel = { u = 1 }
[parts.plate]
rack_baffle = { role = "baffle", face = "face", gap = 20, vent_pattern = "'squares'", vent_web = 2, vent_size = 5, vent_edge = "'cut'" }
)" + cheeks;
}

// The raw string opens with a line break, so it can be appended straight after a "[parts.x]"
// header or after another key.
constexpr std::string_view kCheek = R"(
rack_baffle = { role = "cheek", face = "face", gap = 20, vent_pattern = "'squares'", vent_web = 2, vent_size = 5, vent_edge = "'cut'" }
)";

KindFixture baffle(const std::string& cheeks) {
  return KindFixture(baffle_toml(cheeks), {{"TOOL", num(6)}}, testing::router_cut(6));
}

// A 1U 19-inch face with a 6 mm margin: the cheeks' lines run from y 6 to
// 37.66 on the face and on the plate, the plate's 17.3 left of the face's.
TEST(RackBaffleMates, EachCheekIntoTheFaceThenThePlateLeftThenRight) {
  // Both cheeks come from one part with two copies. The spare part has the same role, yet no
  // expected mate names it.
  KindFixture fixture = baffle("[parts.cheek]\ncopies = 2" + std::string(kCheek) + "[parts.spare]" +
                               std::string(kCheek));
  auto record = rack_baffle_face(*fixture, "plate");
  ASSERT_TRUE(record) << record.error().message;
  auto left = rack_baffle_cheek_x(*record, CheekSide::Left);
  auto right = rack_baffle_cheek_x(*record, CheekSide::Right);
  ASSERT_TRUE(left && right);
  MateAnswer answer = rack_baffle_mates(*fixture);
  ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
  EXPECT_EQ(producer_mates(*fixture), answer);
  const double fit = 0.1;
  const double depth = 6.1;
  Mates want;
  for (std::int32_t j = 0; j < 2; ++j) {
    const double x = j == 0 ? *left : *right;
    // The edge at x 0 goes into the face and the one at x 20, the gap, into the plate. Depth 6.1
    // is the 6 mm board plus the 0.1 fit.
    want.push_back(expected_mate(part::MateKind::TabSlot, "cheek", {0, 0, 0, 31.66}, "face", {x, 6, x, 37.66}, fit, depth,
                                 j));
    want.push_back(expected_mate(part::MateKind::TabSlot, "cheek", {20, 0, 20, 31.66}, "plate",
                                 {x - 17.3, 6, x - 17.3, 37.66}, fit, depth, j));
  }
  testing::expect_mates_near(answer.list(), want, 1e-9);
  testing::expect_sound(answer.list());
  // The expected x values come from the code's own left and right, so these bounds around the
  // face's centre, 482.6 / 2, would catch the two being swapped.
  EXPECT_LT(*left, 241.3);
  EXPECT_GT(*right, 241.3);
}

// The family is told by the parts cut for the item: a cheek that is not cut,
// or none at all, leaves the product to the later producers.
TEST(RackBaffleMates, DeclinesWithoutACutBaffleAndCheek) {
  for (const std::string& cheeks : {std::string("[parts.cheek]\ncut = false") + std::string(kCheek), std::string()}) {
    KindFixture fixture = baffle(cheeks);
    EXPECT_TRUE(rack_baffle_mates(*fixture).is_declined()) << cheeks;
  }
  KindFixture fixture = baffle("[parts.cheek]" + std::string(kCheek));
  // The list holds a part with no baffle section ("face") and one the definition lacks
  // ("nowhere"); the lookup has to pass over the first to reach its match.
  const std::vector<std::string> parts{"face", "cheek", "plate", "nowhere"};
  EXPECT_EQ(part_with_baffle_role(parts, *fixture.definition, "cheek"), "cheek");
  EXPECT_EQ(part_with_baffle_role(parts, *fixture.definition, "baffle"), "plate");
  EXPECT_EQ(part_with_baffle_role(parts, *fixture.definition, "Cheek"), std::nullopt);  // exactly the role
}

TEST(RackBaffleMates, FailsWithTheBafflesLayout) {
  // Both roles are present, so the answer is a failure carrying the layout's message rather than a
  // decline.
  KindFixture fixture("[parts.plate]\nrack_baffle = { role = \"baffle\", face = \"nowhere\", gap = 20 }\n"
                      "[parts.cheek]\nrack_baffle = { role = \"cheek\", face = \"nowhere\", gap = 20 }\n",
                      {{"TOOL", num(6)}});
  MateAnswer answer = rack_baffle_mates(*fixture);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "a baffle names its face");
}

}  // namespace
}  // namespace kolvo::product
