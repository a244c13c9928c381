/*
 * Checks the record framework by running tables of JSON texts through specs declared here, each
 * row giving the text and either the record it must yield or the errors it must raise. Bag covers
 * a free-form object member, and Preset covers members of several forms that start from values
 * other than their types' defaults. Preset nests Bag through bag_spec, so a change to Bag reaches
 * both sets of rows. Refused rows give the message with its line and column and then without them.
 */
#include "cam_client/decode/cam_record.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/tests/sources.h"

namespace kolvo::cam_client {
namespace cam_record_test {

using testing::Row;

// A record with a free-form member, as an operation's properties are.
struct Bag {
  // Starts as an empty object because a default-constructed json is null, and the two do not
  // compare equal.
  ordered_json properties = ordered_json::object();
  std::int64_t count = 0;
  friend bool operator==(const Bag&, const Bag&) = default;
};

// The spec is built on the first call and lives until the program ends, so the reference stays
// valid. Both members are Defaulted, which lets {} decode to Bag{}.
const CamRecordSpec<Bag>& bag_spec() {
  static const CamRecordSpec<Bag> fields = cam_record<Bag>(
      "Bag", {cam_field("properties", FieldNeed::Defaulted, &Bag::properties, JsonObjectForm{}),
              cam_field("count", FieldNeed::Defaulted, &Bag::count, I64Form{})});
  return fields;
}

Bag bag(const char* properties, std::int64_t count = 0) { return Bag{ordered_json::parse(properties), count}; }

// Nested empty arrays: arrays(2) is "[[]]".
std::string arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// An ordered_json object compares as a sequence, so these rows check key order too. A key given
// twice keeps its first place and takes its last value: b, a, b becomes b then a, with b holding
// {"c":3}. The same holds inside nested objects.
TEST(JsonObjectMember, KeepsArrivalOrderAndTheLaterOfTwoValues) {
  // Two objects surround the arrays, so 125 arrays make 127 open levels, which is accepted, and
  // 126 make 128, which is refused.
  const std::string deepest = R"({"properties":{"a":)" + arrays(125) + "}}";
  const std::string too_deep = R"({"properties":{"a":)" + arrays(126) + "}}";
  // The error stands at the bracket that goes one level too deep: 19 characters come before the
  // arrays, so the 126th bracket is at column 145.
  const std::string at = " at line 1 column " + std::to_string(std::string(R"({"properties":{"a":)").size() + 126);
  const std::vector<Row<Bag>> rows = {
      {R"({})", Bag{}, "", ""},
      {R"({"count":2,"properties":{"z":1,"a":{"y":[1,{"x":null}],"b":true}}})",
       bag(R"({"z":1,"a":{"y":[1,{"x":null}],"b":true}})", 2), "", ""},
      {R"({"properties":{"b":1,"a":2,"b":{"c":3}}})", bag(R"({"b":{"c":3},"a":2})"), "", ""},
      {R"({"properties":{"o":{"k":1,"k":2},"k":0}})", bag(R"({"o":{"k":2},"k":0})"), "", ""},
      {R"({"properties":{"n":-0,"big":18446744073709551615,"f":1.5}})",
       bag(R"({"n":-0,"big":18446744073709551615,"f":1.5})"), "", ""},
      {deepest, Bag{ordered_json::parse(R"({"a":)" + arrays(125) + "}"), 0}, "", ""},
      {too_deep, std::nullopt, "recursion limit exceeded" + at, "recursion limit exceeded",
       "recursion limit exceeded" + at, "recursion limit exceeded"},
      {R"({"properties":[]})", std::nullopt, "invalid type: sequence, expected a map at line 1 column 15",
       "invalid type: sequence, expected a map"},
      {R"({"properties":null})", std::nullopt, "invalid type: null, expected a map at line 1 column 15",
       "invalid type: null, expected a map"},
      {R"({"properties":{"a":1,}})", std::nullopt, "trailing comma at line 1 column 22",
       "nlohmann could not parse it", "trailing comma at line 1 column 22", "nlohmann could not parse it"},
  };
  testing::check_record_rows(bag_spec(), rows);
}

// Bag declares properties before count, so the second row shows that the order in the input, not
// the order in the spec, decides which error is reported.
TEST(CamRecordFramework, AnObjectIsReadInItsMembersOrderInEverySource) {
  // With two bad members every source names the first one met.
  const std::vector<Row<Bag>> rows = {
      {R"({"properties":5,"count":"x"})", std::nullopt, "invalid type: integer `5`, expected a map at line 1 column 15",
       "invalid type: integer `5`, expected a map"},
      {R"({"count":"x","properties":5})", std::nullopt, R"(invalid type: string "x", expected i64 at line 1 column 10)",
       R"(invalid type: string "x", expected i64)"},
  };
  testing::check_record_rows(bag_spec(), rows);
}

// A record whose members start from values of its own, not their types'
// defaults: a member given replaces that value whole, one not given keeps it.
struct Preset {
  std::string label = "preset";
  // Set by default so that null, which clears it, can be told from a missing member, which leaves
  // "n".
  std::optional<std::string> note = "n";
  std::vector<std::string> tags{"a"};
  std::map<std::string, std::string> attributes{{"k", "v"}};
  std::vector<Bag> bags{Bag{}};
  friend bool operator==(const Preset&, const Preset&) = default;
};

// RecordForm is given the function bag_spec rather than a built spec.
const CamRecordSpec<Preset>& preset_spec() {
  static const CamRecordSpec<Preset> fields = cam_record<Preset>(
      "Preset", {cam_field("label", FieldNeed::Defaulted, &Preset::label, TextForm{}),
                 cam_field("note", FieldNeed::Defaulted, &Preset::note, OptionalForm<TextForm>{}),
                 cam_field("tags", FieldNeed::Defaulted, &Preset::tags, ListForm<TextForm>{}),
                 cam_field("attributes", FieldNeed::Defaulted, &Preset::attributes, TextMapForm{}),
                 cam_field("bags", FieldNeed::Defaulted, &Preset::bags, ListForm<RecordForm<Bag>>{{&bag_spec}})});
  return fields;
}

TEST(CamRecordFramework, AGivenMemberReplacesTheRecordsOwnDefault) {
  // None of the defaults may survive beside the given values: tag "a", key "k" and the default bag
  // must all be gone. Of the two values for "z" the later one, "2", wins.
  Preset given;
  given.label = "x";
  given.note = std::nullopt;
  given.tags = {"b", "c"};
  given.attributes = {{"z", "2"}};
  given.bags = {bag(R"({"q":1})", 3), Bag{}};
  // An empty list is a given value and clears the default bag, while label, tags and attributes
  // keep theirs.
  Preset noted;
  noted.note = "m";
  noted.bags.clear();
  const std::vector<Row<Preset>> rows = {
      {R"({})", Preset{}, "", ""},
      {R"({"label":"x","note":null,"tags":["b","c"],"attributes":{"z":"1","z":"2"},)"
       R"("bags":[{"count":3,"properties":{"q":1}},{}]})",
       given, "", ""},
      {R"({"note":"m","bags":[]})", noted, "", ""},
  };
  testing::check_record_rows(preset_spec(), rows);
}

TEST(CamRecordFramework, ExpectedNamesAndSequenceLengthsAreWorded) {
  EXPECT_EQ(expected_names({"A"}), "`A`");
  EXPECT_EQ(expected_names({"A", "B"}), "`A` or `B`");
  EXPECT_EQ(expected_names({"A", "B", "C"}), "one of `A`, `B`, `C`");
  // The first argument is the length found and the second the length allowed; "element" is
  // singular or plural by the second.
  EXPECT_EQ(sequence_too_long(2, 1).error.message, "invalid length 2, expected 1 element in sequence");
  EXPECT_EQ(sequence_too_long(5, 4).error.message, "invalid length 5, expected 4 elements in sequence");
}

}  // namespace
}  // namespace kolvo::cam_client
