// The desk sign's text: which lines a mark gives (front or back), the keys it
// needs, its images (markup, guarded files), the lines' layout and the fitted
// height.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "product/builders/kinds/frustum_sign_text.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "definition/expr/part_sections.h"
#include "tests/support/temp_folder.h"

namespace kolvo::product {
namespace frustum_sign_text_test {

using geometry::Rect;
using testing::KindFixture;
using testing::num;
using testing::text;

KindFixture sign_fixture(const std::string& keys, const std::vector<std::pair<std::string, definition::ExprValue>>& values) {
  const std::string toml =
      "[parts.front]\nfrustum = { role = \"wall\", index = 1, face = 70, length = 200 }\n"
      "marks = [{ sign_text = { " + keys + " } }]\n"
      "[parts.end]\nfrustum = { role = \"plate\", face = 70, length = 200 }\n"
      "marks = [{ sign_text = { " + keys + " } }]\n";
  KindFixture f(toml, {}, definition::CutParams{3, 0, 0.2, 1, 0.1, 1.6375, false});
  definition::ValueMap map{{"TOOL", num(3)}, {"T1", text("")}, {"T2", text("")}, {"B1", text("")}, {"B2", text("")},
               {"L", text("")}, {"R", text("")}};
  for (const auto& [k, v] : values) map.insert_or_assign(k, v);
  f.scope = std::make_unique<definition::EvalScope>(*f.definition, std::move(map), definition::CutParams{3, 0, 0.2, 1, 0.1, 1.6375, false});
  return f;
}

constexpr const char* kKeys =
    "text = \"T1\", text2 = \"T2\", back_text = \"B1\", back_text2 = \"B2\", size2 = 0.6, height = 0, font = \"''\", "
    "image_left = \"L\", image_right = \"R\"";

Result<SignText> read(KindFixture& f, const std::string& part = "front") {
  return read_sign_text(*f, part, definition::part_def(*f.definition, part)->marks.at(0));
}

std::vector<std::string> line_texts(const SignText& sign) {
  std::vector<std::string> out;
  for (const SignLine& line : sign.lines) out.push_back(line.text);
  return out;
}

TEST(FrustumSignText, FrontAndBackLines) {
  struct Case {
    std::string keys;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> lines;
  } cases[] = {
      // The back repeats the front's sign while the back has no text of its own.
      {std::string(kKeys) + ", back = true", {{"T1", "Name"}, {"T2", "Role"}}, {"Name", "Role"}},
      {std::string(kKeys) + ", back = true", {{"T1", "Name"}, {"B1", "Hello"}}, {"Hello"}},
      {std::string(kKeys) + ", back = true", {{"T1", "Name"}, {"B2", "Hello"}}, {"Hello"}},
      // Without back = true (the text "true" does not count) the back's texts are not used.
      {std::string(kKeys) + ", back = \"true\"", {{"T1", "Name"}, {"B1", "Hello"}}, {"Name"}},
      {kKeys, {{"T2", "Second"}}, {"Second"}},
      {kKeys, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, definition::ExprValue>> values;
    for (const auto& [key, value] : c.values) values.emplace_back(key, text(value));
    auto f = sign_fixture(c.keys, values);
    auto sign = read(f);
    ASSERT_TRUE(sign) << c.keys << ": " << sign.error().message;
    EXPECT_EQ(line_texts(*sign), c.lines) << c.keys;
    if (c.lines.size() == 2) {
      EXPECT_EQ(sign->lines[1].factor, 0.6);
    }
    EXPECT_NE(sign->font, nullptr);
  }
}

TEST(FrustumSignText, KeysAndRefusals) {
  // One line needs no size2; a second line does.
  auto one = sign_fixture("text = \"T1\", text2 = \"T2\", back_text = \"B1\", back_text2 = \"B2\", height = 0, "
                          "font = \"''\", image_left = \"L\", image_right = \"R\"",
                          {{"T1", text("A")}});
  ASSERT_TRUE(read(one)) << read(one).error().message;
  auto two = sign_fixture("text = \"T1\", text2 = \"T2\", back_text = \"B1\", back_text2 = \"B2\", height = 0, "
                          "font = \"''\", image_left = \"L\", image_right = \"R\"",
                          {{"T1", text("A")}, {"T2", text("B")}});
  EXPECT_EQ(read(two).error().message, "sign_text has no size2");
  auto missing = sign_fixture("text = \"T1\"", {});
  EXPECT_EQ(read(missing).error().message, "sign_text has no text2");
  auto number = sign_fixture(kKeys, {{"T1", num(5)}});
  EXPECT_EQ(read(number).error().message, "text is 5, not text");
  auto font = sign_fixture(std::string(kKeys).replace(std::string(kKeys).find("font = \"''\""), 11, "font = \"'Nope'\""),
                           {});
  EXPECT_TRUE(read(font).error().message.starts_with("unknown engraving font: Nope")) << read(font).error().message;
  auto plate = sign_fixture(kKeys, {});
  EXPECT_EQ(read(plate, "end").error().message, "only a face has a field");
}

TEST(FrustumSignText, ImagesFromMarkupOrGuardedFiles) {
  const std::string square =
      "  <svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\">"
      "<rect width=\"10\" height=\"10\"/></svg>";
  auto markup = sign_fixture(kKeys, {{"L", text(square)}});
  auto sign = read(markup);
  ASSERT_TRUE(sign) << sign.error().message;
  EXPECT_NE(sign->image_left, nullptr);
  EXPECT_EQ(sign->image_right, nullptr);

  // A file is read only when it is a regular SVG file; a refusal never
  // quotes what the file holds.
  const test_support::TempFolder temp;
  const std::filesystem::path dir = temp.path();
  const std::filesystem::path svg = dir / "square.svg";
  std::ofstream(svg) << square;
  const std::filesystem::path secret = dir / "secret.txt";
  std::ofstream(secret) << "root:x:0:0:secret-content\n";
  auto from_file = sign_fixture(kKeys, {{"R", text(svg.string())}});
  auto read_file = read(from_file);
  ASSERT_TRUE(read_file) << read_file.error().message;
  EXPECT_NE(read_file->image_right, nullptr);
  for (const std::string& path : {dir.string(), secret.string(), std::string("/etc/passwd"), std::string("relative.svg")}) {
    auto refused = sign_fixture(kKeys, {{"L", text(path)}});
    auto result = read(refused);
    ASSERT_FALSE(result) << path;
    // Named by where it was typed: the mark's argument, no parameter here.
    EXPECT_TRUE(result.error().message.starts_with("image_left: cannot read SVG artwork: ")) << result.error().message;
    EXPECT_EQ(result.error().message.find("secret-content"), std::string::npos);
    EXPECT_EQ(result.error().message.find("root:"), std::string::npos);
  }
}

// A font of one glyph, "A": a stroke 3.2 wide and 1 high at height 1.
mark_base::LineFont box_font() {
  mark_base::LineFont font;
  font.name = "box";
  font.cap_height = 1;
  font.first_code = 'A';
  font.glyphs = {mark_base::LineGlyph({{{0, 0}, {3.2, 1}}}, 3.2)};
  return font;
}

TEST(FrustumSignText, LinesStackAndFit) {
  const mark_base::LineFont font = box_font();
  SignText sign;
  sign.font = &font;
  sign.lines = {{"A", 1, "TEXT"}, {"A", 0.6, "TEXT2"}};
  auto laid = frustum_sign_lines(sign, 10);
  ASSERT_TRUE(laid) << laid.error().message;
  ASSERT_EQ(laid->paths.size(), 2u);
  // The first line's capitals end at y = 0, the second's at −14, 6 high;
  // each centred on x = 0.
  auto first = path_set_bounds(mark_base::ArtRecord{{laid->paths[0]}, {}, {}, {0}, {}});
  auto second = path_set_bounds(mark_base::ArtRecord{{laid->paths[1]}, {}, {}, {0}, {}});
  EXPECT_NEAR(first->max_y, 0, 1e-12);
  EXPECT_NEAR(second->max_y, -14, 1e-12);
  EXPECT_NEAR(second->max_y - second->min_y, 6, 1e-12);
  EXPECT_NEAR(first->min_x + first->max_x, 0, 1e-12);
  EXPECT_NEAR(second->min_x + second->max_x, 0, 1e-12);

  // Field 50 across and 200 along, a left image: room 49, sx = (180 − 49) / 3.2.
  sign.lines = {{"A", 1, "TEXT"}};
  sign.field = Rect{0, 0, 50, 200};
  sign.image_left = std::make_shared<mark::ArtPiece>(mark_base::ArtRecord{}, Rect{0, 0, 1, 1}, false);
  EXPECT_DOUBLE_EQ(*frustum_text_fit_scale(sign), 40.9375);
  sign.image_left.reset();
  EXPECT_DOUBLE_EQ(*frustum_text_fit_scale(sign), 45);  // across now limits it
  // No lines: nothing to fit, the largest double; an empty set has a zero box.
  sign.lines.clear();
  EXPECT_EQ(*frustum_text_fit_scale(sign), std::numeric_limits<double>::max());
  EXPECT_EQ(*path_set_bounds(mark_base::ArtRecord{}), (Rect{0, 0, 0, 0}));
  // Images wider than the field leave no room: 0.
  sign.lines = {{"A", 1, "TEXT"}};
  sign.field = Rect{0, 0, 10, 20};
  sign.image_left = std::make_shared<mark::ArtPiece>(mark_base::ArtRecord{}, Rect{0, 0, 1, 1}, false);
  sign.image_right = sign.image_left;
  EXPECT_EQ(*frustum_text_fit_scale(sign), 0);
}

}  // namespace
}  // namespace kolvo::product
