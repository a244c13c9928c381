// Selector patterns: the texts byte for byte, and what they select, matched
// at the start of each attribute value under PCRE2 and under Python's re;
// words, blocks, keys and ids with regex metacharacters match only themselves.
#include "server/cam/send/selector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/cam/nested/tests/python_regex.h"
#include "server/cam/send/pocket_clear.h"
#include "server/cam/send/tests/pcre2_start.h"

namespace kolvo::server {
namespace selector_test {

using Tags = std::map<std::string, std::string>;

using testing::pcre2_matches_start;
using testing::unslashed;

// Required words become lookaheads at the start of the pattern, so they may stand anywhere in the
// class, while class_word and token are consumed in that order. The key goes into a separate id
// pattern that demands a hyphen after it. With block left unset, the pattern says nothing about
// "blk-" words.
TEST(SelectorTags, FullPatternsByteForByte) {
  SelectorSpec auto_tabs;
  auto_tabs.class_word = "cut";
  auto_tabs.token = "contour_inside";
  auto_tabs.owner_key = "A1";
  auto_tabs.required_first = "holdtabs-auto";
  auto_tabs.required_second = "hta-small";
  EXPECT_EQ(selector_tags(auto_tabs),
            (Tags{{"class", R"(/(?=.*\bholdtabs-auto\b)(?=.*\bhta-small\b).*\bcut\b.*\bcontour_inside\b.*/)"},
                  {"id", "/A1-.*/"}}));

  // The empty excluded word and the empty required_first leave no trace in the expected text,
  // since an empty word gives no group. The owner "board" yields no id entry. Its class pattern
  // instead refuses text containing "part-", which keeps the parts' paths out.
  const std::vector<std::string> excluded = {"", "from-back"};
  SelectorSpec board_pocket;
  board_pocket.class_word = "cut";
  board_pocket.token = "pocket";
  board_pocket.owner_key = "board";
  board_pocket.excluded = excluded;
  board_pocket.required_first = "";
  EXPECT_EQ(selector_tags(board_pocket),
            (Tags{{"class", R"(/(?!.*\bfrom-back\b)(?!.*part-).*\bcut\b.*\bpocket\b.*/)"}}));
}

// The groups come in a fixed order: required words, excluded words, the block ban, then the two
// words. Because both words are "engrave" here and each is consumed, the class text must hold the
// word twice to match.
TEST(SelectorTags, BlocksKeysAndOrder) {
  const std::vector<std::string> excluded = {"holding"};
  SelectorSpec wanted;
  wanted.class_word = "engrave";
  wanted.token = "engrave";
  wanted.owner_key = "1.2";
  wanted.excluded = excluded;
  wanted.required_first = "x";
  wanted.required_second = "y";
  // An empty block differs from an unset one: it adds the "blk-" ban, so paths that carry a block
  // are refused.
  wanted.block = "";
  EXPECT_EQ(selector_tags(wanted),
            (Tags{{"class", R"(/(?=.*\bx\b)(?=.*\by\b)(?!.*\bholding\b)(?!.*blk-).*\bengrave\b.*\bengrave\b.*/)"},
                  {"id", R"(/1\.2-.*/)"}}));
  // Only the block changes here. A named block replaces the ban with a consumed word at the end,
  // so it must follow the other two words in the class.
  wanted.block = "logo";
  EXPECT_EQ(selector_tags(wanted).at("class"),
            R"(/(?=.*\bx\b)(?=.*\by\b)(?!.*\bholding\b).*\bengrave\b.*\bengrave\b.*\bblk-logo\b.*/)");
}

// The slash is escaped because it delimits the pattern text. Hyphen, underscore and "@" stay as
// they are, being literal outside a bracket class. The backslash in the second input is doubled,
// so it matches itself.
TEST(RegexLiteral, EscapesMetacharactersAndSlash) {
  EXPECT_EQ(regex_literal("A1-b_c.d@6"), R"(A1-b_c\.d@6)");
  EXPECT_EQ(regex_literal(R"(a(b[c]{d}|e*f+g?h^i$j\k/l)"), R"(a\(b\[c\]\{d\}\|e\*f\+g\?h\^i\$j\\k\/l)");
}

// One path against one set of patterns. The two texts are the path's attribute values, and the
// verdict covers all patterns in the tags together, not each one alone.
struct SelectCase {
  const char* what;
  Tags tags;
  const char* class_text;
  const char* id;
  bool selected;
};

// Both engines, each value at the start of its attribute; the table's answer
// is checked under PCRE2 here and the same matches under Python.
void check_selections(const std::vector<SelectCase>& cases) {
  nlohmann::ordered_json python = nlohmann::ordered_json::array();
  for (const SelectCase& c : cases) {
    bool all = true;
    for (const auto& [attribute, value] : c.tags) {
      // An attribute other than "class" is matched against the id, so the tags in a case should
      // hold only these two names.
      const std::string text = attribute == "class" ? c.class_text : c.id;
      // The match runs before it is combined with the earlier results, so a pattern still gets its
      // Python row when a previous one has failed.
      const bool matched = pcre2_matches_start(unslashed(value), text);
      all = all && matched;
      // The expected value is the PCRE2 result for this single pattern, because the table states
      // only the combined verdict. The Python run therefore tests that the engines agree pattern
      // by pattern.
      python.push_back({{"pattern", unslashed(value)}, {"text", text}, {"mode", "start"}, {"want", matched}});
    }
    EXPECT_EQ(all, c.selected) << c.what << ": class " << c.class_text << ", id " << c.id;
  }
  EXPECT_EQ(testing::python_disagreements(python), "");
}

TEST(SelectorTags, SelectTheIntendedPathsUnderBothEngines) {
  // The block is optional so that a case can tell "not asked" (nullopt) from "must have none"
  // (empty). The excluded words arrive as a span, which owns nothing, so callers pass a vector
  // that outlives the call.
  const auto tags = [](std::string_view word, std::string_view token, std::string_view key,
                       std::optional<std::string_view> block = std::nullopt,
                       std::span<const std::string> excluded = {},
                       std::optional<std::string_view> first = std::nullopt) {
    SelectorSpec wanted;
    wanted.class_word = word;
    wanted.token = token;
    wanted.owner_key = key;
    wanted.block = block;
    wanted.excluded = excluded;
    wanted.required_first = first;
    return selector_tags(wanted);
  };
  const std::vector<std::string> from_back = {"from-back"};
  // The word boundary after "pocket" refuses "pocketed", and the hyphen after the key refuses both
  // "A10-1" and a plain "A1".
  const Tags part_pocket = tags("cut", "pocket", "A1");
  // There is no id pattern for the board, so the id "b-1" plays no role and the class alone
  // decides these cases.
  const Tags board_pocket = tags("cut", "pocket", "board", std::nullopt, from_back);
  // The parenthesis must be escaped to match itself; unescaped it would open a group and leave the
  // pattern invalid.
  const Tags odd_block = tags("engrave", "text", "A1", "a(b");
  const Tags no_block = tags("engrave", "text", "board", "");
  const Tags held = tags("cut", "contour_inside", "K", std::nullopt, {}, "holdtabs");
  // The class in these cases has no "part-" word and is still accepted: for a part, ownership is
  // settled by the id pattern alone.
  const Tags dotted = tags("cut", "pocket", "1.2");
  const std::vector<std::string> odd_ids = {"x/y", "A1-cut.0"};
  // The exclusions are added to finished tags. "A1-cut.0" is refused by its escaped point, while
  // "A1-cut-0" and "A1-cutx0" pass on to the key pattern.
  const Tags excluded_ids = exclude_ids(tags("cut", "contour_inside", "A1"), odd_ids);
  check_selections({
      {"word order", part_pocket, "pocket cut part-A1", "A1-1", false},
      {"cut, part, pocket", part_pocket, "cut part-A1 pocket", "A1-1", true},
      {"another part's id", part_pocket, "cut part-A1 pocket", "A2-1", false},
      {"a longer key", part_pocket, "cut part-A1 pocket", "A10-1", false},
      {"the key's own id without hyphen", part_pocket, "cut part-A1 pocket", "A1", false},
      {"pocketed is no pocket", part_pocket, "cut part-A1 pocketed", "A1-1", false},
      {"a board pocket", board_pocket, "cut pocket", "b-1", true},
      {"a part's pocket is not the board's", board_pocket, "cut pocket part-A1", "b-1", false},
      {"from the back", board_pocket, "cut pocket from-back", "b-1", false},
      {"block a(b", odd_block, "engrave text part-A1 blk-a(b", "A1-1", true},
      {"block ab", odd_block, "engrave text part-A1 blk-ab", "A1-1", false},
      {"block a", odd_block, "engrave text part-A1 blk-a", "A1-1", false},
      {"block before the words", odd_block, "blk-a(b engrave text part-A1", "A1-1", false},
      {"no block wanted", no_block, "engrave text", "e-1", true},
      {"no block wanted, one given", no_block, "engrave text blk-x", "e-1", false},
      // "\b" stops at "-": the word holdtabs also takes holdtabs-auto.
      {"holdtabs takes holdtabs-auto", held, "cut contour_inside holdtabs-auto", "K-1", true},
      {"holdtabs missing", held, "cut contour_inside", "K-1", false},
      {"a dotted key", dotted, "cut pocket", "1.2-0", true},
      {"a dotted key matches no other character", dotted, "cut pocket", "1x2-0", false},
      {"excluded id x/y", excluded_ids, "cut contour_inside", "x/y", false},
      {"excluded id x/y stops at a word boundary", excluded_ids, "cut contour_inside", "x/yz", false},
      {"excluded id with a point", excluded_ids, "cut contour_inside", "A1-cut.0", false},
      {"another id of the part stays", excluded_ids, "cut contour_inside", "A1-cut-0", true},
      {"a point excluded only as a point", excluded_ids, "cut contour_inside", "A1-cutx0", true},
  });
}

// Only the id value is rewritten, with one negative lookahead per excluded id in list order,
// placed before the key. An empty list changes nothing.
TEST(ExcludeIds, PrefixGroups) {
  const Tags part = {{"class", "/c/"}, {"id", "/A1-.*/"}};
  EXPECT_EQ(exclude_ids(part, {}), part);
  const std::vector<std::string> two = {"A1-cut-0", "A1-cut.1"};
  EXPECT_EQ(exclude_ids(part, two).at("id"), R"(/(?!A1-cut-0\b)(?!A1-cut\.1\b)A1-.*/)");
  // Tags without an id stay as they are; no id entry is created to hold the exclusions.
  const Tags board = {{"class", "/c/"}};
  EXPECT_EQ(exclude_ids(board, two), board);
  // A value without a leading slash comes out with one, and the group still stands ahead of the
  // key.
  EXPECT_EQ(exclude_ids({{"id", "A1-.*/"}}, std::vector<std::string>{"x"}).at("id"), R"(/(?!x\b)A1-.*/)");
}

}  // namespace selector_test
}  // namespace kolvo::server
