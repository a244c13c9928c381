#include "api_model/merge_patch.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

namespace kolvo::api_model {
namespace merge_patch_test {

using nlohmann::ordered_json;

TEST(MergePatch, FollowsTheRfcRules) {
  struct Case {
    const char* target;  // "absent": no target
    const char* patch;
    const char* merged;
  };
  const Case cases[] = {
      {R"({"a":1,"b":2})", R"({"b":null,"c":3})", R"({"a":1,"c":3})"},
      {R"({"a":1})", R"({"a":{"x":1}})", R"({"a":{"x":1}})"},
      {R"({"a":1})", "[1,2]", "[1,2]"},
      {R"({"a":1})", "null", "null"},
      {R"({"a":1})", "5", "5"},
      {"absent", R"({"a":null,"b":1})", R"({"b":1})"},
      {R"("text")", R"({"a":null,"b":1})", R"({"b":1})"},
      {"[1]", R"({"b":{"c":null}})", R"({"b":{}})"},
      {R"({"a":1,"b":[1]})", "{}", R"({"a":1,"b":[1]})"},
      {"7", "{}", "{}"},
      {R"({"tabs":{"enabled":true,"size":4}})", R"({"tabs":{"size":5}})", R"({"tabs":{"enabled":true,"size":5}})"},
      {R"({"l":[1,2]})", R"({"l":[3]})", R"({"l":[3]})"},
      // A name removed and set again in one patch is appended; kept members keep their order.
      {R"({"a":1,"b":2,"c":3})", R"({"a":null,"d":4})", R"({"b":2,"c":3,"d":4})"},
      {R"({"a":{"x":1,"y":2}})", R"({"a":{"x":null,"z":{"q":null}}})", R"({"a":{"y":2,"z":{}}})"},
      {R"({"n":1.0})", R"({"n":1})", R"({"n":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " + " + c.patch);
    const bool absent = std::string(c.target) == "absent";
    const ordered_json target = absent ? ordered_json() : ordered_json::parse(c.target);
    const ordered_json patch = ordered_json::parse(c.patch);
    const ordered_json before_target = target, before_patch = patch;
    const ordered_json merged = apply_merge_patch(absent ? nullptr : &target, patch);
    EXPECT_EQ(merged.dump(), ordered_json::parse(c.merged).dump());
    // Integer and float kinds come through as the patch wrote them.
    EXPECT_EQ(target, before_target);
    EXPECT_EQ(patch, before_patch);
  }
}

TEST(MergePatch, ManyMembersMergeInLinearTime) {
  // Fifty thousand names each way: a member-by-member search of the target
  // would take minutes under the sanitizers.
  ordered_json target = ordered_json::object();
  ordered_json patch = ordered_json::object();
  auto& into_target = target.get_ref<ordered_json::object_t&>();
  auto& into_patch = patch.get_ref<ordered_json::object_t&>();
  constexpr int kCount = 50000;
  for (int i = 0; i < kCount; ++i) into_target.emplace_back("k" + std::to_string(i), i);
  for (int i = 0; i < kCount; ++i) {
    if (i % 2 == 0) into_patch.emplace_back("k" + std::to_string(i), nullptr);
    into_patch.emplace_back("n" + std::to_string(i), -i);
  }
  const ordered_json merged = apply_merge_patch(&target, patch);
  ASSERT_EQ(merged.size(), static_cast<std::size_t>(kCount / 2 + kCount));
  auto at = merged.begin();
  EXPECT_EQ(at.key(), "k1");
  EXPECT_EQ(merged.get_ref<const ordered_json::object_t&>().back().first, "n" + std::to_string(kCount - 1));
}

}  // namespace
}  // namespace kolvo::api_model
