/*
 * Checks points going both ways between JSON and the Vec3 and Vec2 structs, with the JSON arriving
 * as raw text or as a tree nlohmann has already parsed. The main table sends one input through
 * both readers and compares the point or the full error message; text errors carry a line and
 * column, tree errors have no position to give. The other tests cover broken syntax, points nested
 * in a larger document, and the writers, whose output is finally fed back to the text reader.
 */
#include "cam_client/records/points.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kolvo::cam_client {
namespace points_test {

// One input, what the answer-text reader and the event-payload reader (the
// same text parsed by nlohmann first, its message after "malformed event
// payload for Vec3: ") give: a point or a whole message.
struct Case {
  const char* input;
  std::optional<Vec3> point;  // both sources agree on a valid input
  const char* text_message;
  // Null when the parsed tree is accepted although the text is refused. The loop then expects the
  // point {2, 0, 0}, so another row of this kind would need that same result.
  const char* value_message;
};

// Missing members stay 0, and unknown ones are skipped with their nested content. An array fills
// x, y, z in order and may be short. Columns count from 1 and mark where the offending token
// starts: in {"x":"7"} the value's opening quote is character 6.
TEST(Vec3Record, ReadsFromTextAndValueTrees) {
  const std::vector<Case> cases = {
      {R"({"x":1,"y":2.5,"z":-3})", Vec3{1, 2.5, -3}, nullptr, nullptr},
      {R"({"z":4})", Vec3{0, 0, 4}, nullptr, nullptr},
      {R"({})", Vec3{}, nullptr, nullptr},
      {R"({"x":1,"w":{"a":[1,[2,{"b":null}]]},"y":2})", Vec3{1, 2, 0}, nullptr, nullptr},
      {R"({"\u0078":7})", Vec3{7, 0, 0}, nullptr, nullptr},
      {R"([1,2])", Vec3{1, 2, 0}, nullptr, nullptr},
      {R"([])", Vec3{}, nullptr, nullptr},
      {R"([1e2,-0.5,3])", Vec3{100, -0.5, 3}, nullptr, nullptr},
      {" [1,2,3,4]", std::nullopt, "trailing characters at line 1 column 9",
       "invalid length 4, expected fewer elements in array"},
      {"null", std::nullopt, "invalid type: null, expected struct Vec3 at line 1 column 1",
       "invalid type: null, expected struct Vec3"},
      {R"("1,2,3")", std::nullopt, R"(invalid type: string "1,2,3", expected struct Vec3 at line 1 column 1)",
       R"(invalid type: string "1,2,3", expected struct Vec3)"},
      {R"({"x":"7"})", std::nullopt, R"(invalid type: string "7", expected f64 at line 1 column 6)",
       R"(invalid type: string "7", expected f64)"},
      {R"({"y":null})", std::nullopt, "invalid type: null, expected f64 at line 1 column 6",
       "invalid type: null, expected f64"},
      {R"([1,true])", std::nullopt, "invalid type: boolean `true`, expected f64 at line 1 column 4",
       "invalid type: boolean `true`, expected f64"},
      // A parsed tree keeps one member per name, the later value.
      {R"({"x":1,"x":2})", std::nullopt, "duplicate field `x` at line 1 column 8", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Result<Vec3> text = decode_vec3(c.input);
    // parse throws on malformed JSON, so the inputs of this table have to be well formed; broken
    // text has its own test below.
    Result<Vec3> value = read_vec3_payload(nlohmann::ordered_json::parse(c.input));
    if (c.point) {
      ASSERT_TRUE(text) << text.error().message;
      EXPECT_EQ(*text, *c.point);
      ASSERT_TRUE(value) << value.error().message;
      EXPECT_EQ(*value, *c.point);
      continue;
    }
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message, c.text_message);
    if (c.value_message) {
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error().message, std::string("malformed event payload for Vec3: ") + c.value_message);
    } else {
      ASSERT_TRUE(value) << value.error().message;
      EXPECT_EQ(*value, (Vec3{2, 0, 0}));
    }
  }
}

// When the input ends too early, the column is one past the last character: the 15 characters of
// the second case fail at column 16, and the empty text at column 1.
TEST(Vec3Record, MalformedTextFailsWithTheReadersSyntaxMessage) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"[1,2,]", "trailing comma at line 1 column 6"},
      {R"({"x":1,"q":[1,2)", "EOF while parsing a list at line 1 column 16"},
      {"", "EOF while parsing a value at line 1 column 1"},
      {"[1] x", "trailing characters at line 1 column 5"},
  };
  for (const auto& [input, message] : cases) {
    SCOPED_TRACE(input);
    Result<Vec3> point = decode_vec3(input);
    ASSERT_FALSE(point);
    EXPECT_EQ(point.error().message, message);
  }
}

TEST(Vec3Record, ReadsAsAMemberAtTheReadersPosition) {
  const std::string text = R"([{"x":1}, [0,0,2]])";
  JsonReader in(text);
  ASSERT_TRUE(in.begin_array());
  std::vector<Vec3> points;
  for (;;) {
    Result<bool> more = in.next_element();
    ASSERT_TRUE(more) << more.error().message;
    if (!*more) break;
    // read_vec3 must consume exactly one value and stop right behind it, or the following
    // next_element call would not find the comma or the closing bracket.
    Result<Vec3> point = read_vec3(in);
    ASSERT_TRUE(point) << point.error().message;
    points.push_back(*point);
  }
  EXPECT_EQ(points, (std::vector<Vec3>{{1, 0, 0}, {0, 0, 2}}));
}

TEST(Vec2Record, ReadsBothShapesAndRefusesAThirdElement) {
  Result<Vec2> object = read_vec2_payload(nlohmann::ordered_json::parse(R"({"y":3,"z":9})"));
  ASSERT_TRUE(object) << object.error().message;
  EXPECT_EQ(*object, (Vec2{0, 3}));
  Result<Vec2> longer = read_vec2_payload(nlohmann::ordered_json::parse("[1,2,3]"));
  ASSERT_FALSE(longer);
  // Unlike the Vec3 payload reader, this one gives the bare message, with no prefix naming the
  // record.
  EXPECT_EQ(longer.error().message, "invalid length 3, expected fewer elements in array");
  const std::string text = "[1,2,3]";
  JsonReader in(text);
  Result<Vec2> from_text = read_vec2(in);
  ASSERT_FALSE(from_text);
  EXPECT_EQ(from_text.error().message, "trailing characters at line 1 column 6");
}

// Whole numbers are written with .0, and infinity and NaN become null because JSON has no number
// for them.
TEST(PointWriter, WritesEveryMemberAndNullForNonFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<Vec3, const char*>> cases = {
      {{1, 2, inf}, R"({"x":1.0,"y":2.0,"z":null})"},
      {{0, -0.5, 1e16}, R"({"x":0.0,"y":-0.5,"z":1e16})"},
      {{std::numeric_limits<double>::quiet_NaN(), 6, -inf}, R"({"x":null,"y":6.0,"z":null})"},
  };
  for (const auto& [point, text] : cases) {
    Result<std::string> written = vec3_text(point);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(*written, text);
  }
  api_model::JsonSink sink;
  ASSERT_TRUE(write_vec2(sink, Vec2{3, 0.25}));
  EXPECT_EQ(sink.text(), R"({"x":3.0,"y":0.25})");
}

// Equality is exact, so the written digits must identify each double fully, -0.1 included.
// Non-finite values cannot take part: they are written as null, which the reader refuses for a
// coordinate.
TEST(PointWriter, WrittenPointsReadBackEqual) {
  for (const Vec3& point : {Vec3{1, 2, 3}, Vec3{-0.1, 1e-7, 123456.789}, Vec3{}}) {
    Result<std::string> written = vec3_text(point);
    ASSERT_TRUE(written);
    Result<Vec3> back = decode_vec3(*written);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, point);
  }
}

}  // namespace
}  // namespace kolvo::cam_client
