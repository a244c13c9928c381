// The QR plate and the jack-o'-lantern as the catalog builds them: the plate's
// shapes and bottom lines, its warnings through the installed QR plate values
// (the maker's name included), and the lantern's stem, stem sides and lid.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "product/defined_pack.h"

namespace kolvo::product {
namespace qr_stem_products_test {

using part::CutListEntry;
using part::PartGeometry;

// Instantiates the pack's products one by one until an id matches, and hands that one to the
// caller. A pack that fails to load or an id that is not found records a test failure and gives
// null, so callers assert on the pointer before using it. EXPECT is used since ASSERT cannot
// return from a function with a result.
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

// Counts the entries carrying one group name. A group that is absent counts as 0.
std::size_t count_group(const std::vector<std::string>& groups, const std::string& group) {
  return static_cast<std::size_t>(std::count(groups.begin(), groups.end(), group));
}

TEST(QrPlateProduct, ShapesAndBottomLines) {
  std::unique_ptr<Product> plate = product_named("basics", "qr_plate");
  ASSERT_NE(plate, nullptr);
  for (const char* shape : {"rectangle", "round"}) {
    for (const char* line : {"payload", "custom", "none"}) {
      const std::string where = std::string(shape) + " " + line;
      // Fresh settings for each of the six combinations, so nothing carries over from the one
      // before.
      Settings settings;
      settings.set("SHAPE", mark_base::SettingValue(std::string(shape)));
      settings.set("BOTTOM_LINE", mark_base::SettingValue(std::string(line)));
      // Set for all three kinds of bottom line. With "none" the text is still there, so the
      // missing bottom_text group shows that BOTTOM_LINE decides and not an empty text.
      settings.set("BOTTOM_TEXT", mark_base::SettingValue(std::string("Ours")));
      settings.set("TOP_TEXT", mark_base::SettingValue(std::string("Scan")));
      settings.set("PAYLOAD", mark_base::SettingValue(std::string("hello")));
      auto pieces = plate->cut_pieces(settings);
      ASSERT_TRUE(pieces.has_value()) << where << ": " << pieces.error().message;
      ASSERT_EQ(pieces->size(), 1u) << where;
      const PartGeometry& piece = pieces->front().geometry;
      EXPECT_EQ(piece.name, "plate");
      EXPECT_GT(count_group(piece.fill_groups, "qr"), 0u) << where;
      EXPECT_GT(count_group(piece.score_groups, "top_text"), 0u) << where;
      EXPECT_EQ(count_group(piece.score_groups, "bottom_text") > 0, std::string(line) != "none") << where;
      const geometry::Rect box = piece.outline.bounds();
      EXPECT_NEAR(box.max_x, 80, 1e-9) << where;
      // The width is 80 for both shapes; only the rectangle is taller, reaching 100.
      EXPECT_NEAR(box.max_y, std::string(shape) == "round" ? 80 : 100, 1e-9) << where;
      auto warnings = plate->warnings(settings);
      ASSERT_TRUE(warnings.has_value()) << where << ": " << warnings.error().message;
      EXPECT_TRUE(warnings->empty()) << where;
    }
  }
}

TEST(QrPlateProduct, EveryLevelAndEncoding) {
  std::unique_ptr<Product> plate = product_named("basics", "qr_plate");
  ASSERT_NE(plate, nullptr);
  for (const char* level : {"L", "M", "Q", "H"}) {
    // Starts empty for each level, so index 0 is the compact code and index 1 the verbatim one of
    // that same level. The asserts below leave the test on failure, so both entries exist when
    // they are compared.
    std::vector<std::vector<geometry::Polygon>> codes;
    for (const char* encoding : {"compact", "verbatim"}) {
      const std::string where = std::string(level) + " " + encoding;
      Settings settings;
      settings.set("EC_LEVEL", mark_base::SettingValue(std::string(level)));
      settings.set("ENCODING", mark_base::SettingValue(std::string(encoding)));
      settings.set("PAYLOAD", mark_base::SettingValue(std::string("https://example.com/a")));
      auto pieces = plate->cut_pieces(settings);
      ASSERT_TRUE(pieces.has_value()) << where << ": " << pieces.error().message;
      ASSERT_EQ(pieces->size(), 1u) << where;
      const PartGeometry& piece = pieces->front().geometry;
      // Each filled area belongs to the code: as many "qr" names as areas means that nothing else
      // on the plate is filled.
      EXPECT_EQ(count_group(piece.fill_groups, "qr"), piece.fill_areas.size()) << where;
      codes.push_back(piece.fill_areas);
      EXPECT_TRUE(plate->check(settings).has_value()) << where;
    }
    // The compacted address is another code than the address as written.
    EXPECT_NE(codes[0], codes[1]) << level;
  }
}

TEST(QrPlateProduct, WarnsWhenALineIsSetSmaller) {
  std::unique_ptr<Product> plate = product_named("basics", "qr_plate");
  ASSERT_NE(plate, nullptr);
  const std::string shrunk = "the top line is set smaller than TEXT_H to fit the plate";
  Settings settings;
  settings.set("TOP_TEXT", mark_base::SettingValue(std::string("{{maker name}}")));
  // With no bottom line the top line is the only text that can shrink, so the whole warning list
  // can be compared with a single entry.
  settings.set("BOTTOM_LINE", mark_base::SettingValue(std::string("none")));
  settings.set("MAKER_NAME", mark_base::SettingValue(std::string("Bo")));
  auto short_name = plate->warnings(settings);
  ASSERT_TRUE(short_name.has_value()) << short_name.error().message;
  EXPECT_TRUE(short_name->empty());
  // The maker's own long name, not the default one, is what the line holds.
  settings.set("MAKER_NAME", mark_base::SettingValue(std::string("Woodworks of the Wide Western World")));
  auto long_name = plate->warnings(settings);
  ASSERT_TRUE(long_name.has_value()) << long_name.error().message;
  EXPECT_EQ(*long_name, std::vector<std::string>{shrunk});
  // The same settings go on, so the maker's name is set back to the short one. Now only the
  // literal text can cause the warning.
  settings.set("TOP_TEXT", mark_base::SettingValue(std::string("A line far too long to stand on this plate")));
  settings.set("MAKER_NAME", mark_base::SettingValue(std::string("Bo")));
  EXPECT_EQ(*plate->warnings(settings), std::vector<std::string>{shrunk});
}

// Builds the lantern for four faces at 5 and 10 sides, checking only that each piece is valid,
// then once with default settings for a closer look at its holes and quantities.
TEST(JackOLanternProduct, StemSidesAndLid) {
  std::unique_ptr<Product> lantern = product_named("halloween", "jack_o_lantern");
  ASSERT_NE(lantern, nullptr);
  // Every face and the ring's extremes build sound pieces too.
  for (const char* face : {"classic", "scowl", "ghost", "grin"}) {
    for (double sides : {5.0, 10.0}) {
      Settings settings;
      settings.set("FACE", mark_base::SettingValue(std::string(face)));
      settings.set("SIDES", mark_base::SettingValue(sides));
      auto varied = lantern->cut_pieces(settings);
      ASSERT_TRUE(varied.has_value()) << face << " " << sides << ": " << varied.error().message;
      for (const CutListEntry& entry : *varied) {
        EXPECT_TRUE(PartGeometry::validate(entry.geometry).has_value()) << face << " " << entry.geometry.name;
        // A positive signed area means the outline runs counter-clockwise with y upwards. A
        // reversed outline would give a negative area and a collapsed one zero.
        EXPECT_GT(entry.geometry.outline.signed_area(), 0) << face << " " << entry.geometry.name;
      }
    }
  }
  auto pieces = lantern->cut_pieces(Settings());
  ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
  std::map<std::string, std::uint32_t> counts;
  // Quantities are summed by name, so two stem sides count as 2 whether they come as one entry of
  // two or as two entries of one.
  for (const CutListEntry& entry : *pieces) counts[entry.geometry.name] += entry.quantity;
  for (const CutListEntry& entry : *pieces) {
    const PartGeometry& piece = entry.geometry;
    EXPECT_TRUE(PartGeometry::validate(piece).has_value()) << piece.name;
    EXPECT_GT(piece.outline.signed_area(), 0) << piece.name;
    const geometry::Rect box = piece.outline.bounds();
    for (const geometry::Polygon& hole : piece.holes) {
      const geometry::Rect h = hole.bounds();
      // Compares bounding boxes without a tolerance: a hole may touch the edge of the box but not
      // pass it.
      EXPECT_TRUE(h.min_x >= box.min_x && h.max_x <= box.max_x && h.min_y >= box.min_y && h.max_y <= box.max_y)
          << piece.name;
    }
  }
  // The lid carries the chimney, the stem's two foot cut-outs and its two
  // side slots; the carved wall its face.
  for (const CutListEntry& entry : *pieces) {
    if (entry.geometry.name == "lid") {
      // One chimney, two foot cut-outs and two side slots make 5; further holes are allowed. The
      // count of lids below makes sure that this branch has run.
      EXPECT_GE(entry.geometry.holes.size(), 5u);
    }
    if (entry.geometry.name == "face_wall") {
      EXPECT_GT(count_group(entry.geometry.holes_groups, "face"), 0u);
    }
  }
  // A name missing from the map reads as 0 here, so an absent piece fails the comparison instead
  // of throwing.
  EXPECT_EQ(counts["stem"], 1u);
  EXPECT_EQ(counts["stem_side"], 2u);
  EXPECT_EQ(counts["lid"], 1u);
  EXPECT_EQ(counts["floor"], 1u);
}

}  // namespace
}  // namespace kolvo::product
