// Seeded mutations of the reader's fixtures: whatever the bytes, a read
// returns shapes or an error, never a crash, a hang or a sanitizer report.
// Entity bombs fail on their budgets instead of expanding.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/svg_reader.h"
#include "base/xml/xml_reader.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::formats {
namespace svg_mutation_test {

namespace fs = std::filesystem;

std::vector<std::string> fixtures() {
  std::vector<std::string> texts;
  for (const auto& entry : fs::directory_iterator(fs::path(KOLVO_SOURCE_DIR) / "formats/tests/svg_fixtures")) {
    texts.push_back(test_support::file_text(entry.path()));
  }
  std::sort(texts.begin(), texts.end());  // directory order is not fixed
  return texts;
}

const char* const kTokens[] = {
    "<", ">", "/>", "</g>", "&", ";", "&#x", "&#", "&lt;", "\"", "'", "=", "<!--", "-->", "<![CDATA[", "]]>", "<?",
    "?>", "<!DOCTYPE s [<!ENTITY x 'y&x;'>]>", "&x;", "[", "]", "%", "e999", "1e-999", "NaN", "-", ".", ",",
    "0x1p99999", " A 0 0 0 1 1 ", " A 1e300 1 90 1 0 5 5", " C", " Q 1e308 1e308", "Z", "m", "transform='scale(1e308)' ",
    "transform='matrix(0 0 0 0 0 0)' ", " rx='1e308'", " r='-1'", " viewBox='0 0 1e-300 1'", " width='1e-320mm'",
    "<rect width='1e400' height='1'/>", "<g>", "<use/>", "<defs>", "\xFF", "\xC3", "\xE2\x80\xA8", std::string(1, '\0').c_str(),
    "\t", "\r\n", "style='fill:none;/*'",
};

std::string mutate(std::string text, std::mt19937_64& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits; ++e) {
    const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 5) {
      case 0:  // flip a byte
        if (!text.empty()) text[at % text.size()] = static_cast<char>(random() & 0xFF);
        break;
      case 1:  // drop a run
        text.erase(at, random() % 16);
        break;
      case 2: {  // repeat a run
        const std::string run = text.substr(at, random() % 64);
        text.insert(at, run);
        break;
      }
      default:  // insert a token that matters to some layer
        text.insert(at, kTokens[random() % std::size(kTokens)]);
        break;
    }
  }
  return text;
}

TEST(SvgMutation, MutatedFixturesReadOrFail) {
  const std::vector<std::string> texts = fixtures();
  ASSERT_GE(texts.size(), 6u);
  std::mt19937_64 random(20261217);
  std::size_t read = 0, failed = 0;
  for (int round = 0; round < 600; ++round) {
    for (const std::string& fixture : texts) {
      const std::string text = mutate(fixture, random);
      auto shapes = read_svg_shapes(text);
      if (shapes) {
        ++read;
        for (const auto& shape : shapes->shapes) {
          EXPECT_EQ(shape.path.arcs.size(), shape.path.vertices.size());
          for (const auto& p : shape.path.vertices) {
            EXPECT_TRUE(std::abs(p.x) <= 100000 && std::abs(p.y) <= 100000);
          }
        }
      } else {
        ++failed;
        EXPECT_FALSE(shapes.error().message.empty());
      }
    }
  }
  // Both outcomes must occur, or the mutations are not reaching the reader.
  EXPECT_GT(read, 100u);
  EXPECT_GT(failed, 100u);
}

std::string laughs(int levels, int fan_out, const std::string& use) {
  std::string subset = "<!ENTITY lol0 'lol'>";
  for (int level = 1; level < levels; ++level) {
    subset += "<!ENTITY lol" + std::to_string(level) + " '";
    for (int k = 0; k < fan_out; ++k) subset += "&lol" + std::to_string(level - 1) + ";";
    subset += "'>";
  }
  return "<?xml version='1.0'?><!DOCTYPE svg [" + subset + "]><svg xmlns='http://www.w3.org/2000/svg'>" + use + "</svg>";
}

TEST(SvgMutation, EntityBombsFailOnTheirBudgets) {
  const struct {
    std::string text;
    std::string message;
  } bombs[] = {
      // The classic: ten levels of ten, a billion "lol"s if expanded.
      {laughs(10, 10, "<g id='&lol9;'/>"), "entities expand past 1048576 bytes"},
      // Wide instead of deep.
      {laughs(3, 1000, "<g id='&lol2;&lol2;'/>"), "entities expand past 1048576 bytes"},
      // Deep and narrow: a chain past the nesting limit.
      {laughs(40, 1, "<g id='&lol39;'/>"), "too many nested entities in an attribute value"},
  };
  for (const auto& bomb : bombs) {
    auto shapes = read_svg_shapes(bomb.text);
    ASSERT_FALSE(shapes);
    EXPECT_NE(shapes.error().message.find(bomb.message), std::string::npos) << shapes.error().message;
  }
  // Many attributes, each just inside its own budget: the document's budget stops them.
  std::string many;
  for (int k = 0; k < 40; ++k) many += "<g id='&lol2;'/>";
  auto shapes = read_svg_shapes(laughs(3, 300, many));  // each value draws 811800 bytes
  ASSERT_FALSE(shapes);
  EXPECT_NE(shapes.error().message.find("entities in the document expand past 16777216 bytes"), std::string::npos);
}

}  // namespace
}  // namespace kolvo::formats
