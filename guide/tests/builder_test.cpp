// The guide document builder: which way an item goes (planned, fitting, none),
// the extra steps' places and checks, fitting steps after planned ones, and
// the finishing (panels, footer, notes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/assembled_view.h"
#include "guide/builder.h"
#include "guide/tests/text_products.h"
#include "product/pack_files.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"

namespace kolvo::guide {
namespace builder_test {

// `fitting` lands behind the keys of [parts.plate], so it has to open with a table header of its
// own or its keys would join that table.
std::string plate_text(const std::string& fitting) {
  return R"(id = "plate_kit"
title = "Plate Kit"
category = "misc"
stock = ["T", "TOOL"]

[params.T]
stock = true

[parts.plate]
outline = { rectangle = [120, 80] }
)" + fitting;
}

// Two steps and one item of count 0: the tests below rely on the step range 1 to 2 and on the
// spare being left out of the hardware.
const std::string kFitting = R"(
[fitting]
hardware = [{ name = "M4 screws", count = 4 }, { name = "spare", count = 0 }]
steps = [{ text = "a" }, { text = "b" }]
)";

class Builder : public ::testing::Test {
 protected:
  void SetUp() override {
    product::install_product_services();
    assembly::install_assembly_services();
  }
  // Made with the fixture object, so it exists before SetUp runs.
  const mark_base::Settings settings = testing::stock_settings();
};

std::vector<std::pair<std::uint64_t, std::string>> numbered_steps(const GuideDocument& doc) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  for (const GuideSection& section : doc.sections) {
    // Takes the first line of each step, so every step must have at least one. The sections are
    // joined in order, which lets a test check numbers that run on from one section to the next.
    for (const GuideStep& step : section.steps) out.emplace_back(step.number, step.lines.front().text);
  }
  return out;
}

TEST_F(Builder, AFittingGuidePlacesTheExtraStepsAroundTheFittingTexts) {
  const product::DefinedProduct plate = testing::product_of(plate_text(kFitting));
  GuideContext context;
  // The extra steps are listed out of order on purpose of the check: their place decides where
  // they go, not their position in this list.
  context.extra_steps = {{ExtraStepPlace::AfterLast, 0, "z"},
                         {ExtraStepPlace::BeforeFirst, 0, "x"},
                         {ExtraStepPlace::AfterStep, 1, "y"}};
  auto doc = build_guide_document(plate, settings, context);
  ASSERT_TRUE(doc) << doc.error().message;
  ASSERT_TRUE(*doc);
  const GuideDocument& d = **doc;
  EXPECT_EQ(d.title_lead, "Fitting the");
  EXPECT_EQ(d.product_name, "Plate Kit");
  using Steps = std::vector<std::pair<std::uint64_t, std::string>>;
  // The 1 in y's place refers to the product's own first step, a, although x has pushed a to the
  // printed number 2. So y is printed as 3, and b and z move on to 4 and 5.
  EXPECT_EQ(numbered_steps(d), (Steps{{1, "x"}, {2, "a"}, {3, "y"}, {4, "b"}, {5, "z"}}));
  ASSERT_EQ(d.sections.size(), 1u);
  EXPECT_EQ(d.sections[0].title, std::nullopt);
  // The spare with count 0 does not reach the list.
  EXPECT_EQ(d.hardware, (std::vector<GuideHardware>{{"M4 screws", 4}}));
  ASSERT_TRUE(d.assembled_view);
  EXPECT_EQ(d.assembled_view->caption, "The Plate Kit");
  EXPECT_EQ(d.assembly.view_direction, 2);
  EXPECT_TRUE(d.assembly.poses.empty());
  EXPECT_FALSE(d.assembly.laid_out);
  EXPECT_TRUE(d.views.empty());
  ASSERT_EQ(d.parts.size(), 1u);
  EXPECT_EQ(d.parts[0].name, "plate");
  EXPECT_FALSE(d.numbered_parts);
}

TEST_F(Builder, ExtraStepsAfterAStepTheProductDoesNotHaveFail) {
  const product::DefinedProduct plate = testing::product_of(plate_text(kFitting));
  struct Case {
    std::uint64_t after;
    std::optional<std::string> failure;
  } cases[] = {
      {0, "an extra step after step 0: the product has steps 1 to 2"},
      {2, std::nullopt},
      {3, "an extra step after step 3: the product has steps 1 to 2"},
  };
  for (const Case& c : cases) {
    GuideContext context;
    // The first extra step also carries a 0 but must not fail, since the number matters only for
    // AfterStep.
    context.extra_steps = {{ExtraStepPlace::BeforeFirst, 0, "fine"}, {ExtraStepPlace::AfterStep, c.after, "t"}};
    auto doc = build_guide_document(plate, settings, context);
    if (c.failure) {
      ASSERT_FALSE(doc) << c.after;
      EXPECT_EQ(doc.error().message, *c.failure);
    } else {
      EXPECT_TRUE(doc) << doc.error().message;
    }
  }
}

TEST_F(Builder, AnItemOfOnePieceWithoutFittingGetsNoGuide) {
  auto doc = build_guide_document(testing::product_of(plate_text("")), settings, GuideContext{});
  ASSERT_TRUE(doc) << doc.error().message;
  // Having no guide is a success with an empty optional, not an error, so both levels are checked.
  EXPECT_FALSE(*doc);
}

TEST_F(Builder, FinishingFillsPanelsLogoAndTrimmedNotes) {
  const product::DefinedProduct plate = testing::product_of(plate_text(kFitting));
  GuideContext context;
  // The plate's panel comes second, which shows that panels are matched by part name and not by
  // position.
  context.part_panels = {{"other", "panel 2"}, {"plate", "panel 1A"}};
  context.notes = "  \n\t ";
  context.logo = GuideLogo{"logo", "png bytes"};
  auto doc = build_guide_document(plate, settings, context);
  ASSERT_TRUE(doc && *doc);
  EXPECT_EQ((*doc)->parts[0].panel, "panel 1A");
  // Notes made only of white space count as no notes at all.
  EXPECT_EQ((*doc)->notes, std::nullopt);
  ASSERT_TRUE((*doc)->logo);
  EXPECT_EQ((*doc)->logo->png, "png bytes");
  // The same context is built again with the panels emptied, so the panel must be gone from the
  // new document. The notes lose the white space at their ends and keep the spaces between words.
  context.part_panels.clear();
  context.notes = "\n  Sand the edges.  \n";
  doc = build_guide_document(plate, settings, context);
  ASSERT_TRUE(doc && *doc);
  EXPECT_EQ((*doc)->parts[0].panel, std::nullopt);
  EXPECT_EQ((*doc)->notes, "Sand the edges.");
}

TEST(GuideFooter, OrderAndMakerParts) {
  mark_base::Settings maker;
  maker.set("MAKER_NAME", "Ann's Shop");
  struct Case {
    std::string label;
    // An absent text and a blank one differ: without a text the maker's name and address may
    // follow the order, while a given text takes their place even when it trims to nothing. So
    // label 12 with a blank text gives only "Order 12", and a blank text without a label gives no
    // footer.
    std::optional<std::string> footer_text;
    bool own_maker;
    std::optional<std::string> want;
  } cases[] = {
      {" \t 7 ", std::nullopt, false, "Order 7"},
      {"", std::nullopt, true, "Ann's Shop \u00b7 kolvo.app/maker"},
      {"", std::nullopt, false, std::nullopt},
      {"12", std::nullopt, true, "Order 12 \u00b7 Ann's Shop \u00b7 kolvo.app/maker"},
      {"12", "  Thanks  ", true, "Order 12 \u00b7 Thanks"},
      {"12", "   ", true, "Order 12"},
      {"", "   ", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GuideContext context;
    context.order_label = c.label;
    context.footer_text = c.footer_text;
    // Without an own maker the settings are empty, so no maker name is set and the maker part
    // drops out.
    EXPECT_EQ(guide_footer(context, c.own_maker ? maker : mark_base::Settings{}), c.want);
  }
}

// The catalog's project box with two fitting texts: a planned guide whose
// fitting steps follow the last planned step, in the last section.
TEST_F(Builder, APlannedGuideEndsWithTheFittingSteps) {
  std::string text;
  for (const product::PackFile& file : product::PACK_FILES) {
    if (file.name == "project_box.toml") text = file.text;
  }
  // An empty text means that the pack holds no file of that name, and the test stops here instead
  // of building a product from the fitting table alone.
  ASSERT_FALSE(text.empty());
  // TOML forbids defining a table twice, so the fitting text can be appended only while the box
  // has none itself.
  ASSERT_EQ(text.find("[fitting]"), std::string::npos);
  const product::DefinedProduct box = testing::product_of(
      text + "\n[fitting]\nhardware = [{ name = \"feet\", count = 4 }]\nsteps = [{ text = \"Stick on the feet.\" }, "
             "{ text = \"Fill it.\" }]\n");
  const mark_base::Settings defaults = product::catalog::default_settings(box);
  GuideContext context;
  context.order_label = "3";
  auto doc = build_guide_document(box, defaults, context);
  ASSERT_TRUE(doc) << doc.error().message;
  ASSERT_TRUE(*doc);
  const GuideDocument& d = **doc;
  EXPECT_EQ(d.title_lead, "Assembling the");
  const auto steps = numbered_steps(d);
  // Two planned steps at least and the two fitting steps. The check must stop the test, because
  // the subtraction below is unsigned and would wrap on a shorter list.
  ASSERT_GE(steps.size(), 4u);
  // The index of the first fitting step: with 6 steps n is 4, and steps[4] carries the number 5.
  const std::uint64_t n = steps.size() - 2;
  EXPECT_EQ(steps[n], (std::pair<std::uint64_t, std::string>{n + 1, "Stick on the feet."}));
  EXPECT_EQ(steps[n + 1], (std::pair<std::uint64_t, std::string>{n + 2, "Fill it."}));
  // A fitting step has only its text, so the last step shows no picture even in a planned guide.
  EXPECT_TRUE(d.sections.back().steps.back().views.empty());
  EXPECT_EQ(d.hardware, (std::vector<GuideHardware>{{"feet", 4}}));
  EXPECT_EQ(d.footer, "Order 3");
  EXPECT_TRUE(d.assembly.laid_out);
  EXPECT_TRUE(d.assembly.assembled);
  EXPECT_EQ(d.assembly.view_direction, 0);
  EXPECT_FALSE(d.assembly.poses.empty());
  EXPECT_EQ(d.assembly.poses.front().name, "exploded");
  // Planned and fitting steps share one count, without a gap or a restart between sections.
  for (std::size_t k = 0; k < steps.size(); ++k) EXPECT_EQ(steps[k].first, k + 1);
}

}  // namespace builder_test
}  // namespace kolvo::guide
