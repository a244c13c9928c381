// Face decoration, with the tiling stood in for by a recorder of the region it
// is handed: the decoration's job is that region (and the logo), the tiling's
// cells stay inside whatever region they get.
#include "mark/face_decoration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "geometry/boolean_ops.h"
#include "mark/mark_services.h"
#include "mark/tests/mark_test_support.h"

namespace kolvo::mark {
namespace face_decoration_test {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using geometry::Rect;
using mark_base::ReadKeyRecord;
using mark_base::Settings;
using part::PartGeometry;

constexpr char kSquareSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";
// A ring: an outline with a hole, so the clearance covers both.
constexpr char kRingSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
  <path d="M0 0 H10 V10 H0 Z M3 3 V7 H7 V3 Z" fill-rule="evenodd"/></svg>)";

struct PatternCall {
  PolygonSet region;
  std::string pattern;
  double cell = 0;
  std::uint8_t look = 0;
};

class Decoration : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = mark_services();
    MarkServices services = *saved_;
    services.apply_patterns = [this](PartGeometry part, const PolygonSet& region, std::string_view pattern,
                                     double cell, std::uint8_t look) -> Result<PartGeometry> {
      call = PatternCall{region, std::string(pattern), cell, look};
      return part;
    };
    install_mark_services(std::move(services));
  }
  void TearDown() override { install_mark_services(*saved_); }

  Result<PartGeometry> decorate(PartGeometry part, Rect face, Settings::Map values,
                                std::vector<Rect> keep_outs = {}) {
    keys = std::make_shared<ReadKeyRecord>();
    call.reset();
    return decorate_face(std::move(part), face, keep_outs, Settings(std::move(values), keys), "FACE_", "none");
  }

  std::shared_ptr<ReadKeyRecord> keys;
  std::optional<PatternCall> call;

 private:
  std::shared_ptr<const MarkServices> saved_;
};

double area(const PolygonSet& set) {
  double sum = 0;
  for (const Polygon& p : set.polygons()) sum += p.signed_area();
  return sum;
}

double overlap(const PolygonSet& a, const std::vector<Polygon>& b) {
  if (b.empty() || a.empty()) return 0;
  return area(geometry::polygon_intersection(a, PolygonSet(b)).value());
}

Rect bounds_of(const std::vector<Polygon>& polygons) {
  Rect box{1e9, 1e9, -1e9, -1e9};
  for (const auto& p : polygons) {
    const Rect& b = p.bounds();
    box = {std::min(box.min_x, b.min_x), std::min(box.min_y, b.min_y), std::max(box.max_x, b.max_x),
           std::max(box.max_y, b.max_y)};
  }
  return box;
}

PartGeometry with_hole(PartGeometry part, Rect hole) {
  part.holes.push_back(Polygon::rect(hole.min_x, hole.min_y, hole.max_x - hole.min_x, hole.max_y - hole.min_y).value());
  part.holes_groups.push_back("");
  part.block_tokens.push_back(0);
  part.glyph_tokens.push_back(0);
  return part;
}

TEST_F(Decoration, NothingToDraw) {
  // "none" reads only the decoration key; so does a flat face box.
  auto none = decorate(test::plate(100, 40), {0, 0, 100, 40}, {});
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, test::plate(100, 40));
  EXPECT_EQ(keys->keys(), (std::set<std::string>{"FACE_DECOR"}));
  auto flat = decorate(test::plate(100, 40), {10, 0, 10, 40}, {{"FACE_DECOR", "pattern"}});
  ASSERT_TRUE(flat);
  EXPECT_EQ(keys->keys(), (std::set<std::string>{"FACE_DECOR"}));
  EXPECT_FALSE(call);

  // An unknown decoration still builds the region first: a flat keep-out fails.
  auto stars = decorate(test::plate(100, 40), {0, 0, 100, 40}, {{"FACE_DECOR", "stars"}});
  ASSERT_TRUE(stars);
  EXPECT_EQ(*stars, test::plate(100, 40));
  auto flat_keep_out = decorate(test::plate(100, 40), {0, 0, 100, 40}, {{"FACE_DECOR", "stars"}}, {{5, 5, 5, 9}});
  ASSERT_FALSE(flat_keep_out);
  EXPECT_THAT(flat_keep_out.error().message, testing::HasSubstr("width must be > 0, got 0"));

  // Nothing left inside the border, or all of it kept out: unchanged, no tiling.
  for (auto [face, keep] : {std::pair<Rect, std::vector<Rect>>{{0, 0, 1, 40}, {}},
                            {{0, 0, 100, 40}, {{-1, -1, 101, 41}}}}) {
    auto made = decorate(test::plate(100, 40), face, {{"FACE_DECOR", "pattern"}}, keep);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_FALSE(call);
  }
}

TEST_F(Decoration, PatternSettings) {
  auto made = decorate(test::plate(100, 40), {0, 0, 100, 40},
                       {{"FACE_DECOR", "pattern"}, {"FACE_PATTERN", "stars"}, {"FACE_PATTERN_LOOK", "Filled"},
                        {"FACE_PATTERN_SIZE", 7}, {"FACE_BORDER", 2}});
  ASSERT_TRUE(made) << made.error().message;
  ASSERT_TRUE(call);
  // The tiling gets the name as written (an unknown one is the hex tiling
  // there) and the outline look for a capital F.
  EXPECT_EQ(call->pattern, "stars");
  EXPECT_EQ(call->look, 0);
  EXPECT_EQ(call->cell, 7);
  EXPECT_NEAR(area(call->region), 96 * 36, 1e-6);
  for (auto [look, index] : {std::pair{"filled", 1}, std::pair{"inverted", 2}, std::pair{"outline", 0}}) {
    ASSERT_TRUE(decorate(test::plate(100, 40), {0, 0, 100, 40}, {{"FACE_DECOR", "pattern"}, {"FACE_PATTERN_LOOK", look}}));
    EXPECT_EQ(call->look, index) << look;
    EXPECT_EQ(call->cell, 5);
    EXPECT_EQ(call->pattern, "hex");
  }
}

TEST_F(Decoration, LogoSizeAndSpot) {
  const Settings::Map own{{"FACE_DECOR", "logo"}, {"FACE_LOGO_ART", "own"}, {"FACE_LOGO", kSquareSvg}};
  auto centred = decorate(test::plate(100, 40), {0, 0, 100, 40}, own);
  ASSERT_TRUE(centred) << centred.error().message;
  const Rect square = bounds_of(centred->fill_areas);
  EXPECT_NEAR(square.min_x, 38, 1e-6);
  EXPECT_NEAR(square.max_x, 62, 1e-6);
  EXPECT_NEAR(square.min_y, 8, 1e-6);
  EXPECT_NEAR(square.max_y, 32, 1e-6);
  EXPECT_FALSE(call);  // "logo" alone tiles nothing

  Settings::Map small = own;
  small["FACE_LOGO_SIZE"] = 10;  // a 4 mm side is below the least logo
  auto none = decorate(test::plate(100, 40), {0, 0, 100, 40}, small);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, test::plate(100, 40));

  // A hole at the centre: the logo goes beside it, whole inside the region.
  auto beside = decorate(with_hole(test::plate(100, 40), {40, 10, 60, 30}), {0, 0, 100, 40}, own);
  ASSERT_TRUE(beside) << beside.error().message;
  ASSERT_FALSE(beside->fill_areas.empty());
  const Rect moved = bounds_of(beside->fill_areas);
  EXPECT_TRUE(moved.max_x <= 40 - 1.5 + 1e-6 || moved.min_x >= 60 + 1.5 - 1e-6);
  EXPECT_LE(moved.max_x - moved.min_x, 24 + 1e-9);
  EXPECT_GE(moved.min_y, 1.5 - 1e-6);

  // The own logo "none" on a logo_pattern: the pattern alone, no clearance.
  Settings::Map plain_pattern{{"FACE_DECOR", "logo_pattern"}, {"FACE_LOGO_ART", "own"}, {"FACE_LOGO", "none"}};
  auto pattern_only = decorate(test::plate(100, 40), {0, 0, 100, 40}, plain_pattern);
  ASSERT_TRUE(pattern_only);
  ASSERT_TRUE(call);
  EXPECT_NEAR(area(call->region), 97 * 37, 1e-6);
}

// Every decoration over faces, holes, keep-outs and logos: the logo stays in
// the region, and the region handed to the tiling keeps 1.2 mm from the logo's
// areas and outlines and the border from the outline and the holes.
TEST_F(Decoration, SweepKeepsClear) {
  const std::vector<Rect> faces{{0, 0, 100, 40}, {0, 0, 60, 60}, {10, 5, 90, 35}};
  const std::vector<std::vector<Rect>> hole_sets{{}, {{25, 12, 35, 22}}, {{5, 5, 9, 9}, {45, 25, 52, 32}}};
  const std::vector<std::vector<Rect>> keep_out_sets{{}, {{0, 0, 20, 15}}};
  int checked = 0;
  for (const char* decor : {"logo", "pattern", "logo_pattern"}) {
    for (const char* svg : {kSquareSvg, kRingSvg}) {
      for (const Rect& face : faces) {
        for (const auto& holes : hole_sets) {
          for (const auto& keep_outs : keep_out_sets) {
            PartGeometry part = test::plate(100, 60);
            for (const Rect& h : holes) part = with_hole(std::move(part), h);
            const Settings::Map values{{"FACE_DECOR", decor}, {"FACE_LOGO_ART", "own"}, {"FACE_LOGO", svg},
                                       {"FACE_BORDER", 2}};
            auto made = decorate(part, face, values, keep_outs);
            ASSERT_TRUE(made) << decor << ": " << made.error().message;
            const std::vector<Polygon> logo = [&] {
              std::vector<Polygon> all = made->fill_areas;
              all.insert(all.end(), made->engrave_contours.begin(), made->engrave_contours.end());
              return all;
            }();
            // The region every decoration may use, a hair smaller for rounding.
            std::vector<Polygon> blocked = grow_polygons(part.holes, 2 - 1e-3).value().polygons();
            for (const Rect& k : keep_outs) {
              blocked.push_back(Polygon::rect(k.min_x, k.min_y, k.max_x - k.min_x, k.max_y - k.min_y).value());
            }
            const PolygonSet allowed = geometry::polygon_difference(
                                           geometry::polygon_intersection(
                                               PolygonSet({Polygon::rect(2, 2, 96, 56).value()}),
                                               PolygonSet({Polygon::rect(face.min_x, face.min_y, face.max_x - face.min_x,
                                                                         face.max_y - face.min_y)
                                                               .value()}))
                                               .value(),
                                           blocked)
                                           .value();
            if (!logo.empty()) {
              // Every logo piece lies inside the allowed region.
              const PolygonSet logo_set = geometry::polygon_union(logo, {}).value();
              EXPECT_NEAR(overlap(logo_set, geometry::polygon_difference(PolygonSet({Polygon::rect(-10, -10, 120, 80).value()}),
                                                                         allowed.polygons())
                                                .value()
                                                .polygons()),
                          0, 1e-3)
                  << decor;
            }
            if (std::string(decor) == "logo") {
              EXPECT_FALSE(call);
              continue;
            }
            ASSERT_TRUE(call) << decor;
            // The tiling's region: inside the allowed one, clear of the grown logo.
            const double outside = area(call->region) - overlap(call->region, allowed.polygons());
            EXPECT_NEAR(outside, 0, 1e-3) << decor;
            if (!logo.empty()) {
              const PolygonSet grown = grow_polygons(logo, 1.2 - 1e-3).value();
              EXPECT_NEAR(overlap(call->region, grown.polygons()), 0, 1e-3) << decor;
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace kolvo::mark
