// A product whose part geometry fails inside the polygon library refuses in
// the maker's words: the product, the part and the settings at an end of
// their range are named, and the library's own text is left to the log.
#include "product/builders/geometry_refusal.h"

#include <gtest/gtest.h>

#include <string>

#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "product/defined_product.h"
#include "tests/support/captured_log.h"

namespace kolvo::product {
namespace geometry_refusal_test {

DefinedProduct product_of(std::string_view text) {
  auto root = parse_toml(text);
  EXPECT_TRUE(root.has_value());
  auto definition = read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  auto product = DefinedProduct::from_definition(std::move(definition).value());
  EXPECT_TRUE(product.has_value()) << product.error().message;
  return std::move(product).value();
}

// A plate whose width may go to 0 and whose hole is drawn from its width: a
// rectangle of no width, or a hole circle of no size, fails in the library.
constexpr std::string_view kPlate = R"toml(id = "plate"
title = "Name Plate"
category = "misc"

[params.WIDTH]
label = "Plate width (mm)"
number = { default = 80, min = 0, max = 400 }

[params.HOLE]
label = "Hole size (mm)"
number = { default = 5, min = -20, max = 40 }

[params.LINES]
label = "Message lines"
text_list = ["HELLO"]

[parts.face]
outline = { rectangle = ["WIDTH", 40] }

[parts.hanger]
outline = { rectangle = [30, 30] }
holes = [{ circle = { d = "HOLE - 5", at = [15, 15] } }]
)toml";

TEST(GeometryRefusal, APartWhoseGeometryFailsInTheLibraryIsRefusedInTheMakersWords) {
  const DefinedProduct plate = product_of(kPlate);
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, mark::SettingValue>> values;
    const char* sentence;
  };
  const Case cases[] = {
      {"a width at its least",
       {{"WIDTH", 0.0}},
       "The Name Plate's face cannot be drawn with these settings: Plate width is at its least (0 mm); move it in "
       "from the end."},
      {"a width at its least beside a line of punctuation",
       {{"WIDTH", 0.0}, {"LINES", mark::SettingValue::List{mark::SettingValue(","), mark::SettingValue("A")}}},
       "The Name Plate's face cannot be drawn with these settings: Plate width is at its least (0 mm) and Message "
       "lines has a line of only spaces or punctuation; move them in from the end."},
      {"a hole of no size inside the range",
       {{"HOLE", 5.0}},
       "The Name Plate's hanger cannot be drawn with these settings: its shape comes out empty; change its sizes, "
       "corners or texts."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::CapturedLog log(log::LevelFilter::warn);
    Settings settings;
    settings.set("WIDTH", 80.0);
    settings.set("HOLE", 10.0);
    for (const auto& [key, value] : c.values) settings.set(key, value);
    for (const auto& built : {plate.cut_pieces(settings), plate.cut_pieces_with_tab_marks(settings)}) {
      ASSERT_FALSE(built);
      EXPECT_EQ(built.error().message, c.sentence);
      EXPECT_FALSE(is_geometry_library_sentence(built.error().message));
    }
    // The library's text is kept where a developer looks for it.
    EXPECT_NE(log.text().find("invalid argument: "), std::string::npos) << log.text();
  }
  // In range, the plate builds and nothing is said.
  Settings fine;
  fine.set("WIDTH", 80.0);
  fine.set("HOLE", 10.0);
  EXPECT_TRUE(plate.cut_pieces(fine));
}

// A builder's own sentence is the maker's already and passes unchanged; the
// library's openings are told apart wherever they sit in a message.
TEST(GeometryRefusal, OnlyTheLibrarysOwnTextIsReworded) {
  const DefinedProduct plate = product_of(kPlate);
  const Definition& definition = plate.definition();
  const Error own("A 20 mm plate has no room for its text: make it wider.");
  EXPECT_EQ(maker_geometry_refusal(definition, Settings(), "face", own), own);
  for (const char* raw : {"invalid argument: Polygon requires at least 2 vertices, got 1",
                          "Polygon requires at least 2 vertices, got 1", "face: degenerate input: zero-area ring",
                          "offset result vertex (1, 2) is 0.5 from the input boundary"}) {
    EXPECT_TRUE(is_geometry_library_sentence(raw)) << raw;
    const Error said = maker_geometry_refusal(definition, Settings(), "face", Error(raw, "code_kept"));
    EXPECT_EQ(said.message.rfind("The Name Plate's face cannot be drawn with these settings: ", 0), 0u) << raw;
    EXPECT_EQ(said.code, "code_kept");
  }
}

}  // namespace geometry_refusal_test
}  // namespace kolvo::product
