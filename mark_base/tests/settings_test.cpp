/*
 * Checks how doubles print as text and how Settings stores, reads and merges its values. The
 * accessors return the caller's default for a missing key or a wrong kind of value, and note the
 * key in a ReadKeyRecord if one is attached. That record is shared state: merged settings write to
 * the record of the settings they came from, which the last test does from several threads at
 * once.
 */
#include "mark_base/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <random>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "mark_base/plain_number.h"

namespace kolvo::mark_base {
namespace settings_test {

TEST(FormatPlainNumber, Table) {
  struct Case {
    double x;
    const char* text;
  };
  // The form changes at 0.001 and at 1e7: 0.001 and 9999999.0 print plainly, while 0.0001 becomes
  // "1.0E-4" and 1e7 becomes "1.0E7". Negative zero keeps its sign.
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {100.0, "100.0"},
      {123.456, "123.456"},
      {9999999.0, "9999999.0"},
      {1e7, "1.0E7"},
      {12345678.9, "1.23456789E7"},
      {0.05, "0.05"},
      {0.001, "0.001"},
      {0.0001, "1.0E-4"},
      {1.5e-5, "1.5E-5"},
      {1e21, "1.0E21"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {std::numeric_limits<double>::denorm_min(), "5.0E-324"},
      {-1e-7, "-1.0E-7"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_plain_number(c.x), c.text) << c.text;
}

TEST(FormatPlainNumber, ReadsBackAsTheSameDoubleAndUsesTheRightForm) {
  // The fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937_64 rng(20261216);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  for (int i = 0; i < 4000; ++i) {
    double x = mantissa(rng) * std::pow(10.0, exponent(rng));
    if (i % 2) x = -x;
    // Every seventh value is made whole, to cover numbers whose fraction must be printed as ".0".
    if (i % 7 == 0) x = std::round(x);
    // Rounding a small value can give zero, which prints plainly as "0.0" although it lies below
    // 1e-3, so the check on the form would not hold for it.
    if (x == 0.0) continue;
    const std::string text = format_plain_number(x);
    std::string c_form = text;
    std::replace(c_form.begin(), c_form.end(), 'E', 'e');
    // The comparison is exact on purpose: the printed digits must be enough to give back the very
    // same double.
    EXPECT_EQ(std::strtod(c_form.c_str(), nullptr), x) << text;
    const double magnitude = std::fabs(x);
    const bool scientific = text.find('E') != std::string::npos;
    EXPECT_EQ(scientific, magnitude < 1e-3 || magnitude >= 1e7) << text;
    // Always a fractional part: a "." with a digit after it.
    const std::size_t dot = text.find('.');
    // This has to stop the test, because npos + 1 wraps to 0 and the next check would then look at
    // the first character instead.
    ASSERT_NE(dot, std::string::npos) << text;
    EXPECT_TRUE(dot + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[dot + 1]))) << text;
  }
}

TEST(Settings, KeysAreOrderedByBytes) {
  Settings s;
  s.set("kerf", 1.0).set("MAKER_NAME", "x").set("KERF", 0.2).set("KERF_X", 3.0);
  std::vector<std::string> keys;
  for (const auto& [k, v] : s.values()) keys.push_back(k);
  // Capitals sort before lower case, so "kerf" comes last, and "KERF" comes before "KERF_X"
  // because it is a prefix of it.
  EXPECT_EQ(keys, (std::vector<std::string>{"KERF", "KERF_X", "MAKER_NAME", "kerf"}));
}

TEST(Settings, AccessorsGiveDefaultsForMissingAndWrongKinds) {
  Settings s;
  s.set("N", 3.0).set("T", "12").set("L", SettingValue::List{1.0, 2.0});
  EXPECT_EQ(s.text("N", "dflt"), "dflt");  // a number is never text
  EXPECT_EQ(s.text("T", "dflt"), "12");
  EXPECT_EQ(s.text("L", "dflt"), "dflt");
  EXPECT_EQ(s.text("missing", "dflt"), "dflt");
  EXPECT_EQ(s.number("T", 5.0), 5.0);  // a text is never parsed
  EXPECT_EQ(s.number("N", 5.0), 3.0);
  EXPECT_EQ(s.number("L", 5.0), 5.0);
  EXPECT_EQ(s.number("missing", 3.175), 3.175);
}

TEST(Settings, TextOrNumberTable) {
  struct Case {
    SettingValue value;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Whole numbers print as integers here, unlike in format_plain_number(): 1e7 gives "10000000",
  // not "1.0E7", and -0.0 loses its sign. Beyond the int64 range they stop at its ends, as the
  // rows for 1e20 and -1e20 show.
  const Case cases[] = {
      {3.0, "3"},
      {-0.0, "0"},
      {2.5, "2.5"},
      {1e7, "10000000"},
      {0.1, "0.1"},
      {1e-7, "1.0E-7"},
      {nan, "NaN"},
      {-inf, "-Infinity"},
      {inf, "Infinity"},
      {1e20, "9223372036854775807"},
      {-1e20, "-9223372036854775808"},
      {"A-17", "A-17"},
      {SettingValue::List{1.0}, "dflt"},
  };
  for (const Case& c : cases) {
    Settings s;
    s.set("K", c.value);
    EXPECT_EQ(s.text_or_number("K", "dflt"), c.text) << c.text;
  }
  EXPECT_EQ(Settings().text_or_number("K", "dflt"), "dflt");
}

TEST(Settings, EveryAccessorNotesItsKeyOnceEvenWhenMissing) {
  auto record = std::make_shared<ReadKeyRecord>();
  Settings s({{"A", 1.0}}, record);
  (void)s.text("MISSING_TEXT", "");
  (void)s.text_or_number("A", "");
  (void)s.number("MISSING_NUMBER", 0.0);
  (void)s.number("A", 0.0);
  s.note_read("NOTED");
  // "A" was read twice but is held once, and note_read() adds a key without any lookup.
  EXPECT_EQ(record->keys(), (std::set<std::string>{"A", "MISSING_NUMBER", "MISSING_TEXT", "NOTED"}));
  // find() is the raw lookup and records nothing.
  ASSERT_NE(s.find("A"), nullptr);
  EXPECT_EQ(s.find("B"), nullptr);
  EXPECT_FALSE(record->contains("B"));
  // Without a record, noting is a no-op.
  Settings plain({{"A", 1.0}});
  EXPECT_EQ(plain.number("A", 0.0), 1.0);
}

TEST(Settings, MergeLaysOverridesOverBaseAndSharesOneRecord) {
  Settings base({{"A", 1.0}, {"B", "X"}});
  Settings overrides({{"B", 2.0}, {"C", "Y"}});
  Settings merged = merge_settings(base, overrides);
  // An override replaces the whole value, kind included: "B" goes from text to a number.
  EXPECT_EQ(merged.values(), (Settings::Map{{"A", 1.0}, {"B", 2.0}, {"C", "Y"}}));
  EXPECT_EQ(merged.read_keys(), nullptr);
  // The inputs are unchanged.
  EXPECT_EQ(*base.find("B"), SettingValue("X"));
  EXPECT_EQ(overrides.values().size(), 2u);

  auto on_overrides = std::make_shared<ReadKeyRecord>();
  overrides.set_read_keys(on_overrides);
  // With a record on one side only, the merged settings take that one.
  EXPECT_EQ(merge_settings(base, overrides).read_keys(), on_overrides);

  auto on_base = std::make_shared<ReadKeyRecord>();
  base.set_read_keys(on_base);
  Settings both = merge_settings(base, overrides);
  // When both sides have a record, the base's wins, and later reads reach that one alone.
  EXPECT_EQ(both.read_keys(), on_base);
  EXPECT_TRUE(on_base->keys().empty());  // merging notes nothing
  (void)both.number("C", 0.0);
  EXPECT_TRUE(on_base->contains("C"));
  EXPECT_FALSE(on_overrides->contains("C"));
}

TEST(Settings, SharedRecordCollectsKeysFromManyThreads) {
  auto record = std::make_shared<ReadKeyRecord>();
  Settings base({{"A", 1.0}}, record);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own merged values, but the record comes from base, so all four write
      // to the same one.
      Settings mine = merge_settings(base, Settings({{"OWN", double(t)}}));
      // The 200 reads go over K0 to K49 four times, so 800 reads in all must leave 50 keys. "OWN"
      // is never read and so is not among them.
      for (int i = 0; i < 200; ++i) (void)mine.number("K" + std::to_string(i % 50), 0.0);
    });
  }
  // The record is examined only after all threads have ended, when no read can still add to it.
  for (auto& th : threads) th.join();
  EXPECT_EQ(record->keys().size(), 50u);
  EXPECT_FALSE(record->is_broken());
}

}  // namespace
}  // namespace kolvo::mark_base
