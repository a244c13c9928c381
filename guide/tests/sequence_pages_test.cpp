// The planned guide's sections, step numbers, extra steps, overview views and
// parts list, from hand-made sequences over a small product.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/tests/planner_fixtures.h"
#include "guide/sequence_pages.h"
#include "guide/tests/text_products.h"
#include "product/product_services.h"

namespace kolvo::guide {
namespace sequence_pages_test {

using assembly::SequenceStep;

// Makes one step per scope, so the position in `scopes` is both the step's index and the number in
// its copy's name: the third scope places shelf_2. An empty scope stands for the product's top.
std::vector<SequenceStep> steps_in(const std::vector<std::string>& scopes) {
  std::vector<SequenceStep> steps(scopes.size());
  for (std::size_t k = 0; k < scopes.size(); ++k) {
    steps[k].scope = scopes[k];
    steps[k].copies = {"shelf_" + std::to_string(k)};
    // The first step keeps `placed_before` and `closed` empty, which is what makes its instruction
    // a "Start with" line.
    if (k == 0) continue;
    steps[k].placed_before = {"shelf_0"};
    // Each later copy closes one joint, its tab in a slot of shelf_0, so shelf_0 is the partner
    // named in each "Fit" line, however many copies came before.
    steps[k].closed = {assembly::fixtures::placed_joint(steps[k].copies[0], "shelf_0")};
  }
  return steps;
}

// Each step's number and first line, section by section.
std::vector<std::pair<std::optional<std::string>, std::vector<std::pair<std::uint64_t, std::string>>>> outline(
    const GuideDocument& doc) {
  std::vector<std::pair<std::optional<std::string>, std::vector<std::pair<std::uint64_t, std::string>>>> out;
  for (const GuideSection& section : doc.sections) {
    out.emplace_back(section.title, std::vector<std::pair<std::uint64_t, std::string>>{});
    // Reads `lines.front()` unchecked, so a step must have at least one line. The new section was
    // just appended, which makes `out.back()` the right place to add to.
    for (const GuideStep& step : section.steps) out.back().second.emplace_back(step.number, step.lines.front().text);
  }
  return out;
}

// The product and settings are built with the fixture object, before SetUp runs, so reading the
// definition comes ahead of that test's install call. Both are const, and each test gets its own.
class SequencePages : public ::testing::Test {
 protected:
  void SetUp() override { product::install_product_services(); }
  const product::DefinedProduct product = testing::shelf_product();
  const mark_base::Settings settings = testing::stock_settings();

  Result<GuideDocument> document(const std::vector<std::string>& scopes, std::vector<GuideExtraStep> extra = {}) {
    // The empty GuideAssembly carries no poses, so no copy is matched to a part and the steps say
    // "the shelf 1", not "one shelf".
    SequenceInput input = prepare_sequence_input(product, settings, GuideAssembly{}, steps_in(scopes));
    input.extra_steps = std::move(extra);
    return build_sequence_document(std::move(input));
  }
};

TEST_F(SequencePages, SectionsInOrderOfLastUseTitledWhenSeveral) {
  // The top is last used at index 2 and the drawer at index 3, so the top's section comes first
  // and shelf_2 gets number 1, though it is third in the sequence.
  auto doc = document({"drawer", "drawer", "", "drawer"});
  ASSERT_TRUE(doc) << doc.error().message;
  using Outline = decltype(outline(*doc));
  // The top's section takes the product's title; the drawer's three steps
  // keep their sequence order. Copies of no known part are named as written.
  EXPECT_EQ(outline(*doc), (Outline{{"The Shelf Set", {{1, "Fit the shelf 2 to the shelf 0: tabs into slots."}}},
                                    {"The drawer",
                                     {{2, "Start with the shelf 0."},
                                      {3, "Fit the shelf 1 to the shelf 0: tabs into slots."},
                                      {4, "Fit the shelf 3 to the shelf 0: tabs into slots."}}}}));
  // With a single scope there is nothing to tell apart, so the only section has no title.
  auto one = document({"drawer_box", "drawer_box"});
  ASSERT_TRUE(one);
  ASSERT_EQ(one->sections.size(), 1u);
  EXPECT_EQ(one->sections[0].title, std::nullopt);
  // Here the unit ends at index 1 and the top at index 3, so the unit leads. Numbers run on across
  // sections: the top's first step is 3, not 1.
  auto two = document({"drawer_box", "drawer_box", "", ""});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->sections[0].title, "The drawer_box");
  EXPECT_EQ(two->sections[1].steps.front().number, 3u);
}

TEST_F(SequencePages, ExtraStepsTakeTheirPlacesAndNumbers) {
  // AfterStep counts the planned steps from 1, before any extra is added: step 2 is shelf_1's,
  // which ends up printed as 3 because "x" comes first. Two extras at one place keep their given
  // order, and a place past the last step drops the extra.
  const std::vector<GuideExtraStep> extra{{ExtraStepPlace::AfterLast, 0, "z"},
                                          {ExtraStepPlace::AfterStep, 2, "y"},
                                          {ExtraStepPlace::BeforeFirst, 0, "x"},
                                          {ExtraStepPlace::AfterStep, 2, "y2"},
                                          {ExtraStepPlace::AfterStep, 9, "never"}};
  auto doc = document({"a", "b", "b"}, extra);
  ASSERT_TRUE(doc) << doc.error().message;
  using Outline = decltype(outline(*doc));
  // The unit "a" is exactly shelf 0, so the steps call it by its name.
  EXPECT_EQ(outline(*doc), (Outline{{"The a", {{1, "x"}, {2, "Start with the a."}}},
                                    {"The b",
                                     {{3, "Fit the shelf 1 to the a: tabs into slots."},
                                      {4, "y"},
                                      {5, "y2"},
                                      {6, "Fit the shelf 2 to the a: tabs into slots."},
                                      {7, "z"}}}}));
  // Extra steps need a section to go into, so an empty sequence gives no sections even when extras
  // are passed.
  auto empty = document({}, extra);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->sections.empty());
}

TEST_F(SequencePages, OverviewViewsAndPartsList) {
  // Prepared by hand instead of through `document`, because the part numbers must be set on the
  // input before it is moved into the build.
  SequenceInput input = prepare_sequence_input(product, settings, GuideAssembly{}, steps_in({""}));
  input.part_numbers = {{"shelf_0", 5}};
  auto doc = build_sequence_document(std::move(input));
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_EQ(doc->title_lead, "Assembling the");
  EXPECT_EQ(doc->product_name, "Shelf Set");
  ASSERT_TRUE(doc->assembled_view);
  EXPECT_EQ(doc->assembled_view->caption, "The Shelf Set assembled");
  ASSERT_EQ(doc->views.size(), 2u);
  EXPECT_EQ(doc->views[0].file_name, "parts.png");
  EXPECT_EQ(doc->views[0].kind, GuideViewKind::Layout);
  EXPECT_EQ(doc->views[1].file_name, "exploded.png");
  EXPECT_EQ(doc->views[1].caption, "The parts laid out to go together");
  EXPECT_TRUE(doc->views[1].shown_parts.empty());  // no pose 0
  ASSERT_EQ(doc->parts.size(), 2u);
  EXPECT_EQ(doc->parts[0].name, "shelf");
  // The count comes from the product, whose SHELVES setting is 3, and not from the single step
  // that places one shelf.
  EXPECT_EQ(doc->parts[0].count, 3u);
  EXPECT_EQ(doc->parts[0].number, 5);  // under "shelf_0", the first record of its name
  EXPECT_EQ(doc->parts[1].name, "side panel");
  EXPECT_EQ(doc->parts[1].key, "side_panel");
  EXPECT_EQ(doc->parts[1].number, std::nullopt);
  EXPECT_TRUE(doc->numbered_parts);
  // Without any part numbers the same product leaves the flag off.
  auto plain = document({""});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->numbered_parts);
}

TEST(GuideDocument, AllViewsInDocumentOrder) {
  GuideDocument doc;
  doc.views = {GuideView{GuideViewKind::Layout, 0, "parts.png", "", {}}};
  doc.sections.resize(2);
  doc.sections[0].steps = {GuideStep{{}, {GuideView{GuideViewKind::Pose, 1, "a.png", "", {}}}, 1},
                           GuideStep{{}, {}, 2}};
  doc.sections[1].steps = {GuideStep{{}, {GuideView{GuideViewKind::Pose, 2, "b.png", "", {}},
                                          GuideView{GuideViewKind::Pose, 3, "a.png", "", {}}}, 3}};
  std::vector<std::string> files;
  for (const GuideView& v : doc.all_views()) files.push_back(v.file_name);
  // The list follows the overview views, then each section's steps in order. A file used by two
  // views, like a.png, stays in twice, so the result is a list of views and not of distinct files.
  EXPECT_EQ(files, (std::vector<std::string>{"parts.png", "a.png", "b.png", "a.png"}));
  // Once set, the assembled view goes ahead of the overview views, though it is held in a field of
  // its own.
  doc.assembled_view = GuideView{GuideViewKind::Assembled, 0, "assembled.png", "", {}};
  EXPECT_EQ(doc.all_views().front().get().file_name, "assembled.png");
}

}  // namespace sequence_pages_test
}  // namespace kolvo::guide
