// The fixed patterns by matching: their cases under PCRE2, the same searches
// under Python's re, and eight threads using them first at once.
#include "server/cam/nested/text_patterns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/cam/nested/nested_shapes.h"
#include "server/cam/nested/tests/python_regex.h"

namespace kolvo::server {
namespace text_patterns_test {

using Groups = std::vector<std::optional<std::string>>;

// Copies each match into strings of its own, so the result does not depend on the searched text.
// Entry 0 is the whole match, and a row has four entries whatever the pattern, which is why the
// element case below ends in two empty ones.
std::vector<Groups> all_matches(const TextPattern& pattern, std::string_view text) {
  std::vector<Groups> out;
  PatternSearch search(pattern, text);
  while (std::optional<PatternMatch> m = search.next()) {
    Groups groups;
    // A group that took no part stays nullopt, distinct from one that matched the empty string, as
    // in d="".
    for (const auto& g : m->groups) groups.push_back(g ? std::optional<std::string>(*g) : std::nullopt);
    out.push_back(groups);
  }
  return out;
}

// Holds a reference, so the pattern must outlive the row.
struct Named {
  const char* name;
  const TextPattern& pattern;
  // Capture groups without the whole match; it trims the fixed-length rows to the length Python
  // reports.
  std::size_t groups;
};

std::vector<Named> patterns() {
  return {{"element", path_element_pattern(), 1},     {"class", class_attribute_pattern(), 1},
          {"id", id_attribute_pattern(), 1},          {"d", path_data_attribute_pattern(), 1},
          {"token", path_data_token_pattern(), 0},    {"depth", depth_word_pattern(), 1},
          {"view box", view_box_pattern(), 2}};
}

// Pins the exact text of the patterns. The Python comparison sends the same source() to the other
// engine, so an edit to a pattern shows up here first.
TEST(TextPatterns, LiteralTexts) {
  EXPECT_EQ(path_element_pattern().source(), R"(<path\b([^>]*)/>)");
  EXPECT_EQ(class_attribute_pattern().source(), "\\bclass=\"([^\"]*)\"");
  EXPECT_EQ(id_attribute_pattern().source(), "\\bid=\"([^\"]*)\"");
  EXPECT_EQ(path_data_attribute_pattern().source(), "\\bd=\"([^\"]*)\"");
  EXPECT_EQ(path_data_token_pattern().source(), R"([MLAZ]|-?\d+\.?\d*(?:[eE]-?\d+)?)");
  EXPECT_EQ(depth_word_pattern().source(), R"(\bdepth@([0-9]+(?:\.[0-9]+)?))");
  EXPECT_EQ(view_box_pattern().source(), "viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\"");
}

// The token count of 9 comes from M, 0, 0, L, 1e1, -5.5, 3, A and 1.5e-2: the h is skipped but its
// number still counts.
TEST(TextPatterns, Cases) {
  using O = std::optional<std::string>;
  // Pattern 1: self-closing only; a ">" inside the attributes ends the element.
  EXPECT_EQ(all_matches(path_element_pattern(), R"(<path d="M0 0"/> <path d="M1 1"></path> <path title="a>b" d=""/>)"),
            (std::vector<Groups>{{O(R"(<path d="M0 0"/>)"), O(R"( d="M0 0")"), {}, {}}}));
  // No word boundary lies between the h and the w of pathway, so \b refuses it.
  EXPECT_TRUE(all_matches(path_element_pattern(), "<pathway d=\"\"/>").empty());
  // A negated class takes line ends.
  EXPECT_EQ(all_matches(path_element_pattern(), "<path\nd=\"\"\n/>").size(), 1u);
  // Pattern 7.
  const auto box = view_box_pattern().first_match(R"(<svg viewBox="0 0 600 300.5" width="600mm">)");
  // Must stop the test, since the next lines dereference the match.
  ASSERT_TRUE(box);
  EXPECT_EQ(*box->groups[1], "600");
  EXPECT_EQ(*box->groups[2], "300.5");
  EXPECT_FALSE(view_box_pattern().first_match(R"(<svg viewBox="10 0 600 300">)"));
  // Pattern 5: leftmost-first and greedy; lower-case commands and H are no tokens.
  EXPECT_EQ(all_matches(path_data_token_pattern(), "M0,0 L1e1,-5.5 h 3 A1.5e-2").size(), 9u);
  // Pattern 6: a word boundary before depth.
  EXPECT_FALSE(depth_word_pattern().first_match("xdepth@3"));
  EXPECT_EQ(*depth_word_pattern().first_match("pin depth@12.7 depth@4")->groups[1], "12.7");
  // A hyphen is no word character, so the boundary before depth holds; the fraction needs a digit
  // after the point, so .x is left out.
  EXPECT_EQ(*depth_word_pattern().first_match("a-depth@3.x")->groups[1], "3");
}

// Seven patterns over eight texts give 56 cases. The last text stresses number splitting:
// M1-2-3e-4e5 gives M, 1, -2, -3e-4 and 5.
TEST(TextPatterns, PythonFindsTheSameMatches) {
  const std::vector<std::string> texts = {
      "",
      R"(<svg viewBox="0 0 600 300.5"><g class="cut"><path class="cut contour_inside" id="p0-cut-0" d="M 0 0 L 100 0 L 100 100 L 0 100 Z"/></g></svg>)",
      R"(<path class='cut' id="a" d="M0,0 L1e1,0 L10,-5.5"/><path d="M 0 0 A 5 5 0 0 1 10 0 L 10 10 Z" id="b" class="cut"/>)",
      R"(<path xclass="cut" xid="q" xd="M0 0"/> <path data-d="1" d="-1.5E-3 .5 7. -0"/>)",
      "<path\nclass=\"cut\"\nd=\"M 1 2\"\n/><path></path><path id=\"x>y\"/>",
      "pin depth@12.7 xdepth@3 depth@.5 depth@-2 depth@3.25.1 _depth@9 depth@4",
      "viewBox=\"0 0 600 300.5\" viewBox=\"0 0 1..2 3\" viewBox=\"1 0 2 3\"",
      "M1-2-3e-4e5 Z L 1.e-2 AZ MLAZmlaz 12345678901234567890",
  };
  nlohmann::ordered_json cases = nlohmann::ordered_json::array();
  for (const Named& named : patterns()) {
    for (const std::string& text : texts) {
      // Made an array explicitly: a default json value is null, which would not equal the empty
      // list Python returns when nothing matches.
      nlohmann::ordered_json want = nlohmann::ordered_json::array();
      for (const Groups& m : all_matches(named.pattern, text)) {
        nlohmann::ordered_json row = nlohmann::ordered_json::array();
        for (std::size_t g = 0; g <= named.groups; ++g)
          row.push_back(m[g] ? nlohmann::ordered_json(*m[g]) : nlohmann::ordered_json(nullptr));
        want.push_back(row);
      }
      cases.push_back({{"pattern", std::string(named.pattern.source())}, {"text", text}, {"mode", "all"}, {"want", want}});
    }
  }
  // A python3 that is missing or fails also returns text, so the test fails then instead of
  // passing unchecked.
  EXPECT_EQ(testing::python_disagreements(cases), "");
}

// Under ctest each test runs in a process of its own, so the threads below
// are the first users; run with the others, the patterns may be compiled
// already and the count must simply not grow.
TEST(TextPatterns, EightThreadsFirstUseCompileEachPatternOnce) {
  // Taken before any pattern is used here, so that the growth can be measured even when earlier
  // tests in the process compiled some.
  const std::size_t before = text_pattern_compilations();
  const std::string svg =
      R"(<svg viewBox="0 0 600 300"><path class="cut contour_inside pocket-fully" id="a-cut-0" d="M 0 0 L 100 0 L 100 100 L 0 100 Z"/>)"
      R"(<path class="cut contour_outside" id="b-outline" d="M 10 10 L 20 10 L 20 20 Z"/> depth@6.5</svg>)";
  // Must equal the number of threads started: each takes one off and spins until it reaches 0, so
  // a larger value would leave them spinning for good.
  std::atomic<int> waiting{8};
  // Sized up front so that each thread writes only its own slot; no lock is needed because the
  // vectors never grow.
  std::vector<std::vector<NestedShape>> shapes(8);
  std::vector<std::string> depths(8);
  std::vector<std::string> widths(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();  // all eight start together
      shapes[t] = read_nested_shapes(svg);
      depths[t] = std::string(*depth_word_pattern().first_match(svg)->groups[1]);
      widths[t] = std::string(*view_box_pattern().first_match(svg)->groups[1]);
    });
  }
  // The results and the final count may be read only after every join.
  for (std::thread& thread : threads) thread.join();
  const std::size_t after = text_pattern_compilations();
  EXPECT_LE(after - before, 7u);
  // From a zero start the count must be exactly 7; two threads compiling the same pattern would
  // push it higher.
  if (before == 0) {
    EXPECT_EQ(after, 7u) << "each of the seven patterns compiled once";
  }
  // Guards against eight equal but empty results, which the comparisons below would accept.
  ASSERT_EQ(shapes[0].size(), 2u);
  for (int t = 1; t < 8; ++t) {
    // The defaulted equality covers id, vertices, bounds and both flags.
    EXPECT_EQ(shapes[t], shapes[0]);
    EXPECT_EQ(depths[t], depths[0]);
    EXPECT_EQ(widths[t], "600");
  }
  EXPECT_EQ(depths[0], "6.5");
  for (const Named& named : patterns()) (void)named.pattern.first_match("");
  EXPECT_EQ(text_pattern_compilations(), after) << "later uses compile nothing";
}

}  // namespace text_patterns_test
}  // namespace kolvo::server
