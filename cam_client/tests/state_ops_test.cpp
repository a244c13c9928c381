/*
 * Checks how an event payload changes a stored operation: the merge of its properties, the entry
 * strategy that is held apart from them, and the decoding of single payload members. Expected
 * trees are compared as dump() texts, so the order of members counts as much as their values. The
 * failing cases pin the message and also what the operation holds afterwards, since a failure can
 * come after part of the change was made.
 */
#include "cam_client/reducer/state_ops.h"

#include <gtest/gtest.h>

#include <string>

namespace kolvo::cam_client {
namespace state_ops_test {

// A malformed literal throws here and so fails the test that wrote it.
ordered_json json(const char* text) { return ordered_json::parse(text); }

OperationDto holding(const char* properties, const char* resolved = "{}") {
  OperationDto operation;
  operation.properties = json(properties);
  operation.resolved = json(resolved);
  return operation;
}

TEST(PropertiesChange, TakesTheEntryStrategyOutAndMergesTheRestInPlace) {
  OperationDto operation = holding(R"({"c":0})");
  operation.op_entry_strategy = EntryStrategyDto{"ramp", 3.0};
  ASSERT_TRUE(apply_properties_change(
      operation, json(R"({"operation_id":"o","properties":{"a":1,"opEntryStrategy":{"type":"auto"},"b":2,"c":3}})")));
  // The strategy is replaced whole, not merged: the old 3.0 is gone because the payload gives just
  // a type.
  EXPECT_EQ(operation.op_entry_strategy, (EntryStrategyDto{"auto", std::nullopt}));
  // The patch became a, c, b; merged into c, it reads c (new value), a, b.
  EXPECT_EQ(operation.properties.dump(), R"({"c":3,"a":1,"b":2})");
  EXPECT_EQ(operation.resolved.dump(), "{}");

  // A null opEntryStrategy clears the strategy and does not end up among the properties.
  ASSERT_TRUE(apply_properties_change(operation, json(R"({"properties":{"opEntryStrategy":null}})")));
  EXPECT_FALSE(operation.op_entry_strategy);
  EXPECT_EQ(operation.properties.dump(), R"({"c":3,"a":1,"b":2})");

  // A null resolved is accepted like an absent one; a number in its place fails, as the next test
  // shows.
  ASSERT_TRUE(apply_properties_change(operation, json(R"({"properties":{},"resolved":null})")));
  EXPECT_EQ(operation.properties.dump(), R"({"c":3,"a":1,"b":2})");

  // Null is stored as a value, not taken as a removal as in a JSON merge patch: "a" keeps its
  // place and turns null.
  ASSERT_TRUE(apply_properties_change(operation, json(R"({"properties":{"a":null},"resolved":{"z":1,"y":[2]}})")));
  EXPECT_EQ(operation.properties.dump(), R"({"c":3,"a":null,"b":2})");
  EXPECT_EQ(operation.resolved.dump(), R"({"z":1,"y":[2]})");
}

// Nothing is rolled back, so the order of the steps shows. A bad strategy is found before the
// merge and leaves x out; a bad resolved is found after it, so the properties already read
// {"c":0,"x":1}.
TEST(PropertiesChange, FailuresLeaveWhatTheirStepsSay) {
  struct Case {
    const char* payload;
    const char* message;
    const char* properties_after;
    bool strategy_kept;
  };
  for (const Case& c : {
           // A missing member and a payload that is no object both read as null, hence the same
           // message in the first two rows.
           Case{R"({"operation_id":"o"})", "malformed event payload for properties: invalid type: null, expected a map",
                R"({"c":0})", true},
           Case{R"([1])", "malformed event payload for properties: invalid type: null, expected a map", R"({"c":0})",
                true},
           Case{R"({"properties":[1]})", "malformed event payload for properties: invalid type: sequence, expected a map",
                R"({"c":0})", true},
           Case{R"({"properties":{"x":1,"opEntryStrategy":{"type":5}}})",
                "malformed event payload for EntryStrategyDto: invalid type: integer `5`, expected a string",
                R"({"c":0})", true},
           Case{R"({"properties":{"x":1},"resolved":5})",
                "malformed event payload for resolved: invalid type: integer `5`, expected a map", R"({"c":0,"x":1})",
                true},
       }) {
    SCOPED_TRACE(c.payload);
    // Built anew for each row, so a partial merge cannot reach the next one. The r in resolved
    // makes a stray clear or overwrite visible.
    OperationDto operation = holding(R"({"c":0})", R"({"r":1})");
    operation.op_entry_strategy = EntryStrategyDto{"ramp", 3.0};
    Status applied = apply_properties_change(operation, json(c.payload));
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().message, c.message);
    EXPECT_EQ(operation.properties.dump(), c.properties_after);
    EXPECT_EQ(operation.resolved.dump(), R"({"r":1})");
    EXPECT_EQ(operation.op_entry_strategy.has_value(), c.strategy_kept);
  }
}

TEST(MergeObjectMembers, ReplacesInPlaceAppendsTheRestAndRemovesNothing) {
  ordered_json target = json(R"({"k":1,"m":{"deep":true},"n":2})");
  // The patch lists n before k, yet both keep the target's places; k takes {"x":0} whole, and
  // "new" goes to the end.
  merge_object_members(target, json(R"({"n":null,"new":[1],"k":{"x":0}})"));
  EXPECT_EQ(target.dump(), R"({"k":{"x":0},"m":{"deep":true},"n":null,"new":[1]})");
  merge_object_members(target, json("{}"));
  EXPECT_EQ(target.dump(), R"({"k":{"x":0},"m":{"deep":true},"n":null,"new":[1]})");
}

TEST(PayloadMember, AnAbsentMemberReadsAsNull) {
  const ordered_json payload = json(R"({"entry_point":[1,2],"bad":"x"})");
  auto read_point = [](const ordered_json& v) { return read_cam_value(vec3_spec(), v); };
  Result<Vec3> point = decode_payload_member(payload_member(payload, "entry_point"), "Vec3", read_point);
  ASSERT_TRUE(point);
  // Two numbers are enough for a Vec3; the third reads as 0.
  EXPECT_EQ(*point, (Vec3{1, 2, 0}));
  Result<Vec3> absent = decode_payload_member(payload_member(payload, "stock"), "Vec3", read_point);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().message, "malformed event payload for Vec3: invalid type: null, expected struct Vec3");
  Result<OperationDto> operation = decode_payload_member(payload_member(payload, "bad"), "OperationDto",
                                                         [](const ordered_json& v) { return read_operation_payload(v); });
  ASSERT_FALSE(operation);
  EXPECT_EQ(operation.error().message,
            R"(malformed event payload for OperationDto: invalid type: string "x", expected struct OperationDto)");
  // A lookup that inserted the missing "stock" as null would show here.
  EXPECT_EQ(payload.dump(), R"({"entry_point":[1,2],"bad":"x"})");
}

}  // namespace
}  // namespace kolvo::cam_client
