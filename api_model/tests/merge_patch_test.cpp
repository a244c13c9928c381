#include "api_model/merge_patch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

// The value with its object members in name order, through nlohmann's sorted
// object type; dump keeps "1" and "1.0" apart, so two texts are equal exactly
// when the values are equal with member order ignored.
std::string sorted_text(const ordered_json& value) { return nlohmann::json::parse(value.dump()).dump(); }

TEST(MakeMergePatch, SendsOnlyWhatChanged) {
  struct Case {
    const char* old_value;
    const char* new_value;
    const char* patch;
  };
  const Case cases[] = {
      {R"({"a":1,"b":{"c":[1,{"d":null}]}})", R"({"b":{"c":[1,{"d":null}]},"a":1})", "{}"},
      {R"({"a":1,"b":2})", R"({"a":1})", R"({"b":null})"},
      {R"({"a":null})", "{}", "{}"},
      {"{}", R"({"a":null})", "{}"},
      {R"({"a":1})", R"({"a":1.0})", R"({"a":1.0})"},
      {R"({"a":1.0})", R"({"a":1})", R"({"a":1})"},
      {R"({"a":-1})", R"({"a":-1.0})", R"({"a":-1.0})"},
      {R"({"a":0.0})", R"({"a":-0.0})", "{}"},
      {R"({"a":18446744073709551615})", R"({"a":18446744073709551614})", R"({"a":18446744073709551614})"},
      {R"({"t":{"x":1,"y":2}})", R"({"t":{"x":1,"y":3}})", R"({"t":{"y":3}})"},
      {R"({"t":{"x":1}})", R"({"t":[1]})", R"({"t":[1]})"},
      {R"({"t":[1]})", R"({"t":{"x":1}})", R"({"t":{"x":1}})"},
      {R"({"l":[1,2]})", R"({"l":[1,3]})", R"({"l":[1,3]})"},
      {R"({"l":[1,2]})", R"({"l":[1,2.0]})", R"({"l":[1,2.0]})"},
      {R"({"o":{"p":{"q":1,"r":2}}})", R"({"o":{"p":{"q":1}}})", R"({"o":{"p":{"r":null}}})"},
      {R"({"o":{"p":1}})", R"({"o":{"p":1,"q":null}})", "{}"},
      {R"({"a":"x","b":true})", R"({"a":"X","b":true,"c":false})", R"({"a":"X","c":false})"},
      {R"({"a":1,"b":2})", R"({"c":3})", R"({"a":null,"b":null,"c":3})"},
      // Old values that are not objects count as empty; a new one that is not
      // an object replaces the target whole.
      {"[1]", R"({"a":1,"b":null})", R"({"a":1})"},
      {R"({"a":1})", "[1]", "[1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.old_value) + " -> " + c.new_value);
    const ordered_json old_value = ordered_json::parse(c.old_value);
    const ordered_json new_value = ordered_json::parse(c.new_value);
    const std::string old_text = old_value.dump(), new_text = new_value.dump();
    const ordered_json patch = make_merge_patch(old_value, new_value);
    // Patches are compared as written: member order and number kinds count.
    EXPECT_EQ(patch.dump(), ordered_json::parse(c.patch).dump());
    EXPECT_EQ(old_value.dump(), old_text);
    EXPECT_EQ(new_value.dump(), new_text);
  }
  // A non-negative number built from a signed integer is still an unsigned one.
  EXPECT_EQ(make_merge_patch(ordered_json{{"a", 5}}, ordered_json{{"a", 5u}}).dump(), "{}");
  EXPECT_EQ(make_merge_patch(ordered_json{{"a", -5}}, ordered_json{{"a", -5.0}}).dump(), R"({"a":-5.0})");
}

TEST(MakeMergePatch, LeavesAConcurrentEditOfAnotherMember) {
  // One client changes the size; meanwhile another turned the tabs off and set
  // a depth. The first client's patch carries only the size.
  const ordered_json before = ordered_json::parse(R"({"tabs":{"enabled":true,"size":4},"depth":0.3})");
  const ordered_json after = ordered_json::parse(R"({"tabs":{"enabled":true,"size":5},"depth":0.3})");
  const ordered_json server = ordered_json::parse(R"({"tabs":{"enabled":false,"size":4},"depth":0.5})");
  const ordered_json patch = make_merge_patch(before, after);
  EXPECT_EQ(patch.dump(), R"({"tabs":{"size":5}})");
  EXPECT_EQ(apply_merge_patch(&server, patch).dump(), R"({"tabs":{"enabled":false,"size":5},"depth":0.5})");
}

// Random values over a few names, so that old and new share many members.
class ValueMaker {
 public:
  explicit ValueMaker(std::uint32_t seed) : rng_(seed) {}

  ordered_json object(int depth) {
    ordered_json value = ordered_json::object();
    const int count = pick(0, 4);
    for (int i = 0; i < count; ++i) value[name()] = any(depth - 1);
    return value;
  }

  // A changed copy: members kept, dropped, set to null, replaced, re-kinded or
  // changed inside, and new ones added. An object at the top stays an object.
  ordered_json changed(const ordered_json& value, int depth, bool top = false) {
    if (!top && (!value.is_object() || pick(0, 9) == 0)) return pick(0, 1) == 0 ? any(depth) : rekinded(value);
    ordered_json result = ordered_json::object();
    for (const auto& [key, member] : value.items()) {
      switch (pick(0, 5)) {
        case 0: break;  // dropped
        case 1: result[key] = nullptr; break;
        case 2: result[key] = any(depth - 1); break;
        case 3: result[key] = changed(member, depth - 1); break;
        default: result[key] = member; break;
      }
    }
    for (int extra = pick(0, 2); extra > 0; --extra) result[name()] = any(depth - 1);
    return result;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  std::string name() { return std::string(1, static_cast<char>('a' + pick(0, 4))); }

  ordered_json number() {
    switch (pick(0, 3)) {
      case 0: return ordered_json(static_cast<std::uint64_t>(pick(0, 3)));
      case 1: return ordered_json(static_cast<std::int64_t>(-pick(1, 3)));
      case 2: return ordered_json(static_cast<double>(pick(-3, 3)));  // whole floats: 1.0 beside 1
      default: return ordered_json(pick(-300, 300) / 8.0);
    }
  }

  ordered_json any(int depth) {
    switch (pick(0, depth > 0 ? 7 : 4)) {
      case 0: return nullptr;
      case 1: return pick(0, 1) == 1;
      case 2: return name();
      case 3:
      case 4: return number();
      case 5: {
        ordered_json list = ordered_json::array();
        for (int n = pick(0, 3); n > 0; --n) list.push_back(any(depth - 1));
        return list;
      }
      default: return object(depth);
    }
  }

  // The same number in the other kind where there is one (1 ↔ 1.0).
  ordered_json rekinded(const ordered_json& value) {
    if (value.is_number_float() && value.get<double>() == static_cast<double>(value.get<std::int64_t>())) {
      const auto whole = value.get<std::int64_t>();
      return whole < 0 ? ordered_json(whole) : ordered_json(static_cast<std::uint64_t>(whole));
    }
    if (value.is_number_integer()) return ordered_json(value.get<double>());
    return value;
  }

  std::mt19937 rng_;
};

// The value without its null object members, at every depth of objects;
// arrays (and what they hold) are kept as they are.
ordered_json without_null_members(const ordered_json& value) {
  if (!value.is_object()) return value;
  ordered_json result = ordered_json::object();
  for (const auto& [key, member] : value.items())
    if (!member.is_null()) result[key] = without_null_members(member);
  return result;
}

TEST(MakeMergePatch, AppliedToTheOldObjectGivesTheNewOne) {
  ValueMaker maker(20261219);
  int non_empty = 0;
  for (int round = 0; round < 10000; ++round) {
    const ordered_json old_value = maker.object(3);
    const ordered_json new_value = round % 5 == 0 ? maker.object(3) : maker.changed(old_value, 3, true);
    SCOPED_TRACE(old_value.dump() + " -> " + new_value.dump());
    const std::string old_text = old_value.dump(), new_text = new_value.dump();

    const ordered_json patch = make_merge_patch(old_value, new_value);
    ASSERT_TRUE(patch.is_object());
    if (!patch.empty()) ++non_empty;
    const ordered_json patched = apply_merge_patch(&old_value, patch);
    const ordered_json wanted = without_null_members(new_value);
    // A null member of the old object counts as absent: one the new object
    // lacks gets no entry, so it stays null in the result (and reads back as
    // absent). From an old object without nulls the result is exactly the
    // new one without its nulls.
    ASSERT_EQ(sorted_text(without_null_members(patched)), sorted_text(wanted)) << "patch " << patch.dump();
    const ordered_json clean_old = without_null_members(old_value);
    ASSERT_EQ(sorted_text(apply_merge_patch(&clean_old, make_merge_patch(clean_old, new_value))), sorted_text(wanted));
    // Nothing is left to send once the patch has landed.
    ASSERT_EQ(make_merge_patch(patched, wanted).dump(), "{}");
    ASSERT_EQ(make_merge_patch(old_value, old_value).dump(), "{}");
    ASSERT_EQ(make_merge_patch(new_value, new_value).dump(), "{}");
    ASSERT_EQ(old_value.dump(), old_text);
    ASSERT_EQ(new_value.dump(), new_text);
  }
  // The pairs are not all equal, so the patches were really exercised.
  EXPECT_GT(non_empty, 5000);
}

TEST(MakeMergePatch, ManyMembersDiffInLinearTime) {
  // Fifty thousand names each way, half of them changed or dropped.
  ordered_json old_value = ordered_json::object();
  ordered_json new_value = ordered_json::object();
  auto& into_old = old_value.get_ref<ordered_json::object_t&>();
  auto& into_new = new_value.get_ref<ordered_json::object_t&>();
  constexpr int kCount = 50000;
  for (int i = 0; i < kCount; ++i) into_old.emplace_back("k" + std::to_string(i), i);
  for (int i = kCount - 1; i >= 0; --i)
    if (i % 4 != 0) into_new.emplace_back("k" + std::to_string(i), i % 2 == 0 ? i : -i);
  const ordered_json patch = make_merge_patch(old_value, new_value);
  // A quarter dropped, the odd ones (but 0) changed sign.
  EXPECT_EQ(patch.size(), static_cast<std::size_t>(kCount / 4 + kCount / 2));
  EXPECT_EQ(sorted_text(apply_merge_patch(&old_value, patch)), sorted_text(new_value));
  // Equal objects in reversed order compare member by member through the index.
  ordered_json reversed = ordered_json::object();
  auto& into_reversed = reversed.get_ref<ordered_json::object_t&>();
  for (int i = kCount - 1; i >= 0; --i) into_reversed.emplace_back("k" + std::to_string(i), i);
  ordered_json old_list = ordered_json::object(), new_list = ordered_json::object();
  old_list["all"] = ordered_json::array({old_value});
  new_list["all"] = ordered_json::array({reversed});
  EXPECT_EQ(make_merge_patch(old_list, new_list).dump(), "{}");
  reversed["k7"] = 7.0;
  EXPECT_EQ(make_merge_patch(old_list, ordered_json{{"all", ordered_json::array({reversed})}})["all"][0].size(),
            static_cast<std::size_t>(kCount));
}

}  // namespace
}  // namespace kolvo::api_model
