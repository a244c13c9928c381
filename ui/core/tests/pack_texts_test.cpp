// The packs' texts: a row, the change summary, the needed-packs notice and
// the theme chooser's numbering.
#include "ui/core/pack_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/core/shell_records.h"

namespace kolvo::ui {
namespace pack_texts_test {

using client::PackView;

// Racks and Basics start turned on. The order of this list matters, since the summaries name packs
// in it.
const std::vector<PackView> kPacks = {
    {"boxes", "Boxes", "1.0", false},
    {"racks", "Racks", "2.0", true},
    {"trays", "Trays", "2.1", false},
    {"basics", "Basics", "1.2", true},
};

TEST(PackTexts, RowsAndLabels) {
  EXPECT_EQ(pack_label(PackView{"trays", "Trays", "2.1", true}), "Trays (2.1)");
  const std::vector<PackChoice> rows = pack_choices(kPacks);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].id, "racks");
  EXPECT_EQ(rows[1].title, "Racks (2.0)");
  // The tick is the pack's current state, and rows keep the order of the packs.
  EXPECT_TRUE(rows[1].ticked);
  EXPECT_FALSE(rows[2].ticked);
  EXPECT_TRUE(pack_choices({}).empty());
}

TEST(PackTexts, ChangeSummaries) {
  struct Case {
    std::vector<std::string> enabled;
    std::optional<std::string> summary;
  };
  // The enabled ids are the complete new selection, compared with each pack's current state. The
  // first row lists trays before boxes, yet the summary follows the order of kPacks. Repeated and
  // unknown ids change nothing, and no difference gives nullopt instead of an empty text.
  const std::vector<Case> cases = {
      {{"trays", "basics", "boxes"}, "Turned on Boxes, Trays. Turned off Racks."},
      {{"racks", "basics"}, std::nullopt},
      {{"basics", "racks", "racks", "nosuch"}, std::nullopt},
      {{"racks", "basics", "trays"}, "Turned on Trays."},
      {{"basics"}, "Turned off Racks."},
      {{}, "Turned off Racks, Basics."},
      {{"Racks", "basics"}, "Turned off Racks."},  // ids are exact texts
  };
  for (const Case& c : cases) EXPECT_EQ(pack_change_summary(kPacks, c.enabled), c.summary) << c.enabled.size();
  // The id "boxes" matches no known pack here, so there is nothing to report.
  EXPECT_EQ(pack_change_summary({}, {"boxes"}), std::nullopt);
}

TEST(PackTexts, TheNeededPacksNotice) {
  const auto warning = [](std::string code, std::optional<std::string> pack) {
    return api_model::CamWarning{std::move(code), "m", std::move(pack)};
  };
  // Warnings about one pack are added up even when others come between them. Those without a pack,
  // and codes that do not concern a missing or locked pack, are not counted.
  const std::vector<api_model::CamWarning> warnings = {
      warning("invalid_value", std::nullopt),       warning("missing_pack", "workshop"),
      warning("locked_pack", "boxes"),              warning("missing_pack", "workshop"),
      warning("missing_pack", std::nullopt),        warning("product_warning", "boxes"),
      warning("missing_pack", "workshop"),
  };
  // The workshop pack is not in kPacks, so its id stands in for a title, while boxes is shown as
  // Boxes. The verb follows the count: 3 items need, 1 item needs.
  EXPECT_EQ(needed_packs_notice(warnings, kPacks),
            "3 items need the workshop pack, which this build lacks.\n"
            "1 item needs the Boxes pack, which is turned off.\n\n"
            "Those items are kept aside, off the cut list, and saved back unchanged when you save.");
  // One turned-off item among a pack's warnings names it turned off.
  EXPECT_EQ(needed_packs_notice({warning("missing_pack", "racks"), warning("locked_pack", "racks")}, kPacks),
            "2 items need the Racks pack, which is turned off.\n\n"
            "Those items are kept aside, off the cut list, and saved back unchanged when you save.");
  // Neither warning counts: one names no pack, and the other has a pack but an unrelated code. The
  // closing sentence about kept items must then not appear on its own.
  EXPECT_EQ(needed_packs_notice({warning("missing_pack", std::nullopt), warning("unbuildable_item", "boxes")}, kPacks),
            std::nullopt);
  EXPECT_EQ(needed_packs_notice({}, kPacks), std::nullopt);
}

TEST(PackTexts, TheThemeChooserNumbering) {
  // These numbers are the chooser's own order, so they have to change together with the order of
  // its entries.
  EXPECT_EQ(theme_chooser_index(Theme::Light), 0);
  EXPECT_EQ(theme_chooser_index(Theme::Dark), 1);
  EXPECT_EQ(theme_chooser_index(Theme::System), 2);
  // Going to an index and back has to give the same theme, which keeps the two mappings in step.
  // Indexes outside 0 to 2 give no theme instead of a default.
  for (const Theme theme : {Theme::System, Theme::Light, Theme::Dark})
    EXPECT_EQ(theme_of_chooser_index(theme_chooser_index(theme)), theme);
  EXPECT_EQ(theme_of_chooser_index(3), std::nullopt);
  EXPECT_EQ(theme_of_chooser_index(-1), std::nullopt);
}

}  // namespace pack_texts_test
}  // namespace kolvo::ui
