// Maker's-mark placement and the prism faces whose fields it fills.
#include "product/builders/elements/maker_mark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mark/part_art.h"
#include "product/builders/elements/back_face.h"
#include "product/builders/elements/prism_face.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "product/builders/elements/tests/maker_test_support.h"

namespace kolvo::product {
namespace maker_mark_test {

using geometry::Polygon;
using part::PartGeometry;
using test::settings_of;

// Turns the outcome for one frustum table, a role or an error message, into a string, so accepted
// and refused tables can share one list of cases. The scope defines W = 60, t and tool, which the
// face needs as numbers.
std::string prism_message(const std::string& frustum, definition::CutParams cut = definition::CutParams{}) {
  const definition::Definition definition =
      test::definition_of("[parts.wall]\noutline = { rectangle = [60, 100] }\nfrustum = " + frustum);
  definition::EvalScope scope = test::scope_with(definition, {{"t", 3}, {"tool", 3}, {"W", 60}}, cut);
  auto face = frustum_face(scope, "wall");
  if (!face) return face.error().message;
  // A face's role is a variant: a wall carries its index, and a plate only whether it is the far
  // one.
  if (const auto* wall = std::get_if<PrismWall>(&face->role)) return "wall " + std::to_string(wall->index);
  return std::get<PrismPlate>(face->role).far ? "far plate" : "plate";
}

TEST(PrismFace, RolesAreLiteralValues) {
  struct Case {
    const char* frustum;
    const char* expected;
  };
  // Role, far and index must be literals of the right type: the text 'true' leaves far unset, and
  // 1.0 or '1' is no index. The face width is an expression, so 'W' gives 60. A bad role is
  // reported ahead of the index, as the row with role 4 shows.
  for (const Case& c : std::vector<Case>{
           {"{ role = 'plate', face = 60, length = 100 }", "plate"},
           {"{ role = 'plate', far = true, face = 60, length = 100 }", "far plate"},
           {"{ role = 'plate', far = 'true', face = 60, length = 100 }", "plate"},
           {"{ role = 'wall', index = 2, face = 'W', length = 100 }", "wall 2"},
           {"{ role = 'wall', index = 3, face = 60, length = 100 }", "a prism face has an index 0, 1 or 2"},
           {"{ role = 'wall', index = -1, face = 60, length = 100 }", "a prism face has an index 0, 1 or 2"},
           {"{ role = 'wall', index = 1.0, face = 60, length = 100 }", "a prism face has an index 0, 1 or 2"},
           {"{ role = 'wall', index = '1', face = 60, length = 100 }", "a prism face has an index 0, 1 or 2"},
           {"{ role = 'wall', face = 60, length = 100 }", "a prism face has an index 0, 1 or 2"},
           {"{ role = 'Wall', index = 0, face = 60, length = 100 }", "a prism part is a wall or a plate"},
           {"{ role = 4, index = 0, face = 60, length = 100 }", "a prism part is a wall or a plate"},
           {"{ index = 0, face = 60, length = 100 }", "a prism part is a wall or a plate"},
           {"{ role = 'wall', index = 0, length = 100 }", "frustum has no face"},
           {"{ role = 'wall', index = 0, face = 60 }", "frustum has no length"},
       }) {
    EXPECT_EQ(prism_message(c.frustum), c.expected) << c.frustum;
  }
  // No frustum section: refused before any number is read (this scope has no t).
  const definition::Definition plain = test::definition_of("[parts.box]\noutline = { rectangle = [6, 10] }");
  definition::EvalScope scope = test::scope_with(plain);
  EXPECT_EQ(frustum_face(scope, "box").error().message, "box is not part of a prism");
  // A part name that does not exist gets the same refusal as a part without a frustum table.
  EXPECT_EQ(frustum_face(scope, "nowhere").error().message, "nowhere is not part of a prism");
}

TEST(PrismFace, FieldKeepsClearOfTheJoints) {
  // The square root of 3. With 3 mm board the side insets come to 3s + 3 = 8.196 and s + 3 =
  // 4.732.
  const double s = 1.7320508075688772;
  struct Case {
    int index;
    double face;
    definition::CutParams cut;
    PrismField field;
  };
  // The router's zero fit keeps the end allowance at exactly the board's 3 mm. The laser is copied
  // from it afterwards, with a fit of 0.1 less a kerf of 0.2, which makes its allowance 0.1
  // shorter than the board.
  definition::CutParams router{};
  router.joint_fit = 0;
  definition::CutParams laser = router;
  laser.laser = true;
  laser.kerf = 0.2;
  laser.joint_fit = 0.1;
  // Wall 0 has the wide inset on both sides, wall 1 the narrow one on both, and wall 2 the wide
  // one at x0 and the narrow one at x1. At each end the field keeps 3 + 6 = 9 mm clear, hence 9
  // and 91 on a length of 100. In the 12 mm face x1 would be 12 − 8.196 = 3.804, left of x0, so it
  // is raised to x0.
  for (const Case& c : std::vector<Case>{
           {0, 60, router, {3 * s + 3, 9, 60 - 3 * s - 3, 91}},
           {1, 60, router, {s + 3, 9, 60 - s - 3, 91}},
           {2, 60, router, {3 * s + 3, 9, 60 - s - 3, 91}},
           // A tight end allowance (fit less kerf) may not shorten below the tool.
           {0, 60, laser, {3 * s + 3, 9, 60 - 3 * s - 3, 91}},
           // A face narrower than both insets collapses to zero width.
           {0, 12, router, {3 * s + 3, 9, 3 * s + 3, 91}},
       }) {
    PrismFace face{PrismWall{c.index}, c.cut, 3, 3, c.face, 100};
    auto field = frustum_face_field(face);
    ASSERT_TRUE(field);
    EXPECT_NEAR(field->x0, c.field.x0, 1e-12) << c.index;
    EXPECT_NEAR(field->x1, c.field.x1, 1e-12) << c.index;
    EXPECT_NEAR(field->y0, c.field.y0, 1e-12) << c.index;
    EXPECT_NEAR(field->y1, c.field.y1, 1e-12) << c.index;
  }
  // A literal result, so that an error in s or in the table's formulas cannot hide the same error
  // in the field.
  EXPECT_NEAR(frustum_face_field(PrismFace{PrismWall{0}, router, 3, 3, 60, 100})->x0, 8.196152422706632, 1e-12);
  // A thicker board than the tool: the end allowance is the board plus its fit.
  PrismFace thick{PrismWall{1}, laser, 6, 3, 60, 100};
  // The allowance is 6 + 0.1 − 0.2 = 5.9, now above the 3 mm tool, so the lower bound no longer
  // applies; with the further 6 mm the field starts at 11.9.
  EXPECT_NEAR(frustum_face_field(thick)->y0, 6 + 6 - 0.1, 1e-12);
  EXPECT_EQ(frustum_face_field(PrismFace{PrismPlate{}, router, 3, 3, 60, 100}).error().message,
            "only a face has a field");
}

// A 100 × 60 part whose marks are the given TOML list, built in a scope with
// base.maker_mark.field_half = 20 and a 60 × 100 frustum wall beside it.
struct Fixture {
  // The definition must be declared before the scope: members are initialised in this order, and
  // the scope is built from the definition.
  definition::Definition definition;
  definition::EvalScope scope;
  // The same marks go on an ordinary part, a prism wall and a prism plate, so one fixture can show
  // how a single entry behaves on each.
  explicit Fixture(const std::string& marks)
      : definition(test::definition_of("[parts.base]\noutline = { rectangle = [100, 60] }\nmarks = " + marks +
                                       "\n[parts.wall]\noutline = { rectangle = [60, 100] }\n"
                                       "frustum = { role = 'wall', index = 0, face = 60, length = 100 }\n"
                                       "marks = " + marks + "\n"
                                       "[parts.lid]\noutline = { rectangle = [60, 60] }\n"
                                       "frustum = { role = 'plate', face = 60, length = 60 }\n"
                                       "marks = " + marks)),
        scope(test::scope_with(definition, {{"base.maker_mark.field_half", 20}, {"N", 2}, {"W", 100}, {"t", 3}, {"tool", 3}})) {}
  // The blank is the same 100 × 60 rectangle for each part name; the name only selects whose marks
  // and frustum are read. Tests can therefore compare results without regard to the part's own
  // outline.
  Result<PartGeometry> place(const mark_base::Settings& settings = {}, std::string part = "base") {
    PartGeometry blank(part, Polygon::rect(0, 0, 100, 60).value(), 6);
    return add_maker_marks(std::move(blank), scope, part, settings);
  }
};

// A placement that should have failed reads "(placed)" in the assertion, instead of the error of a
// valid result being accessed.
std::string error_of(const Result<PartGeometry>& made) { return made ? "(placed)" : made.error().message; }

// Compares the whole geometry with a fresh blank, so a leftover path, area, group or back would
// count as a change.
bool unchanged(const Result<PartGeometry>& made, const std::string& part = "base") {
  return made && *made == PartGeometry(part, Polygon::rect(0, 0, 100, 60).value(), 6);
}

TEST(MakerMarkPlacement, SwitchedOffReadsNoKey) {
  // The strip has no position and a size of three numbers, so reading its keys would fail; an
  // unchanged part shows they were not read. "Yes" differs from "yes" in case and counts as off.
  Fixture f("[{ brand_strip = { size = [1, 2, 3] } }, { maker_mark = { id = 'x' } }]");
  for (const char* off : {"no", "Yes"}) EXPECT_TRUE(unchanged(f.place(settings_of({{"MAKER_MARK", off}})))) << off;
  // A number is not text, so the mark takes its default, "yes".
  EXPECT_EQ(error_of(f.place(settings_of({{"MAKER_MARK", 5}}))), "brand_strip has no at");
  // Conditions are read even then, before anything else.
  Fixture flags("[{ brand_strip = {}, when = false }, { brand_strip = {}, when = 3 }]");
  EXPECT_EQ(error_of(flags.place(settings_of({{"MAKER_MARK", "no"}}))), "expected true or false, got 3");
  // N is 2, so the condition is false. The empty strip would be refused for its missing position,
  // which shows that a skipped entry's keys are left unread.
  Fixture skipped("[{ brand_strip = {}, when = 'N > 5' }]");
  EXPECT_TRUE(unchanged(skipped.place()));
}

TEST(MakerMarkPlacement, BrandStripKeys) {
  struct Case {
    const char* entry;
    const char* message;
  };
  // Only the start of each message is compared, because an expression that fails is quoted first
  // and followed by the evaluator's own wording.
  for (const Case& c : std::vector<Case>{
           {"{ at = [1, 2, 3], size = [50, 10] }", "brand_strip at is two numbers"},
           {"{ at = [50, 40], size = 5 }", "expected a list of numbers, got 5"},
           {"{ at = [50, 40] }", "brand_strip has no size"},
           {"{ at = 'nope', size = [50, 10] }", "nope: "},
           {"{ at = [50, 40], size = [50, 10], beside = 2 }", "expected true or false, got 2"},
           {"{ at = [50, 40], size = [50, 10], back = 2 }", "expected true or false, got 2"},
           {"{ at = [50, 40], size = [50, 10], back = 'nope' }", "nope: "},
       }) {
    Fixture f(std::string("[{ brand_strip = ") + c.entry + " }]");
    const std::string got = error_of(f.place());
    EXPECT_TRUE(got.starts_with(c.message)) << c.entry << ": " << got;
  }
  // Both keys take expressions: with W = 100 the strip is centred on x = 50, is 80 wide, and runs
  // from y = 50 down to 38.
  Fixture good("[{ brand_strip = { at = ['W / 2', 50], size = ['W * 0.8', 12] } }]");
  auto made = good.place();
  ASSERT_TRUE(made) << made.error().message;
  ASSERT_FALSE(made->score_paths.empty());
  for (const std::string& group : made->score_groups) EXPECT_EQ(group, "maker");
  std::optional<geometry::Rect> box;
  for (const auto& path : made->score_paths) test::widen_path(box, path);
  EXPECT_NEAR((box->min_x + box->max_x) / 2, 50, 2);
  EXPECT_GE(box->min_y, 38 - 1e-9);
  // The first capital's cap line is the strip's top; lower-case ascenders of
  // the line font rise a little above it.
  std::optional<geometry::Rect> first;
  // The strokes of one glyph share a token, so gathering those with the first token measures the
  // first capital alone.
  for (std::size_t i = 0; i < made->score_paths.size(); ++i) {
    if (made->score_tokens[i] == made->score_tokens[0]) test::widen_path(first, made->score_paths[i]);
  }
  EXPECT_NEAR(first->max_y, 50, 1e-9);
  EXPECT_LE(box->max_y, 50.5);
}

TEST(MakerMarkPlacement, SquareFieldByEntryName) {
  // The square's half side is looked up as part, entry and field_half; an entry without an id goes
  // by its kind, here base.maker_mark.field_half = 20.
  Fixture f("[{ maker_mark = { field = 'clear_square' } }]");
  auto made = f.place(settings_of({{"MAKER_QR", "yes"}}));
  ASSERT_TRUE(made) << made.error().message;
  std::optional<geometry::Rect> box;
  for (const auto& path : made->score_paths) test::widen_path(box, path);
  for (const auto& area : made->fill_areas) test::widen(box, area.bounds());
  ASSERT_TRUE(box);
  // Centred on the origin both ways, inside the 40 mm square.
  EXPECT_NEAR(box->min_y + box->max_y, 0, 1e-6);
  EXPECT_GE(box->min_x, -20 - 1e-9);
  EXPECT_LE(box->max_x, 20 + 1e-9);
  ASSERT_FALSE(made->fill_areas.empty());
  // The code's areas have a group of their own, apart from the "maker" group of the text strokes.
  for (const std::string& group : made->fill_groups) EXPECT_EQ(group, "qr");

  // An id replaces the kind in the lookup. The scope has no base.badge.field_half, and the error
  // names that full key.
  Fixture badge("[{ maker_mark = { field = 'clear_square' }, id = 'badge' }]");
  EXPECT_TRUE(error_of(badge.place()).starts_with("base.badge.field_half: ")) << error_of(badge.place());
  // No room for 1 mm text: nothing engraved, no error.
  Fixture tiny("[{ brand_strip = { at = [50, 40], size = [8, 2] } }]");
  EXPECT_TRUE(unchanged(tiny.place()));
}

TEST(MakerMarkPlacement, UnlessLogoActsByPresence) {
  // The value false is deliberate: having the key at all makes the strip give way to a logo,
  // whatever its value.
  Fixture f("[{ brand_strip = { at = [50, 40], size = [80, 20], unless_logo = false } }]");
  struct Case {
    mark_base::Settings settings;
    bool placed;
  };
  // With default settings the strip is withheld, and MAKER_LOGO = none brings it back. The last
  // row shows that art chosen by MAKER_MARK_ART still withholds it when MAKER_LOGO is none.
  for (const Case& c : std::vector<Case>{
           {{}, false},  // the built-in logo shows through another mark
           {settings_of({{"MAKER_QR", "yes"}}), true},
           {settings_of({{"MAKER_LOGO", "none"}}), true},
           {settings_of({{"MAKER_MARK_ART", "lettermark"}, {"MAKER_LOGO", "none"}}), false},
       }) {
    auto made = f.place(c.settings);
    // A withheld strip is a success without strokes, so the result is checked first to keep that
    // apart from a failure.
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(!made->score_paths.empty(), c.placed);
  }
  // The logo has to be read to decide whether the strip gives way, so an unreadable one fails the
  // placement and is not taken for a missing logo.
  EXPECT_EQ(error_of(f.place(settings_of({{"MAKER_LOGO", "logo.svg"}}))),
            "cannot read SVG artwork: logo.svg: the path is not absolute");
}

TEST(MakerMarkPlacement, FrustumWallField) {
  // Neither at nor size is given: on_frustum takes the strip's area from the wall's own field.
  // That field is 43.6 mm across and 82 mm along, which is why the text is turned.
  Fixture f("[{ brand_strip = { beside = true, on_frustum = true } }]");
  auto made = f.place({}, "wall");
  ASSERT_TRUE(made) << made.error().message;
  std::optional<geometry::Rect> box;
  for (const auto& path : made->score_paths) test::widen_path(box, path);
  ASSERT_TRUE(box);
  // Turned to read along the wall's length, inside its field (8.2 … 51.8, 9 … 91).
  EXPECT_GT(box->max_y - box->min_y, box->max_x - box->min_x);
  EXPECT_GE(box->min_x, 8.196 - 1e-6);
  EXPECT_LE(box->max_x, 51.804 + 1e-6);
  EXPECT_GE(box->min_y, 9 - 1e-6);
  EXPECT_LE(box->max_y, 91 + 1e-6);
  // The same entry is refused where there is no such field: base has no frustum table, and lid is
  // a plate.
  EXPECT_EQ(error_of(f.place({}, "base")), "base is not part of a prism");
  EXPECT_EQ(error_of(f.place({}, "lid")), "only a face has a field");
}

TEST(MakerMarkPlacement, BackMarksMirrorAndSurvive) {
  Fixture front("[{ brand_strip = { at = [25, 50], size = [40, 12] } }]");
  // The second strip's flag is an expression, true because N = 2, so both strips go to the back.
  // They have the front strip's size, and so the same text and number of strokes.
  Fixture two("[{ brand_strip = { at = [25, 50], size = [40, 12], back = true } },"
              " { brand_strip = { at = [70, 20], size = [40, 12], back = 'N > 1' } }]");
  auto ahead = front.place();
  ASSERT_TRUE(ahead);
  // The back already carries a face mark.
  PartGeometry part("base", Polygon::rect(0, 0, 100, 60).value(), 6);
  // Gives the back one engraved contour before the marks are added, so that replacing the back
  // instead of adding to it would show as a lost contour.
  part = *draw_on_back(std::move(part), [](PartGeometry blank) -> Result<PartGeometry> {
    return mark::append_polygons(std::move(blank), {Polygon::rect(80, 5, 5, 5).value()});
  });
  auto made = add_maker_marks(std::move(part), two.scope, "base", {});
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_TRUE(made->score_paths.empty());
  ASSERT_NE(made->back, nullptr);
  EXPECT_EQ(made->back->engrave_contours.size(), 1u);
  // Twice the front's strokes means that the second strip was added to the first and did not
  // overwrite it.
  EXPECT_EQ(made->back->score_paths.size(), 2 * ahead->score_paths.size());
  // The first back mark is the front one mirrored about x = 50.
  std::optional<geometry::Rect> seen, back;
  for (const auto& path : ahead->score_paths) test::widen_path(seen, path);
  // Strips are drawn in list order, so the first half of the back's strokes belongs to the strip
  // at x = 25.
  for (std::size_t i = 0; i < ahead->score_paths.size(); ++i) test::widen_path(back, made->back->score_paths[i]);
  // Mirroring takes x to 100 − x, so the left edge comes from the front's right edge and the strip
  // centred on 25 lands around 75. Heights stay as they were.
  EXPECT_NEAR(back->min_x, 100 - seen->max_x, 1e-9);
  EXPECT_NEAR(back->max_x, 100 - seen->min_x, 1e-9);
  EXPECT_NEAR(back->max_y, seen->max_y, 1e-9);
}

}  // namespace
}  // namespace kolvo::product
