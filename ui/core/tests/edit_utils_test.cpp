/*
 * Checks small helpers for editing JSON objects and for keeping a list of recent paths. Both JSON
 * helpers preserve the place of a key that already exists, which matters because ordered_json
 * writes keys in insertion order.
 */
#include "ui/core/edit_utils.h"

#include <gtest/gtest.h>

namespace kolvo::ui {
namespace edit_utils_test {

using Json = nlohmann::ordered_json;

TEST(JsonSetOrClear, BlankTextsAndNullStoreNull) {
  struct Case {
    Json value;
    Json stored;
  };
  // The ideographic space U+3000 counts as blank. "0", false and an empty array are real values
  // and are kept, and " a " is stored without trimming.
  const Case cases[] = {
      {"   ", nullptr}, {"\u3000\t", nullptr}, {"", nullptr}, {nullptr, nullptr},
      {"0", "0"},      {false, false},         {Json::array(), Json::array()}, {" a ", " a "},
  };
  for (const Case& c : cases) {
    Json object = Json::object();
    json_set_or_clear(object, "K", c.value);
    EXPECT_EQ(object, (Json{{"K", c.stored}})) << c.value.dump();
  }
  Json object = {{"a", 1}, {"b", 2}};
  json_set_or_clear(object, "a", "x");
  EXPECT_EQ(object.dump(), R"({"a":"x","b":2})");
}

TEST(JsonMapExtend, LaterPairsWinInTheirFirstPlace) {
  Json object = Json::object();
  const std::vector<std::pair<std::string, Json>> pairs = {{"a", 1}, {"b", 2}, {"a", 3}, {"c", ""}};
  // Unlike json_set_or_clear, this stores an empty text as it is.
  json_map_extend(object, pairs);
  EXPECT_EQ(object.dump(), R"({"a":3,"b":2,"c":""})");
}

TEST(NormalizePath, AbsoluteAndLexicallyNormal) {
  EXPECT_EQ(normalize_path("/w/./d/../box"), std::filesystem::path("/w/box"));
  EXPECT_EQ(normalize_path("/../x"), std::filesystem::path("/x"));
  // The trailing slash goes too, which lexically_normal alone would keep.
  EXPECT_EQ(normalize_path("/a//b/"), std::filesystem::path("/a/b"));
  // Joining an empty path to the current directory would name that directory, so it has to stay
  // empty.
  EXPECT_EQ(normalize_path(""), std::filesystem::path());
  EXPECT_EQ(normalize_path("designs/../box.kolvo"), std::filesystem::current_path() / "box.kolvo");
}

TEST(EntriesExceptPath, ComparesComponentsWithCase) {
  const std::vector<RecentEntry> entries = {{"/a/b", 1}, {"/a/./b/", 2}, {"//a//b", 3}, {"/a/c", 4}, {"/A/b", 5}};
  // All three spellings of /a/b are dropped, not just the first.
  EXPECT_EQ(entries_except_path(entries, "/a/b"), (std::vector<RecentEntry>{{"/a/c", 4}, {"/A/b", 5}}));
  EXPECT_EQ(entries_except_path(entries, "/z").size(), entries.size());
}

}  // namespace edit_utils_test
}  // namespace kolvo::ui
