// The section readers every kind layout shares: required texts, display
// texts and booleans evaluated in the scope, and the literal flag and text
// that look at the raw TOML value only.

#include "product/builders/readers/spec_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace spec_readers_test {

using testing::KindFixture;
using testing::num;

// Each key covers one way to write a value. Top is an expression that is a quoted text, size and
// round depend on W, and odd parses but fails when evaluated. Flag is a TOML boolean and quoted
// only a text that reads like one. The bare part has no section at all.
constexpr std::string_view kSign = R"(
[parts.sign]
qr_plate = { top = "'Hello'", size = "W", round = "W > 2", odd = "1 / 'x'", flag = true, quoted = "true", name = "face", count = 3 }
[parts.bare]
)";

// The fixture must stay declared before the table: members are initialised in that order, and the
// table is read from the fixture's definition.
struct Sign {
  KindFixture fixture{kSign, {{"W", num(2.5)}}};
  definition::SpecTable table = part_kind_section(*fixture.definition, "sign", "qr_plate", "sign is not a QR plate").value();
};

TEST(SpecReaders, RequiredTextDisplayTextAndBoolean) {
  Sign s;
  definition::EvalScope& scope = *s.fixture;
  // spec_text takes only values that are texts and names the key when it refuses one.
  // section_text, further down, accepts numbers and booleans as well and writes them out for
  // display.
  EXPECT_EQ(*definition::spec_text(scope, s.table, "top"), "Hello");
  EXPECT_EQ(definition::spec_text(scope, s.table, "size").error().message, "size is 2.5, not text");
  EXPECT_EQ(definition::spec_text(scope, s.table, "round").error().message, "round is true, not text");
  EXPECT_EQ(definition::spec_text(scope, s.table, "bottom").error().message, "qr_plate has no bottom");
  EXPECT_EQ(*section_text(scope, s.table, "top"), "Hello");
  EXPECT_EQ(*section_text(scope, s.table, "size"), "2.5");
  EXPECT_EQ(*section_text(scope, s.table, "count"), "3");
  EXPECT_EQ(*section_text(scope, s.table, "round"), "true");
  EXPECT_EQ(section_text(scope, s.table, "bottom").error().message, "qr_plate has no bottom");
  // W is 2.5, so W > 2 gives a boolean. The size, a plain number, is refused below, since no
  // number stands for true or false.
  EXPECT_TRUE(*spec_bool(scope, s.table, "round"));
  EXPECT_TRUE(*spec_bool(scope, s.table, "flag"));
  EXPECT_EQ(spec_bool(scope, s.table, "size").error().message, "expected true or false, got 2.5");
  EXPECT_EQ(spec_bool(scope, s.table, "bottom").error().message, "qr_plate has no bottom");
  // Evaluation errors pass through every reader unchanged.
  const std::string odd = section_text(scope, s.table, "odd").error().message;
  // Compared with the first reader's message and not with a fixed text, so the test holds whatever
  // the wording, as long as no reader adds to it.
  EXPECT_EQ(definition::spec_text(scope, s.table, "odd").error().message, odd);
  EXPECT_EQ(spec_bool(scope, s.table, "odd").error().message, odd);
}

TEST(SpecReaders, LiteralsReadTheRawValue) {
  Sign s;
  // Only a TOML boolean true counts. Every other case below is false without an error, so a
  // mistyped flag reads as unset.
  EXPECT_TRUE(literal_flag(s.table, "flag"));
  EXPECT_FALSE(literal_flag(s.table, "quoted"));  // the text "true" is not the boolean
  EXPECT_FALSE(literal_flag(s.table, "count"));
  EXPECT_FALSE(literal_flag(s.table, "absent"));
  EXPECT_EQ(literal_text(s.table, "name", "x"), "face");
  EXPECT_EQ(literal_text(s.table, "top", "x"), "'Hello'");  // as written, not evaluated
  // A value that isn't text gives the fallback, the same as a missing key.
  EXPECT_EQ(literal_text(s.table, "count", "x"), "x");
  EXPECT_EQ(literal_text(s.table, "absent", ""), "");
}

TEST(SpecReaders, SectionsOfParts) {
  Sign s;
  EXPECT_EQ(s.table.name, "qr_plate");
  // A part without the section and a part that doesn't exist both return the message the caller
  // passed in.
  EXPECT_EQ(part_kind_section(*s.fixture.definition, "bare", "qr_plate", "bare is not a QR plate").error().message,
            "bare is not a QR plate");
  EXPECT_EQ(part_kind_section(*s.fixture.definition, "gone", "qr_plate", "gone is not a QR plate").error().message,
            "gone is not a QR plate");
  // The part and its section exist here, but the id is a number. That has its own error, so the
  // caller's message, empty here, isn't used.
  KindFixture bad_id("[parts.p]\nqr_plate = { id = 5 }\n", {});
  EXPECT_EQ(part_kind_section(*bad_id.definition, "p", "qr_plate", "").error().message,
            "expected text, got Integer(5)");
}

TEST(SpecReaders, MidpointsNeverOverflow) {
  const double big = std::numeric_limits<double>::max();
  // Adding first would give infinity, as the sum of two largest doubles is out of range.
  EXPECT_EQ(safe_midpoint(big, big), big);
  EXPECT_EQ(safe_midpoint(-big, big), 0.0);
  // Exact equality: for ordinary values the result must match the plain formula to the last bit.
  EXPECT_EQ(safe_midpoint(0.1, 10), (0.1 + 10) / 2);
}

}  // namespace
}  // namespace kolvo::product
