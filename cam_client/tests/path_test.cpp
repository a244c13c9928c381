#include "cam_client/records/path.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/tests/sources.h"

namespace kolvo::cam_client {
namespace path_test {

PathDto path_with(std::string id, std::unique_ptr<PathDto> base = nullptr) {
  PathDto path;
  path.id = std::move(id);
  path.base = std::move(base);
  return path;
}

TEST(PathModifierRecord, ReadsFromEverySource) {
  PathModifierDto defaults;
  PathModifierDto vertical;
  vertical.style = ModifierStyle::Vertical;
  PathModifierDto long_wall;
  long_wall.style = ModifierStyle::LongWall;
  PathModifierDto full{ModifierStyle::ShortWall, 6.35, CutSide::Outside, 0.5, {{1, 2, 0}, {0, 0, 3}}};
  struct Case {
    const char* input;
    std::optional<PathModifierDto> modifier;
    const char* text_message;  // none where both sources give one message below
    const char* value_message;
    const char* buffered_message = testing::kSame;
  };
  const std::vector<Case> cases = {
      {R"({"style":"CORNER"})", defaults, nullptr, nullptr},
      {R"({"style":"CORNER","cut_side":null,"fillet_ratio":null,"corner_markers":null})", defaults, nullptr,
       nullptr},
      {R"({"style":{"LONG_WALL":null}})", long_wall, nullptr, nullptr},
      {R"(["VERTICAL"])", vertical, nullptr, nullptr},
      {R"({"corner_markers":[{"x":1,"y":2},[0,0,3]],"fillet_ratio":0.5,"style":"SHORT_WALL","diameter":6.35,)"
       R"("cut_side":"OUTSIDE","extra":[{}]})",
       full, nullptr, nullptr},
      {R"({})", std::nullopt, "missing field `style` at line 1 column 2", "missing field `style`"},
      {R"({"diameter":1})", std::nullopt, "missing field `style` at line 1 column 14", "missing field `style`"},
      {R"([])", std::nullopt, "invalid length 0, expected struct PathModifierDto with 5 elements at line 1 column 1",
       "invalid length 0, expected struct PathModifierDto with 5 elements"},
      {R"(["CORNER",1,"INSIDE",0.1,[],6])", std::nullopt, "trailing characters at line 1 column 29",
       "invalid length 6, expected fewer elements in array", "invalid length 6, expected 5 elements in sequence"},
      {R"({"style":"corner"})", std::nullopt,
       "unknown variant `corner`, expected one of `CORNER`, `HORIZONTAL`, `VERTICAL`, `LONG_WALL`, `SHORT_WALL` at "
       "line 1 column 10",
       "unknown variant `corner`, expected one of `CORNER`, `HORIZONTAL`, `VERTICAL`, `LONG_WALL`, `SHORT_WALL`"},
      {R"({"style":"CORNER","cut_side":"inside"})", std::nullopt,
       "unknown variant `inside`, expected `INSIDE` or `OUTSIDE` at line 1 column 30",
       "unknown variant `inside`, expected `INSIDE` or `OUTSIDE`"},
      {R"({"style":{"LONG_WALL":1}})", std::nullopt, "invalid type: integer `1`, expected unit at line 1 column 23",
       "invalid type: integer `1`, expected unit"},
      // The text words a wrong kind for an enumeration its own way.
      {R"({"style":{}})", std::nullopt, "expected value at line 1 column 11",
       "invalid value: map, expected map with a single key"},
      {R"({"style":{"CORNER":null,"VERTICAL":null}})", std::nullopt, "expected value at line 1 column 25",
       "invalid value: map, expected map with a single key"},
      {R"({"style":5})", std::nullopt, "expected value at line 1 column 10",
       "invalid type: integer `5`, expected string or map"},
      {R"({"style":null})", std::nullopt, "expected value at line 1 column 10",
       "invalid type: null, expected string or map"},
      {R"({"style":"CORNER","diameter":null})", std::nullopt,
       "invalid type: null, expected f64 at line 1 column 30", "invalid type: null, expected f64"},
      {R"({"style":"CORNER","corner_markers":[[1],[2],"x"]})", std::nullopt,
       R"(invalid type: string "x", expected struct Vec3 at line 1 column 45)",
       R"(invalid type: string "x", expected struct Vec3)"},
  };
  std::vector<testing::Row<PathModifierDto>> rows;
  for (const Case& c : cases)
    rows.push_back({c.input, c.modifier, c.text_message ? c.text_message : "", c.value_message ? c.value_message : "",
                    c.buffered_message});
  testing::check_record_rows(path_modifier_spec(), rows);
}

TEST(PathRecord, ReadsFromEverySource) {
  PathDto named;
  named.name = "outline";
  named.closed = true;
  named.length = 12.5;
  named.attributes = {{"class", "cut contour_inside"}};
  PathDto modified;
  modified.modifier.emplace();
  PathDto chain = path_with("a", std::make_unique<PathDto>(path_with("b", std::make_unique<PathDto>(path_with("c")))));
  struct Case {
    const char* input;
    std::optional<PathDto> path;
    const char* text_message;
    const char* value_message;
  };
  const std::vector<Case> cases = {
      {R"({})", PathDto{}, nullptr, nullptr},
      {R"({"name":null,"direction":null,"modifier":null,"base":null})", PathDto{}, nullptr, nullptr},
      {R"({"length":12.5,"closed":true,"name":"outline","attributes":{"class":"cut contour_inside"}})", named,
       nullptr, nullptr},
      {R"({"modifier":{"style":"CORNER"}})", modified, nullptr, nullptr},
      {R"({"id":"a","base":{"id":"b","base":{"id":"c"}}})", chain, nullptr, nullptr},
      {R"({"closed":null})", std::nullopt, "invalid type: null, expected a boolean at line 1 column 11",
       "invalid type: null, expected a boolean"},
      {R"({"id":null})", std::nullopt, "invalid type: null, expected a string at line 1 column 7",
       "invalid type: null, expected a string"},
      {R"({"attributes":null})", std::nullopt, "invalid type: null, expected a map at line 1 column 15",
       "invalid type: null, expected a map"},
      {R"({"attributes":{"stroke-width":1}})", std::nullopt,
       "invalid type: integer `1`, expected a string at line 1 column 31", "invalid type: integer `1`, expected a string"},
      {R"({"modifier":{}})", std::nullopt, "missing field `style` at line 1 column 14", "missing field `style`"},
      {R"({"id":"a","base":{"id":"b","base":{"id":"c","modifier":{"style":"CORNER","corner_markers":[{"x":"1"}]}}}})",
       std::nullopt, R"(invalid type: string "1", expected f64 at line 1 column 97)",
       R"(invalid type: string "1", expected f64)"},
  };
  std::vector<testing::Row<PathDto>> rows;
  for (const Case& c : cases)
    rows.push_back({c.input, c.path, c.text_message ? c.text_message : "", c.value_message ? c.value_message : ""});
  testing::check_record_rows(path_spec(), rows);
  // A text map keeps the later of two values for one key in answer text.
  Result<PathDto> repeated = decode_path(R"({"attributes":{"k":"1","k":"2"}})");
  ASSERT_TRUE(repeated) << repeated.error().message;
  EXPECT_EQ(repeated->attributes, (std::map<std::string, std::string>{{"k", "2"}}));
}

std::string base_chain_text(std::size_t depth) {
  std::string text;
  for (std::size_t at = 0; at < depth; ++at) text += R"({"id":"p","base":)";
  text += "null";
  text.append(depth, '}');
  return text;
}

TEST(PathRecord, BaseChainsDeeperThanTheNestingBoundFailCleanly) {
  struct Case {
    std::size_t depth;
    bool reads;
  };
  for (const Case& c : {Case{127, true}, Case{128, false}, Case{100000, false}}) {
    SCOPED_TRACE(c.depth);
    const std::string text = base_chain_text(c.depth);
    Result<PathDto> from_text = decode_path(text);
    Result<PathDto> from_value = read_path_payload(nlohmann::ordered_json::parse(text));
    if (c.reads) {
      ASSERT_TRUE(from_text) << from_text.error().message;
      EXPECT_EQ(from_text->chain_length(), c.depth);
      ASSERT_TRUE(from_value) << from_value.error().message;
      EXPECT_EQ(*from_value, *from_text);
      continue;
    }
    ASSERT_FALSE(from_text);
    EXPECT_EQ(from_text.error().message, "recursion limit exceeded at line 1 column 2160");
    ASSERT_FALSE(from_value);
    EXPECT_EQ(from_value.error().message, "recursion limit exceeded");
  }
}

TEST(PathRecord, LongChainsCopyCompareAndReleaseWithoutRecursion) {
  constexpr std::size_t kLinks = 200000;
  PathDto head = path_with("0");
  PathDto* tail = &head;
  for (std::size_t at = 1; at < kLinks; ++at) {
    tail->base = std::make_unique<PathDto>(path_with(std::to_string(at)));
    tail = tail->base.get();
  }
  PathDto copy = head;
  EXPECT_EQ(copy.chain_length(), kLinks);
  EXPECT_EQ(copy, head);
  tail->length = 1.0;  // a change at the far end is seen
  EXPECT_NE(copy, head);
  PathDto assigned;
  assigned = copy;
  EXPECT_EQ(assigned, copy);
  assigned = PathDto{};
  EXPECT_EQ(assigned.chain_length(), 1u);
  release_base(head);
  EXPECT_EQ(head.chain_length(), 1u);
  EXPECT_EQ(head.id, "0");
}

TEST(PathKeys, MatchersFollowTheFieldTables) {
  EXPECT_EQ(path_dto_field_index("id"), 0u);
  EXPECT_EQ(path_dto_field_index("length"), 7u);
  EXPECT_EQ(path_dto_field_index("Length"), 8u);
  EXPECT_EQ(path_modifier_dto_field_index("corner_markers"), 4u);
  EXPECT_EQ(path_modifier_dto_field_index("paths"), 5u);
  Result<ModifierStyle> wall = path_modifier_style_from_name("SHORT_WALL");
  ASSERT_TRUE(wall);
  EXPECT_EQ(*wall, ModifierStyle::ShortWall);
  Result<ModifierStyle> lower = path_modifier_style_from_name("corner");
  ASSERT_FALSE(lower);
  EXPECT_EQ(lower.error().message,
            "unknown variant `corner`, expected one of `CORNER`, `HORIZONTAL`, `VERTICAL`, `LONG_WALL`, `SHORT_WALL`");
}

TEST(PathTextReaders, ReadAtTheReadersPosition) {
  const std::string text = R"([{"id":"a","length":2}, null, "LONG_WALL", {"OUTSIDE":null}, null, 5])";
  JsonReader in = cam_text_reader(text);
  ASSERT_TRUE(in.begin_array());
  ASSERT_TRUE(*in.next_element());
  Result<PathDto> path = read_path_dto(in);
  ASSERT_TRUE(path) << path.error().message;
  EXPECT_EQ(path->length, 2.0);
  ASSERT_TRUE(*in.next_element());
  Result<std::optional<PathModifierDto>> modifier = read_path_modifier(in);
  ASSERT_TRUE(modifier);
  EXPECT_FALSE(modifier->has_value());
  ASSERT_TRUE(*in.next_element());
  Result<ModifierStyle> style = read_path_modifier_style(in);
  ASSERT_TRUE(style);
  EXPECT_EQ(*style, ModifierStyle::LongWall);
  ASSERT_TRUE(*in.next_element());
  Result<CutSide> outside = read_cut_side(in);
  ASSERT_TRUE(outside);
  EXPECT_EQ(*outside, CutSide::Outside);
  ASSERT_TRUE(*in.next_element());
  Result<CutSide> inside = read_cut_side(in);
  ASSERT_TRUE(inside);
  EXPECT_EQ(*inside, CutSide::Inside);
  ASSERT_TRUE(*in.next_element());
  Result<CutSide> number = read_cut_side(in);
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message, "expected value at line 1 column 68");
}

TEST(PathModifierWriter, WritesAllMembersInOrder) {
  PathModifierDto modifier;
  modifier.diameter = std::numeric_limits<double>::quiet_NaN();
  Result<std::string> plain = path_modifier_text(modifier);
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(*plain, R"({"style":"CORNER","diameter":null,"cut_side":"INSIDE","fillet_ratio":0.125,"corner_markers":[]})");
  PathModifierDto full{ModifierStyle::LongWall, 6.0, CutSide::Outside, 0.25, {{1, 2, 3}, {0, 0, 1e16}}};
  Result<std::string> written = path_modifier_text(full);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(*written,
            R"({"style":"LONG_WALL","diameter":6.0,"cut_side":"OUTSIDE","fillet_ratio":0.25,)"
            R"("corner_markers":[{"x":1.0,"y":2.0,"z":3.0},{"x":0.0,"y":0.0,"z":1e16}]})");
  Result<PathModifierDto> back = decode_cam_text(path_modifier_spec(), *written);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, full);
}

}  // namespace
}  // namespace kolvo::cam_client
