// The three whole-sign products build real engraved pieces in every finish:
// the sign's art arrives as fills of the CAM block "sign" (solid or grooved)
// or as engraved contours (a scored outline), on the plate.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "product/defined_pack.h"

namespace kolvo::product {
namespace sign_products_test {

using part::PartGeometry;

std::unique_ptr<Product> product_named(const std::string& pack_name, const std::string& id) {
  auto pack = load_pack(pack_name);
  EXPECT_TRUE(pack.has_value());
  if (!pack) return nullptr;
  for (const auto& source : pack->products()) {
    std::unique_ptr<Product> product = source->instantiate();
    if (product->id() == id) return product;
  }
  ADD_FAILURE() << id << " is not in " << pack_name;
  return nullptr;
}

struct Engraving {
  std::size_t sign_fills = 0;
  std::size_t contours = 0;
};

Engraving engraving_of(const PartGeometry& piece) {
  Engraving e;
  for (const std::string& group : piece.fill_groups) e.sign_fills += group == "sign" ? 1 : 0;
  e.contours = piece.engrave_contours.size();
  return e;
}

void expect_on_plate(const PartGeometry& piece, const std::string& where) {
  const geometry::Rect& plate = piece.outline.bounds();
  auto inside = [&](const geometry::Polygon& p) {
    const geometry::Rect& b = p.bounds();
    return b.min_x >= plate.min_x - 1e-9 && b.min_y >= plate.min_y - 1e-9 && b.max_x <= plate.max_x + 1e-9 &&
           b.max_y <= plate.max_y + 1e-9;
  };
  for (const auto& p : piece.fill_areas) EXPECT_TRUE(inside(p)) << where;
  for (const auto& p : piece.engrave_contours) EXPECT_TRUE(inside(p)) << where;
}

TEST(SignProducts, EngravedInEveryFinish) {
  const std::pair<const char*, const char*> products[] = {
      {"basics", "safety_sign"}, {"basics", "warning_sign"}, {"misc", "award_plate"}};
  for (const auto& [pack, id] : products) {
    std::unique_ptr<Product> product = product_named(pack, id);
    ASSERT_NE(product, nullptr);
    for (const char* finish : {"solid", "outline"}) {
      for (double groove : {0.0, 0.8}) {
        const std::string where = std::string(id) + " " + finish + " " + std::to_string(groove);
        Settings settings;
        settings.set("FINISH", mark_base::SettingValue(std::string(finish)));
        settings.set("GROOVE", mark_base::SettingValue(groove));
        auto pieces = product->cut_pieces(settings);
        ASSERT_TRUE(pieces.has_value()) << where << ": " << pieces.error().message;
        ASSERT_EQ(pieces->size(), 1u) << where;
        const PartGeometry& piece = pieces->front().geometry;
        const Engraving e = engraving_of(piece);
        if (std::string(finish) == "outline" && groove == 0.0) {
          EXPECT_EQ(e.sign_fills, 0u) << where;
          EXPECT_GT(e.contours, 0u) << where;
        } else {
          EXPECT_GT(e.sign_fills, 0u) << where;
          EXPECT_EQ(e.contours, 0u) << where;
        }
        expect_on_plate(piece, where);
      }
    }
  }
}

// A narrow, tall sign scales the message down until some letters fold into
// points: the sign still builds, with its art engraved.
TEST(SignProducts, ANarrowSignWhoseSmallestLetterContoursVanishStillBuilds) {
  std::unique_ptr<Product> product = product_named("basics", "safety_sign");
  ASSERT_NE(product, nullptr);
  Settings settings;
  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, double>>{
           {"WIDTH", 55.4}, {"HEIGHT", 292.8}, {"CORNER", 19.7}, {"GROOVE", 1.5}})
    settings.set(key, mark_base::SettingValue(value));
  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"CODE", "w001"}, {"FINISH", "solid"}, {"MESSAGE_FINISH", "same"}, {"HOLES", "none"}})
    settings.set(key, mark_base::SettingValue(std::string(value)));
  auto pieces = product->cut_pieces(settings);
  ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
  ASSERT_EQ(pieces->size(), 1u);
  EXPECT_GT(engraving_of(pieces->front().geometry).sign_fills, 0u);
  expect_on_plate(pieces->front().geometry, "the narrow sign");
}

// A message line whose tail hangs below its letters (a lone comma, a line of
// descenders) at a height filling the sign: the lettering is fitted by its
// ink, so the sign builds with its message on the plate.
TEST(SignProducts, AMessageLineWithATailStaysOnTheSign) {
  std::unique_ptr<Product> product = product_named("basics", "safety_sign");
  ASSERT_NE(product, nullptr);
  for (const char* line : {",", "gjpqy", "Ag,j"}) {
    SCOPED_TRACE(line);
    Settings settings;
    settings.set("WIDTH", 140.0);
    settings.set("HEIGHT", 48.0);
    settings.set("LINES", mark_base::SettingValue::List{mark_base::SettingValue(line)});
    settings.set("LINE_HEIGHTS", mark_base::SettingValue::List{mark_base::SettingValue(46.0)});
    auto pieces = product->cut_pieces(settings);
    ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
    ASSERT_EQ(pieces->size(), 1u);
    EXPECT_GT(engraving_of(pieces->front().geometry).sign_fills, 0u);
    expect_on_plate(pieces->front().geometry, line);
  }
}

TEST(SignProducts, AwardPlateHangsAboveItsTitle) {
  std::unique_ptr<Product> award = product_named("misc", "award_plate");
  ASSERT_NE(award, nullptr);
  auto pieces = award->cut_pieces(Settings{});
  ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
  const PartGeometry& plate = pieces->front().geometry;
  ASSERT_EQ(plate.holes.size(), 1u);
  // The title's cap top lies at 157.5 on the default 120 × 170 plate.
  const geometry::Rect& hole = plate.holes[0].bounds();
  EXPECT_NEAR((hole.min_x + hole.max_x) / 2, 60, 1e-9);
  EXPECT_GT(hole.min_y, 157.5);
  EXPECT_LT(hole.max_y, 170);
  Settings none;
  none.set("HANGING", mark_base::SettingValue(std::string("none")));
  EXPECT_TRUE(award->cut_pieces(none)->front().geometry.holes.empty());
}

// With a frame the badge and the lettering stay on the face inside it, and
// the hanging hole keeps clear of all of them, at the widest frame too.
TEST(SignProducts, AwardPlateKeepsItsFaceInsideItsFrame) {
  std::unique_ptr<Product> award = product_named("misc", "award_plate");
  ASSERT_NE(award, nullptr);
  const struct {
    double width, height, frame;
  } cases[] = {{120, 170, 5}, {120, 170, 20}, {60, 80, 20}, {600, 120, 20}, {300, 118, 18.6}};
  for (const auto& c : cases) {
    const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height) + " frame " +
                              std::to_string(c.frame);
    Settings settings;
    settings.set("WIDTH", mark_base::SettingValue(c.width));
    settings.set("HEIGHT", mark_base::SettingValue(c.height));
    settings.set("FRAME", mark_base::SettingValue(c.frame));
    auto pieces = award->cut_pieces(settings);
    ASSERT_TRUE(pieces.has_value()) << where << ": " << pieces.error().message;
    const PartGeometry& plate = pieces->front().geometry;
    ASSERT_EQ(plate.holes.size(), 1u) << where;
    const geometry::Rect& hole = plate.holes[0].bounds();
    const double face_in = c.frame + 1.5;
    std::size_t on_face = 0;
    for (const geometry::Polygon& area : plate.fill_areas) {
      const geometry::Rect& box = area.bounds();
      // The frame: its outer edge and the face's edge inside it.
      if (box.min_x < face_in + 1e-6 && box.max_x > c.width - face_in - 1e-6) continue;
      ++on_face;
      EXPECT_GE(box.min_x, face_in - 1e-6) << where;
      EXPECT_LE(box.max_x, c.width - face_in + 1e-6) << where;
      EXPECT_GE(box.min_y, face_in - 1e-6) << where;
      EXPECT_LE(box.max_y, c.height - face_in + 1e-6) << where;
      const bool apart = box.max_y < hole.min_y || box.min_y > hole.max_y || box.max_x < hole.min_x ||
                         box.min_x > hole.max_x;
      EXPECT_TRUE(apart) << where << ": an engraving up to " << box.max_y << " meets the hole from " << hole.min_y;
    }
    EXPECT_GT(on_face, 0u) << where;
    EXPECT_LT(hole.max_y, c.height - face_in) << where;
  }
}

}  // namespace
}  // namespace kolvo::product

