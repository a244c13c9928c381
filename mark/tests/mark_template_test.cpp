/*
 * Checks how mark texts are filled in: double-brace placeholders are located, replaced from
 * overrides, settings or built-in defaults, and the result then goes through a second pass for
 * single-brace setting names. The tests build their own Settings and compare whole output strings,
 * so the tables double as the definition of the template syntax. Later tests follow the same text
 * path from a plate's table entry, where the entry is evaluated as an expression before the
 * placeholders are filled. The last test parses the built-in pictures that stand in when no art is
 * set.
 */
#include "mark/mark_template.h"

#include <gtest/gtest.h>

#include <limits>

#include "mark/builtin_art.h"
#include "mark/svg_art.h"
#include "definition/definition.h"

namespace kolvo::mark {
namespace mark_template_test {

using mark_base::QrLevel;
using mark_base::QrOptions;
using mark_base::ReadKeyRecord;
using mark_base::SettingValue;
using mark_base::Settings;
using definition::CutParams;
using definition::Definition;
using definition::EvalScope;
using definition::SpecTable;
using definition::TomlEntry;
using definition::TomlValue;

// Offsets are half-open byte positions that include the braces. In "{{{x}}" the first brace is
// plain text, so the match covers 1 to 6, and the name has its outer spaces trimmed but keeps its
// spelling.
TEST(FindTemplatePlaceholders, ScanningRule) {
  struct Case {
    const char* text;
    std::vector<TemplatePlaceholder> want;
  };
  const std::vector<Case> cases{
      {"{{{x}}", {{1, 6, "x"}}},
      {"{{a}b}}", {}},
      {"{{}}", {}},
      {"{{ }}", {{0, 5, ""}}},
      {"{{\t}}", {}},  // white space but no space: no name, not found
      {"{{ Maker Name }} and {{MAKER_NAME}}", {{0, 16, "Maker Name"}, {21, 35, "MAKER_NAME"}}},
      {"{{maker-name}}", {}},
      {"{{a\tb}}", {}},
      {"{{x}} {{y", {{0, 5, "x"}}},
      {"{{x}}}}", {{0, 5, "x"}}},
      {"Order No {{Order No}}!", {{9, 21, "Order No"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(find_template_placeholders(c.text), c.want) << c.text;
}

// The spaces around the maker name check trimming, and the URL has no scheme so that the QR form
// has one to add.
Settings maker_settings() {
  Settings s;
  s.set("MAKER_NAME", "  Ann's Shop ");
  s.set("MAKER_URL", "ann.example/shop");
  s.set("ORDER_NO", "O-9");
  s.set("SERIAL_NO", 42);
  s.set("SHEET_W", 600);
  s.set("PIN_HOLES", SettingValue::List{20, 40.5});
  return s;
}

TEST(RenderMarkTemplate, BothPasses) {
  const Settings s = maker_settings();
  struct Case {
    const char* text;
    TemplateOverrides overrides;
    const char* want;
  };
  // Pass one leaves an unknown double-brace name as it stands, while pass two turns an unknown
  // single-brace name into nothing. Numbers differ too: SERIAL_NO comes out as 42 from pass one
  // and 42.0 from pass two. In the last row the override puts {SERIAL_NO} into the text, and pass
  // two then expands it.
  const std::vector<Case> cases{
      {"{{ Maker Name }}/{{MAKER_NAME}}", {}, "Ann's Shop/Ann's Shop"},
      {"{{maker-name}}", {}, "{{maker-name}}"},
      {"{{makerurl}} {{makerqr}}", {}, "ann.example/shop https://ann.example/shop"},
      {"{{orderno}}", {{"Order No", "A-17"}}, "A-17"},  // overrides win over ORDER_NO
      {"{{orderno}}-{{serial_no}}", {}, "O-9-42"},
      {"{{colour}} {{footer}}", {}, "{{colour}} {{footer}}"},
      {"{{}} {{ }}", {}, "{{}} {{ }}"},
      {"[{{ }}]", {{"--", "blank"}}, "[blank]"},  // an override key that normalises to nothing
      {"{SHEET_W} x {PIN_HOLES}", {}, "600.0 x [20, 40.5]"},
      {"a{MISSING}b", {}, "ab"},
      {"{a b} {} {{footer}}", {}, "{a b} {} {{footer}}"},
      {"{{SHEET_W}} {SHEET_W}}", {}, "{{SHEET_W}} {SHEET_W}}"},
      {"{{x}}{SHEET_W}", {{"x", "{"}}, "{{SHEET_W}"},  // pass 2 sees pass 1's output
      {"{{Order No}}{ORDER_NO}", {{"orderno", "{SERIAL_NO}"}}, "42.0O-9"},
  };
  for (const Case& c : cases) EXPECT_EQ(render_mark_template(c.text, c.overrides, s), c.want) << c.text;
}

TEST(RenderMarkTemplate, ArtAndDefaults) {
  Settings s;
  EXPECT_EQ(render_mark_template("{{makername}}|{{makerurl}}|{{orderno}}", {}, s),
            "Made with Kolvo|kolvo.app/maker|");
  EXPECT_EQ(render_mark_template("{{makerlogo}}", {}, s), kBuiltinLogoSvg);
  EXPECT_EQ(render_mark_template("{{makerlettermark}}", {}, s), kBuiltinLettermarkSvg);
  // The word none is recognised after trimming and in any letter case, and selects the empty
  // picture instead of the default one.
  s.set("MAKER_LOGO", " NoNe ");
  s.set("MAKER_LETTERMARK", " <svg/> ");
  s.set("MAKER_URL", "http://ann.example");
  EXPECT_EQ(render_mark_template("{{makerlogo}}", {}, s), kEmptySvg);
  EXPECT_EQ(render_mark_template("{{makerlettermark}}", {}, s), "<svg/>");
  EXPECT_EQ(render_mark_template("{{makerurl}} {{makerqr}}", {}, s), "http://ann.example http://ann.example");

  EXPECT_EQ(art_or_default("", "D"), "D");
  EXPECT_EQ(art_or_default("  \n", "D"), "D");
  // The 41 characters show that neither the default nor the word itself came back.
  EXPECT_EQ(art_or_default("NONE", "D").size(), 41u);
  EXPECT_EQ(art_or_default("nonex", "D"), "nonex");
}

TEST(RenderMarkTemplate, SettingsPassNotesNoKey) {
  auto record = std::make_shared<ReadKeyRecord>();
  Settings s = maker_settings();
  // The record has to be attached before rendering. The name lookup is noted under its settings
  // spelling, MAKER_NAME, although the template says makername.
  s.set_read_keys(record);
  render_mark_template("{SHEET_W} {{makername}}", {}, s);
  EXPECT_FALSE(record->contains("SHEET_W"));
  EXPECT_TRUE(record->contains("MAKER_NAME"));
}

TEST(SettingValueText, NumbersTextsAndLists) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    SettingValue value;
    const char* want;
  };
  // A number on its own keeps a decimal part, so 600 gives 600.0, but inside a list whole numbers
  // lose it and negative zero prints as 0. List values beyond the 64-bit integer range stop at its
  // ends, as 1e300 does.
  const std::vector<Case> cases{
      {600, "600.0"},
      {2.5, "2.5"},
      {"x y", "x y"},
      {SettingValue::List{}, "[]"},
      {SettingValue::List{20, 40.5, -0.0}, "[20, 40.5, 0]"},
      {SettingValue::List{inf, -inf}, "[9223372036854775807, -9223372036854775808]"},
      {SettingValue::List{1e300}, "[9223372036854775807]"},
      {SettingValue::List{"a", SettingValue::List{1, 1.5}}, "[a, [1, 1.5]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(setting_value_text(c.value), c.want) << c.want;
}

TEST(QrPlateTexts, SchemeOptionsAndPlateEntries) {
  EXPECT_EQ(url_with_scheme("kolvo.app/maker"), "https://kolvo.app/maker");
  EXPECT_EQ(url_with_scheme("ftp://x"), "ftp://x");
  // Both words match by exact case: a lower-case q falls back to level L, and "Verbatim" leaves
  // the flag false.
  EXPECT_EQ(qr_plate_options("Q", "verbatim"), (QrOptions{true, QrLevel::Q}));
  EXPECT_EQ(qr_plate_options("q", "Verbatim"), (QrOptions{false, QrLevel::L}));
  EXPECT_EQ(qr_plate_options("HH", "compact"), (QrOptions{false, QrLevel::L}));

  Definition d;
  EvalScope scope(d, {}, CutParams{});
  SpecTable plate;
  plate.name = "qr_plate";
  // The inner single quotes make this expression a text. Without them it would be evaluated like
  // the next entry, where 3 + 4 becomes the number 7 and is refused.
  plate.table.push_back(TomlEntry{"top", TomlValue::string("'  Scan {{makername}} {W} '"), {}});
  plate.table.push_back(TomlEntry{"bottom", TomlValue::string("3 + 4"), {}});
  plate.table.push_back(TomlEntry{"broken", TomlValue::string("1 +"), {}});
  Settings s;
  s.set("W", 80);
  auto top = qr_plate_text(scope, plate, "top", s);
  ASSERT_TRUE(top) << top.error().message;
  EXPECT_EQ(*top, "Scan Made with Kolvo 80.0");
  auto number = qr_plate_text_value(scope, plate, "bottom");
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message, "bottom is 7, not text");
  auto missing = qr_plate_text(scope, plate, "payload", s);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "qr_plate has no payload");
  EXPECT_FALSE(qr_plate_text_value(scope, plate, "broken"));
}

// The built-in art reads as artwork: the logo as unfilled outlines, the
// lettermark as one filled outline.
TEST(BuiltinArt, ReadsAsArtwork) {
  auto logo = parse_svg_art(kBuiltinLogoSvg);
  ASSERT_TRUE(logo) << logo.error().message;
  EXPECT_FALSE((*logo)->geometry().polygons.empty());
  EXPECT_TRUE((*logo)->geometry().areas.empty());
  auto lettermark = parse_svg_art(kBuiltinLettermarkSvg);
  ASSERT_TRUE(lettermark) << lettermark.error().message;
  EXPECT_EQ((*lettermark)->geometry().areas.size(), 1u);
  EXPECT_TRUE((*lettermark)->geometry().polygons.empty());
  // The empty picture must parse as well, since it takes the place of art that is switched off.
  EXPECT_TRUE(parse_svg_art(kEmptySvg));
}

}  // namespace
}  // namespace kolvo::mark
