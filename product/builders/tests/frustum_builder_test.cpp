// The frustum builder and its sign sections: the plate's corners, tabs,
// window and edge labels, the far plate as the near one's mirror, the walls'
// slot rows against the plates' tabs, and the text and images of a sign.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "product/builders/frustum_builder.h"
#include "product/builders/kinds/frustum_sign.h"
#include "product/builders/elements/prism_face.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/part_builder.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace frustum_builder_test {

using geometry::Point;
using geometry::Rect;
using part::PartGeometry;
using testing::KindFixture;
using testing::num;
using testing::text;

constexpr double kSqrt3 = 1.7320508075688772;

constexpr const char* kSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\">"
    "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/></svg>";

std::string sign(const std::string& keys) {
  return "{ sign_text = { text = \"TEXT\", text2 = \"''\", back_text = \"''\", back_text2 = \"''\", height = \"H\", "
         "font = \"''\", " + keys + " } }";
}

std::string prism_toml(const std::string& front_marks) {
  std::string toml;
  const std::string sizes = ", face = \"FACE\", length = \"LEN\"";
  for (int i = 0; i < 3; ++i) {
    toml += "[parts.wall" + std::to_string(i) + "]\nfrustum = { role = \"wall\", index = " + std::to_string(i) +
            sizes + " }\n";
    if (i == 1) toml += "marks = [" + front_marks + "]\n";
  }
  toml += "[parts.plate]\nfrustum = { role = \"plate\"" + sizes + " }\n";
  toml += "[parts.far_plate]\nfrustum = { role = \"plate\", far = true" + sizes + " }\n";
  toml += "[parts.shut]\nfrustum = { role = \"plate\", window = 0" + sizes + " }\n";
  toml += "[parts.open]\nfrustum = { role = \"plate\", window = 5" + sizes + " }\n";
  toml += "[parts.rounded]\nfrustum = { role = \"plate\", window = \"WIN\", window_corner = 1" + sizes + " }\n";
  toml += "[parts.signed_plate]\nfrustum = { role = \"plate\"" + sizes + " }\nmarks = [" +
          sign("image_left = \"''\", image_right = \"''\"") + "]\n";
  return toml;
}

KindFixture prism(const std::string& front_marks = "", double face = 60, double length = 200, double fit = 0,
                  std::initializer_list<std::pair<std::string, definition::ExprValue>> more = {}) {
  KindFixture f(prism_toml(front_marks), {}, definition::CutParams{3, 0, 0.2, 1, fit, 1.6375, false});
  definition::ValueMap values{{"FACE", num(face)}, {"LEN", num(length)}, {"TOOL", num(3)}, {"TEXT", text("Kolvo")},
                  {"H", num(0)}, {"WIN", num(5)}, {"IMG", text(kSquare)}};
  for (const auto& [k, v] : more) values.insert_or_assign(k, v);
  f.scope = std::make_unique<definition::EvalScope>(*f.definition, std::move(values), definition::CutParams{3, 0, 0.2, 1, fit, 1.6375, false});
  return f;
}

Result<PartGeometry> build(KindFixture& f, const std::string& part) {
  return build_frustum(*f, part, mark_base::Settings{});
}

bool has_vertex(const geometry::Polygon& p, Point q) {
  for (const Point& v : p.vertices()) {
    if (std::fabs(v.x - q.x) < 1e-9 && std::fabs(v.y - q.y) < 1e-9) return true;
  }
  return false;
}

Rect paths_box(const PartGeometry& p, const std::string& group) {
  Rect box{1e9, 1e9, -1e9, -1e9};
  for (std::size_t i = 0; i < p.score_paths.size(); ++i) {
    if (p.score_groups[i] != group) continue;
    for (const Point& v : p.score_paths[i].vertices) {
      box = Rect{std::min(box.min_x, v.x), std::min(box.min_y, v.y), std::max(box.max_x, v.x),
                 std::max(box.max_y, v.y)};
    }
  }
  return box;
}

TEST(FrustumBuilder, PlateCornersTabsAndLabels) {
  auto f = prism();
  auto plate = build(f, "plate");
  ASSERT_TRUE(plate) << plate.error().message;
  testing::expect_flat_part(*plate, "plate");
  const double s = 60 - 2 * kSqrt3 * 3;
  EXPECT_NEAR(s, 49.607695154586736, 1e-12);
  for (Point corner : {Point{kSqrt3 * 3, 3}, Point{60 - kSqrt3 * 3, 3}, Point{30, 3 + s * 0.8660254037844386}}) {
    EXPECT_TRUE(has_vertex(plate->outline, corner)) << corner.x << ", " << corner.y;
  }
  // Tabs stand out of all three edges: below the base and beyond the sides.
  EXPECT_NEAR(plate->outline.bounds().min_y, 3 - (3 - 1), 1e-9);
  EXPECT_TRUE(plate->holes.empty());
  // The labels lie inside the plate.
  for (std::size_t i = 0; i < plate->score_paths.size(); ++i) {
    EXPECT_EQ(plate->score_groups[i], "label");
  }
  const Rect labels = paths_box(*plate, "label");
  EXPECT_GT(labels.min_y, 3);
  EXPECT_LT(labels.max_y, 3 + s * 0.8660254037844386);
  EXPECT_FALSE(plate->score_paths.empty());
}

TEST(FrustumBuilder, WindowKeys) {
  auto f = prism();
  for (const char* part : {"plate", "shut"}) {
    auto p = build(f, part);
    ASSERT_TRUE(p) << part << ": " << p.error().message;
    EXPECT_TRUE(p->holes.empty()) << part;
  }
  EXPECT_EQ(build(f, "open").error().message, "frustum has no window_corner");
  auto rounded = build(f, "rounded");
  ASSERT_TRUE(rounded) << rounded.error().message;
  ASSERT_EQ(rounded->holes.size(), 1u);
  testing::expect_flat_part(*rounded, "window");
  // The window is the triangle of inradius 5 about the centroid.
  const Rect& w = rounded->holes[0].bounds();
  const double cy = 3 + (60 - 6 * kSqrt3) * 0.8660254037844386 / 3;
  EXPECT_NEAR((w.min_x + w.max_x) / 2, 30, 1e-9);
  EXPECT_NEAR(w.min_y, cy - 5, 1e-9);
  EXPECT_LT(w.max_y, cy + 10);
}

// The label along the base: the strokes below the plate's lower third.
Rect base_label(const PartGeometry& p, double below) {
  Rect box{1e9, 1e9, -1e9, -1e9};
  for (const auto& path : p.score_paths) {
    double top = -1e9;
    for (const Point& v : path.vertices) top = std::max(top, v.y);
    if (top >= below) continue;
    for (const Point& v : path.vertices) {
      box = Rect{std::min(box.min_x, v.x), std::min(box.min_y, v.y), std::max(box.max_x, v.x),
                 std::max(box.max_y, v.y)};
    }
  }
  return box;
}

TEST(FrustumBuilder, LabelHeights) {
  // Face 30: the room about the middle, S / (4√3) − 2, is below 1.5 mm.
  auto small = prism("", 30);
  auto tiny = build(small, "plate");
  ASSERT_TRUE(tiny) << tiny.error().message;
  EXPECT_TRUE(tiny->score_paths.empty());
  // A large plate: no label taller than 5 mm; the base's runs along the base.
  auto big = prism("", 200);
  auto roomy = build(big, "plate");
  ASSERT_TRUE(roomy) << roomy.error().message;
  const Rect base = base_label(*roomy, 15);
  EXPECT_LE(base.max_y - base.min_y, 5 + 1e-9);
  EXPECT_GE(base.max_y - base.min_y, 4.5);
  EXPECT_NEAR((base.min_x + base.max_x) / 2, 100, 1.0);
  EXPECT_GT(base.min_y, 3);
  // A window that leaves less than 3.5 mm beside it takes every label away.
  struct Case {
    double window;
    bool labelled;
  } cases[] = {{5, true}, {12, false}};
  for (const Case& c : cases) {
    auto f = prism("", 60, 200, 0, {{"WIN", num(c.window)}});
    auto p = build(f, "rounded");
    ASSERT_TRUE(p) << c.window << ": " << p.error().message;
    EXPECT_EQ(!p->score_paths.empty(), c.labelled) << c.window;
  }
}

TEST(FrustumBuilder, FarPlateMirrorsTheNear) {
  auto f = prism();
  auto near = build(f, "plate");
  auto far = build(f, "far_plate");
  ASSERT_TRUE(near && far);
  EXPECT_EQ(far->name, "far_plate");
  ASSERT_EQ(near->outline.size(), far->outline.size());
  for (const Point& v : near->outline.vertices()) EXPECT_TRUE(has_vertex(far->outline, {60 - v.x, v.y}));
  EXPECT_GT(far->outline.signed_area(), 0);
  // The labels sit on the mirrored edges but still read along them, not
  // mirrored: the base's label, on an edge that mirrors onto itself, is the
  // near plate's exactly; the sloping edges' labels change sides.
  EXPECT_FALSE(far->score_paths.empty());
  EXPECT_EQ(base_label(*far, 10), base_label(*near, 10));
  EXPECT_LT(base_label(*near, 10).max_y, 10);
  EXPECT_NE(far->score_paths, near->score_paths);
}

TEST(FrustumBuilder, WallSlotsTakeThePlateTabs) {
  for (double fit : {0.0, -0.5}) {
    auto f = prism("", 60, 200, fit);
    auto plate = build(f, "plate");
    ASSERT_TRUE(plate) << plate.error().message;
    // The plate's base tabs: the outline vertices below the base edge.
    std::vector<double> tab_x;
    for (const Point& v : plate->outline.vertices()) {
      if (v.y < 3 - 1e-9) tab_x.push_back(v.x);
    }
    std::sort(tab_x.begin(), tab_x.end());
    ASSERT_EQ(tab_x.size() % 2, 0u);
    for (int i = 0; i < 3; ++i) {
      auto wall = build(f, "wall" + std::to_string(i));
      ASSERT_TRUE(wall) << i << ": " << wall.error().message;
      testing::expect_flat_part(*wall, "wall");
      ASSERT_EQ(wall->holes.size(), tab_x.size()) << i;  // two rows of tab_x.size() / 2
      const double slot_w = std::max(3 + fit, 3.0);
      const double d = 3 + slot_w / 2;
      std::size_t near = 0, far = 0;
      for (const auto& hole : wall->holes) {
        const Rect& b = hole.bounds();
        EXPECT_NEAR(b.max_y - b.min_y, slot_w, 1e-9);
        const double cy = (b.min_y + b.max_y) / 2;
        near += std::fabs(cy - d) < 1e-9;
        far += std::fabs(cy - (200 - d)) < 1e-9;
        // A tab of the plate, mapped along the row, lies inside a slot.
        bool takes = false;
        for (std::size_t k = 0; k + 1 < tab_x.size(); k += 2) {
          const double tab = tab_x[k + 1] - tab_x[k];
          EXPECT_LE(tab + std::min(fit, 0.0), b.max_x - b.min_x + 1e-9);
          takes = takes || (std::fabs((tab_x[k] + tab_x[k + 1]) / 2 - (b.min_x + b.max_x) / 2) < 1e-9);
        }
        EXPECT_TRUE(takes) << i;
      }
      EXPECT_EQ(near, tab_x.size() / 2);
      EXPECT_EQ(far, tab_x.size() / 2);
    }
  }
}

TEST(FrustumBuilder, SignSectionsOnTheWall) {
  // Nothing but the sign's sections counts; a false condition skips one.
  auto skipped = prism(R"({ text_line = { text = "TEXT" } }, { sign_text = { text = "TEXT" }, when = "1 > 2" })");
  auto plain = build(skipped, "wall1");
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_TRUE(plain->score_paths.empty());

  auto f = prism(sign("image_left = \"''\", image_right = \"''\""));
  auto wall = build(f, "wall1");
  ASSERT_TRUE(wall) << wall.error().message;
  const Rect text_box = paths_box(*wall, "text");
  // The text runs along the wall, centred on its field.
  EXPECT_GT(text_box.max_y - text_box.min_y, text_box.max_x - text_box.min_x);
  EXPECT_NEAR((text_box.min_y + text_box.max_y) / 2, 100, 1e-6);
  // On a plate the sign has no field.
  EXPECT_EQ(build(f, "signed_plate").error().message, "only a face has a field");
  // Through the part builder's dispatch.
  auto dispatched = build_part(*f, "wall1", mark_base::Settings{});
  ASSERT_TRUE(dispatched) << dispatched.error().message;
  EXPECT_EQ(paths_box(*dispatched, "text"), text_box);
}

TEST(FrustumBuilder, ImagesMoveTheText) {
  const std::string image = "\"IMG\"";
  struct Case {
    std::string keys;
    double shift;  // of the text's centre along the wall, in units of (a + 4) / 2
    std::size_t images;
  } cases[] = {{"image_left = " + image + ", image_right = \"''\"", 1, 1},
               {"image_left = \"''\", image_right = " + image, -1, 1},
               {"image_left = " + image + ", image_right = " + image, 0, 2},
               {"image_left = \"''\", image_right = \"''\"", 0, 0}};
  for (const Case& c : cases) {
    auto f = prism(sign(c.keys), 60, 200, 0, {{"H", num(6)}});
    auto wall = build(f, "wall1");
    ASSERT_TRUE(wall) << c.keys << ": " << wall.error().message;
    auto fields = frustum_face_field(*frustum_face(*f, "wall1"));
    const double along = fields->y1 - fields->y0, across = fields->x1 - fields->x0;
    const double a = std::min(0.9 * across, 0.3 * along);
    const Rect box = paths_box(*wall, "text");
    EXPECT_NEAR((box.min_y + box.max_y) / 2, (fields->y0 + fields->y1) / 2 + c.shift * (a + 4) / 2, 1e-6) << c.keys;
    // A positive height is the text's size: capitals 6 mm across the wall.
    EXPECT_NEAR(box.max_x - box.min_x, 6, 0.5) << c.keys;
    std::size_t images = 0;
    for (const auto& g : wall->fill_groups) images += g == "image";
    EXPECT_EQ(images, c.images) << c.keys;
  }
  // Images without text: only the images.
  auto f = prism(sign("image_left = " + image + ", image_right = \"''\""), 60, 200, 0, {{"TEXT", text("")}});
  auto wall = build(f, "wall1");
  ASSERT_TRUE(wall) << wall.error().message;
  EXPECT_TRUE(wall->score_paths.empty());
  EXPECT_EQ(wall->fill_groups, std::vector<std::string>{"image"});
}

TEST(FrustumBuilder, SignVentPattern) {
  const std::string keys = "web = 2, size = 5, edge = \"'edge'\"";
  struct Case {
    std::string pattern;
    const char* error;
  } cases[] = {{"pattern = 5, ", "pattern is a word"}, {"", "sign_vent has no pattern"},
               {"pattern = \"'no such'\", ", nullptr}, {"pattern = \"'hex'\", ", nullptr}};
  std::size_t holes_default = 0;
  for (const Case& c : cases) {
    auto f = prism("{ sign_vent = { " + c.pattern + keys + " } }");
    auto wall = build(f, "wall1");
    if (c.error != nullptr) {
      ASSERT_FALSE(wall) << c.pattern;
      EXPECT_EQ(wall.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(wall) << c.pattern << ": " << wall.error().message;
    // An unknown name gives the default tiling: the same grille as "hex".
    const std::size_t vents = wall->holes.size();
    EXPECT_GT(vents, 20u);
    if (holes_default == 0) {
      holes_default = vents;
    } else {
      EXPECT_EQ(vents, holes_default);
    }
  }
  auto f = prism("");
  definition::SpecTable vent{"sign_vent", {}, std::nullopt, std::nullopt};
  EXPECT_EQ(add_sign_vent(*build(f, "plate"), *f, "plate", vent, mark_base::Settings{}).error().message,
            "only a face has a field");
}

}  // namespace
}  // namespace kolvo::product
