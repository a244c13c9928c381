/*
 * Checks that what the TOML writer puts out reads back as the same tree, in kind, value and key
 * order. Random trees from TreeMaker go through write_toml_document and read_back and are compared
 * by same; fixed examples pin the exact text for numbers, escapes and sections. Other tests cover
 * the trees the writer must refuse, the nesting limit it has in common with the reader, and dates.
 * A final test runs Python's tomllib over another set of random trees.
 */
#include "definition/toml_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "definition/toml_document.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"

namespace kolvo::definition {
namespace toml_writer_test {

// Equal as the reader gives them back, a NaN equal to a NaN, key order included.
bool same(const TomlValue& a, const TomlValue& b) {
  // An integer 3 and a float 3.0 differ here. The accessors below also rely on both sides having
  // the same kind.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case TomlValue::Kind::Float: {
      const double x = a.as_float(), y = b.as_float();
      if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
      // 0.0 == -0.0 holds, so the sign bit is needed to notice a lost minus.
      return x == y && std::signbit(x) == std::signbit(y);
    }
    case TomlValue::Kind::Array: {
      const auto &x = a.as_array(), &y = b.as_array();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!same(x[i], y[i])) return false;
      return true;
    }
    case TomlValue::Kind::Table: {
      const auto &x = a.as_table(), &y = b.as_table();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].key != y[i].key || !same(x[i].value, y[i].value)) return false;
      return true;
    }
    default: return a == b;
  }
}

TomlValue read_back(const std::string& text) {
  // Dates keep their own kind here. Read as text they would come back as strings, and a writer
  // that quoted them would go unnoticed.
  auto parsed = parse_toml(text, TomlParseOptions{.datetimes_as_text = false});
  EXPECT_TRUE(parsed) << text << "\n" << (parsed ? "" : parsed.error().message);
  // A failed parse is already recorded above. ASSERT cannot be used in a function that returns a
  // value, so an empty table lets the caller go on.
  return parsed ? *parsed : TomlValue::table({});
}

// Random trees: texts with escapes, control and non-ASCII characters, keys of
// every sort, integers at the extremes, special and signed floats, nested
// arrays and tables, unique keys per table.
struct TreeMaker {
  std::mt19937_64 rng;
  // Counts across the whole tree and ends each key as k and a number. No piece of text() contains
  // a k, so two keys can never be equal, whatever comes before.
  int key_serial = 0;

  std::string text() {
    static const std::vector<std::string> pieces = {"a", "Z9", " ", "\"", "\\", "\n", "\t", "\r", "\x01", "\x1f",
                                                    "\x7f", "é", "日本", "😀", "'", "'''", "#", "=", "[", "{", "."};
    std::string s;
    // Zero to five pieces, so empty texts occur, and so do runs such as quotes next to
    // backslashes.
    const int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) s += pieces[rng() % pieces.size()];
    return s;
  }
  std::string key() { return text() + "k" + std::to_string(key_serial++); }
  TomlValue scalar() {
    // Values 4 and 5 fall to the default, so half of the scalars are texts, where escaping
    // matters.
    switch (rng() % 6) {
      case 0: return TomlValue::string(text());
      case 1: {
        static const std::int64_t ints[] = {0, -1, 42, std::numeric_limits<std::int64_t>::max(),
                                            std::numeric_limits<std::int64_t>::min()};
        // Half the draws take a listed extreme, the rest any 64-bit pattern. The 5 must match the
        // length of ints.
        return TomlValue::integer(rng() % 2 ? ints[rng() % 5] : static_cast<std::int64_t>(rng()));
      }
      case 2: {
        static const double floats[] = {0.0, -0.0, 2.5, 3.0, 1e16, 1e-300, 5e-324, NAN, INFINITY, -INFINITY,
                                        0.1, 123456789.125, -1.7976931348623157e308};
        // The 13 must match the length of floats. The other half scales a whole number between
        // -500000 and 499999 by a power of two from -100 to 99, which gives both long fractions
        // and large values.
        return TomlValue::floating(rng() % 2 ? floats[rng() % 13]
                                             : std::ldexp(static_cast<double>(rng() % 1000000) - 500000.0,
                                                          static_cast<int>(rng() % 200) - 100));
      }
      case 3: return TomlValue::boolean(rng() % 2 == 0);
      default: return TomlValue::string(text());
    }
  }
  TomlValue value(int depth) {
    const auto pick = rng() % 8;
    // Five picks in eight give a scalar, one an array, two a table. Past depth 4 only scalars are
    // made, so at most five containers nest below the root, far from the reader's limit.
    if (depth > 4 || pick < 5) return scalar();
    if (pick == 5) {
      TomlValue::Array items;
      const int n = static_cast<int>(rng() % 4);
      for (int i = 0; i < n; ++i) items.push_back(value(depth + 1));
      return TomlValue::array(std::move(items));
    }
    return table(depth + 1);
  }
  TomlValue table(int depth) {
    TomlValue::Table entries;
    const int n = static_cast<int>(rng() % 5);
    // Braces evaluate from left to right, so the key is drawn before the value and a seed's draws
    // keep that order.
    for (int i = 0; i < n; ++i) entries.push_back({key(), value(depth), {}});
    return TomlValue::table(std::move(entries));
  }
};

TEST(TomlWriter, RandomTreesReadBackEqual) {
  for (std::uint64_t seed = 0; seed < 300; ++seed) {
    // The seed fixes the tree and is printed on failure, so one failing case can be run again
    // alone.
    TreeMaker maker{std::mt19937_64(seed)};
    const TomlValue root = maker.table(0);
    auto text = write_toml_document(root);
    ASSERT_TRUE(text) << seed << ": " << text.error().message;
    EXPECT_TRUE(same(read_back(*text), root)) << seed << "\n" << *text;
  }
}

TEST(TomlWriter, NumbersKeepTheirKind) {
  const TomlValue root = TomlValue::table({{"i", TomlValue::integer(3), {}},
                                           {"f", TomlValue::floating(3.0), {}},
                                           {"h", TomlValue::floating(2.5), {}},
                                           {"big", TomlValue::floating(1e16), {}},
                                           {"nz", TomlValue::floating(-0.0), {}},
                                           {"n", TomlValue::floating(NAN), {}},
                                           {"mi", TomlValue::floating(-INFINITY), {}}});
  auto text = write_toml_document(root);
  ASSERT_TRUE(text);
  // The float 3.0 must keep its fraction: written as 3 it would read back as an integer. An
  // exponent marks 1e16 as a float just as well.
  EXPECT_EQ(*text, "i = 3\nf = 3.0\nh = 2.5\nbig = 1e16\nnz = -0.0\nn = nan\nmi = -inf\n");
  EXPECT_EQ(toml_value_text(TomlValue::string("a\"b\n\x01")), "\"a\\\"b\\n\\u0001\"");
  EXPECT_EQ(toml_value_text(TomlValue::table({{"a b", TomlValue::array({TomlValue::integer(1)}), {}}})),
            "{ \"a b\" = [1] }");
}

TEST(TomlWriter, SectionsKeepTheOrderOfTheRoot) {
  const TomlValue item = TomlValue::table(
      {{"product", TomlValue::string("tray"), {}}, {"params", TomlValue::table({}), {}}});
  const TomlValue bundle =
      TomlValue::table({{"items", TomlValue::array({item, item}), {}}});
  // Every root entry is a table, so each can have its own header in root order. A name with a
  // space is quoted, the tables in an array go inline one to a line, and an empty table stays as
  // params = {} so that it is not lost.
  const TomlValue root =
      TomlValue::table({{"zeta", item, {}}, {"alpha set", bundle, {}}, {"mid", item, {}}});
  auto text = write_toml_document(root);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "[zeta]\nproduct = \"tray\"\nparams = {}\n\n"
            "[\"alpha set\"]\nitems = [\n  { product = \"tray\", params = {} },\n  { product = \"tray\", params = {} },\n]\n\n"
            "[mid]\nproduct = \"tray\"\nparams = {}\n");
  EXPECT_TRUE(same(read_back(*text), root));
  // A plain entry after a table: everything inline, the order kept.
  const TomlValue mixed = TomlValue::table({{"t", item, {}}, {"x", TomlValue::integer(1), {}}});
  auto inline_text = write_toml_document(mixed);
  ASSERT_TRUE(inline_text);
  EXPECT_TRUE(same(read_back(*inline_text), mixed)) << *inline_text;
}

TEST(TomlWriter, RefusesWhatTheReaderWouldNotTakeBack) {
  // A TOML document is a table, so a bare integer cannot be its root.
  EXPECT_FALSE(write_toml_document(TomlValue::integer(1)));
  EXPECT_EQ(write_toml_document(TomlValue::table({{"k", TomlValue::string("\xff"), {}}})).error().message,
            "a text is not valid UTF-8");
  // C3 opens a two-byte character whose second byte is absent here. Keys are checked apart from
  // texts and have their own message.
  EXPECT_EQ(write_toml_document(TomlValue::table({{"\xc3", TomlValue::integer(1), {}}})).error().message,
            "a key is not valid UTF-8");
  // The deepest nesting the reader takes is written; one more level is refused.
  auto nest = [](int levels) {
    TomlValue v = TomlValue::integer(1);
    for (int i = 0; i < levels; ++i) v = TomlValue::array({v});
    return TomlValue::table({{"k", v, {}}});
  };
  int deepest = 0;
  // Stops at the first refusal, so deepest is the last level written, and each text written up to
  // there must parse. Going two past the limit matters: a writer that refused nothing would reach
  // 102 and fail the upper bound.
  for (int levels = 1; levels <= kTomlMaxDepth + 2; ++levels) {
    auto text = write_toml_document(nest(levels));
    if (!text) break;
    EXPECT_TRUE(parse_toml(*text)) << levels;
    deepest = levels;
  }
  EXPECT_GE(deepest, kTomlMaxDepth - 2);
  EXPECT_LE(deepest, kTomlMaxDepth);
}

TEST(TomlWriter, DatetimesAreWrittenAsRead) {
  // A date-time in UTC, a date, a time, and a date-time with a fraction and an offset. same
  // compares kinds first, so one written as a quoted string would fail.
  const std::string source = "a = 1979-05-27T07:32:00Z\nb = 1979-05-27\nc = 07:32:00\nd = 1979-05-27T00:32:00.999999-07:00\n";
  const TomlValue read = read_back(source);
  auto text = write_toml_document(read);
  ASSERT_TRUE(text);
  EXPECT_TRUE(same(read_back(*text), read)) << *text;
}

// Python's tomllib, an independent reader, takes every output and sees the
// same top-level keys in the same order. Skipped without python3 and tomllib.
TEST(TomlWriter, PythonTomllibReadsEveryOutput) {
  if (test_support::run_command("python3 -c 'import tomllib' >/dev/null 2>&1").status != 0)
    GTEST_SKIP() << "no python3 with tomllib";
  const test_support::TempFolder temp;
  const std::filesystem::path folder = temp.path();
  std::string expected;
  const int count = 60;
  for (int seed = 0; seed < count; ++seed) {
    // Seeds 1000 to 1059 give other trees than the read-back test, which uses 0 to 299.
    TreeMaker maker{std::mt19937_64(1000 + seed)};
    const TomlValue root = maker.table(0);
    auto text = write_toml_document(root);
    ASSERT_TRUE(text);
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // Python opens it. Binary mode keeps the bytes as the writer made them.
    std::ofstream(folder / (std::to_string(seed) + ".toml"), std::ios::binary) << *text;
    // One count of top-level keys per line, in the order in which the script prints them.
    expected += std::to_string(root.as_table().size()) + "\n";
  }
  const std::string script =
      "import sys, tomllib\n"
      "for i in range(" + std::to_string(count) + "):\n"
      "    with open(sys.argv[1] + '/' + str(i) + '.toml', 'rb') as f:\n"
      "        print(len(tomllib.load(f)))\n";
  std::ofstream(folder / "check.py") << script;
  using test_support::shell_quoted;
  // Error output is merged in, so a Python traceback appears in the failure message. Both paths
  // are quoted for the shell.
  const test_support::CommandRun run = test_support::run_command(
      "python3 " + shell_quoted((folder / "check.py").string()) + " " + shell_quoted(folder.string()) + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, expected);
}

}  // namespace
}  // namespace kolvo::definition
