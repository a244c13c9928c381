/*
 * Checks that JSON comes out the same whether it is written member by member, through an
 * ObjectWriter into a JsonSink, or from a whole ordered_json value. Many direct-form cases go
 * through one helper that runs the member calls, closes the object and then takes the text out of
 * the sink. The failure cases drive sink and writer by hand, so the state between two calls can be
 * seen. Fixed cases pin exact bytes, while seeded random trees are parsed back and compared. The
 * shortening of long strings is tested apart, its digest against fixed values and against a Python
 * run.
 */
#include "api_model/json_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <functional>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/siphash.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"

namespace kolvo::api_model {
namespace json_text_test {

using nlohmann::ordered_json;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The sink is moved from by take(), so the object has to be closed first and the sink is not used
// again. On failure the empty string makes the caller's comparison fail as well, because even an
// object without members gives "{}".
std::string object_text(const std::function<void(ObjectWriter&)>& members) {
  JsonSink sink;
  ObjectWriter object(sink);
  members(object);
  EXPECT_TRUE(json_end_object(object));
  Result<std::string> text = std::move(sink).take();
  EXPECT_TRUE(text) << text.error().message;
  return text ? *text : std::string();
}

TEST(JsonText, FloatMembersAndIntegerKinds) {
  // The pairs sit on both sides of each change of notation: 1e15 is still written out and 1e16 is
  // not, 0.00001 is and 1e-6 is not. Whole floats keep ".0" so that they read back as floats,
  // negative zero keeps its sign, and NaN and infinity, which JSON cannot spell, become null.
  const std::pair<double, const char*> floats[] = {
      {1e15, "1000000000000000.0"}, {1e16, "1e+16"}, {0.00001, "0.00001"}, {0.000001, "1e-6"},
      {3.0, "3.0"},                 {-0.0, "-0.0"},  {1.5e300, "1.5e+300"}, {5e-324, "5e-324"},
      {kNaN, "null"},               {-kInf, "null"},
  };
  for (const auto& [value, want] : floats) {
    EXPECT_EQ(object_text([&](ObjectWriter& o) { (void)json_field_f64(o, "x", value); }),
              std::string("{\"x\":") + want + "}");
  }
  EXPECT_EQ(object_text([](ObjectWriter& o) {
              (void)json_field_i32(o, "i", 3);
              (void)json_field_f64(o, "f", 3);
              (void)json_field_i32(o, "lo", std::numeric_limits<std::int32_t>::min());
              (void)json_field_i32(o, "hi", std::numeric_limits<std::int32_t>::max());
              (void)json_field_i32(o, "zero", 0);
            }),
            R"({"i":3,"f":3.0,"lo":-2147483648,"hi":2147483647,"zero":0})");
  // The value form keeps the same kinds.
  ordered_json value;
  value_field_i32(value, "i", 3);
  value_field_f64(value, "f", 3);
  value_field_f64(value, "nan", kNaN);
  EXPECT_EQ(*json_value_text(value), R"({"i":3,"f":3.0,"nan":null})");
}

TEST(JsonText, StringEscapes) {
  // The literal "a\x01" "b" is split because \x takes every hex digit that follows, so an unsplit
  // \x01b would be one character. The explicit lengths are needed too: built from a plain pointer,
  // the string holding a NUL would end up empty. Slash, 0x7f and multi-byte characters pass
  // through unescaped.
  const std::pair<std::string, const char*> cases[] = {
      {"line\nbreak\ttab \"quote\" \\", R"("line\nbreak\ttab \"quote\" \\")"},
      {std::string("a\x01" "b", 3), R"("a\u0001b")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x1f\b\f\r", R"("\u001f\b\f\r")"},
      {"/ \x7f \xc3\xa9 \xe2\x80\x94", "\"/ \x7f \xc3\xa9 \xe2\x80\x94\""},
      {"", R"("")"},
  };
  for (const auto& [text, want] : cases) {
    JsonSink sink;
    ASSERT_TRUE(sink.string(text));
    EXPECT_EQ(sink.text(), want);
    // The free function has to give the same bytes as the sink, and parsing them has to give the
    // original text back.
    std::string plain;
    write_json_string(plain, text);
    EXPECT_EQ(plain, want);
    EXPECT_EQ(ordered_json::parse(plain).get<std::string>(), text);
  }
}

TEST(JsonText, AbsentMembersAndEmptyForms) {
  // An optional without a value is still written, as null, and an empty list as []. Leaving a
  // member out altogether is up to the caller, who then makes no call for it.
  EXPECT_EQ(object_text([](ObjectWriter& o) {
              (void)json_field_opt_string(o, "unset", std::nullopt);
              (void)json_field_opt_f64(o, "nan", kNaN);
              (void)json_field_opt_f64(o, "none", std::nullopt);
              (void)json_field_opt_i32(o, "p", std::nullopt);
              (void)json_field_string_list(o, "list", {});
              (void)json_field_opt_string(o, "set", std::string("x"));
            }),
            R"({"unset":null,"nan":null,"none":null,"p":null,"list":[],"set":"x"})");
  // A member left out leaves no separator behind.
  EXPECT_EQ(object_text([](ObjectWriter& o) {
              const bool skip_first = true;
              if (!skip_first) (void)json_field_i32(o, "a", 1);
              (void)json_field_i32(o, "b", 2);
            }),
            R"({"b":2})");
  JsonSink sink;
  ObjectWriter empty(sink, true);
  ASSERT_TRUE(json_end_object(empty));
  EXPECT_EQ(sink.text(), "{}");
  EXPECT_EQ(object_text([](ObjectWriter&) {}), "{}");
  EXPECT_EQ(*json_value_text(ordered_json::object()), "{}");
  EXPECT_EQ(*json_value_text(ordered_json::array()), "[]");
}

TEST(JsonText, NestedObjectsArraysAndMaps) {
  ordered_json params = ordered_json::object();
  params["W"] = 120;
  params["name"] = "box";
  params["holes"] = ordered_json::array({1, 2.5, true, nullptr});
  // 2^64 - 1 fits neither a signed 64-bit integer nor, exactly, a double, so its digits survive
  // only if the unsigned kind is written as such.
  params["big"] = std::numeric_limits<std::uint64_t>::max();
  params["A"] = ordered_json::object();
  EXPECT_EQ(object_text([&](ObjectWriter& o) {
              // Text is appended in call order, so each nested writer is closed before its parent
              // writes the next member or element.
              auto inner = json_begin_object(o, "o");
              (void)json_field_bool(*inner, "t", true);
              (void)json_end_object(*inner);
              auto array = json_begin_array(o, "a");
              auto first = json_begin_object(*array);
              (void)json_end_object(*first);
              auto second = json_begin_object(*array, true);
              (void)json_end_object(*second);
              (void)json_end_array(*array);
              (void)json_write_map(o, "params", params);
              (void)json_field_f64_list(o, "use", {1.0, 0.0, kNaN});
              (void)json_field_i32_list(o, "boards", {1, 3});
            }),
            R"({"o":{"t":true},"a":[{},{}],"params":{"W":120,"name":"box","holes":[1,2.5,true,null],)"
            R"("big":18446744073709551615,"A":{}},"use":[1.0,0.0,null],"boards":[1,3]})");
  JsonSink sink;
  ObjectWriter o(sink);
  // Only an object can be written as a map; an array is refused even when it is empty.
  EXPECT_FALSE(json_write_map(o, "params", ordered_json::array()));
}

TEST(JsonText, FailuresAreStickyAndStopTheText) {
  {
    JsonSink sink;
    ObjectWriter o(sink);
    ASSERT_TRUE(json_field_str(o, "ok", "fine"));
    // 0xc3 opens a two-byte character, but the text ends there, at index 3 counted from zero. From
    // this point each call on the writer fails, and take() reports this first error, not a later
    // one.
    Status bad = json_field_str(o, "bad", "caf\xc3");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "a text is not UTF-8: incomplete utf-8 byte sequence from index 3");
    EXPECT_FALSE(json_field_i32(o, "later", 1));
    EXPECT_FALSE(json_end_object(o));
    EXPECT_EQ(sink.text().find("later"), std::string::npos);
    Result<std::string> text = std::move(sink).take();
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message, bad.error().message);
  }
  {
    JsonSink sink(16, 16);
    ObjectWriter o(sink);
    EXPECT_TRUE(json_field_i32(o, "a", 1));
    // The text so far, {"a":1, is 6 bytes. This member would add 5 for the comma, name and colon
    // and 23 for the quoted value, 34 in all against a limit of 16.
    Status over = json_field_str(o, "b", "longer than the limit");
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message, "the JSON text would be longer than 16 bytes");
    EXPECT_LE(sink.text().size(), 16u);
  }
  {
    JsonSink sink;
    ObjectWriter o(sink);
    EXPECT_FALSE(json_field_str(o, "bad \xff key", "x"));  // member names are checked too
  }
  {
    ordered_json deep = 1;
    // Each round wraps the last value in a one-element array, giving 600 levels, well past the 512
    // allowed.
    for (int i = 0; i < 600; ++i) deep = ordered_json::array({std::move(deep)});
    Result<std::string> text = json_value_text(deep);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message, "a JSON value nests deeper than 512 levels");
    // nlohmann's binary kind has no JSON spelling, so it is an error here.
    EXPECT_FALSE(json_value_text(ordered_json::binary({1, 2})));
  }
}

TEST(JsonText, CompactFormShortensOnlyLongStrings) {
  // 256 bytes is the longest string left alone; 257 is the first length that is replaced.
  const std::string at_limit(256, 'a');
  const std::string over(257, 'a');
  const std::string other(257, 'b');
  ordered_json value = ordered_json::object();
  value["short"] = at_limit;
  value["long"] = over;
  value[over] = "key";  // a long member name stays
  value["list"] = ordered_json::array({over, other, 5, nullptr});
  value["nested"] = {{"again", over}};
  // The value is changed in place, so the checks below compare it with the strings built
  // beforehand.
  shorten_long_strings(value);
  const std::string replaced = compact_replacement(over);
  // 13 characters of frame plus a digest of 16 hex digits: 29 in all.
  EXPECT_EQ(replaced.size(), std::string("<257 bytes, >").size() + 16);
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  EXPECT_EQ(replaced.rfind("<257 bytes, ", 0), 0u);
  EXPECT_EQ(value["short"], at_limit);
  EXPECT_EQ(value["long"], replaced);
  EXPECT_EQ(value[over], "key");
  EXPECT_EQ(value["list"][0], replaced);
  EXPECT_EQ(value["list"][1], compact_replacement(other));
  // Both strings have the same length, so only the digest can tell them apart.
  EXPECT_NE(replaced, compact_replacement(other));
  EXPECT_EQ(value["list"][2], 5);
  EXPECT_EQ(value["nested"]["again"], replaced);
  // Member order is kept.
  std::vector<std::string> names;
  for (const auto& [name, member] : value.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"short", "long", over, "list", "nested"}));
}

// SipHash-1-3 under the zero key on block-edge lengths (values from Python's
// bytes hash with PYTHONHASHSEED=0), and the replacement text around it.
TEST(JsonText, SipHash13KnownValues) {
  std::string eight, fifteen;
  // The first eight bytes, 0 to 7, go to one string and 8 to 14 to the other; joining them below
  // gives 0 to 14. SipHash reads 8-byte blocks, so the lengths 3, 8 and 15 cover a tail alone, a
  // full block with no tail, and a block with the longest tail of 7.
  for (int i = 0; i < 15; ++i) (i < 8 ? eight : fifteen) += static_cast<char>(i);
  fifteen = eight + fifteen;
  EXPECT_EQ(siphash13("abc"), 0xc03bc3a0042630f2ULL);
  EXPECT_EQ(siphash13(eight), 0xead411e67ebe2eeaULL);
  EXPECT_EQ(siphash13(fifteen), 0xf30eb725bb91c9eaULL);
  EXPECT_EQ(compact_replacement(std::string(300, 'x')), "<300 bytes, 16967186a6f732fa>");
}

// The digest agrees with Python's bytes hash, which is SipHash-1-3 under the
// zero key when PYTHONHASHSEED is 0.
TEST(JsonText, DigestAgreesWithPython) {
  if (test_support::run_command("python3 -c 'pass' >/dev/null 2>&1").status != 0)
    GTEST_SKIP() << "python3 is not installed";
  std::mt19937_64 rng(94);
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) {
    // Lengths run from 257 to 4096, all above the 256 bytes at which shortening starts.
    std::string text(257 + rng() % (4096 - 257 + 1), '\0');
    for (char& c : text) c = static_cast<char>(rng());
    texts.push_back(std::move(text));
  }
  const test_support::TempFolder temp;
  const std::filesystem::path dir = temp.path();
  {
    // The block closes the stream, so the file is fully written before Python opens it. Hex keeps
    // random bytes such as newlines from breaking the one-text-per-line layout.
    std::ofstream hex(dir / "texts.hex");
    for (const std::string& text : texts) {
      // The loop variable is unsigned because a signed char of 0x80 or more would give a negative
      // index. Byte 0xa7 becomes "a7".
      for (unsigned char c : text) hex << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
      hex << '\n';
    }
  }
  // Python's hash is signed, so the mask turns it into the unsigned 64-bit value: -2 prints as
  // fffffffffffffffe. The digest covers the text followed by one 0xff byte, while the printed
  // length counts the text alone.
  const std::string script =
      "import sys\n"
      "for line in open(sys.argv[1]):\n"
      "    b = bytes.fromhex(line.strip())\n"
      "    print('<%d bytes, %016x>' % (len(b), hash(b + b'\\xff') & (2**64 - 1)))\n";
  {
    std::ofstream(dir / "digest.py") << script;
  }
  using test_support::shell_quoted;
  // The seed has to be in the environment before the interpreter starts, hence the prefix on the
  // command.
  const test_support::CommandRun run = test_support::run_command(
      "PYTHONHASHSEED=0 python3 " + shell_quoted((dir / "digest.py").string()) + " " +
      shell_quoted((dir / "texts.hex").string()));
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> lines;
  std::istringstream printed(run.output);
  for (std::string line; std::getline(printed, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(compact_replacement(texts[i]), lines[i]) << i;
}

// Random trees written by both forms parse back with nlohmann as the same
// values, members in order, floats bit for bit.
TEST(JsonText, RandomValuesReadBackEqual) {
  std::mt19937_64 rng(7);
  // Joins up to 11 pieces, each a whole UTF-8 character, so the text is valid and the writer has
  // no reason to refuse it.
  auto random_text = [&] {
    std::string text;
    const int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
      switch (rng() % 5) {
        case 0: text += static_cast<char>(rng() % 0x20); break;  // control bytes
        case 1: text += "\"\\/"[rng() % 3]; break;
        case 2: text += "\xc3\xa9"; break;
        case 3: text += "\xf0\x9f\x93\xa6"; break;
        default: text += static_cast<char>(' ' + rng() % 95); break;
      }
    }
    return text;
  };
  // Any bit pattern may come up, including subnormals, NaN and infinities, which ordinary random
  // ranges would miss.
  auto random_double = [&] {
    std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  };
  std::function<ordered_json(int)> random_value = [&](int depth) -> ordered_json {
    // Past depth 3 only the five scalar cases can be drawn, which ends the recursion.
    switch (rng() % (depth > 3 ? 5 : 7)) {
      case 0: return nullptr;
      case 1: return rng() % 2 == 0;
      case 2: return static_cast<std::int64_t>(rng());
      case 3: return random_double();
      case 4: return random_text();
      case 5: {
        ordered_json array = ordered_json::array();
        for (int i = static_cast<int>(rng() % 4); i > 0; --i) array.push_back(random_value(depth + 1));
        return array;
      }
      default: {
        ordered_json object = ordered_json::object();
        // The counter at the end of the name keeps names within one object distinct, so no member
        // overwrites another.
        for (int i = static_cast<int>(rng() % 4); i > 0; --i) object[random_text() + std::to_string(i)] = random_value(depth + 1);
        return object;
      }
    }
  };
  // Compares the written value a with the parsed value b. Numbers are handled before the type
  // check because their kind may change on the way: a non-finite float returns as null, a
  // non-negative signed integer as unsigned. An ASSERT in here leaves only the current call, not
  // the whole test.
  std::function<void(const ordered_json&, const ordered_json&)> same = [&](const ordered_json& a,
                                                                             const ordered_json& b) {
    if (a.is_number_float()) {
      const double x = a.get<double>();
      if (!std::isfinite(x)) {
        EXPECT_TRUE(b.is_null());
        return;
      }
      ASSERT_TRUE(b.is_number_float()) << b.dump();
      const double y = b.get<double>();
      // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
      EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << x;
      return;
    }
    if (a.is_number_integer()) {  // a parser reads a non-negative integer as unsigned
      ASSERT_TRUE(b.is_number_integer()) << b.dump();
      EXPECT_EQ(a, b);
      return;
    }
    ASSERT_EQ(a.type(), b.type()) << a.dump() << " vs " << b.dump();
    if (a.is_array() || a.is_object()) {
      // The loop below tests only a's end, so equal sizes are what keep b's iterator in range.
      ASSERT_EQ(a.size(), b.size());
      auto ai = a.items().begin();
      auto bi = b.items().begin();
      for (; ai != a.items().end(); ++ai, ++bi) {
        EXPECT_EQ(ai.key(), bi.key());
        same(ai.value(), bi.value());
      }
      return;
    }
    EXPECT_EQ(a, b);
  };
  for (int round = 0; round < 300; ++round) {
    ordered_json value = ordered_json::object();
    for (int i = 0; i < 6; ++i) value["m" + std::to_string(i)] = random_value(0);
    Result<std::string> text = json_value_text(value);
    ASSERT_TRUE(text) << text.error().message;
    ordered_json back = ordered_json::parse(*text);
    same(value, back);
    // The direct form writes the same bytes member by member.
    JsonSink sink;
    ObjectWriter object(sink);
    for (const auto& [name, member] : value.items()) ASSERT_TRUE(json_field_value(object, name, member));
    ASSERT_TRUE(json_end_object(object));
    EXPECT_EQ(sink.text(), *text);
  }
}

}  // namespace
}  // namespace kolvo::api_model
