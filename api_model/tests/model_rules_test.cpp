// The small shared rules: a decal's default form, the design-updated record,
// the event streams' reconnect waits and the CAM pane's short number texts.
#include "api_model/model_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "api_model/decal.h"
#include "api_model/events.h"

namespace kolvo::api_model {
namespace model_rules_test {

using std::chrono::milliseconds;

TEST(NormalizeDecal, BringsAnchorFaceAndFinishIntoOneForm) {
  struct Case {
    std::string anchor;
    std::optional<std::string> face, fill_finish;
    std::string normal_anchor;
    std::optional<std::string> normal_face, normal_fill;
  };
  const std::optional<std::string> unset;
  // An empty anchor becomes "center", while a face of "front" and a finish of "inherit" count as
  // the defaults and become unset. The later rows hold near misses, such as "Front" or an empty
  // face, which must come through untouched.
  const Case cases[] = {
      {"", unset, unset, "center", unset, unset},
      {"top_left", "front", "inherit", "top_left", unset, unset},
      {"center", "back", "outline", "center", "back", "outline"},
      {"bottom_right", "Front", "fill", "bottom_right", "Front", "fill"},
      {"Center", "", "Inherit", "Center", "", "Inherit"},  // texts compared exactly
      {" ", "front ", "", " ", "front ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("anchor '" + c.anchor + "' face '" + c.face.value_or("(unset)") + "' finish '" +
                 c.fill_finish.value_or("(unset)") + "'");
    // Members outside the rule get telling values, so a normaliser that dropped or reset one would
    // fail the whole-record comparison below.
    RawDecal decal;
    decal.part = "lid";
    decal.kind = "text";
    decal.payload = "Hi";
    decal.x = 12.5;
    decal.quarter_turns = -3;
    decal.placement = "top";
    decal.qr_level = "M";
    decal.anchor = c.anchor;
    decal.face = c.face;
    decal.fill_finish = c.fill_finish;
    const RawDecal normal = normalize_decal(decal);
    RawDecal expected = decal;  // every other member passes through
    expected.anchor = c.normal_anchor;
    expected.face = c.normal_face;
    expected.fill_finish = c.normal_fill;
    EXPECT_EQ(normal, expected);
    EXPECT_EQ(normalize_decal(normal), normal);  // the default form is a fixed point
  }
}

TEST(DesignUpdatedEvent, CarriesTheIdRevisionAndSummary) {
  SizingReport summary;
  summary.parts = 3;
  summary.pieces = 7;
  summary.fits = false;
  summary.unplaced = 2;
  summary.back_boards = {2};
  summary.board_use = {0.75, 0.5};
  // The largest signed 32-bit value goes in as the revision, so the top of that range must come
  // out unchanged.
  const DesignUpdated event = design_updated_event("d-9", 2147483647, summary);
  EXPECT_EQ(event.type, "design-updated");
  EXPECT_EQ(event.id, "d-9");
  EXPECT_EQ(event.revision, 2147483647);
  EXPECT_EQ(event.sheet_summary, summary);

  const DesignUpdated empty = design_updated_event("", 0, {});
  EXPECT_EQ(empty.type, "design-updated");
  EXPECT_EQ(empty.id, "");
  EXPECT_EQ(empty.sheet_summary, SizingReport{});
  // Both names must denote one type, checked while compiling, so a summary compares with a
  // SizingReport without any conversion.
  static_assert(std::is_same_v<SizingReport, SheetSummary>);
}

// The wait is 200 ms times two to the power of the attempt, capped at 5000 ms: attempt 4 gives
// 3200, and attempt 5 would give 6400 but stops at 5000.
TEST(ReconnectDelay, DoublesFrom200MsUpTo5s) {
  struct Case {
    std::uint32_t attempt;
    milliseconds wait;
  };
  // Attempts 31, 32 and 64 sit around the widths of integer types, where shifting by the raw
  // attempt number could overflow or be undefined, so the cap must not depend on the result of
  // such a shift.
  const Case cases[] = {
      {0, milliseconds(200)},   {1, milliseconds(400)},   {2, milliseconds(800)},
      {3, milliseconds(1600)},  {4, milliseconds(3200)},  {5, milliseconds(5000)},
      {16, milliseconds(5000)}, {17, milliseconds(5000)}, {31, milliseconds(5000)},
      {32, milliseconds(5000)}, {64, milliseconds(5000)},
      {std::numeric_limits<std::uint32_t>::max(), milliseconds(5000)},
  };
  for (const Case& c : cases) EXPECT_EQ(reconnect_delay(c.attempt), c.wait) << c.attempt;
  // Never shorter for a later attempt.
  for (std::uint32_t attempt = 0; attempt < 100; ++attempt)
    EXPECT_LE(reconnect_delay(attempt), reconnect_delay(attempt + 1)) << attempt;
}

TEST(FormatNumberTrimmed, WritesAtMostThreeDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  // Values are rounded to three decimals, then trailing zeros and a bare point go: 9.9996 rounds
  // to 10.000 and is written 10. A negative value that rounds to zero keeps its sign, so -0.0004
  // gives -0.
  const Case cases[] = {
      {0.0, "0"},       {0.0004, "0"},       {0.0005, "0.001"},   {0.3, "0.3"},        {2.0, "2"},
      {1.25, "1.25"},   {0.1234, "0.123"},   {100.0, "100"},      {10.0, "10"},        {12.5, "12.5"},
      {2.0005, "2.001"},  // rounded from the shortest digits, though the double lies below
      {9.9996, "10"},   {-1.5, "-1.5"},      {-0.0004, "-0"},     {1e15, "1000000000000000"},
      {18.034, "18.034"}, {0.30000000000000004, "0.3"},
      {std::nan(""), "NaN"}, {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number_trimmed(c.value), c.text) << c.value;
}

}  // namespace model_rules_test
}  // namespace kolvo::api_model
