#include "cam_client/records/part.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/tests/sources.h"

namespace kolvo::cam_client {
namespace part_test {

using testing::kSame;
using testing::Row;

PartDto part_with(std::string id, std::unique_ptr<PartDto> base = nullptr) {
  PartDto part;
  part.id = std::move(id);
  part.base = std::move(base);
  return part;
}

PartDto part_of(auto&& edit) {
  PartDto part;
  edit(part);
  return part;
}

TEST(PartRecord, CaseTableOverEverySource) {
  PartModifierDto mirror;
  mirror.type = "mirror";
  mirror.enabled = true;
  PartDto chain = part_with("a", std::make_unique<PartDto>(part_with("b", std::make_unique<PartDto>(part_with("c")))));
  chain.base->modifier = mirror;
  const std::vector<Row<PartDto>> rows = {
      {R"({})", PartDto{}, "", ""},
      {R"([])", PartDto{}, "", ""},
      {R"({"width":12,"height":-3})", part_of([](PartDto& p) { p.width = 12.0, p.height = -3.0; }), "", ""},
      {R"(["a","b"])", part_of([](PartDto& p) { p.id = "a", p.name = "b"; }), "", ""},
      {R"({"Name":"x","offset":{"deep":[[{}]]}})", PartDto{}, "", ""},
      {R"({"base":null,"source":null,"modifier":null,"bbox":null})", PartDto{}, "", ""},
      {R"({"id":"a","base":{"id":"b","modifier":{"type":"mirror","enabled":true},"base":{"id":"c"}}})", chain, "",
       ""},
      {R"({"path_ids":[],"path_groups":[]})", PartDto{}, "", ""},
      {R"({"path_ids":["p1","p1",""]})", part_of([](PartDto& p) { p.path_ids = {"p1", "p1", ""}; }), "", ""},
      {R"({"source":{"origin_path":null}})", part_of([](PartDto& p) { p.source.emplace(); }), "", ""},
      {R"({"source":{"kind":"svg","details":{"a":[1]}}})",
       part_of([](PartDto& p) { p.source = PartSource{"svg", std::nullopt}; }), "", ""},
      {R"({"source":["dxf","/x.dxf"]})", part_of([](PartDto& p) { p.source = PartSource{"dxf", "/x.dxf"}; }), "",
       ""},
      {R"({"bbox":{"min_x":1}})", part_of([](PartDto& p) { p.bbox = BoundingBoxDto{1, 0, 0, 0}; }), "", ""},
      {R"({"bbox":[5,6,1,2]})", part_of([](PartDto& p) { p.bbox = BoundingBoxDto{5, 6, 1, 2}; }), "", ""},
      // Repeated keys: the text and what was buffered from it meet both, a
      // parsed tree keeps the later value.
      {R"({"id":"a","id":"b"})", part_with("b"), "duplicate field `id` at line 1 column 11", "",
       "duplicate field `id`", ""},
      {R"({"width":null})", std::nullopt, "invalid type: null, expected f64 at line 1 column 10",
       "invalid type: null, expected f64"},
      {R"({"width":"120"})", std::nullopt, R"(invalid type: string "120", expected f64 at line 1 column 10)",
       R"(invalid type: string "120", expected f64)"},
      {R"({"id":5})", std::nullopt, "invalid type: integer `5`, expected a string at line 1 column 7",
       "invalid type: integer `5`, expected a string"},
      {R"({"name":null})", std::nullopt, "invalid type: null, expected a string at line 1 column 9",
       "invalid type: null, expected a string"},
      {R"({"base":"x"})", std::nullopt, R"(invalid type: string "x", expected struct PartDto at line 1 column 9)",
       R"(invalid type: string "x", expected struct PartDto)"},
      {R"({"base":{"base":{"width":"1"}}})", std::nullopt,
       R"(invalid type: string "1", expected f64 at line 1 column 26)", R"(invalid type: string "1", expected f64)"},
      {R"({"path_ids":null})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 13",
       "invalid type: null, expected a sequence"},
      {R"({"path_ids":["a",3]})", std::nullopt, "invalid type: integer `3`, expected a string at line 1 column 18",
       "invalid type: integer `3`, expected a string"},
      {R"({"path_groups":null})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 16",
       "invalid type: null, expected a sequence"},
      {R"({"path_groups":{}})", std::nullopt, "invalid type: map, expected a sequence at line 1 column 16",
       "invalid type: map, expected a sequence"},
      {R"({"path_groups":["g"]})", std::nullopt,
       R"(invalid type: string "g", expected struct PathGroupDto at line 1 column 17)",
       R"(invalid type: string "g", expected struct PathGroupDto)"},
      {R"({"path_groups":[{"children":[{"children":[{"id":1}]}]}]})", std::nullopt,
       "invalid type: integer `1`, expected a string at line 1 column 49",
       "invalid type: integer `1`, expected a string"},
      {R"({"source":{"kind":null}})", std::nullopt, "invalid type: null, expected a string at line 1 column 19",
       "invalid type: null, expected a string"},
      {R"({"source":3})", std::nullopt, "invalid type: integer `3`, expected struct PartSource at line 1 column 11",
       "invalid type: integer `3`, expected struct PartSource"},
      {R"({"bbox":{"max_y":null}})", std::nullopt, "invalid type: null, expected f64 at line 1 column 18",
       "invalid type: null, expected f64"},
      {R"({"bbox":true})", std::nullopt,
       "invalid type: boolean `true`, expected struct BoundingBoxDto at line 1 column 9",
       "invalid type: boolean `true`, expected struct BoundingBoxDto"},
      // Too long an array: each source words it its own way.
      {R"({"bbox":[1,2,3,4,5]})", std::nullopt, "trailing characters at line 1 column 18",
       "invalid length 5, expected fewer elements in array", "invalid length 5, expected 4 elements in sequence"},
      {R"(["a","b",null,null,null,[],[],null,0,0,1])", std::nullopt, "trailing characters at line 1 column 40",
       "invalid length 11, expected fewer elements in array", "invalid length 11, expected 10 elements in sequence"},
      {"null", std::nullopt, "invalid type: null, expected struct PartDto at line 1 column 1",
       "invalid type: null, expected struct PartDto"},
      {R"("p")", std::nullopt, R"(invalid type: string "p", expected struct PartDto at line 1 column 1)",
       R"(invalid type: string "p", expected struct PartDto)"},
      {R"({"id":"a",})", std::nullopt, "trailing comma at line 1 column 11", "nlohmann could not parse it",
       "trailing comma at line 1 column 11", "nlohmann could not parse it"},
  };
  testing::check_record_rows(part_spec(), rows);
}

TEST(PartModifierRecord, CaseTableOverEverySource) {
  auto modifier_of = [](auto&& edit) {
    PartModifierDto modifier;
    edit(modifier);
    return modifier;
  };
  const std::vector<Row<PartModifierDto>> rows = {
      {R"({})", PartModifierDto{}, "", ""},
      {R"({"scale":null,"rotation":null,"pivot":null,"axis":null})", PartModifierDto{}, "", ""},
      {R"(["move","",true])", modifier_of([](PartModifierDto& m) { m.type = "move", m.enabled = true; }), "", ""},
      {R"({"translate_x":2,"translate_y":-1.5,"scale":1e0,"rotation":90})",
       modifier_of([](PartModifierDto& m) { m.translate_x = 2, m.translate_y = -1.5, m.scale = 1, m.rotation = 90; }),
       "", ""},
      {R"({"pivot":{"anchor":"CENTER"}})",
       modifier_of([](PartModifierDto& m) { m.pivot = PivotDto{PivotAnchor::Center, std::nullopt, std::nullopt}; }),
       "", ""},
      {R"({"pivot":{"x":1,"y":2,"offset_x":9}})",
       modifier_of([](PartModifierDto& m) { m.pivot = PivotDto{std::nullopt, 1.0, 2.0}; }), "", ""},
      {R"({"pivot":{"anchor":{"TOP_LEFT":null}}})",
       modifier_of([](PartModifierDto& m) { m.pivot = PivotDto{PivotAnchor::TopLeft, std::nullopt, std::nullopt}; }),
       "", ""},
      {R"({"pivot":[null,5,6]})", modifier_of([](PartModifierDto& m) { m.pivot = PivotDto{std::nullopt, 5.0, 6.0}; }),
       "", ""},
      {R"({"axis":"Y"})", modifier_of([](PartModifierDto& m) { m.axis = ModifierAxis::Y; }), "", ""},
      {R"({"axis":{"X":null}})", modifier_of([](PartModifierDto& m) { m.axis = ModifierAxis::X; }), "", ""},
      // An enumeration's member value: a buffered empty map counts as unit,
      // a tree's or a text's does not.
      {R"({"axis":{"X":{}}})", modifier_of([](PartModifierDto& m) { m.axis = ModifierAxis::X; }),
       "invalid type: map, expected unit at line 1 column 14", "invalid type: map, expected unit", "", ""},
      // A key given twice fails even when its first value was null.
      {R"({"scale":null,"scale":2})", modifier_of([](PartModifierDto& m) { m.scale = 2; }),
       "duplicate field `scale` at line 1 column 15", "", "duplicate field `scale`", ""},
      {R"({"enabled":null})", std::nullopt, "invalid type: null, expected a boolean at line 1 column 12",
       "invalid type: null, expected a boolean"},
      {R"({"enabled":1})", std::nullopt, "invalid type: integer `1`, expected a boolean at line 1 column 12",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"scale":"2"})", std::nullopt, R"(invalid type: string "2", expected f64 at line 1 column 10)",
       R"(invalid type: string "2", expected f64)"},
      {R"({"axis":"x"})", std::nullopt, "unknown variant `x`, expected `X` or `Y` at line 1 column 9",
       "unknown variant `x`, expected `X` or `Y`"},
      {R"({"axis":"Z"})", std::nullopt, "unknown variant `Z`, expected `X` or `Y` at line 1 column 9",
       "unknown variant `Z`, expected `X` or `Y`"},
      {R"({"pivot":{"anchor":"center"}})", std::nullopt,
       "unknown variant `center`, expected one of `TOP_LEFT`, `TOP_RIGHT`, `BOTTOM_LEFT`, `BOTTOM_RIGHT`, `CENTER` "
       "at line 1 column 20",
       "unknown variant `center`, expected one of `TOP_LEFT`, `TOP_RIGHT`, `BOTTOM_LEFT`, `BOTTOM_RIGHT`, `CENTER`"},
      {R"({"pivot":{"anchor":{"TOP_LEFT":1}}})", std::nullopt,
       "invalid type: integer `1`, expected unit at line 1 column 32", "invalid type: integer `1`, expected unit"},
      // An enumeration given another kind, or an object of several members:
      // the text reader says "expected value", the others name the kinds.
      {R"({"pivot":{"anchor":3}})", std::nullopt, "expected value at line 1 column 20",
       "invalid type: integer `3`, expected string or map"},
      {R"({"pivot":{"anchor":{}}})", std::nullopt, "expected value at line 1 column 21",
       "invalid value: map, expected map with a single key"},
      {R"({"pivot":{"anchor":{"CENTER":null,"TOP_LEFT":null}}})", std::nullopt, "expected value at line 1 column 35",
       "invalid value: map, expected map with a single key"},
      {R"({"pivot":[null,1,2,3]})", std::nullopt, "trailing characters at line 1 column 20",
       "invalid length 4, expected fewer elements in array", "invalid length 4, expected 3 elements in sequence"},
      {R"(["a","b",true,null,null,null,null,null,null,null])", std::nullopt,
       "trailing characters at line 1 column 45", "invalid length 10, expected fewer elements in array",
       "invalid length 10, expected 9 elements in sequence"},
  };
  testing::check_record_rows(part_modifier_spec(), rows);
}

TEST(PartKeys, MatchersFollowTheFieldTables) {
  const std::vector<std::string_view> part_keys = {"id",       "name",        "source", "modifier", "base",
                                                   "path_ids", "path_groups", "bbox",   "width",    "height"};
  for (std::size_t at = 0; at < part_keys.size(); ++at) EXPECT_EQ(part_dto_field_index(part_keys[at]), at);
  EXPECT_EQ(part_dto_field_index("Name"), 10u);
  EXPECT_EQ(part_dto_field_index("paths"), 10u);
  EXPECT_EQ(part_modifier_dto_field_index("axis"), 8u);
  EXPECT_EQ(part_modifier_dto_field_index("type"), 0u);
  EXPECT_EQ(part_modifier_dto_field_index("typ"), 9u);
  Result<PivotAnchor> center = pivot_anchor_from_name("CENTER");
  ASSERT_TRUE(center);
  EXPECT_EQ(*center, PivotAnchor::Center);
  Result<PivotAnchor> middle = pivot_anchor_from_name("MIDDLE");
  ASSERT_FALSE(middle);
  EXPECT_EQ(middle.error().message,
            "unknown variant `MIDDLE`, expected one of `TOP_LEFT`, `TOP_RIGHT`, `BOTTOM_LEFT`, `BOTTOM_RIGHT`, "
            "`CENTER`");
}

// The readers of a part state, whose part members stand beside its paths.
struct PartStateReaders {
  Result<PartStateDto> text(const std::string& input) const { return decode_part_state(input); }
  Result<PartStateDto> value(const nlohmann::ordered_json& tree) const { return read_part_state_payload(tree); }
  Result<PartStateDto> buffered(BufferedValue& v) const { return read_flattened_buffered(part_state_spec(), v); }
};

TEST(PartStateRecord, CaseTableOverEverySource) {
  PartStateDto named;
  named.part.id = "p1";
  named.part.name = "side";
  named.part.bbox = BoundingBoxDto{0, 0, 10, 20};
  named.paths.resize(2);
  named.paths[0].id = "a";
  named.paths[1].id = "b";
  named.paths[1].closed = true;
  // Keys spelt with escapes: a set-aside key must be taken before its value,
  // whose own escaped keys are spelt out in the same place, is read.
  PartStateDto escaped;
  escaped.part.source = PartSource{"svg", std::nullopt};
  escaped.part.name = "n";
  escaped.paths.resize(1);
  escaped.paths[0].id = "a";
  const std::vector<Row<PartStateDto>> rows = {
      {R"({})", PartStateDto{}, "", ""},
      {R"({"sourc\u0065":{"kin\u0064":"svg"},"n\u0061me":"n","p\u0061ths":[{"\u0069d":"a"}]})", escaped, "", ""},
      {R"({"paths":[{"id":"a"},{"id":"b","closed":true}],"name":"side","bbox":[0,0,10,20],"revision":3,"id":"p1"})",
       named, "", ""},
      {R"({"paths":null})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 10",
       "invalid type: null, expected a sequence"},
      {R"([])", std::nullopt, "invalid type: sequence, expected struct PartStateDto at line 1 column 1",
       "invalid type: sequence, expected struct PartStateDto"},
      // A part state's own key twice fails at once; a part key twice once the
      // object has ended, at its closing brace.
      {R"({"paths":[],"paths":[{}]})", PartStateDto{.part = {}, .paths = std::vector<PathDto>(1)},
       "duplicate field `paths` at line 1 column 13", "", "duplicate field `paths`", ""},
      {R"({"id":"a","paths":[],"id":"b"} )", PartStateDto{.part = part_with("b"), .paths = {}},
       "duplicate field `id` at line 1 column 30", "", "duplicate field `id`", ""},
      {R"({"width":"w","paths":[{"id":7}]})", std::nullopt,
       "invalid type: integer `7`, expected a string at line 1 column 29",
       "invalid type: integer `7`, expected a string"},
      {R"({"width":"w","paths":[]})", std::nullopt,
       R"(invalid type: string "w", expected f64 at line 1 column 24)", R"(invalid type: string "w", expected f64)"},
  };
  testing::check_rows(rows, PartStateReaders{});
}

std::string base_chain_text(std::size_t depth) {
  std::string text;
  for (std::size_t at = 0; at < depth; ++at) text += R"({"id":"p","base":)";
  text += "null";
  text.append(depth, '}');
  return text;
}

TEST(PartRecord, BaseChainsDeeperThanTheNestingBoundFailCleanly) {
  struct Case {
    std::size_t depth;
    bool reads;
  };
  for (const Case& c : {Case{127, true}, Case{128, false}, Case{100000, false}}) {
    SCOPED_TRACE(c.depth);
    const std::string text = base_chain_text(c.depth);
    const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(text);
    Result<PartDto> from_text = decode_part(text);
    Result<PartDto> from_value = read_part_payload(tree);
    JsonReader in = cam_text_reader(text);
    Result<BufferedValue> buffered = read_buffered(in);
    Result<BufferedValue> converted = json_value_to_buffered(tree);
    if (c.reads) {
      ASSERT_TRUE(from_text) << from_text.error().message;
      EXPECT_EQ(from_text->chain_length(), c.depth);
      ASSERT_TRUE(from_value) << from_value.error().message;
      EXPECT_EQ(*from_value, *from_text);
      ASSERT_TRUE(buffered && converted);
      Result<std::unique_ptr<PartDto>> from_buffered = read_part_dto(*buffered);
      ASSERT_TRUE(from_buffered) << from_buffered.error().message;
      EXPECT_EQ(**from_buffered, *from_text);
      continue;
    }
    ASSERT_FALSE(from_text);
    EXPECT_EQ(from_text.error().message, "recursion limit exceeded at line 1 column 2160");
    ASSERT_FALSE(from_value);
    EXPECT_EQ(from_value.error().message, "recursion limit exceeded");
    ASSERT_FALSE(buffered);
    EXPECT_EQ(buffered.error().message, "recursion limit exceeded at line 1 column 2160");
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.error().message, "recursion limit exceeded");
  }
}

TEST(PartRecord, LongChainsCopyCompareAndReleaseWithoutRecursion) {
  constexpr std::size_t kLinks = 200000;
  PartDto head = part_with("0");
  PartDto* tail = &head;
  for (std::size_t at = 1; at < kLinks; ++at) {
    tail->base = std::make_unique<PartDto>(part_with(std::to_string(at)));
    tail = tail->base.get();
  }
  tail->path_groups.resize(1);
  PartDto copy = head;
  EXPECT_EQ(copy.chain_length(), kLinks);
  EXPECT_EQ(copy, head);
  tail->path_groups[0].name = "changed";  // a change at the far end is seen
  EXPECT_NE(copy, head);
  PartStateDto state{std::move(copy), {}};
  PartStateDto state_copy = state;
  EXPECT_EQ(state_copy, state);
  state_copy = PartStateDto{};
  EXPECT_EQ(state_copy.part.chain_length(), 1u);
  release_base(head);
  EXPECT_EQ(head.chain_length(), 1u);
  EXPECT_EQ(head.id, "0");
}

}  // namespace
}  // namespace kolvo::cam_client
