// The upright fob: the shape's hole and face column for the worked keychains,
// the bone check, each outline's area against its closed form and its width
// against the half-width the column is measured with, and the faces: the
// foot text left off when it does not fit, the up-text fit and its sentence,
// the QR's size and place, the module floor, and the QR read back.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "mark/engraving_font.h"
#include "product/builders/elements/tests/maker_test_support.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/kinds/upright_fob.h"
#include "product/builders/kinds/upright_fob_shape.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace upright_fob_test {

using part::PartGeometry;
using testing::KindFixture;
using testing::num;
using testing::text;

// Most tests here start from a TOML spec whose quoted fields are expressions, bind the names in it
// to values through a fixture, and read the fob's shape from the result. The shape then feeds
// everything else: single values, the outline, the half-width at a height, and the column between
// foot and hole that the faces must fit. Engraving goes last, since it needs both the part cut
// from that outline and the active face tables. The expected figures are mostly worked out from l,
// w, inset and hole_d, so changing a number in the spec shifts many of them.
constexpr std::string_view kFob = R"toml(
[parts.fob]
upright_fob = { shape = "OUTLINE", l = "L", w = "W", corner_r = 4, inset = 6, hole_d = 5, reserve = "RESERVE" }
[[parts.fob.marks]]
upright_face = { mode = "logo_qr", logo = "LOGO", qr = "QR_TEXT", when = "FRONT" }
[[parts.fob.marks]]
vent_field = { w = 3 }
[[parts.fob.marks]]
upright_face = { mode = "foot_text", text = "FOOT", text_h = 4, when = "true" }
[parts.nolength]
upright_fob = { shape = "'rounded'", w = 20 }
[parts.noshape]
upright_fob = { l = 20, w = 20 }
[parts.plain]
plate = { w = 10, h = 10 }
)toml";

// Values bound to the names in the spec. The foot and qr are expression values, not strings, so
// that a test can bind a number where text is expected.
struct Fob {
  std::string outline = "rounded";
  double l = 55, w = 25, reserve = 0;
  definition::ExprValue foot = text("");
  definition::ExprValue qr = text("");
  bool front = true;
};

KindFixture fob(const Fob& v) {
  return KindFixture(kFob, {{"OUTLINE", text(v.outline)},
                            {"L", num(v.l)},
                            {"W", num(v.w)},
                            {"RESERVE", num(v.reserve)},
                            {"FOOT", v.foot},
                            {"QR_TEXT", v.qr},
                            {"FRONT", definition::ExprValue::boolean(v.front)}});
}

// Reports with EXPECT because ASSERT cannot be used in a function that returns a value. After a
// failure the caller goes on with a default shape, so later mismatches may only be echoes of the
// first.
UprightFobShape shape_of(const Fob& v) {
  KindFixture f = fob(v);
  auto shape = upright_fob_shape(*f, "fob");
  EXPECT_TRUE(shape) << shape.error().message;
  return shape ? *shape : UprightFobShape{};
}

// NAN as the fallback fails both the EXPECT_EQ and the EXPECT_NEAR of the caller, so a refused
// value cannot pass as a number.
double member(const UprightFobShape& s, std::string_view name) {
  auto value = upright_fob_value(s, name);
  EXPECT_TRUE(value) << name << ": " << value.error().message;
  return value ? value->as_num() : NAN;
}

TEST(UprightFobShape, WorkedKeychains) {
  struct Case {
    std::string outline;
    double hole_y, top, bottom, width;
  };
  // Rounded: the hole is at 55 - 6 = 49, and the top is 49 less the hole's radius 2.5 and a gap of
  // 2, giving 44.5. The house's roof takes 0.4 w = 10 off the length first, so its hole is at 39.
  // The 8.75 foot is 0.35 x 25, and the widths are 0.72 x 25 = 18 and, for the bone, 0.54 x 25 =
  // 13.5.
  for (const Case& c : std::vector<Case>{
           {"rounded", 49, 44.5, 3, 18},
           {"house", 39, 34.5, 3, 18},
           {"bone", 55 - 6.25 * upright_fob::kTan15 - 6, 55 - 6.25 * upright_fob::kTan15 - 6 - 4.5, 8.75, 13.5},
           // An unknown word measures as rounded but keeps the 0.35 w foot.
           {"star", 49, 44.5, 8.75, 18},
       }) {
    const UprightFobShape s = shape_of({.outline = c.outline});
    EXPECT_EQ(member(s, "hole_x"), 12.5) << c.outline;
    EXPECT_NEAR(member(s, "hole_y"), c.hole_y, 1e-9) << c.outline;
    EXPECT_NEAR(member(s, "top"), c.top, 1e-9) << c.outline;
    EXPECT_NEAR(member(s, "bottom"), c.bottom, 1e-9) << c.outline;
    EXPECT_NEAR(member(s, "width"), c.width, 1e-9) << c.outline;
    EXPECT_EQ(member(s, "cx"), 12.5) << c.outline;
  }
  // A literal that does not pass through kTan15: 55 - 1.675 - 6 = 47.325. The table above uses the
  // constant on its expected side, so an error in the constant itself would show only here.
  EXPECT_NEAR(member(shape_of({.outline = "bone"}), "hole_y"), 47.33, 0.005);
  EXPECT_NEAR(fob_foot_margin(shape_of({.outline = "leaf"})), 8.75, 1e-12);
  // The reserve lifts the column's foot.
  EXPECT_NEAR(member(shape_of({.reserve = 6}), "bottom"), 9, 1e-12);
  EXPECT_EQ(upright_fob_value(shape_of({}), "ring").error().message, "an upright fob gives no ring");
}

TEST(UprightFobShape, RefusalsAndTheBoneCheck) {
  // Binding OUTLINE to a number gets past the lookup of the name and fails on the type. The
  // nolength and noshape parts use no bound names, so they fail on the absent key alone.
  KindFixture f(kFob, {{"OUTLINE", num(3)}, {"L", num(55)}, {"W", num(25)}, {"RESERVE", num(0)}});
  EXPECT_EQ(upright_fob_shape(*f, "fob").error().message, "shape is 3, not a word");
  EXPECT_EQ(upright_fob_shape(*f, "plain").error().message, "plain is not an upright fob");
  // A part of another kind and a part that does not exist give the same wording.
  EXPECT_EQ(upright_fob_shape(*f, "ghost").error().message, "ghost is not an upright fob");
  EXPECT_EQ(upright_fob_shape(*f, "noshape").error().message, "upright_fob has no shape");
  EXPECT_EQ(upright_fob_shape(*f, "nolength").error().message, "upright_fob has no l");

  const std::string short_bone = "a bone needs a positive width and a length at least 1.5 times it, got 20 x 29";
  EXPECT_EQ(bone_check(20, 29).error().message, short_bone);
  // The limit is inclusive: 1.5 x 20 = 30 passes, while 29 is refused.
  EXPECT_TRUE(bone_check(20, 30));
  EXPECT_FALSE(bone_check(0, 30));
  // Comparisons with NAN are false, so a check written as "refuse if w <= 0" would let it through.
  EXPECT_FALSE(bone_check(NAN, 30));
  // Reading the shape does not check the bone's proportions, so this call succeeds. Each function
  // that derives geometry from the shape has to refuse it, which the next four lines pin down.
  const UprightFobShape bone = shape_of({.outline = "bone", .l = 29, .w = 20});
  EXPECT_EQ(upright_fob_face(bone).error().message, short_bone);
  EXPECT_EQ(upright_fob_value(bone, "hole_y").error().message, short_bone);
  EXPECT_EQ(upright_fob_outline(bone).error().message, short_bone);
  EXPECT_EQ(fob_half_width(bone, 10).error().message, short_bone);
  EXPECT_TRUE(upright_fob_outline(shape_of({.outline = "bone", .l = 30, .w = 20})));
}

TEST(UprightFobShape, EmptyColumnsHaveNoWidth) {
  const UprightFobShape s = shape_of({});
  // The span is given bottom first, so 30 to 20 is empty and yields 0 rather than an error or a
  // negative width.
  EXPECT_EQ(*fob_column_width(s, 30, 20), 0);
  // A leaf beyond its tips has no wood at all.
  const UprightFobShape leaf = shape_of({.outline = "leaf"});
  // With l = 12 the hole is at 6 and the top at 6 - 2.5 - 2 = 1.5, below the foot at 3. The face
  // is still returned, so callers must be ready for a width of 0 and a top under the bottom.
  EXPECT_EQ(*fob_column_width(leaf, -5, -1), 0);
  // A hole set so low that the column's top falls below its foot.
  const UprightFobShape tiny = shape_of({.l = 12, .w = 25});
  auto face = upright_fob_face(tiny);
  ASSERT_TRUE(face);
  EXPECT_LT(face->top, face->bottom);
  EXPECT_EQ(face->width, 0);
}

// The outline's extent across at height y, from its flattened ring.
double flat_width_at(const geometry::Polygon& outline, double y) {
  const auto ring = testing::flat_ring(outline, false);
  double lo = INFINITY, hi = -INFINITY;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    // The modulo closes the ring by joining the last point to the first.
    const geometry::Point p = ring[i], q = ring[(i + 1) % ring.size()];
    const double y0 = p.y, y1 = q.y;
    // A positive product means both ends lie on the same side of y. Horizontal edges are skipped
    // because the division below would be by zero; their ends are picked up by the neighbouring
    // edges.
    if ((y0 - y) * (y1 - y) > 0 || y0 == y1) continue;
    const double x = p.x + (y - y0) / (y1 - y0) * (q.x - p.x);
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  return hi - lo;
}

TEST(UprightFobOutline, AreasWidthsAndTheColumnInside) {
  const double l = 55, w = 25, r = 4;
  // The leaf is two equal circular arcs meeting at the tips. Each has chord l and rise w / 2, so
  // the radius is (3025 + 625) / 100 = 36.5, and the leaf's area is twice the segment cut off by
  // the chord.
  const double lens_r = (l * l + w * w) / (4 * w);
  const double h = w / 2;
  const double segment = lens_r * lens_r * std::acos((lens_r - h) / lens_r) - (lens_r - h) * std::sqrt(2 * lens_r * h - h * h);
  struct Case {
    std::string outline;
    double area;  // NAN: no closed form
  };
  // The house loses two roof triangles of 12.5 by 10, together 125 = 0.2 w squared. The oval is a
  // w by l - w rectangle with a half circle at each end.
  for (const Case& c : std::vector<Case>{
           {"rounded", w * l - (4 - std::numbers::pi) * r * r},
           {"house", w * l - 0.2 * w * w},
           {"oval", w * (l - w) + std::numbers::pi * w * w / 4},
           {"leaf", 2 * segment},
           {"bone", NAN},
       }) {
    const UprightFobShape s = shape_of({.outline = c.outline});
    auto outline = upright_fob_outline(s);
    ASSERT_TRUE(outline) << c.outline << ": " << outline.error().message;
    testing::expect_flat_ring(*outline, true, c.outline);
    const auto ring = testing::flat_ring(*outline, false);
    // The bone skips only the area; its bounds, widths and column are still checked below.
    if (!std::isnan(c.area)) {
      EXPECT_NEAR(reference::signed_area(ring), c.area, 0.003 * c.area) << c.outline;
    }
    const geometry::Rect box = outline->bounds();
    EXPECT_NEAR(box.min_x, 0, 0.02) << c.outline;
    EXPECT_NEAR(box.max_x, w, 0.02) << c.outline;
    EXPECT_NEAR(box.min_y, 0, 0.02) << c.outline;
    EXPECT_NEAR(box.max_y, l, 0.02) << c.outline;
    // The half-width the column is measured with is the outline's own.
    for (double y : {2.0, 6.0, 12.0, 20.0, 27.5, 40.0, 50.0}) {
      if (c.outline == "house" && y > l - 0.4 * w) continue;  // the column never reaches the roof
      EXPECT_NEAR(flat_width_at(*outline, y), 2 * *fob_half_width(s, y), 0.05) << c.outline << " at " << y;
    }
    // The face column's corners at its top, bottom and mid-height lie inside.
    auto face = upright_fob_face(s);
    ASSERT_TRUE(face);
    for (double y : {face->bottom, face->top, (face->top + face->bottom) / 2}) {
      for (double x : {face->cx - face->width / 2, face->cx + face->width / 2}) {
        EXPECT_TRUE(reference::within(geometry::Point{x, y}, ring)) << c.outline << " (" << x << ", " << y << ")";
      }
    }
  }
  // The bone's shaft is 0.6 w wide at mid-length.
  EXPECT_NEAR(*fob_half_width(shape_of({.outline = "bone"}), l / 2), 0.3 * w, 1e-9);
}

mark_base::Settings logo_settings() {
  mark_base::Settings s;
  s.set("LOGO_ART", mark_base::SettingValue(std::string("own")));
  s.set("LOGO", mark_base::SettingValue(std::string(
                    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect x="0" y="0" width="10" height="10"/></svg>)")));
  s.set("MAKER_URL", mark_base::SettingValue(std::string("example.com/shop")));
  return s;
}

// Relies on fill_groups running parallel to fill_areas, with entry i naming the group of area i.
std::vector<geometry::Polygon> group_areas(const PartGeometry& part, std::string_view group) {
  std::vector<geometry::Polygon> areas;
  for (std::size_t i = 0; i < part.fill_areas.size(); ++i) {
    if (part.fill_groups[i] == group) areas.push_back(part.fill_areas[i]);
  }
  return areas;
}

std::size_t group_strokes(const PartGeometry& part, std::string_view group) {
  std::size_t n = 0;
  for (const std::string& g : part.score_groups) n += g == group;
  return n;
}

// Engraves the active faces in turn, each on the part the previous one returned. The part is moved
// in and assigned back, and the first face that fails ends the run with its error.
Result<PartGeometry> engrave_all(const Fob& v, const mark_base::Settings& settings) {
  KindFixture f = fob(v);
  KOLVO_TRY(UprightFobShape s, upright_fob_shape(*f, "fob"));
  KOLVO_TRY(geometry::Polygon outline, upright_fob_outline(s));
  PartGeometry part("fob", std::move(outline), 3);
  KOLVO_TRY(std::vector<definition::SpecTable> faces, active_upright_faces(*f, "fob"));
  for (const definition::SpecTable& face : faces) {
    KOLVO_TRY(part, engrave_upright_face(std::move(part), *f, face, s, settings));
  }
  return part;
}

TEST(UprightFace, LogoOverQrAndTheFootText) {
  KindFixture f = fob({});
  auto faces = active_upright_faces(*f, "fob");
  ASSERT_TRUE(faces);
  ASSERT_EQ(faces->size(), 2u);  // the vent field is not a face
  KindFixture back = fob({.front = false});
  EXPECT_EQ(active_upright_faces(*back, "fob")->size(), 1u);

  // The padding spaces are there to be trimmed; the symbol encoded below for comparison has none.
  auto part = engrave_all({.foot = text("AB"), .qr = text("  hello fob  ")}, logo_settings());
  ASSERT_TRUE(part) << part.error().message;
  const auto qr = group_areas(*part, "qr");
  ASSERT_FALSE(qr.empty());
  EXPECT_FALSE(group_areas(*part, "logo").empty());
  EXPECT_GT(group_strokes(*part, "text"), 0u);
  // With a logo the code takes 0.55 of the column's height at most and sits
  // on the column's foot; it reads back trimmed.
  const UprightFobShape s = shape_of({});
  const UprightFobFace column = *upright_fob_face(s);
  const auto box = test::polygons_bounds(qr);
  ASSERT_TRUE(box);
  // The column is 41.5 tall, so 0.55 of it is 22.825 and the width of 18 is the smaller; the side
  // is 18 here.
  const double side = std::min(column.width, 0.55 * (column.top - column.bottom));
  EXPECT_NEAR(box->max_x - box->min_x, side, 1e-6);
  EXPECT_NEAR(box->min_y, column.bottom, 1e-6);
  EXPECT_NEAR((box->min_x + box->max_x) / 2, column.cx, 1e-6);
  auto symbol = mark::encode_qr("hello fob", false, mark_base::QrLevel::L);
  ASSERT_TRUE(symbol);
  // The decoder needs the module size, which is the side divided by the symbol's modules per side.
  EXPECT_EQ(test::decode_qr_areas(qr, side / symbol->size()), "hello fob");

  // A foot text too long for the foot band is left off; the rest stays.
  auto long_foot = engrave_all({.foot = text("A FOOT TEXT FAR TOO LONG"), .qr = text("hello fob")}, logo_settings());
  ASSERT_TRUE(long_foot) << long_foot.error().message;
  EXPECT_EQ(group_strokes(*long_foot, "text"), 0u);
  EXPECT_EQ(group_areas(*long_foot, "qr").size(), qr.size());
  EXPECT_FALSE(group_areas(*long_foot, "logo").empty());

  // Without a logo the code is as large as the column allows and hangs from its top.
  mark_base::Settings no_art;
  no_art.set("LOGO_ART", mark_base::SettingValue(std::string("none")));
  auto no_logo = engrave_all({.qr = text("hello fob")}, no_art);
  ASSERT_TRUE(no_logo) << no_logo.error().message;
  EXPECT_TRUE(group_areas(*no_logo, "logo").empty());
  const auto plain = test::polygons_bounds(group_areas(*no_logo, "qr"));
  ASSERT_TRUE(plain);
  EXPECT_NEAR(plain->max_x - plain->min_x, column.width, 1e-6);
  EXPECT_NEAR(plain->max_y, column.top, 1e-6);

  // A foot text of the wrong type is an error, not a silent skip.
  auto wrong = engrave_all({.foot = num(7)}, no_art);
  EXPECT_EQ(wrong.error().message, "text is 7, not text");
}

// Two faces that differ only in qr_key, the name the error puts in front of its message; without
// it the name is QR.
constexpr std::string_view kPull = R"toml(
[parts.pull]
upright_fob = { shape = "'rounded'", l = 30, w = 15, corner_r = 3, inset = 6, hole_d = 3.675, reserve = 0 }
[[parts.pull.marks]]
upright_face = { mode = "qr", maker_qr = "MAKER" }
[[parts.pull.marks]]
upright_face = { mode = "qr", maker_qr = "MAKER", qr_key = "PULL_QR" }
)toml";

TEST(UprightFace, ModulesUnderTheFloorNameTheKeyToClear) {
  KindFixture f(kPull, {{"MAKER", definition::ExprValue::boolean(true)}});
  auto s = upright_fob_shape(*f, "pull");
  ASSERT_TRUE(s);
  auto column = upright_fob_face(*s);
  ASSERT_TRUE(column);
  // The hole is at 30 - 6 = 24, so the top is 24 - 1.8375 - 2 = 20.1625, and the width is 0.72 x
  // 15 = 10.8.
  EXPECT_NEAR(column->bottom, 3, 1e-12);
  EXPECT_NEAR(column->top, 20.1625, 1e-12);
  EXPECT_NEAR(column->width, 10.8, 1e-12);
  auto faces = active_upright_faces(*f, "pull");
  ASSERT_TRUE(faces);
  mark_base::Settings settings;
  settings.set("MAKER_URL", mark_base::SettingValue(std::string("example.com/shop")));
  // The setting holds the address without its scheme, but the scheme counts: the full 24
  // characters need 25 modules a side, and 10.8 / 25 = 0.432 mm falls under the floor. The bare 16
  // would fit 21 modules, at 0.51 mm.
  auto symbol = mark::encode_qr("https://example.com/shop", false, mark_base::QrLevel::L);
  ASSERT_EQ(symbol->size(), 25);
  PartGeometry part("pull", *upright_fob_outline(*s), 3);
  // The part is passed without a move, so the same blank part serves each call below.
  EXPECT_EQ(engrave_upright_face(part, *f, faces->at(0), *s, settings).error().message,
            "QR: the QR would engrave at 0.43 mm modules, under the 0.5 mm floor in a 10.8 mm wide, 17.2 mm tall "
            "field — clear QR, or enlarge the part");
  EXPECT_EQ(engrave_upright_face(part, *f, faces->at(1), *s, settings).error().message.substr(0, 9), "PULL_QR: ");

  KindFixture off(kPull, {{"MAKER", definition::ExprValue::boolean(false)}});
  // The same code that was too fine above is no error when maker_qr is false, so the switch is
  // read before the size is judged. The face table is reused; the value of MAKER comes from the
  // fixture passed with it.
  auto untouched = engrave_upright_face(part, *off, faces->at(0), *s, settings);
  ASSERT_TRUE(untouched);
  EXPECT_TRUE(untouched->fill_areas.empty());
  KindFixture bad(kPull, {{"MAKER", text("yes")}});
  EXPECT_EQ(engrave_upright_face(part, *bad, faces->at(0), *s, settings).error().message,
            "expected true or false, got yes");
}

TEST(UprightFace, UpTextFitsTheColumnOrSaysWhy) {
  auto font = mark::lookup_engraving_font("");
  ASSERT_TRUE(font);
  const definition::LineText line("ZIP", 3, **font);
  const double run = line.advance_width(1);
  PartGeometry part("pull", *geometry::Polygon::rect(0, 0, 15, 60), 3);

  // A run exactly as long as the column is accepted, and reads upward.
  const UprightFobFace exact{7.5, 10 + run, 10, 5};
  auto fitted = engrave_up_text(part, line, exact);
  ASSERT_TRUE(fitted) << fitted.error().message;
  ASSERT_GT(group_strokes(*fitted, "text"), 0u);
  std::optional<geometry::Rect> box;
  for (const geometry::Path& path : fitted->score_paths) test::widen_path(box, path);
  ASSERT_TRUE(box);
  EXPECT_GT(box->max_y - box->min_y, box->max_x - box->min_x);
  // The tolerances are loose because the strokes need not fill the advance width or the text
  // height evenly.
  EXPECT_NEAR((box->min_y + box->max_y) / 2, 10 + run / 2, 0.5);
  EXPECT_NEAR((box->min_x + box->max_x) / 2, 7.5, 0.75);

  // A shortfall of 0.01 mm is already refused, which bounds how much slack the fit may allow. Both
  // lengths are printed to one decimal, so the message can show the same figure twice.
  const UprightFobFace short_column{7.5, 10 + run - 0.01, 10, 5};
  EXPECT_EQ(engrave_up_text(part, line, short_column).error().message,
            "TEXT (\"ZIP\") runs " + format_fixed(run, 1) + " mm long and 3.0 mm across at TEXT_H 3.0 mm; the pull holds " +
                format_fixed(run - 0.01, 1) + " mm by 5.0 mm — shorten it, lower TEXT_H, or grow the pull");
  // Here the width decides: the line is 3 mm across and the column only 2.5.
  const UprightFobFace narrow{7.5, 40, 10, 2.5};
  EXPECT_FALSE(engrave_up_text(part, line, narrow));
}

}  // namespace
}  // namespace kolvo::product
