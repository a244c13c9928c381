/*
 * Checks how the path reference, path selector, tabs, operation and group records are read from
 * JSON and how the request writers spell them. The case tables pair a JSON text with the record it
 * must give and the messages its sources must report, and check_record_rows runs a table against
 * the record's spec. Other tests cover whole lists, where one bad element fails the read, and the
 * field matchers, whose answer for an unknown key is the number of fields. The last test writes
 * random records and reads them back.
 */
#include "cam_client/records/operation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/tests/sources.h"

namespace kolvo::cam_client {
namespace operation_test {

using testing::kSame;
using testing::Row;

// Hands a default record to edit, so a row spells out just the members the JSON sets and the rest
// are compared with their defaults. R must be named at the call because no parameter mentions it;
// the type of the callable is deduced.
template <class R>
R record_of(auto&& edit) {
  R record;
  edit(record);
  return record;
}

// The first message in a row carries a line and column, the later ones do not. A row with both a
// record and a message is one where the sources disagree: a repeated part_id is refused by the
// text reader at column 16, the opening quote of the second key, while another source keeps the
// last value, b.
TEST(PathRefRecord, CaseTableOverEverySource) {
  using P = PathRefDto;
  // An array fills part_id and then path_id and may stop early, so ["p"] leaves path_id empty. In
  // an object the order is free and an unknown key such as note is skipped. In ["a","b","c"] the
  // third element is one too many, and the text reader points at its start, column 10.
  const std::vector<Row<P>> rows = {
      {R"({})", P{}, "", ""},
      {R"([])", P{}, "", ""},
      {R"(["p"])", P{"p", ""}, "", ""},
      {R"({"path_id":"b","part_id":"a","note":[1]})", P{"a", "b"}, "", ""},
      {R"({"part_id":"a","part_id":"b"})", P{"b", ""}, "duplicate field `part_id` at line 1 column 16", "",
       "duplicate field `part_id`", ""},
      {R"({"path_id":null})", std::nullopt, "invalid type: null, expected a string at line 1 column 12",
       "invalid type: null, expected a string"},
      {R"("p/q")", std::nullopt, R"(invalid type: string "p/q", expected struct PathRefDto at line 1 column 1)",
       R"(invalid type: string "p/q", expected struct PathRefDto)"},
      {R"(["a","b","c"])", std::nullopt, "trailing characters at line 1 column 10",
       "invalid length 3, expected fewer elements in array", "invalid length 3, expected 2 elements in sequence"},
  };
  testing::check_record_rows(path_ref_spec(), rows);
}

// An absent or null tag map reads as none, but {} reads as a map that is present and empty. The
// two must stay apart because the writer also spells them differently.
TEST(PathSelectorRecord, CaseTableOverEverySource) {
  using S = PathSelectorDto;
  // A repeated key inside a tag map is no error and the last value wins, so k given as 1 and then
  // 2 reads as 2. That differs from a repeated member of a record, which the text reader refuses.
  const std::vector<Row<S>> rows = {
      {R"({})", S{}, "", ""},
      {R"([])", S{}, "", ""},
      {R"({"include_tags":{}})", record_of<S>([](S& s) { s.include_tags.emplace(); }), "", ""},
      {R"({"include_tags":null,"exclude_tags":null,"name_include":null})", S{}, "", ""},
      {R"({"include_tags":{"b":"2","B":"1","a":"0"},"name_include":"*.svg"})",
       record_of<S>([](S& s) { s.include_tags = TextMap{{"B", "1"}, {"a", "0"}, {"b", "2"}}, s.name_include = "*.svg"; }),
       "", ""},
      {R"({"exclude_tags":{"k":"1","k":"2"}})", record_of<S>([](S& s) { s.exclude_tags = TextMap{{"k", "2"}}; }), "",
       ""},
      {R"([null,{"x":"y"},"a","b","c","d"])",
       record_of<S>([](S& s) {
         s.exclude_tags = TextMap{{"x", "y"}};
         s.name_include = "a", s.name_exclude = "b", s.part_name_include = "c", s.part_name_exclude = "d";
       }),
       "", ""},
      {R"({"include_tags":{"a":3}})", std::nullopt, "invalid type: integer `3`, expected a string at line 1 column 22",
       "invalid type: integer `3`, expected a string"},
      {R"({"include_tags":["a"]})", std::nullopt, "invalid type: sequence, expected a map at line 1 column 17",
       "invalid type: sequence, expected a map"},
      {R"({"name_include":7})", std::nullopt, "invalid type: integer `7`, expected a string at line 1 column 17",
       "invalid type: integer `7`, expected a string"},
  };
  testing::check_record_rows(path_selector_spec(), rows);
}

// count refuses 4.0 by type although the value is whole, and 2147483648, one above the largest
// 32-bit integer, by value. width and height are doubles and accept a plain integer, so 6 reads as
// 6.0.
TEST(TabsSpecRecord, CaseTableOverEverySource) {
  using T = TabsSpecDto;
  // Null clears count, width, height and positions, while mode and split_faces refuse it. A null
  // still counts as a use of its key: count given as -1 and then null is a duplicate to the text
  // reader, and taking the last value leaves no count.
  const std::vector<Row<T>> rows = {
      {R"({})", T{}, "", ""},
      {R"({"count":4,"width":6,"height":null,"spacing":3})", record_of<T>([](T& t) { t.count = 4, t.width = 6.0; }), "",
       ""},
      {R"({"count":-1,"count":null})", record_of<T>([](T&) {}), "duplicate field `count` at line 1 column 13", "",
       "duplicate field `count`", ""},
      {R"({"positions":[]})", record_of<T>([](T& t) { t.positions.emplace(); }), "", ""},
      {R"({"positions":null})", T{}, "", ""},
      {R"({"positions":[{"x":1}]})", record_of<T>([](T& t) { t.positions = std::vector<Vec3>{{1, 0, 0}}; }), "", ""},
      {R"(["auto",4])", record_of<T>([](T& t) { t.mode = "auto", t.count = 4; }), "", ""},
      {R"(["",null,1,2,[[0,1,2]],true])",
       record_of<T>([](T& t) { t.width = 1, t.height = 2, t.positions = std::vector<Vec3>{{0, 1, 2}}, t.split_faces = true; }),
       "", ""},
      {R"({"count":4.0})", std::nullopt, "invalid type: floating point `4.0`, expected i32 at line 1 column 10",
       "invalid type: floating point `4.0`, expected i32"},
      {R"({"count":2147483648})", std::nullopt, "invalid value: integer `2147483648`, expected i32 at line 1 column 10",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"count":"4"})", std::nullopt, R"(invalid type: string "4", expected i32 at line 1 column 10)",
       R"(invalid type: string "4", expected i32)"},
      {R"({"width":"6"})", std::nullopt, R"(invalid type: string "6", expected f64 at line 1 column 10)",
       R"(invalid type: string "6", expected f64)"},
      {R"({"split_faces":null})", std::nullopt, "invalid type: null, expected a boolean at line 1 column 16",
       "invalid type: null, expected a boolean"},
      {R"({"mode":null})", std::nullopt, "invalid type: null, expected a string at line 1 column 9",
       "invalid type: null, expected a string"},
      {R"({"positions":[null]})", std::nullopt, "invalid type: null, expected struct Vec3 at line 1 column 15",
       "invalid type: null, expected struct Vec3"},
      {R"({"positions":null,"positions":[]})", record_of<T>([](T& t) { t.positions.emplace(); }),
       "duplicate field `positions` at line 1 column 19", "", "duplicate field `positions`", ""},
      {R"(["",1,1,1,[],false,0])", std::nullopt, "trailing characters at line 1 column 20",
       "invalid length 7, expected fewer elements in array", "invalid length 7, expected 6 elements in sequence"},
  };
  testing::check_record_rows(tabs_spec_spec(), rows);
}

// An operation in array form with a value for each of its nineteen fields, in field order.
// full_operation is the record it must read as, so the two have to change together when a field is
// added or moved.
std::string nineteen_values() {
  return R"(["op1","contour","Outline",true,true,"g1","t1",["p","a"],[["p","b"]],{"depth":3},null,["x"],)"
         R"({"name_include":"a"},null,[1,2,3],{"type":"ramp","ramp_angle":30},[],true,true])";
}

// The eleventh and fourteenth values of nineteen_values are null, and the members they belong to
// keep their defaults here.
OperationDto full_operation() {
  OperationDto o;
  o.id = "op1", o.type = "contour", o.name = "Outline";
  o.enabled = o.effective_enabled = true;
  o.parent_group_id = "g1", o.tool_preset_id = "t1";
  o.edge = PathRefDto{"p", "a"};
  o.islands = {PathRefDto{"p", "b"}};
  o.properties = ordered_json::parse(R"({"depth":3})");
  o.tabs = TabsSpecDto{"x", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
  o.selector = PathSelectorDto{};
  o.selector->name_include = "a";
  o.entry_point = Vec3{1, 2, 3};
  o.op_entry_strategy = EntryStrategyDto{"ramp", 30.0};
  // The text has [] in this position, so the list is present and empty, which is not the same as
  // none.
  o.matched_paths.emplace();
  o.surface_attached = o.image_attached = true;
  return o;
}

// edge, tabs, selector and matched_paths take null as none, while islands, properties and enabled
// refuse it. The case of a key counts: ID is not id, and it is skipped like other unknown keys,
// together with anything nested under them.
TEST(OperationRecord, CaseTableOverEverySource) {
  using O = OperationDto;
  // The last row replaces the closing bracket of the 171-character text with a comma and a
  // twentieth value. The comma takes column 171, so false starts at 172, the column in the
  // message.
  const std::vector<Row<O>> rows = {
      {R"({})", O{}, "", ""},
      {R"([])", O{}, "", ""},
      {R"({"ID":"x","extra":{"a":[{"b":[]}]}})", O{}, "", ""},
      {R"({"resolved":null,"validation":null,"selector":null,"tabs":null,"matched_paths":null,"edge":null})", O{}, "",
       ""},
      {R"({"matched_paths":[]})", record_of<O>([](O& o) { o.matched_paths.emplace(); }), "", ""},
      {R"(["a","b","c"])", record_of<O>([](O& o) { o.id = "a", o.type = "b", o.name = "c"; }), "", ""},
      {nineteen_values(), full_operation(), "", ""},
      {R"({"op_entry_strategy":{"type":"helix"}})",
       record_of<O>([](O& o) { o.op_entry_strategy = EntryStrategyDto{"helix", std::nullopt}; }), "", ""},
      {R"({"properties":{"b":1,"a":2,"b":3},"validation":["too deep",""]})",
       record_of<O>([](O& o) {
         // A repeated key inside properties keeps its first place and its last value: b arrives as
         // 1 and later as 3, and still comes before a.
         o.properties = ordered_json::parse(R"({"b":3,"a":2})");
         o.validation = {"too deep", ""};
       }),
       "", ""},
      {R"({"id":"a","id":"b"})", record_of<O>([](O& o) { o.id = "b"; }), "duplicate field `id` at line 1 column 11", "",
       "duplicate field `id`", ""},
      {R"({"parent_group_id":null,"parent_group_id":"g"})", record_of<O>([](O& o) { o.parent_group_id = "g"; }),
       "duplicate field `parent_group_id` at line 1 column 25", "", "duplicate field `parent_group_id`", ""},
      {R"({"islands":null})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 12",
       "invalid type: null, expected a sequence"},
      {R"({"islands":[null]})", std::nullopt, "invalid type: null, expected struct PathRefDto at line 1 column 13",
       "invalid type: null, expected struct PathRefDto"},
      {R"({"properties":null})", std::nullopt, "invalid type: null, expected a map at line 1 column 15",
       "invalid type: null, expected a map"},
      {R"({"enabled":"true"})", std::nullopt, R"(invalid type: string "true", expected a boolean at line 1 column 12)",
       R"(invalid type: string "true", expected a boolean)"},
      {R"({"enabled":null})", std::nullopt, "invalid type: null, expected a boolean at line 1 column 12",
       "invalid type: null, expected a boolean"},
      {R"({"op_entry_strategy":{"type":"ramp","ramp_angle":"30"}})", std::nullopt,
       R"(invalid type: string "30", expected f64 at line 1 column 50)", R"(invalid type: string "30", expected f64)"},
      {R"(5)", std::nullopt, "invalid type: integer `5`, expected struct OperationDto at line 1 column 1",
       "invalid type: integer `5`, expected struct OperationDto"},
      {nineteen_values().substr(0, nineteen_values().size() - 1) + ",false]", std::nullopt,
       "trailing characters at line 1 column 172", "invalid length 20, expected fewer elements in array",
       "invalid length 20, expected 19 elements in sequence"},
  };
  testing::check_record_rows(operation_spec(), rows);
}

// spring_pass accepts null and expanded does not. child_ids keeps its order, repeats and empty
// texts.
TEST(GroupRecord, CaseTableOverEverySource) {
  using G = GroupDto;
  // The text reader quotes a refused float as it was spelled, 1.8e4, while a source that holds the
  // parsed number prints 18000.0. When two members are bad, the first in the text is reported, so
  // expanded and not id. The last row has 3 + 11 + 2 + 6 = 22 values and then a 0, which starts at
  // column 108.
  const std::vector<Row<G>> rows = {
      {R"({})", G{}, "", ""},
      {R"([])", G{}, "", ""},
      {R"(["a","b"])", record_of<G>([](G& g) { g.id = "a", g.type = "b"; }), "", ""},
      {R"({"spring_pass":null,"tool_preset_id":null,"entry_strategy":null,"name":"N","Type":"t"})", G{}, "", ""},
      {R"({"depth_of_cut":3,"h_feed_rate":1500,"rpm":18000,"spring_pass":false})",
       record_of<G>([](G& g) { g.depth_of_cut = 3.0, g.h_feed_rate = 1500.0, g.rpm = 18000, g.spring_pass = false; }),
       "", ""},
      {R"({"rpm":-2147483648,"child_ids":["b","a","b",""]})",
       record_of<G>([](G& g) { g.rpm = INT32_MIN, g.child_ids = {"b", "a", "b", ""}; }), "", ""},
      {R"({"entry_strategy":{}})", record_of<G>([](G& g) { g.entry_strategy.emplace(); }), "", ""},
      {R"({"tool_preset_id":null,"tool_preset_id":"t"})", record_of<G>([](G& g) { g.tool_preset_id = "t"; }),
       "duplicate field `tool_preset_id` at line 1 column 24", "", "duplicate field `tool_preset_id`", ""},
      {R"({"expanded":null})", std::nullopt, "invalid type: null, expected a boolean at line 1 column 13",
       "invalid type: null, expected a boolean"},
      {R"({"rpm":18000.0})", std::nullopt, "invalid type: floating point `18000.0`, expected i32 at line 1 column 8",
       "invalid type: floating point `18000.0`, expected i32"},
      {R"({"rpm":1.8e4})", std::nullopt, "invalid type: floating point `1.8e4`, expected i32 at line 1 column 8",
       "invalid type: floating point `18000.0`, expected i32"},
      {R"({"rpm":2147483648})", std::nullopt, "invalid value: integer `2147483648`, expected i32 at line 1 column 8",
       "invalid value: integer `2147483648`, expected i32"},
      // -0 is a float to the text reader and to a buffered value; nlohmann's
      // tree holds it as the integer 0.
      {R"({"rpm":-0})", record_of<G>([](G& g) { g.rpm = 0; }),
       "invalid type: floating point `-0.0`, expected i32 at line 1 column 8", "",
       "invalid type: floating point `-0.0`, expected i32", ""},
      {R"({"depth_of_cut":"3"})", std::nullopt, R"(invalid type: string "3", expected f64 at line 1 column 17)",
       R"(invalid type: string "3", expected f64)"},
      {R"({"child_ids":["a",1]})", std::nullopt, "invalid type: integer `1`, expected a string at line 1 column 19",
       "invalid type: integer `1`, expected a string"},
      {R"({"child_ids":null})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 14",
       "invalid type: null, expected a sequence"},
      {R"({"entry_strategy":{"type":null}})", std::nullopt,
       "invalid type: null, expected a string at line 1 column 27", "invalid type: null, expected a string"},
      {R"({"entry_strategy":"auto"})", std::nullopt,
       R"(invalid type: string "auto", expected struct EntryStrategyDto at line 1 column 19)",
       R"(invalid type: string "auto", expected struct EntryStrategyDto)"},
      {R"({"expanded":1,"id":2})", std::nullopt, "invalid type: integer `1`, expected a boolean at line 1 column 13",
       "invalid type: integer `1`, expected a boolean"},
      {R"(null)", std::nullopt, "invalid type: null, expected struct GroupDto at line 1 column 1",
       "invalid type: null, expected struct GroupDto"},
      {"[" + std::string(R"("",)") + std::string("\"\",[],") + "null,null,null,null,null,null,null,null,null,null,null,"
       "false,false,null,null,null,null,null,null,0]",
       std::nullopt, "trailing characters at line 1 column 108", "invalid length 23, expected fewer elements in array",
       "invalid length 23, expected 22 elements in sequence"},
  };
  testing::check_record_rows(group_spec(), rows);
}

TEST(OperationLists, OneBadElementFailsTheList) {
  struct Case {
    const char* text;
    std::size_t operations;  // read, or
    const char* message;     // the failure
  };
  // A null message marks a case that must succeed; its elements may mix object and array form.
  // Columns count from the start of the whole list, so the 0 in the third operation is at column
  // 19. A trailing comma is reported at the bracket after it, column 5 in [{},].
  for (const Case& c : {Case{"[]", 0, nullptr}, Case{R"([{},["a"],{"id":"b"}])", 3, nullptr},
                        Case{R"("x")", 0, R"(invalid type: string "x", expected a sequence at line 1 column 1)"},
                        Case{R"([{},{},{"enabled":0}])", 0,
                             "invalid type: integer `0`, expected a boolean at line 1 column 19"},
                        Case{"[{},]", 0, "trailing comma at line 1 column 5"}}) {
    SCOPED_TRACE(c.text);
    JsonReader in = cam_text_reader(c.text);
    Result<std::vector<OperationDto>> list = read_operation_list(in);
    // Reading moves a reader forward, so the group list needs its own over the same text.
    JsonReader groups_in = cam_text_reader(c.text);
    Result<std::vector<GroupDto>> groups = read_group_list(groups_in);
    if (c.message) {
      ASSERT_FALSE(list);
      EXPECT_EQ(list.error().message, c.message);
      // The messages are written for operations, so a failing case ends here without a look at the
      // group result.
      continue;
    }
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ(list->size(), c.operations);
    ASSERT_TRUE(groups) << groups.error().message;
    EXPECT_EQ(groups->size(), c.operations);
  }
}

// A matcher returns the zero-based position of a field, which is also its place in the array form.
// Keys must match exactly, so opEntryStrategy in camel case and id with a leading space are
// unknown.
TEST(OperationKeys, MatchersFollowTheFieldTables) {
  EXPECT_EQ(operation_dto_field_index("id"), 0u);
  EXPECT_EQ(operation_dto_field_index("image_attached"), 18u);
  EXPECT_EQ(operation_dto_field_index("opEntryStrategy"), 19u);
  EXPECT_EQ(tabs_spec_dto_field_index("split_faces"), 5u);
  EXPECT_EQ(tabs_spec_dto_field_index("spacing"), 6u);
  EXPECT_EQ(path_selector_dto_field_index("part_name_exclude"), 5u);
  EXPECT_EQ(path_selector_dto_field_index("tags"), 6u);
  // side is the last of 22 fields, so 22 means no match. A group has no name field, which is why
  // the group table can give one and still expect a default record.
  EXPECT_EQ(group_dto_field_index("side"), 21u);
  EXPECT_EQ(group_dto_field_index("rpm"), 8u);
  EXPECT_EQ(group_dto_field_index("name"), 22u);
  EXPECT_EQ(group_dto_field_index(" id"), 22u);
}

// Runs one writer into a fresh sink and returns the text. EXPECT is used because gtest's ASSERT
// macros return without a value and do not compile in a function that returns a string. A failed
// take is recorded and gives an empty string.
template <class Write, class V>
std::string written(Write write, const V& value) {
  api_model::JsonSink sink;
  EXPECT_TRUE(write(sink, value));
  Result<std::string> text = std::move(sink).take();
  EXPECT_TRUE(text);
  return text ? *text : std::string();
}

// Texts are compared byte for byte, so member order and number spelling count: a whole double
// keeps its .0, and 1e16 is written with an exponent.
TEST(OperationWriters, WriteTheMembersTheRequestsCarry) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // split_faces is left out when false, unlike empty optional members, which are written as null.
  // JSON has no spelling for NaN, so this width comes out as null too.
  EXPECT_EQ(written(write_tabs_spec, TabsSpecDto{"auto", 4, nan, 2.0, std::nullopt, false}),
            R"({"mode":"auto","count":4,"width":null,"height":2.0,"positions":null})");
  EXPECT_EQ(written(write_tabs_spec, TabsSpecDto{"", std::nullopt, 1e16, std::nullopt, std::vector<Vec3>{{1, 2, 3}}, true}),
            R"({"mode":"","count":null,"width":1e16,"height":null,"positions":[{"x":1.0,"y":2.0,"z":3.0}],)"
            R"("split_faces":true})");
  PathSelectorDto only_name;
  only_name.name_include = "side*";
  EXPECT_EQ(written(write_path_selector, only_name),
            R"({"include_tags":null,"exclude_tags":null,"name_include":"side*","name_exclude":null,)"
            R"("part_name_include":null,"part_name_exclude":null})");
  PathSelectorDto tags;
  // Given as b and then a, the tags come out in key order. The empty exclude map stays {} and does
  // not become null.
  tags.include_tags = TextMap{{"b", "2"}, {"a", "1"}};
  tags.exclude_tags = TextMap{};
  EXPECT_EQ(written(write_path_selector, tags),
            R"({"include_tags":{"a":"1","b":"2"},"exclude_tags":{},"name_include":null,"name_exclude":null,)"
            R"("part_name_include":null,"part_name_exclude":null})");
  // The optional forms write an absent record as a bare null, not as an object full of nulls.
  EXPECT_EQ(written(write_opt_tabs_spec, std::optional<TabsSpecDto>()), "null");
  EXPECT_EQ(written(write_opt_path_selector, std::optional<PathSelectorDto>()), "null");
  EXPECT_EQ(written(write_opt_path_ref, std::optional<PathRefDto>()), "null");
  EXPECT_EQ(written(write_path_ref_list, std::vector<PathRefDto>{{"p", "a"}, {"p", "b\""}}),
            R"([{"part_id":"p","path_id":"a"},{"part_id":"p","path_id":"b\""}])");
}

// Generated records written by the request writers read back equal through
// the answer-text readers; a number that is not finite comes back as none.
TEST(OperationWriters, WrittenRecordsReadBackEqual) {
  // The seed is fixed, so the engine yields the same numbers on each run and a failing round can
  // be repeated.
  std::mt19937_64 rng(114);
  auto text = [&] {
    static const char* words[] = {"", "a", "side wall", "é", "\"q\"", "x\\y", "tab\t"};
    return std::string(words[rng() % 7]);
  };
  auto number = [&]() -> double {
    // Two draws in six are not finite and one is a whole number from -1000 to 999. The other three
    // scale an integer of up to 53 bits by a power of two from -60 to 19, which uses the full
    // precision of a double and stays below 2 to the power 72.
    switch (rng() % 6) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      case 1: return std::numeric_limits<double>::infinity();
      case 2: return static_cast<double>(static_cast<std::int64_t>(rng() % 2000) - 1000);
      default: return std::ldexp(static_cast<double>(rng() % (1ull << 53)), static_cast<int>(rng() % 80) - 60);
    }
  };
  // Gives none for about one draw in three and otherwise calls make, whose return type sets the
  // type of the optional.
  auto maybe = [&](auto make) -> std::optional<decltype(make())> {
    if (rng() % 3 == 0) return std::nullopt;
    return make();
  };
  // The expected record must lose its NaN and infinite numbers as the written text does. NaN would
  // also never compare equal to itself.
  auto finite_or_none = [](std::optional<double> v) { return v && std::isfinite(*v) ? v : std::nullopt; };
  for (int round = 0; round < 500; ++round) {
    // Items in braces are evaluated left to right, so the draws happen in member order. The cast
    // keeps the low 32 bits of a draw, which gives negative counts as well.
    TabsSpecDto tabs{text(), maybe([&] { return static_cast<std::int32_t>(rng()); }), maybe(number), maybe(number),
                     maybe([&] {
                       std::vector<Vec3> points(rng() % 3);
                       for (Vec3& p : points) p = Vec3{std::fmod(number(), 1e6), 0.5, -2};
                       return points;
                     }),
                     rng() % 2 == 0};
    // fmod keeps x below one million in size but returns NaN for a NaN or infinite draw. A
    // coordinate is a plain number and cannot come back as none, so such an x is set to 0 before
    // writing.
    if (tabs.positions)
      for (Vec3& p : *tabs.positions)
        if (!std::isfinite(p.x)) p.x = 0;
    // The text is written before width and height are adjusted, so the writer does meet numbers
    // that are not finite.
    Result<TabsSpecDto> tabs_back = decode_cam_text(tabs_spec_spec(), written(write_tabs_spec, tabs));
    ASSERT_TRUE(tabs_back) << tabs_back.error().message;
    tabs.width = finite_or_none(tabs.width);
    tabs.height = finite_or_none(tabs.height);
    EXPECT_EQ(*tabs_back, tabs);

    PathSelectorDto selector{maybe([&] { return TextMap{{text(), text()}, {text(), text()}}; }),
                             maybe([&] { return TextMap{}; }),
                             maybe(text),
                             maybe(text),
                             maybe(text),
                             maybe(text)};
    Result<PathSelectorDto> selector_back =
        decode_cam_text(path_selector_spec(), written(write_path_selector, selector));
    ASSERT_TRUE(selector_back) << selector_back.error().message;
    EXPECT_EQ(*selector_back, selector);

    std::vector<PathRefDto> refs(rng() % 4);
    for (PathRefDto& ref : refs) ref = PathRefDto{text(), text()};
    const std::string refs_text = written(write_path_ref_list, refs);
    JsonReader in = cam_text_reader(refs_text);
    Result<std::vector<PathRefDto>> refs_back = read_path_ref_list(in);
    ASSERT_TRUE(refs_back) << refs_back.error().message;
    EXPECT_EQ(*refs_back, refs);
  }
}

}  // namespace
}  // namespace kolvo::cam_client
