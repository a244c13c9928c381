// Decoration and vent families: keys, order, groups and conditions.
#include "document/settings/decoration_settings.h"

#include <gtest/gtest.h>

namespace kolvo::document {
namespace decoration_settings_test {

using definition::DecorationDef;
using definition::NumberDef;
using definition::VentDef;

// Pairs key and condition in entry order, writing "-" where an entry has no condition, so that one
// comparison covers order, names and conditions.
std::vector<std::pair<std::string, std::string>> keys_and_conditions(const std::vector<SettingEntry>& entries) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const SettingEntry& e : entries) out.emplace_back(e.def.key, e.def.when.value_or("-"));
  return out;
}

TEST(DecorationSettings, EightEntriesWithTheirConditions) {
  auto entries = decoration_settings(DecorationDef{"SIDE_", "Sides", "none", false, std::nullopt});
  ASSERT_TRUE(entries) << entries.error().message;
  const std::string pattern = "SIDE_DECOR == 'pattern' or SIDE_DECOR == 'logo_pattern'";
  const std::string logo = "SIDE_DECOR == 'logo' or SIDE_DECOR == 'logo_pattern'";
  // The own-art file matters only when a logo is shown and its art is 'own', so that test is
  // repeated in both branches of the "or"; a single one after the last branch would bind to that
  // branch alone.
  EXPECT_EQ(keys_and_conditions(*entries),
            (std::vector<std::pair<std::string, std::string>>{
                {"SIDE_DECOR", "-"},
                {"SIDE_PATTERN", pattern},
                {"SIDE_PATTERN_SIZE", pattern},
                {"SIDE_PATTERN_LOOK", pattern},
                {"SIDE_LOGO_ART", logo},
                {"SIDE_LOGO", "SIDE_DECOR == 'logo' and SIDE_LOGO_ART == 'own' or SIDE_DECOR == 'logo_pattern' and "
                              "SIDE_LOGO_ART == 'own'"},
                {"SIDE_LOGO_SIZE", logo},
                {"SIDE_BORDER", "SIDE_DECOR != 'none'"},
            }));
  for (const SettingEntry& e : *entries) EXPECT_EQ(e.def.group, "Sides") << e.def.key;
  const auto& decor = *(*entries)[0].choice();
  EXPECT_EQ(decor.options, (std::vector<std::string>{"none", "pattern", "logo", "logo_pattern"}));
  EXPECT_EQ(decor.default_value, "none");
  // The fields are the name of zero, the default, the lower and upper bound, and whether the
  // number must be whole.
  EXPECT_EQ(*(*entries)[2].number(), (NumberSetting{std::nullopt, 5, 2, 20, false}));
  EXPECT_EQ((*entries)[4].choice()->default_value, "logo");
  // The widget is "file", which goes with the art character set instead of the one for plain text.
  EXPECT_EQ(*(*entries)[5].text(), (TextSetting{"", "file", kSettingArtChars}));
  EXPECT_EQ(*(*entries)[6].number(), (NumberSetting{std::nullopt, 60, 10, 100, false}));
  EXPECT_EQ(*(*entries)[7].number(), (NumberSetting{std::nullopt, 1.5, 0.5, 20, false}));
  EXPECT_EQ((*entries)[6].def.label, "Logo size (%)");
}

TEST(DecorationSettings, OwnConditionWrapsEveryCondition) {
  auto entries = decoration_settings(DecorationDef{"BACK_", "Back", "pattern", false, "SHEET_SIDES == 'two'"});
  ASSERT_TRUE(entries);
  // An entry without a condition of its own takes the decoration's as it stands, without
  // parentheses.
  EXPECT_EQ((*entries)[0].def.when, "SHEET_SIDES == 'two'");
  // Both sides are parenthesised before they are joined, because a side may hold an "or", as the
  // pattern entries' conditions do, and joining them bare would let one branch escape the other
  // side.
  EXPECT_EQ((*entries)[7].def.when, "(SHEET_SIDES == 'two') and (BACK_DECOR != 'none')");
  EXPECT_EQ((*entries)[0].choice()->default_value, "pattern");
}

TEST(DecorationSettings, UnknownStyleFails) {
  // The style default is checked against the four options, and the message names the full key,
  // prefix "TOP_" plus "DECOR".
  auto entries = decoration_settings(DecorationDef{"TOP_", "Top", "fancy", false, std::nullopt});
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error().message, "TOP_DECOR: default 'fancy' is not one of [none, pattern, logo, logo_pattern]");
}

// Builds a vent with prefix, group and conditions left at their defaults; a pattern adds a choice
// entry in front, and an empty border leaves out the border entry.
VentDef vent(bool pattern, std::optional<double> border) {
  VentDef v;
  v.pattern = pattern;
  v.web = 2;
  v.size = NumberDef{6, 2, 30, std::nullopt};
  v.border = border;
  return v;
}

TEST(VentSettings, EntriesGroupsAndConditions) {
  std::vector<VentDef> plain{vent(false, 3.175)};
  auto entries = vent_settings(plain);
  ASSERT_TRUE(entries) << entries.error().message;
  EXPECT_EQ(keys_and_conditions(*entries), (std::vector<std::pair<std::string, std::string>>{
                                               {"VENT_SIZE", "-"}, {"VENT_WEB", "-"}, {"VENT_EDGE", "-"},
                                               {"VENT_BORDER", "-"}}));
  for (const SettingEntry& e : *entries) EXPECT_EQ(e.def.group, "Vents");
  // Size brings its bounds from the definition, 2 to 30, whereas web and border are held to fixed
  // ranges of 1 to 20 and 2 to 60.
  EXPECT_EQ(*(*entries)[0].number(), (NumberSetting{std::nullopt, 6, 2, 30, false}));
  EXPECT_EQ(*(*entries)[1].number(), (NumberSetting{std::nullopt, 2, 1, 20, false}));
  EXPECT_EQ(*(*entries)[3].number(), (NumberSetting{std::nullopt, 3.175, 2, 60, false}));

  // Has a pattern and no border, so its four entries start with SIDE_VENT_PATTERN and end with
  // SIDE_VENT_EDGE.
  VentDef side = vent(true, std::nullopt);
  side.prefix = "SIDE_";
  side.group = "Sides";
  side.when = "A == 'x'";
  // The border's condition stands alone here and leaves the other three entries unconditional.
  VentDef only_border_when = vent(false, 4);
  only_border_when.prefix = "B_";
  only_border_when.border_when = "C == 'z'";
  VentDef both = vent(false, 4);
  both.prefix = "W_";
  both.when = "A == 'x'";
  both.border_when = "C == 'z'";
  std::vector<VentDef> three{side, only_border_when, both};
  auto all = vent_settings(three);
  ASSERT_TRUE(all) << all.error().message;
  EXPECT_EQ(keys_and_conditions(*all),
            (std::vector<std::pair<std::string, std::string>>{
                {"SIDE_VENT_PATTERN", "A == 'x'"}, {"SIDE_VENT_SIZE", "A == 'x'"}, {"SIDE_VENT_WEB", "A == 'x'"},
                {"SIDE_VENT_EDGE", "A == 'x'"}, {"B_VENT_SIZE", "-"}, {"B_VENT_WEB", "-"}, {"B_VENT_EDGE", "-"},
                {"B_VENT_BORDER", "C == 'z'"}, {"W_VENT_SIZE", "A == 'x'"}, {"W_VENT_WEB", "A == 'x'"},
                {"W_VENT_EDGE", "A == 'x'"}, {"W_VENT_BORDER", "(A == 'x') and (C == 'z')"}}));
  EXPECT_EQ((*all)[0].def.group, "Sides");
  EXPECT_EQ((*all)[0].choice()->default_value, "hex");
  // No vents is a success with no entries, not an error.
  EXPECT_TRUE(vent_settings({})->empty());
}

TEST(VentSettings, OutOfBoundsValuesFail) {
  // The border of 1 falls below the fixed lower bound of 2; the size of 6 and the web of 2 pass,
  // so the message can come from the border alone.
  std::vector<VentDef> thin{vent(false, 1)};
  EXPECT_EQ(vent_settings(thin).error().message, "VENT_BORDER: default 1 outside [2, 60]");
  VentDef web = vent(false, std::nullopt);
  web.web = 25;
  std::vector<VentDef> wide{web};
  EXPECT_EQ(vent_settings(wide).error().message, "VENT_WEB: default 25 outside [1, 20]");
  VentDef size = vent(false, std::nullopt);
  size.size = NumberDef{40, 2, 30, std::nullopt};
  std::vector<VentDef> big{size};
  EXPECT_EQ(vent_settings(big).error().message, "VENT_SIZE: default 40 outside [2, 30]");
}

}  // namespace
}  // namespace kolvo::document
