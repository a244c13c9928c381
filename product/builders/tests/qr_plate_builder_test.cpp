// The QR plate kind: the code read back by zxing-cpp from the built plate's
// fill areas for several payloads, every level, both encodings and both
// shapes; the 3 mm corners and the disc; the order of the engraving groups.

#include "product/builders/qr_plate_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "mark/qr/qr_code.h"
#include "product/builders/elements/tests/maker_test_support.h"
#include "product/builders/kinds/qr_plate_layout.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/part_builder.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace qr_plate_builder_test {

using testing::KindFixture;
using testing::num;
using testing::text;

// `sign` takes everything but its text height from scope values, so one section serves every case
// a test makes up. `branded` holds only literals and can be built from a scope with no values at
// all. Text literals carry inner quotes because each field is an expression.
constexpr std::string_view kPlate = R"(
[parts.sign]
qr_plate = { round = "ROUND", w = "W", h = "H", payload = "PAYLOAD", ec = "EC", encoding = "ENC", top = "TOP", bottom = "BOTTOM", text_h = 4 }
[parts.branded]
qr_plate = { round = false, w = 80, h = 120, payload = "'hello'", ec = "'L'", encoding = "''", top = "'top'", bottom = "'bottom'", text_h = 4 }
marks = [{ brand_strip = { at = [40, 6], size = [60, 8] } }]
)";

// The defaults describe a plate that builds, and a test names only what it changes. Designated
// initialisers must follow the order of declaration, so moving a field here breaks the calls that
// name several.
struct Plate {
  bool round = false;
  double w = 80;
  double h = 100;
  std::string payload = "hello";
  std::string ec = "L";
  std::string encoding = "";
  std::string top = "Scan me";
  std::string bottom = "{PAYLOAD}";
};

// Each name here must match one used in the `sign` section. The 3 given to the cut is the
// thickness the outline test expects of the built part.
KindFixture fixture(const Plate& p) {
  return KindFixture(kPlate, {{"ROUND", definition::ExprValue::boolean(p.round)},
                              {"W", num(p.w)},
                              {"H", num(p.h)},
                              {"PAYLOAD", text(p.payload)},
                              {"EC", text(p.ec)},
                              {"ENC", text(p.encoding)},
                              {"TOP", text(p.top)},
                              {"BOTTOM", text(p.bottom)}},
                     testing::router_cut(3));
}

// `fill_areas` and `fill_groups` run in parallel, entry i of one naming the group of entry i of
// the other. The matching areas are returned as copies in their original order, and a group that
// does not occur gives an empty list.
std::vector<geometry::Polygon> group_areas(const part::PartGeometry& part, const std::string& group) {
  std::vector<geometry::Polygon> areas;
  for (std::size_t i = 0; i < part.fill_areas.size(); ++i) {
    if (part.fill_groups[i] == group) areas.push_back(part.fill_areas[i]);
  }
  return areas;
}

TEST(QrPlateBuilder, TheCodeReadsBackAsItsPayload) {
  const std::vector<std::string> payloads{"hello", "https://example.com/Shop?id=7", "0123456789012345",
                                          "Grüße aus Köln — 3 × 4"};
  // Four payloads, four levels, two encodings and two shapes make 64 plates, so `where` names the
  // combination in each failure.
  for (const std::string& payload : payloads) {
    for (const char* ec : {"L", "M", "Q", "H"}) {
      for (const char* encoding : {"", "verbatim"}) {
        for (bool round : {false, true}) {
          Plate p{.round = round, .w = round ? 90.0 : 80.0, .payload = payload, .ec = ec, .encoding = encoding};
          const std::string where = payload + " " + ec + " '" + encoding + "'" + (round ? " round" : "");
          KindFixture f = fixture(p);
          auto built = build_qr_plate_part(*f, "sign", {});
          ASSERT_TRUE(built) << where << ": " << built.error().message;
          // The built part carries only polygons, so the layout is worked out a second time to
          // learn the size of a module and where the code should stand.
          auto layout = qr_plate_layout(*f, "sign", {});
          ASSERT_TRUE(layout);
          auto plate = mark::build_qr_plate(qr_plate_of(*layout));
          ASSERT_TRUE(plate);
          const double module = plate->side / plate->symbol.size();
          const std::vector<geometry::Polygon> code = group_areas(*built, "qr");
          // Equal counts mean that every filled area belongs to the code; the text lines and the
          // outline add none.
          ASSERT_EQ(code.size(), built->fill_areas.size()) << where;
          // Unless the encoding is verbatim, the code carries the payload as `compact_url` returns
          // it, so that is what must be read back.
          const std::string expected =
              std::string(encoding) == "verbatim" ? payload : mark::compact_url(payload);
          EXPECT_EQ(test::decode_qr_areas(code, module), expected) << where;
          // The code's top-left corner is the layout's.
          const geometry::Rect box = *test::polygons_bounds(code);
          EXPECT_NEAR(box.min_x, plate->x, 1e-9) << where;
          // The plate's y axis points up, so the top edge of the code is its largest y.
          EXPECT_NEAR(box.max_y, plate->y, 1e-9) << where;
        }
      }
    }
  }
}

TEST(QrPlateBuilder, RectangleCornersAndTheDisc) {
  struct Case {
    bool round;
    double w;
    double h;
  } cases[] = {{false, 20, 24}, {false, 80, 100}, {false, 600, 40}, {true, 60, 200}, {true, 120, 10}};
  for (const Case& c : cases) {
    const std::string where = std::string(c.round ? "disc " : "rectangle ") + std::to_string(c.w);
    // Both lines are left empty so that no text has to fit on the narrowest plates and only the
    // outline varies.
    KindFixture f = fixture({.round = c.round, .w = c.w, .h = c.h, .top = "", .bottom = ""});
    auto built = build_qr_plate_part(*f, "sign", {});
    ASSERT_TRUE(built) << where << ": " << built.error().message;
    EXPECT_EQ(built->name, "sign");
    EXPECT_EQ(built->thickness, 3.0);
    EXPECT_TRUE(built->holes.empty());
    testing::expect_flat_ring(built->outline, true, where);
    const geometry::Rect box = built->outline.bounds();
    EXPECT_NEAR(box.min_x, 0, 1e-9) << where;
    EXPECT_NEAR(box.min_y, 0, 1e-9) << where;
    EXPECT_NEAR(box.max_x, c.w, 1e-9) << where;
    if (c.round) {
      // H is not read: the disc is W across.
      EXPECT_NEAR(box.max_y, c.w, 1e-9) << where;
      // For {60, 200} the box is 60 × 60 and the area π × 60² / 4, about 2827.43. A disc made of
      // short straight edges would fall short of this by more than the tolerance, so the arcs have
      // to be true ones.
      EXPECT_NEAR(built->outline.signed_area(), std::numbers::pi * c.w * c.w / 4, 1e-6) << where;
    } else {
      EXPECT_NEAR(box.max_y, c.h, 1e-9) << where;
      // A corner of radius 3 takes 9 - 9π/4 off its square, and four of them (4 - π) × 9, about
      // 7.73. The 80 × 100 plate keeps about 7992.27.
      EXPECT_NEAR(built->outline.signed_area(), c.w * c.h - (4 - std::numbers::pi) * 9, 1e-6) << where;
      // Each of the four corners is one arc with a vertex at either end, which gives 8 vertices, 4
      // arcs and 4 straight edges.
      ASSERT_EQ(built->outline.size(), 8u) << where;
      int corners = 0;
      for (const geometry::EdgeArc& arc : built->outline.edge_arcs()) corners += arc.is_arc();
      EXPECT_EQ(corners, 4) << where;
      // The ring starts where a bottom corner's arc meets an upright side, 3 above the bottom
      // edge.
      EXPECT_NEAR(built->outline.vertices()[0].y, 3, 1e-12) << where;
    }
  }
}

TEST(QrPlateBuilder, GroupsComeCodeFirstThenTopThenBottomThenTheMark) {
  KindFixture f = fixture({});
  auto built = build_qr_plate_part(*f, "sign", {});
  ASSERT_TRUE(built) << built.error().message;
  ASSERT_FALSE(built->fill_areas.empty());
  for (std::size_t i = 0; i < built->fill_areas.size(); ++i) {
    EXPECT_EQ(built->fill_groups[i], "qr");
    EXPECT_EQ(built->fill_tokens[i], 4294967295u);
  }
  // Groups as met along the strokes: each once, in order.
  auto group_order = [](const part::PartGeometry& part) {
    std::vector<std::string> order;
    for (const std::string& group : part.score_groups) {
      // Only neighbours are compared, so a group that came back later would be listed again: top,
      // top, bottom, top gives three entries. The exact comparison below therefore also shows that
      // the lines' strokes are not mixed.
      if (order.empty() || order.back() != group) order.push_back(group);
    }
    return order;
  };
  EXPECT_EQ(group_order(*built), (std::vector<std::string>{"top_text", "bottom_text"}));
  // The bottom line names the payload and stands below the top line.
  double top_low = 1e9, bottom_high = -1e9;
  for (std::size_t i = 0; i < built->score_paths.size(); ++i) {
    for (const geometry::Point& p : built->score_paths[i].vertices) {
      // Gathers the lowest point of the top line and the highest of the bottom one. If a group had
      // no strokes its starting value would remain, but the order checked above already requires
      // both.
      if (built->score_groups[i] == "top_text") top_low = std::fmin(top_low, p.y);
      if (built->score_groups[i] == "bottom_text") bottom_high = std::fmax(bottom_high, p.y);
    }
  }
  EXPECT_GT(top_low, bottom_high);

  // No lines: no strokes at all. The maker's mark follows the lines.
  KindFixture bare = fixture({.top = "", .bottom = ""});
  EXPECT_TRUE(build_qr_plate_part(*bare, "sign", {})->score_paths.empty());
  // No values are passed, so only `branded` can be built from this fixture; the names in `sign`
  // would not resolve.
  KindFixture branded(kPlate, {}, testing::router_cut(3));
  auto marked = build_qr_plate_part(*branded, "branded", test::settings_of({{"MAKER_MARK", "yes"}}));
  ASSERT_TRUE(marked) << marked.error().message;
  const std::vector<std::string> order = group_order(*marked);
  // Guards the indexing below. Only the first three groups are fixed, so the mark may be followed
  // by others.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], "top_text");
  EXPECT_EQ(order[1], "bottom_text");
  EXPECT_EQ(order[2], "maker");
}

TEST(QrPlateBuilder, FailuresPassThrough) {
  KindFixture f = fixture({});
  EXPECT_EQ(build_qr_plate_part(*f, "nothing", {}).error().message, "nothing is not a QR plate");
  // A line that cannot fit, and a payload too long for any version.
  KindFixture tiny = fixture({.w = 20, .h = 20, .top = std::string(60, 'W')});
  auto crowded = build_qr_plate_part(*tiny, "sign", {});
  ASSERT_FALSE(crowded);
  // Only the name of the offending line is looked for, which leaves the rest of the message free
  // to change.
  EXPECT_NE(crowded.error().message.find("TOP_TEXT"), std::string::npos) << crowded.error().message;
  // Digits are the densest content a QR code has, and the largest version holds 7089 of them at
  // level L, so 8000 fit in none.
  KindFixture huge = fixture({.payload = std::string(8000, '7')});
  EXPECT_EQ(build_qr_plate_part(*huge, "sign", {}).error().message, mark::kQrTooLong);
  // The part builder dispatches a qr_plate section to this builder.
  auto dispatched = build_part(*f, "sign", {});
  ASSERT_TRUE(dispatched) << dispatched.error().message;
  EXPECT_EQ(dispatched->fill_areas.size(), build_qr_plate_part(*f, "sign", {})->fill_areas.size());
}

}  // namespace
}  // namespace kolvo::product
