// Parameter entries: the kind chosen, the core parameters, choice lists and
// the exact messages of every refusal.
#include "document/settings/param_settings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mark_base/line_font.h"

namespace kolvo::document {
namespace param_settings_test {

using definition::NumberDef;
using definition::ParamDef;
using definition::Scalar;
using definition::TextTable;

// Success reads as "ok", so accepted and refused parameters can share one table.
std::string message_of(const Result<SettingEntry>& entry) { return entry ? "ok" : entry.error().message; }

// A plain number parameter; the last argument names what 0 means, such as "off".
ParamDef numbered(double d, double lo, double hi, std::optional<std::string> zero = std::nullopt) {
  ParamDef p;
  p.number = NumberDef{d, lo, hi, zero};
  return p;
}

TEST(ParamSetting, FailuresNameTheKey) {
  ParamDef count;
  // 2.5 lies within [1, 6], so being whole is what it fails on.
  count.count = NumberDef{2.5, 1, 6, std::nullopt};
  ParamDef nothing;
  nothing.label = "Nothing";
  ParamDef bad_core;
  bad_core.core = "sparkle";
  ParamDef bad_list;
  bad_list.choice = TextTable{};
  // "tilings" exists and "mosaics" does not, so the message has to name the list that failed and
  // not the first one.
  bad_list.choice_lists = {"tilings", "mosaics"};
  ParamDef bad_string_list;
  bad_string_list.string_list = definition::StringListDef{TextTable{{"a", "A"}, {"b", "B"}}, {"a", "c"}};
  ParamDef bad_choice;
  bad_choice.choice = TextTable{{"small", "Small"}, {"large", "Large"}};
  bad_choice.default_value = Scalar::text("medium");
  ParamDef true_choice;
  true_choice.choice = TextTable{{"yes", "Yes"}, {"no", "No"}};
  // The boolean is compared in its written form "true", which does not match the option "yes".
  true_choice.default_value = Scalar::boolean(true);
  ParamDef number_choice;
  number_choice.choice = TextTable{{"1", "One"}, {"2", "Two"}};
  number_choice.default_value = Scalar::number(2);
  ParamDef bad_int_list;
  bad_int_list.int_list = definition::IntListDef{{10, 70}, 2, 60};
  ParamDef bad_art;
  // The options come from the core parameter, and the default given here is checked against them
  // like that of a plain choice.
  bad_art.core = "maker_art";
  bad_art.default_value = Scalar::text("mine");

  // A named zero needs 0 inside the bounds, ends included: [1, 10] and [-10, -1] both refuse it,
  // [0, 10] takes it. NaN compares false with both bounds, so it is refused only if the check asks
  // whether the value is inside, not whether it is outside.
  const struct {
    const char* key;
    ParamDef param;
    const char* message;
  } cases[] = {
      {"K", numbered(5, 1, 10, "off"), "K: names its zero \"off\" but 0 is outside [1, 10]"},
      {"K", numbered(-5, -10, -1, "off"), "K: names its zero \"off\" but 0 is outside [-10, -1]"},
      {"K", numbered(0, 0, 10, "off"), "ok"},
      {"K", numbered(11, 1, 10), "K: default 11 outside [1, 10]"},
      {"K", numbered(std::nan(""), 1, 10), "K: default NaN outside [1, 10]"},
      {"K", count, "K: a count's default 2.5 is not whole"},
      {"K", nothing, "param K: no number, choice or core"},
      {"K", bad_core, "param K: no core parameter sparkle"},
      {"K", bad_list, "param K: no choice list mosaics"},
      {"K", bad_string_list, "K: default element 'c' is not one of [a, b]"},
      {"K", bad_choice, "K: default 'medium' is not one of [small, large]"},
      {"K", true_choice, "K: default 'true' is not one of [yes, no]"},
      {"K", number_choice, "ok"},  // the number 2 is written "2", one of the options
      {"K", bad_int_list, "K: default element 70 outside [2, 60]"},
      {"LOGO_ART", bad_art, "LOGO_ART: default 'mine' is not one of [logo, lettermark, own, none]"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(param_setting(c.key, c.param)), c.message) << c.message;
}

TEST(ParamSetting, KindsInTheirOrder) {
  // Carries both a number and a choice; the number is the kind that is taken, and the choice is
  // dropped without an error.
  ParamDef both = numbered(2, 0, 5, "none");
  both.choice = TextTable{{"a", "A"}};
  both.group = "Size";
  both.label = "Width";
  both.help = "how wide";
  auto number = param_setting("W", both);
  ASSERT_TRUE(number) << number.error().message;
  EXPECT_EQ(number->def, (SettingDef{"W", "Size", "Width", "how wide", std::nullopt}));
  EXPECT_EQ(*number->number(), (NumberSetting{"none", 2, 0, 5, false}));

  ParamDef count;
  count.count = NumberDef{2, 1, 6, std::nullopt};
  auto whole = param_setting("N", count);
  ASSERT_TRUE(whole);
  // A count becomes a number entry marked as whole, with the texts that were not given left empty.
  EXPECT_TRUE(whole->number()->integer);
  EXPECT_EQ(whole->def, (SettingDef{"N", "", "", "", std::nullopt}));

  ParamDef text;
  text.text = "hello";
  // Without a widget the entry gets "text"; asking for "file" below also switches the permitted
  // characters to the art set.
  EXPECT_EQ(*param_setting("S", text)->text(), (TextSetting{"hello", "text", kSettingTextChars}));
  text.widget = "file";
  EXPECT_EQ(*param_setting("S", text)->text(), (TextSetting{"hello", "file", kSettingArtChars}));

  ParamDef ints;
  // Three equal elements are kept as they are, unlike the pin holes, where repeats are dropped on
  // reading.
  ints.int_list = definition::IntListDef{{2, 2, 2}, 1, 9};
  EXPECT_EQ(*param_setting("L", ints)->int_list(), (IntListSetting{{2, 2, 2}, 1, 9}));

  ParamDef strings;
  strings.string_list = definition::StringListDef{TextTable{{"a", "A"}, {"b", "B"}}, {"b"}};
  EXPECT_EQ(*param_setting("SL", strings)->choice_list(), (ChoiceListSetting{{"a", "b"}, {"A", "B"}, {"b"}}));

  ParamDef texts;
  texts.text_list = std::vector<std::string>{"DO NOT TOUCH"};
  EXPECT_EQ(*param_setting("TL", texts)->text_list(), (TextListSetting{{"DO NOT TOUCH"}}));
}

TEST(ParamSetting, ChoiceListsAndDefaults) {
  // The choice table is present yet empty, and the options come from the named list. With no
  // default given, the first option, "hex", becomes it.
  ParamDef tilings;
  tilings.choice = TextTable{};
  tilings.choice_lists = {"tilings"};
  auto entry = param_setting("P", tilings);
  ASSERT_TRUE(entry) << entry.error().message;
  const ChoiceSetting& choice = *entry->choice();
  EXPECT_EQ(choice.options, (std::vector<std::string>{"hex", "cairo", "triangles", "squares", "rhombille", "asanoha",
                                                      "kisrhombille", "trihexagonal", "octagons", "brick",
                                                      "basketweave"}));
  EXPECT_EQ(choice.labels[4], "Tumbling blocks");
  EXPECT_EQ(choice.default_value, "hex");

  ParamDef mixed;
  mixed.choice = TextTable{{"plain", "Plain"}};
  mixed.choice_lists = {"fretwork", "tilings"};
  mixed.default_value = Scalar::text("shippo");
  auto fret = param_setting("F", mixed);
  ASSERT_TRUE(fret) << fret.error().message;
  // The parameter's own options come first, then the named lists in the order given: 1 + 15 + 11 =
  // 27. That puts "plain" at 0, the fretwork patterns at 1 to 15 and the tilings from 16 on.
  EXPECT_EQ(fret->choice()->options.size(), 1u + 15u + 11u);
  EXPECT_EQ(fret->choice()->options[1], "sunburst");
  EXPECT_EQ(fret->choice()->labels[8], "Shippō (interlocking circles)");
  EXPECT_EQ(fret->choice()->options[15], "circuit");
  EXPECT_EQ(fret->choice()->options[16], "hex");
  EXPECT_EQ(fret->choice()->default_value, "shippo");

  // With neither options nor lists there is nothing to take as default, and the parameter is
  // refused instead of becoming an empty choice.
  ParamDef empty;
  empty.choice = TextTable{};
  EXPECT_EQ(message_of(param_setting("E", empty)), "E: default '' is not one of []");
}

TEST(ParamSetting, CoreParameters) {
  ParamDef art;
  art.core = "maker_art";
  art.group = "Maker";
  // BACK_ART stays the key, while LOGO below turns into LOGO_ART; code that looks the entry up
  // must use the key in the returned entry.
  auto kept = param_setting("BACK_ART", art);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->def.key, "BACK_ART");
  EXPECT_EQ(kept->def.group, "Maker");
  // The default is "lettermark" although "logo" is the first option, so this core parameter
  // carries a default of its own.
  EXPECT_EQ(kept->choice()->default_value, "lettermark");
  EXPECT_EQ(kept->choice()->options, (std::vector<std::string>{"logo", "lettermark", "own", "none"}));
  EXPECT_EQ(param_setting("LOGO", art)->def.key, "LOGO_ART");
  art.default_value = Scalar::text("own");
  EXPECT_EQ(param_setting("LOGO", art)->choice()->default_value, "own");

  ParamDef font;
  font.core = "font";
  font.group = "Text";
  font.label = "Letters";
  auto engraving = param_setting("FONT", font);
  ASSERT_TRUE(engraving);
  // For the key FONT the label and help are fixed and "Letters" is ignored; the group still comes
  // from the parameter. TITLE_FONT below keeps its given label.
  EXPECT_EQ(engraving->def, (SettingDef{"FONT", "Text", "Engraving font", "single-stroke font for the engraved text",
                                        std::nullopt}));
  std::vector<std::string> names;
  // The expected names are gathered from the font table itself, so adding a font does not break
  // this comparison; a font's label is its name.
  for (const mark_base::LineFont& f : mark_base::line_fonts()) names.push_back(f.name);
  EXPECT_EQ(engraving->choice()->options, names);
  EXPECT_EQ(engraving->choice()->labels, names);
  EXPECT_EQ(engraving->choice()->default_value, "Hershey-Sans");
  auto own = param_setting("TITLE_FONT", font);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->def.label, "Letters");
  EXPECT_EQ(own->choice()->options, names);

  ParamDef level;
  level.core = "qr_ec_level";
  auto qr = param_setting("QR_EC", level);
  ASSERT_TRUE(qr);
  EXPECT_EQ(qr->def.label, "QR redundancy");
  EXPECT_EQ(qr->choice()->options, (std::vector<std::string>{"L", "M", "Q", "H"}));
  EXPECT_EQ(qr->choice()->labels[3], "High (30%)");
  EXPECT_EQ(qr->choice()->default_value, "L");

  ParamDef encoding;
  encoding.core = "qr_encoding";
  EXPECT_EQ(param_setting("QR_ENC", encoding)->choice()->default_value, "compact");

  ParamDef look;
  look.core = "pattern_look";
  EXPECT_EQ(param_setting("LOOK", look)->choice()->options,
            (std::vector<std::string>{"outline", "filled", "inverted"}));

  ParamDef edge;
  edge.core = "pattern_edge";
  edge.help = "own help";
  auto cut_edge = param_setting("EDGE", edge);
  ASSERT_TRUE(cut_edge);
  EXPECT_EQ(cut_edge->def.help, "own help");
  EXPECT_EQ(cut_edge->choice()->labels, (std::vector<std::string>{"Cut off at the edge", "Whole holes only"}));
}

TEST(ParamDefaults, ValueAndText) {
  // A text becomes a number when the whole of it reads as one, exponents and "Infinity" included;
  // "12 mm" has a remainder and stays text.
  EXPECT_TRUE(param_default_value(Scalar::text("12.5")).eq(ExprValue::num(12.5)));
  EXPECT_TRUE(param_default_value(Scalar::text("12 mm")).eq(ExprValue::text("12 mm")));
  EXPECT_TRUE(param_default_value(Scalar::text("-1e3")).eq(ExprValue::num(-1000)));
  EXPECT_TRUE(param_default_value(Scalar::text("Infinity")).eq(ExprValue::num(INFINITY)));
  EXPECT_TRUE(param_default_value(Scalar::boolean(true)).eq(ExprValue::boolean(true)));
  EXPECT_TRUE(param_default_value(Scalar::number(3)).eq(ExprValue::num(3)));

  ParamDef none;
  // Without a default, the second argument is used if the third is true, and "custom" if not; a
  // given default wins over both.
  EXPECT_EQ(param_default_text(none, "small", false), "custom");
  EXPECT_EQ(param_default_text(none, "small", true), "small");
  ParamDef given;
  given.default_value = Scalar::number(2.5);
  EXPECT_EQ(param_default_text(given, "small", true), "2.5");
  given.default_value = Scalar::number(10);
  EXPECT_EQ(param_default_text(given, "", false), "10");
  given.default_value = Scalar::boolean(false);
  EXPECT_EQ(param_default_text(given, "", false), "false");
  given.default_value = Scalar::text("large");
  EXPECT_EQ(param_default_text(given, "", false), "large");
}

}  // namespace
}  // namespace kolvo::document
