#include "product/builders/mates/mate_producers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "product/builders/mates/rack_rail_mates.h"
#include "product/builders/mates/tests/mates_fixture.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace mate_producers_test {

using part::MateKind;
using part::kAnyCopy;
using testing::expected_mate;
using testing::KindFixture;
using testing::num;
using testing::text;

constexpr std::string_view kRail = R"(
[parts.web]
rack_rail = { u = 1, depth = 300, ledge = 30, standard = "STANDARD" }
[parts.ledge]
[parts.ear]
)";

KindFixture rail(double t, double tool, std::string standard = "19") {
  return KindFixture(kRail, {{"TOOL", num(tool)}, {"STANDARD", text(std::move(standard))}}, testing::router_cut(t));
}

TEST(RackRailMates, EarLineKeepsTheSlotClearOfTheEarAndCapsItAt10mm) {
  const struct {
    double margin, offset, v;
  } cases[] = {
      {6, 7.55, 20},         // inset 10.25, half slot 3.75
      {3, 7.55, 19.55},      // inset 8.55, the slot capped at 10 mm
      {6, 7.1375, 20},       // 10-inch: the margin decides the inset as for 19-inch
      {3, 7.1375, 18.775},  // inset 1 mm past the offset (8.1375), a 9.275 mm slot under the cap
  };
  for (const auto& c : cases) EXPECT_NEAR(rack_rail_ear_line(c.margin, c.offset), c.v, 1e-12) << c.margin;
}

TEST(RackRailMates, LedgeThenBothEarsOfTheFirstRailPart) {
  const struct {
    double t, tool;
    std::string standard;
    double v;
  } cases[] = {{6, 6, "19", 20}, {3, 3, "19", 19.55}, {6, 6, "10", 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    auto fixture = rail(c.t, c.tool, c.standard);
    MateAnswer answer = rack_rail_mates(*fixture);
    ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
    const double t = c.t;
    const double h = 43.66;
    const double d = t - 1;  // the tab recess is 1
    testing::expect_mates_near(
        answer.list(),
        {expected_mate(MateKind::Finger, "web", {t, t, 300 - t, t}, "ledge", {t, t, t, 300 - t}, 0.1, d),
         expected_mate(MateKind::Finger, "web", {t, t, t, h}, "ear", {c.v, t, c.v, h}, 0.1, d, kAnyCopy, 0, 2),
         expected_mate(MateKind::Finger, "web", {300 - t, t, 300 - t, h}, "ear", {c.v, t, c.v, h}, 0.1, d, kAnyCopy,
                       1, 2)});
    testing::expect_sound(answer.list());
    EXPECT_EQ(rack_rail_mates(*fixture), answer);  // no state between calls
  }
}

TEST(RackRailMates, DeclinesWithoutARailAndFailsWithTheLayoutOrCheck) {
  KindFixture plain("[parts.box]\n", {});
  EXPECT_TRUE(rack_rail_mates(*plain).is_declined());

  // Recognised, so every later problem is a failure, never a decline.
  KindFixture no_depth("[parts.web]\nrack_rail = { u = 1, ledge = 30 }\n", {{"TOOL", num(3)}});
  MateAnswer answer = rack_rail_mates(*no_depth);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "rack_rail has no depth");

  // A rail no deeper than two boards leaves the ledge mate no edge.
  KindFixture shallow("[parts.web]\nrack_rail = { u = 1, depth = 12, ledge = 30 }\n", {{"TOOL", num(3)}});
  answer = rack_rail_mates(*shallow);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "tabEdge must have positive length");
}

// Table producers that count their calls, to watch the walk.
int g_calls[3];
MateAnswer declines(definition::EvalScope&) {
  ++g_calls[0];
  return MateAnswer::declined();
}
MateAnswer answers_none(definition::EvalScope&) {
  ++g_calls[1];
  return MateAnswer::mates({});
}
MateAnswer fails(definition::EvalScope&) {
  ++g_calls[2];
  return MateAnswer::failed(Error("no way"));
}

TEST(MateProducers, TheFirstAnswerThatIsNotDeclinedEndsTheWalk) {
  KindFixture plain("[parts.box]\n", {});
  const MateProducer empty_first[] = {{"a", declines}, {"b", answers_none}, {"c", fails}, {"d", answers_none}};
  g_calls[0] = g_calls[1] = g_calls[2] = 0;
  MateAnswer answer = first_answer(*plain, empty_first);
  EXPECT_TRUE(answer.has_mates());
  EXPECT_TRUE(answer.list().empty());
  EXPECT_EQ(g_calls[0], 1);
  EXPECT_EQ(g_calls[1], 1);
  EXPECT_EQ(g_calls[2], 0);  // an empty list is an answer: no later producer asked

  const MateProducer failure_first[] = {{"a", declines}, {"c", fails}, {"b", answers_none}};
  g_calls[0] = g_calls[1] = g_calls[2] = 0;
  answer = first_answer(*plain, failure_first);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "no way");
  EXPECT_EQ(g_calls[1], 0);

  const MateProducer none[] = {{"a", declines}, {"a", declines}};
  EXPECT_TRUE(first_answer(*plain, none).is_declined());

  // Handed on as a Result: the mates or the failure, unchanged.
  Result<Mates> failure = first_answer(*plain, failure_first).into_result();
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().message, "no way");
  KindFixture rail_fixture = rail(6, 6);
  Result<Mates> mates = rack_rail_mates(*rail_fixture).into_result();
  ASSERT_TRUE(mates);
  EXPECT_EQ(mates->size(), 3u);
}

TEST(MateProducers, AskedInTheFixedOrderEndingInTheGeneralProducer) {
  std::vector<std::string> names;
  for (const MateProducer& producer : mate_producers()) names.emplace_back(producer.name);
  EXPECT_EQ(names, (std::vector<std::string>{"dice_tower_mates", "ur_box_mates", "rack_mini_mates",
                                             "rack_cantilever_mates", "rack_shelf_mates", "rack_manager_mates",
                                             "rack_rail_mates", "rack_baffle_mates", "cabinet_mates",
                                             "defined_layout_mates"}));
}

// The kind families are recognised by a section alone, so an empty one is
// answered with its layout's failure, never passed on (and never "not
// built"); an earlier family in the table wins over a later one.
TEST(MateProducers, RecognisedFamiliesAnswerInTableOrder) {
  const struct {
    std::string_view toml;
    std::string message;  // empty: the rail's mates
  } cases[] = {
      {"[parts.a]\ncabinet = {}\n[parts.b]\ndice_tower = {}\n", "dice_tower has no dice"},
      {"[parts.a]\nur_box = {}\n", "ur_box has no cell"},
      {"[parts.a]\nrack_mini = {}\n[parts.b]\nrack_cantilever = {}\n", "rack_mini has no depth"},
      {"[parts.a]\nrack_cantilever = {}\n", "a shelf part names its face"},
      {"[parts.a]\nrack_shelf = {}\n[parts.b]\nrack_manager = { face = \"x\" }\n", "a shelf part names its face"},
      {"[parts.a]\nrack_manager = { face = \"front\" }\n", "front is not a rack panel"},
      {"[parts.a]\ncabinet = {}\n", "cabinet has no w"},
      {"[parts.a]\nrack_baffle = { role = \"baffle\" }\n[parts.b]\nrack_baffle = { role = \"cheek\" }\n",
       "a baffle names its face"},
      // The rail (7) comes before the baffle (8) and the cabinet (9).
      {"[parts.c]\ncabinet = {}\n[parts.web]\nrack_rail = { u = 1, depth = 300, ledge = 30 }\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toml);
    KindFixture fixture(c.toml, {{"TOOL", num(3)}});
    MateAnswer answer = producer_mates(*fixture);
    if (c.message.empty()) {
      ASSERT_TRUE(answer.has_mates());
      EXPECT_EQ(answer.list().size(), 3u);
      continue;
    }
    ASSERT_TRUE(answer.is_failed());
    EXPECT_EQ(answer.error().message, c.message);
    EXPECT_NE(answer.error().code, "not_built");
  }
}

// A cable manager whose first part names no face by text, or a baffle without
// a cheek, is not that family: the walk goes on.
TEST(MateProducers, UnrecognisedFamiliesFallThroughToTheGeneralProducer) {
  for (std::string_view toml : {
           "[parts.a]\nrack_manager = { face = 3 }\n[parts.b]\nrack_manager = { face = \"x\" }\n",
           "[parts.a]\nrack_manager = {}\n",
           "[parts.a]\nrack_baffle = { role = \"baffle\" }\n",
           "[parts.a]\ncut = false\nrack_baffle = { role = \"baffle\" }\n[parts.b]\nrack_baffle = { role = \"cheek\" }\n",
       }) {
    SCOPED_TRACE(toml);
    KindFixture fixture(toml, {});
    for (const MateProducer& producer : mate_producers().first(9)) {
      EXPECT_TRUE(producer.answer(*fixture).is_declined()) << producer.name;
    }
  }
  // When the cut parts cannot be worked out the baffle family is not claimed:
  // the general producer meets the same failure and reports it.
  KindFixture broken(
      "[parts.a]\ncut = 3\nrack_baffle = { role = \"baffle\" }\n[parts.b]\nrack_baffle = { role = \"cheek\" }\n", {});
  EXPECT_TRUE(mate_producers()[7].answer(*broken).is_declined());
  MateAnswer answer = producer_mates(*broken);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "expected true or false, got 3");
}

}  // namespace
}  // namespace kolvo::product
