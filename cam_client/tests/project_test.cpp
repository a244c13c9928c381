/*
 * Pins down how the project setup record and its nested records are read from JSON and written
 * back. Tables of inputs are checked against text, parsed trees and buffered values, which differ
 * in error positions, in noticing repeated keys and in telling number kinds apart. A buffered
 * value keeps an object as a list of pairs, so that several records can each take their own keys
 * from one object; the tests follow that sharing, the kinds a buffered value stores and the
 * nesting bound that protects it. The rest covers key lookup, the writers and optional records
 * read in the middle of a text.
 */
#include "cam_client/records/project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/records/part.h"
#include "cam_client/tests/sources.h"

namespace kolvo::cam_client {
namespace project_test {

using testing::kSame;
using testing::Row;

// Edits a default record, so an expectation spells out just what differs and keeps defaults such
// as skim_lifts being true.
template <class R>
R record_of(auto&& edit) {
  R record;
  edit(record);
  return record;
}

// Null clears the optional fields, such as path, notes or two_sided, but is refused by fields that
// must hold a value, such as name, stock or skim_lifts. An empty object or array is not null: it
// creates the optional record with its defaults. Keys are case sensitive, so NAME is skipped as
// unknown.
TEST(ProjectRecord, CaseTableOverEverySource) {
  using P = ProjectDto;
  // An integer outside the field's range is an invalid value, while 3.0 and 7e0 are invalid types
  // although they are whole numbers. For an array that is too long, the text reader stops at the
  // first extra element, column 17 in {"stock":[1,2,3,4]}, while the other sources know the full
  // length and report 4. A repeated name is lost when a tree is parsed, so trees accept it; two
  // spellings of one field are different names, survive parsing and are refused there too.
  const std::vector<Row<P>> rows = {
      {R"({})", P{}, "", ""},
      {R"({"skim_lifts":false})", record_of<P>([](P& p) { p.skim_lifts = false; }), "", ""},
      {R"({"revision":-5,"clients":-2147483648,"subscribers":2147483647})",
       record_of<P>([](P& p) { p.revision = -5, p.clients = INT32_MIN, p.subscribers = INT32_MAX; }), "", ""},
      {R"({"revision":9223372036854775807})", record_of<P>([](P& p) { p.revision = INT64_MAX; }), "", ""},
      {R"({"clearance":5,"safe_z":2.5})", record_of<P>([](P& p) { p.clearance = 5.0, p.safe_z = 2.5; }), "", ""},
      {R"({"path":null,"machine_id":null,"material":null,"notes":null,"entry_strategy":null,"work_offset":null,)"
       R"("back_work_offset":null,"two_sided":null})",
       P{}, "", ""},
      {R"({"NAME":"x","bbox":[1,2,3,4]})", P{}, "", ""},
      {R"({"stock":[1,2]})", record_of<P>([](P& p) { p.stock = Vec3{1, 2, 0}; }), "", ""},
      {R"({"stock":{"x":1,"w":[]}})", record_of<P>([](P& p) { p.stock = Vec3{1, 0, 0}; }), "", ""},
      {R"({"xy_zero":[3]})", record_of<P>([](P& p) { p.xy_zero = Vec2{3, 0}; }), "", ""},
      {R"({"two_sided":{}})", record_of<P>([](P& p) { p.two_sided.emplace(); }), "", ""},
      {R"({"two_sided":["X",[[1,2],{"y":3}]]})",
       record_of<P>([](P& p) { p.two_sided = TwoSidedDto{"X", {{1, 2}, {0, 3}}, 0, 0}; }), "", ""},
      {R"({"two_sided":{"pitch":32,"pins":[]}})", record_of<P>([](P& p) { p.two_sided = TwoSidedDto{"", {}, 0, 32}; }),
       "", ""},
      {R"({"entry_strategy":{"type":"ramp","ramp_angle":30}})",
       record_of<P>([](P& p) { p.entry_strategy = EntryStrategyDto{"ramp", 30.0}; }), "", ""},
      {R"({"entry_strategy":[]})", record_of<P>([](P& p) { p.entry_strategy.emplace(); }), "", ""},
      {R"({"optimization":{"arc_fit_ztolerance":0.1}})",
       record_of<P>([](P& p) { p.optimization.arc_fit_z_tolerance = 0.1; }), "", ""},
      {R"({"optimization":[true,1,2,3,4,5,6,true]})",
       record_of<P>([](P& p) { p.optimization = OptimizationConfigDto{true, 1, 2, 3, 4, 5, 6, true}; }), "", ""},
      {R"({"waste_areas":[{}]})", record_of<P>([](P& p) { p.waste_areas.resize(1); }), "", ""},
      {R"({"keep_outs":[["k","n","rect",10,0,2,5,0,null,-1,1,0.5,"stock"]]})",
       record_of<P>([](P& p) {
         // The array form gives the 13 values in field order, with null for path_id in ninth
         // place. A short array would be a different case; a 14th value is refused further down.
         // The corners are kept as given, x0 at 10 above x1 at 2, with no reordering.
         p.keep_outs = {KeepOutDto{"k", "n", "rect", 10, 0, 2, 5, 0, std::nullopt, -1, 1, 0.5, "stock"}};
       }),
       "", ""},
      {R"({"keep_outs":[{"id":"k","name":"n","shape":"rect","x0":10,"y0":0,"x1":2,"y1":5,"radius":0,"path_id":null,)"
       R"("bottom":-1,"top":1,"margin":0.5,"frame":"stock"}]})",
       record_of<P>([](P& p) {
         // The same record as in the array row above, now from named keys, which ties each array
         // position to its field name.
         p.keep_outs = {KeepOutDto{"k", "n", "rect", 10, 0, 2, 5, 0, std::nullopt, -1, 1, 0.5, "stock"}};
       }),
       "", ""},
      // A repeated key: null first still counts.
      {R"({"path":null,"path":"/p.qv"})", record_of<P>([](P& p) { p.path = "/p.qv"; }),
       "duplicate field `path` at line 1 column 14", "", "duplicate field `path`", ""},
      // Both spellings of one field are a duplicate of its own name, in every source.
      {R"({"optimization":{"arc_fit_z_tolerance":1,"arc_fit_ztolerance":2}})", std::nullopt,
       "duplicate field `arc_fit_z_tolerance` at line 1 column 42", "duplicate field `arc_fit_z_tolerance`"},
      {R"({"skim_lifts":null})", std::nullopt, "invalid type: null, expected a boolean at line 1 column 15",
       "invalid type: null, expected a boolean"},
      {R"({"revision":9223372036854775808})", std::nullopt,
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 13",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"revision":3.0})", std::nullopt, "invalid type: floating point `3.0`, expected i64 at line 1 column 13",
       "invalid type: floating point `3.0`, expected i64"},
      {R"({"clients":2147483648})", std::nullopt,
       "invalid value: integer `2147483648`, expected i32 at line 1 column 12",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"clients":"7"})", std::nullopt, R"(invalid type: string "7", expected i32 at line 1 column 12)",
       R"(invalid type: string "7", expected i32)"},
      {R"({"clients":7e0})", std::nullopt, "invalid type: floating point `7e0`, expected i32 at line 1 column 12",
       "invalid type: floating point `7.0`, expected i32"},
      // A literal too large for 64 bits is a float to every source.
      {R"({"revision":18446744073709551616})", std::nullopt,
       "invalid type: floating point `1.8446744073709552e19`, expected i64 at line 1 column 13",
       "invalid type: floating point `1.8446744073709552e19`, expected i64"},
      {R"({"name":null})", std::nullopt, "invalid type: null, expected a string at line 1 column 9",
       "invalid type: null, expected a string"},
      {R"({"stock":null})", std::nullopt, "invalid type: null, expected struct Vec3 at line 1 column 10",
       "invalid type: null, expected struct Vec3"},
      {R"({"stock":[1,2,3,4]})", std::nullopt, "trailing characters at line 1 column 17",
       "invalid length 4, expected fewer elements in array", "invalid length 4, expected 3 elements in sequence"},
      {R"({"xy_zero":null})", std::nullopt, "invalid type: null, expected struct Vec2 at line 1 column 12",
       "invalid type: null, expected struct Vec2"},
      {R"({"xy_zero":[1,2,3]})", std::nullopt, "trailing characters at line 1 column 17",
       "invalid length 3, expected fewer elements in array", "invalid length 3, expected 2 elements in sequence"},
      {R"({"optimization":null})", std::nullopt,
       "invalid type: null, expected struct OptimizationConfigDto at line 1 column 17",
       "invalid type: null, expected struct OptimizationConfigDto"},
      {R"({"two_sided":{"pins":null}})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 22",
       "invalid type: null, expected a sequence"},
      {R"({"two_sided":{"pins":[[1,2],null]}})", std::nullopt,
       "invalid type: null, expected struct Vec2 at line 1 column 29", "invalid type: null, expected struct Vec2"},
      {R"({"two_sided":{"pitch":"32"}})", std::nullopt, R"(invalid type: string "32", expected f64 at line 1 column 23)",
       R"(invalid type: string "32", expected f64)"},
      {R"({"entry_strategy":{"type":1}})", std::nullopt,
       "invalid type: integer `1`, expected a string at line 1 column 27", "invalid type: integer `1`, expected a string"},
      {R"({"entry_strategy":["a",1,2]})", std::nullopt, "trailing characters at line 1 column 26",
       "invalid length 3, expected fewer elements in array", "invalid length 3, expected 2 elements in sequence"},
      {R"({"entry_strategy":{"ramp_angle":null,"ramp_angle":2}})",
       record_of<P>([](P& p) { p.entry_strategy = EntryStrategyDto{"", 2.0}; }),
       "duplicate field `ramp_angle` at line 1 column 38", "", "duplicate field `ramp_angle`", ""},
      {R"({"waste_areas":null})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 16",
       "invalid type: null, expected a sequence"},
      {R"({"waste_areas":[{"path_ids":"a"}]})", std::nullopt,
       R"(invalid type: string "a", expected a sequence at line 1 column 29)",
       R"(invalid type: string "a", expected a sequence)"},
      {R"({"keep_outs":["k"]})", std::nullopt, R"(invalid type: string "k", expected struct KeepOutDto at line 1 column 15)",
       R"(invalid type: string "k", expected struct KeepOutDto)"},
      {R"({"keep_outs":[["k","n","rect",10,0,2,5,0,null,-1,1,0.5,"stock",1]]})", std::nullopt,
       "trailing characters at line 1 column 64", "invalid length 14, expected fewer elements in array",
       "invalid length 14, expected 13 elements in sequence"},
      {R"({"keep_outs":[{"name":null}]})", std::nullopt, "invalid type: null, expected a string at line 1 column 23",
       "invalid type: null, expected a string"},
  };
  testing::check_record_rows(project_spec(), rows);
}

// The integer field shows the difference between sources: a parsed tree yields 0 and is accepted,
// while the text and a value buffered from it are refused. A floating-point field takes either
// form.
TEST(ProjectRecord, ANegativeZeroIsAFloatToTheReadersThatTellKindsApart) {
  // nlohmann's tree holds the literal -0 as the integer 0; the text reader
  // and a buffered value hold it as the float it is, which no integer field
  // takes.
  const std::vector<Row<ProjectDto>> rows = {
      {R"({"clients":-0})", ProjectDto{}, "invalid type: floating point `-0.0`, expected i32 at line 1 column 12", "",
       "invalid type: floating point `-0.0`, expected i32", ""},
      {R"({"clearance":-0})", ProjectDto{}, "", ""},
  };
  testing::check_record_rows(project_spec(), rows);
  // Comparing records cannot show whether the sign survived, because -0.0 == 0.0 is true. The sign
  // bit of the buffered number is therefore checked directly; map[0] is the object's single
  // member.
  JsonReader in = cam_text_reader(R"({"clearance":-0})");
  Result<BufferedValue> buffered = read_buffered(in);
  ASSERT_TRUE(buffered);
  EXPECT_TRUE(std::signbit(buffered->map[0].value.float_value));
}

// Several records can share one object when each reader marks the pairs it takes and leaves the
// others alone. Here the project takes name and revision, and the part then reads from what
// remains.
TEST(ProjectRecord, ReadsFromPairsTakingOnlyItsOwnKeys) {
  JsonReader in = cam_text_reader(
      R"({"name":"job","bbox":[1],"Name":"x","parts":[],"revision":4,"extra":{"deep":[[1]]},"extra":2})");
  Result<BufferedValue> object = read_buffered(in);
  ASSERT_TRUE(object);
  BufferedPairs pairs = std::move(object->map);
  Result<ProjectDto> project = read_project_dto(pairs);
  ASSERT_TRUE(project) << project.error().message;
  ProjectDto want;
  want.name = "job";
  want.revision = 4;
  EXPECT_EQ(*project, want);
  std::vector<std::string> left;
  // Taken pairs stay in the list with their flag set, so the remaining ones keep their order. Both
  // extra pairs are still there: repeated keys count as duplicates just for the record that owns
  // them.
  for (const BufferedMember& pair : pairs)
    if (!pair.taken) left.push_back(pair.key);
  EXPECT_EQ(left, (std::vector<std::string>{"bbox", "Name", "parts", "extra", "extra"}));
  // The pairs left over still read as the record they belong to.
  Result<PartDto> part = read_part_from_pairs(pairs);
  ASSERT_TRUE(part) << part.error().message;
  EXPECT_EQ(part->bbox, (BoundingBoxDto{1, 0, 0, 0}));
  // The name pair was already taken by the project, so the part no longer sees "job" and keeps its
  // default. Which record reads first therefore decides who gets a key that both know.
  EXPECT_EQ(part->name, "");

  // With no pairs at all the read still succeeds and gives the defaults.
  BufferedPairs none;
  Result<ProjectDto> defaults = read_project_dto(none);
  ASSERT_TRUE(defaults);
  EXPECT_TRUE(defaults->skim_lifts);
  EXPECT_EQ(*defaults, ProjectDto{});

  // A repeated key is refused even when both values are equal and another key stands between them.
  // Unlike the errors of the text reader, the message carries no line or column.
  JsonReader twice_in = cam_text_reader(R"({"revision":1,"x":0,"revision":1})");
  Result<BufferedValue> twice = read_buffered(twice_in);
  ASSERT_TRUE(twice);
  Result<ProjectDto> duplicate = read_project_dto(twice->map);
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().message, "duplicate field `revision`");
}

// A matcher returns the field's place in its table, and the number of fields when nothing matches:
// 23 for the project, 8 for the optimization settings, 13 for an area. Both spellings of the arc
// tolerance give index 3, so using the two together counts as a duplicate. Names must match in
// full, and the prefix arc_fit_z gives 8.
TEST(ProjectKeys, MatchersFollowTheFieldTables) {
  EXPECT_EQ(project_dto_field_index("id"), 0u);
  EXPECT_EQ(project_dto_field_index("skim_lifts"), 13u);
  EXPECT_EQ(project_dto_field_index("keep_outs"), 22u);
  EXPECT_EQ(project_dto_field_index("parts"), 23u);
  EXPECT_EQ(project_dto_field_index("Keep_outs"), 23u);
  EXPECT_EQ(optimization_config_field_index("cross_operation_ordering_enabled"), 0u);
  EXPECT_EQ(optimization_config_field_index("arc_fit_z_tolerance"), 3u);
  EXPECT_EQ(optimization_config_field_index("arc_fit_ztolerance"), 3u);
  EXPECT_EQ(optimization_config_field_index("auto_voxel_resolution"), 7u);
  EXPECT_EQ(optimization_config_field_index("arc_fit_z"), 8u);
  EXPECT_EQ(area_dto_field_index("path_id"), 8u);
  EXPECT_EQ(area_dto_field_index("frame"), 12u);
  EXPECT_EQ(area_dto_field_index("side"), 13u);
}

// Gives depth arrays one inside the other, so 3 makes [[[]]]. The depth must be at least 1, since
// 0 gives an empty string, which is not a JSON value.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ProjectRecord, SetAsideValuesCountAgainstTheNestingBoundSkippedOnesDoNot) {
  // Under an unknown key of a part state the value is set aside, so its
  // levels count: 126 arrays inside the state's object make 127 levels.
  Result<PartStateDto> fits = decode_part_state(R"({"x":)" + nested_arrays(126) + "}");
  ASSERT_TRUE(fits) << fits.error().message;
  Result<PartStateDto> over = decode_part_state(R"({"x":)" + nested_arrays(127) + "}");
  ASSERT_FALSE(over);
  // The five characters {"x": come first, so the 127th bracket, the one that would open level 128,
  // stands at column 132.
  EXPECT_EQ(over.error().message, "recursion limit exceeded at line 1 column 132");
  // Under an unknown key of a record read straight from the text, the value
  // is passed over, at any depth.
  for (std::size_t depth : {127u, 128u, 100000u}) {
    SCOPED_TRACE(depth);
    Result<PartStateDto> skipped =
        decode_part_state(R"({"paths":[{"id":"a","x":)" + nested_arrays(depth) + R"(}],"id":"p"})");
    ASSERT_TRUE(skipped) << skipped.error().message;
    // The part's id comes after the deep value in the text, so finding it shows that reading went
    // on at the right place.
    EXPECT_EQ(skipped->part.id, "p");
    ASSERT_EQ(skipped->paths.size(), 1u);
  }
}

// A number without fraction or exponent is Unsigned from 0 up to the largest 64-bit value and
// Signed when negative and within 64 bits. One step past either end, as with 18446744073709551616
// or -9223372036854775809, it becomes a Float. A fraction or exponent makes it a Float even when
// the value is whole, as in 1e2.
TEST(BufferedValue, KindsAsTheTextGaveThem) {
  using Kind = BufferedValue::Kind;
  struct Case {
    const char* text;
    Kind kind;
  };
  for (const Case& c : {Case{"0", Kind::Unsigned}, Case{"18446744073709551615", Kind::Unsigned},
                        Case{"-1", Kind::Signed}, Case{"-9223372036854775808", Kind::Signed},
                        Case{"-9223372036854775809", Kind::Float}, Case{"18446744073709551616", Kind::Float},
                        Case{"-0", Kind::Float}, Case{"1.0", Kind::Float}, Case{"1e2", Kind::Float},
                        Case{"null", Kind::Unit}, Case{"true", Kind::Boolean}, Case{R"("a")", Kind::Text},
                        Case{"[]", Kind::Sequence}, Case{"{}", Kind::Map}}) {
    SCOPED_TRACE(c.text);
    JsonReader in = cam_text_reader(c.text);
    Result<BufferedValue> value = read_buffered(in);
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_EQ(value->kind, c.kind);
  }
  // An integer too big for 64 bits can still be held as a double, but 1e400 is beyond the range of
  // a double, so the read fails instead of storing infinity.
  JsonReader huge = cam_text_reader("1e400");
  Result<BufferedValue> out_of_range = read_buffered(huge);
  ASSERT_FALSE(out_of_range);
  EXPECT_EQ(out_of_range.error().message, "number out of range at line 1 column 1");

  // A key given twice gives two pairs; written back as a free-form object it
  // keeps its first place and its later value.
  JsonReader twice = cam_text_reader(R"({"b":1,"a":[true,null],"b":{"c":-2}})");
  Result<BufferedValue> map = read_buffered(twice);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->map.size(), 3u);
  EXPECT_EQ(buffered_to_json(*map).dump(), R"({"b":{"c":-2},"a":[true,null]})");
}

// Converting a parsed tree has to keep 5 and 5.0 apart, because integer fields refuse floats.
// Turning the buffered value back into JSON must give an equal tree.
TEST(BufferedValue, ConvertedTreesKeepTheirKindsAndTheBound) {
  const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(R"({"u":5,"s":-5,"f":5.0,"t":"x","n":null})");
  Result<BufferedValue> value = json_value_to_buffered(tree);
  ASSERT_TRUE(value);
  using Kind = BufferedValue::Kind;
  std::vector<Kind> kinds;
  for (const BufferedMember& member : value->map) kinds.push_back(member.value.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Unsigned, Kind::Signed, Kind::Float, Kind::Text, Kind::Unit}));
  EXPECT_EQ(buffered_to_json(*value), tree);

  // The bound is the same 127 levels as for text, but no outer object uses one up here, so 127
  // arrays pass and 128 fail. A tree has no positions, hence the message without line and column.
  Result<BufferedValue> fits = json_value_to_buffered(nlohmann::ordered_json::parse(nested_arrays(127)));
  EXPECT_TRUE(fits);
  Result<BufferedValue> deep = json_value_to_buffered(nlohmann::ordered_json::parse(nested_arrays(128)));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
  // A discarded value is what nlohmann returns from a failed parse with exceptions turned off. It
  // must be refused rather than pass as null, which is a valid value of its own.
  Result<BufferedValue> missing = json_value_to_buffered(nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "value is missing");
}

// Members are written even when they hold nothing: an absent ramp_angle and a NaN both become
// null, so the text no longer tells them apart.
TEST(SetupWriters, WriteEveryMemberInOrder) {
  Result<std::string> strategy = entry_strategy_text(EntryStrategyDto{"ramp", 2.0});
  ASSERT_TRUE(strategy);
  EXPECT_EQ(*strategy, R"({"type":"ramp","ramp_angle":2.0})");
  Result<std::string> none = entry_strategy_text(EntryStrategyDto{"auto", std::nullopt});
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, R"({"type":"auto","ramp_angle":null})");
  Result<std::string> nan = entry_strategy_text(EntryStrategyDto{"helix", std::numeric_limits<double>::quiet_NaN()});
  ASSERT_TRUE(nan);
  EXPECT_EQ(*nan, R"({"type":"helix","ramp_angle":null})");

  // The second id contains a double quote, which the writer has to escape; reading the text back
  // then has to restore it for the two areas to compare equal.
  const WasteAreaDto area{{"p1", "p\"2"}, -6.0, "INSIDE"};
  Result<std::string> written = waste_area_text(area);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, R"({"path_ids":["p1","p\"2"],"end_depth":-6.0,"side":"INSIDE"})");
  Result<WasteAreaDto> back = decode_cam_text(waste_area_spec(), *written);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, area);
  Result<std::string> infinite = waste_area_text(WasteAreaDto{{}, -std::numeric_limits<double>::infinity(), ""});
  ASSERT_TRUE(infinite);
  EXPECT_EQ(*infinite, R"({"path_ids":[],"end_depth":null,"side":""})");
}

// Each element needs one next_element call to step to it and one read to consume it. Null must be
// consumed too although it gives no value, or the next step would not find the comma.
TEST(EntryStrategyRecord, OptionalFromTextAtTheReadersPosition) {
  JsonReader in = cam_text_reader(R"([null, {"type":"ramp","ramp_angle":30}, "x"])");
  ASSERT_TRUE(in.begin_array());
  ASSERT_TRUE(*in.next_element());
  Result<std::optional<EntryStrategyDto>> none = read_opt_entry_strategy(in);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  ASSERT_TRUE(*in.next_element());
  Result<std::optional<EntryStrategyDto>> ramp = read_opt_entry_strategy(in);
  ASSERT_TRUE(ramp);
  EXPECT_EQ(**ramp, (EntryStrategyDto{"ramp", 30.0}));
  ASSERT_TRUE(*in.next_element());
  Result<std::optional<EntryStrategyDto>> text = read_opt_entry_strategy(in);
  ASSERT_FALSE(text);
  // The position counts from the start of the whole text, not of the element: the opening quote of
  // "x" is character 41.
  EXPECT_EQ(text.error().message, R"(invalid type: string "x", expected struct EntryStrategyDto at line 1 column 41)");
}

}  // namespace
}  // namespace kolvo::cam_client
