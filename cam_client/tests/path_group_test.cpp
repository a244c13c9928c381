#include "cam_client/records/path_group.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/tests/sources.h"

namespace kolvo::cam_client {
namespace path_group_test {

PathGroupDto group(std::string id, std::vector<std::string> path_ids = {}, std::vector<PathGroupDto> children = {}) {
  PathGroupDto g;
  g.id = std::move(id);
  g.path_ids = std::move(path_ids);
  g.children = std::move(children);
  return g;
}

TEST(PathGroupRecord, ReadsFromEverySource) {
  PathGroupDto tree = group("top", {"p1"}, {group("mid", {}, {group("leaf", {"p2", "p3"})})});
  tree.name = "Outer";
  struct Case {
    const char* input;
    std::optional<PathGroupDto> group;
    const char* text_message;
    const char* value_message;
  };
  const std::vector<Case> cases = {
      {"{}", PathGroupDto{}, nullptr, nullptr},
      {R"({"id":"top","name":"Outer","path_ids":["p1"],"children":[{"id":"mid","children":[)"
       R"(["leaf","",["p2","p3"]]]}]})",
       tree, nullptr, nullptr},
      {R"({"children":null})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 13",
       "invalid type: null, expected a sequence"},
      {R"({"path_ids":null})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 13",
       "invalid type: null, expected a sequence"},
      {R"({"path_ids":["a",3]})", std::nullopt, "invalid type: integer `3`, expected a string at line 1 column 18",
       "invalid type: integer `3`, expected a string"},
      {R"({"children":[{"children":[{"name":false}]}]})", std::nullopt,
       "invalid type: boolean `false`, expected a string at line 1 column 35",
       "invalid type: boolean `false`, expected a string"},
  };
  std::vector<testing::Row<PathGroupDto>> rows;
  for (const Case& c : cases)
    rows.push_back({c.input, c.group, c.text_message ? c.text_message : "", c.value_message ? c.value_message : ""});
  testing::check_record_rows(path_group_spec(), rows);
  Result<std::vector<PathGroupDto>> list =
      read_path_groups_payload(nlohmann::ordered_json::parse(R"([{"id":"a"},{"id":"b"},{"id":5}])"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message, "invalid type: integer `5`, expected a string");
}

TEST(PathGroupList, EditsActOnEveryTopLevelMatchOnly) {
  const std::vector<PathGroupDto> start = {group("g0"), group("g1", {"old"}), group("g2", {}, {group("g1", {"child"})}),
                                           group("g1"), group("g3")};
  std::vector<PathGroupDto> groups = start;
  set_group_path_ids(groups, "g1", {"p1", "p2"});
  EXPECT_EQ(groups[1].path_ids, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(groups[3].path_ids, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(groups[2].children[0].path_ids, (std::vector<std::string>{"child"}));
  EXPECT_TRUE(groups[0].path_ids.empty());

  rename_group(groups, "g1", "Renamed");
  EXPECT_EQ(groups[1].name, "Renamed");
  EXPECT_EQ(groups[3].name, "Renamed");
  EXPECT_EQ(groups[2].children[0].name, "");

  remove_group(groups, "g1");
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].id, "g0");
  EXPECT_EQ(groups[1].id, "g2");
  EXPECT_EQ(groups[1].children.size(), 1u);
  EXPECT_EQ(groups[2].id, "g3");
  const std::vector<PathGroupDto> before = groups;
  remove_group(groups, "G1");
  EXPECT_EQ(groups, before);
  EXPECT_NE(groups, start);
}

TEST(PathGroupRecord, DeepTreesCopyCompareAndReleaseWithoutRecursion) {
  constexpr std::size_t kLevels = 200000;
  PathGroupDto root = group("0", {"p"});
  PathGroupDto* deepest = &root;
  for (std::size_t at = 1; at < kLevels; ++at) {
    deepest->children.push_back(group(std::to_string(at)));
    deepest->children.push_back(group("side"));
    deepest = &deepest->children.front();
  }
  PathGroupDto copy = root;
  EXPECT_EQ(copy, root);
  deepest->name = "changed";
  EXPECT_NE(copy, root);
  PathGroupDto assigned;
  assigned = copy;
  EXPECT_EQ(assigned, copy);
  assigned = PathGroupDto{};
  EXPECT_TRUE(assigned.children.empty());
}

}  // namespace
}  // namespace kolvo::cam_client

namespace kolvo::cam_client {
namespace path_group_test {

TEST(PathGroupRecord, AnUnknownKeysValueIsSkippedAtAnyDepth) {
  for (std::size_t depth : {126u, 127u, 128u, 100000u}) {
    SCOPED_TRACE(depth);
    const std::string text = R"({"id":"g","extra":)" + std::string(depth, '[') + std::string(depth, ']') +
                             R"(,"more":{"a":[{"b":"]"}]},"name":"n"})";
    Result<PathGroupDto> from_text = decode_path_group(text);
    ASSERT_TRUE(from_text) << from_text.error().message;
    EXPECT_EQ(from_text->id, "g");
    EXPECT_EQ(from_text->name, "n");
    // nlohmann copies a tree by recursion, so the value tree stays shallow.
    if (depth > 128) continue;
    Result<PathGroupDto> from_value = read_path_group_payload(nlohmann::ordered_json::parse(text));
    ASSERT_TRUE(from_value) << from_value.error().message;
    EXPECT_EQ(*from_value, *from_text);
  }
  // Skipped values must still be well formed.
  Result<PathGroupDto> broken = decode_path_group(R"({"extra":[[1,]],"id":"g"})");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message, "trailing comma at line 1 column 14");
  // Known members still count every level: children nested past the bound fail.
  std::string deep;
  for (int at = 0; at < 64; ++at) deep += R"({"children":[)";
  deep += "{}";
  for (int at = 0; at < 64; ++at) deep += "]}";
  Result<PathGroupDto> too_deep = decode_path_group(deep);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message.substr(0, 24), "recursion limit exceeded");
  Result<PathGroupDto> too_deep_value = read_path_group_payload(nlohmann::ordered_json::parse(deep));
  ASSERT_FALSE(too_deep_value);
  EXPECT_EQ(too_deep_value.error().message, "recursion limit exceeded");
}

}  // namespace
}  // namespace kolvo::cam_client
