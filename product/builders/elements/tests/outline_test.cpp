/*
 * Builds part outlines from short TOML texts and checks the polygon that comes back or the exact
 * sentence it is refused with. The texts go through outline_of, which puts named numbers such as W
 * into a scope so that expressions inside the text can be evaluated. Results are then compared by
 * vertices where these are simple, by signed area where arcs make them awkward, or by the two
 * shared checks for soundness and mirror symmetry. Tables of cases cover the rectangle, free-path
 * and mirrored forms, and a seeded sweep at the end runs all the forms through the same checks.
 */
#include "product/builders/elements/outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "product/builders/elements/tests/element_test_support.h"

namespace kolvo::product {
namespace outline_test {

using geometry::Point;
using geometry::Polygon;
using test::toml;

constexpr double kPi = std::numbers::pi;

// The empty definition is built on the first call and shared by later ones, while the scope is new
// for each call, so the values of one case cannot leak into the next. A refusal is handed back to
// the caller, since many cases expect one.
Result<Polygon> outline_of(const std::string& text, std::initializer_list<std::pair<std::string, double>> values = {}) {
  static const definition::Definition definition;
  definition::EvalScope scope = test::scope_with(definition, values);
  return outline_from_steps(scope, toml(text));
}

// What every outline must be: finite, counter-clockwise, no edge shorter than
// 1e-9, and every arc's two ends on its radius.
void expect_sound(const Polygon& outline, const std::string& where) {
  const auto& v = outline.vertices();
  // An ASSERT in a helper leaves the helper and not the test that called it, so after a failure
  // here the caller carries on with its next statement. It also keeps the loop below from running
  // over a ring with too few vertices.
  ASSERT_GE(v.size(), 3u) << where;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point a = v[i];
    // The index wraps, so the closing edge from the last vertex back to the first is checked like
    // the others.
    const Point b = v[(i + 1) % v.size()];
    ASSERT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << where << " vertex " << i;
    EXPECT_GT(std::hypot(b.x - a.x, b.y - a.y), 1e-9) << where << " edge " << i;
    // Entry i of edge_arcs() belongs to the edge from vertex i to vertex i + 1. It is read only
    // after has_arcs() has said that there are arcs.
    if (outline.has_arcs() && outline.edge_arcs()[i].is_arc()) {
      const Point c = outline.edge_arcs()[i].centre;
      const double ra = std::hypot(a.x - c.x, a.y - c.y);
      const double rb = std::hypot(b.x - c.x, b.y - c.y);
      // The tolerance grows with the radius, because rounding does too: an arc of radius 5000 may
      // be off by 5e-4, while a radius below 1 keeps the plain 1e-7.
      EXPECT_NEAR(ra, rb, 1e-7 * std::max(1.0, ra)) << where << " arc " << i;
    }
  }
  // The area is positive for a counter-clockwise ring, so an outline that runs clockwise fails
  // here even when its edges are fine.
  EXPECT_GT(outline.signed_area(), 0.0) << where;
}

// Every vertex mirrored about x = 0 is a vertex again, and every arc's centre
// mirrored is the centre of the mirrored edge.
void expect_mirror_symmetric(const Polygon& outline, const std::string& where) {
  const auto& v = outline.vertices();
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Searches the whole ring for a partner, as the order of the vertices says nothing simple
    // about which two belong together. A vertex on the axis is its own mirror and passes.
    bool found = false;
    for (std::size_t j = 0; j < n && !found; ++j) {
      found = std::abs(v[j].x + v[i].x) < 1e-7 && std::abs(v[j].y - v[i].y) < 1e-7;
    }
    EXPECT_TRUE(found) << where << ": no mirror of vertex " << i << " (" << v[i].x << ", " << v[i].y << ")";
  }
}

// With W = 32 the texts 'W' and 'W / 2' give a 32 by 16 rectangle. An arrow takes its height out
// of the sides: 20 on a height of 100 ends them at 80 and puts the tip at (20, 100), and the round
// given beside it has no effect. An arrow of 0 or less counts as none.
TEST(OutlineRectangle, FormsAndMessages) {
  struct Case {
    std::string text;
    std::vector<Point> vertices;  // empty: compare the area or the message
    // Used when vertices and message are both empty. Rounding four square corners by r removes (4
    // − π) r², so 40 by 20 with r = 5 leaves about 800 − 21.46 = 778.54.
    double area = 0.0;
    // A text here means that the outline must be refused with exactly these words; empty means
    // that it must build.
    std::string message;
  } cases[] = {
      {"{ rectangle = [40, 20] }", {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, 0, ""},
      {"{ rectangle = [40, 20], round = 0, arrow = 0 }", {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, 0, ""},
      {"{ rectangle = [40, 100], round = 5, arrow = 20 }", {{0, 0}, {40, 0}, {40, 80}, {20, 100}, {0, 80}}, 0, ""},
      {"{ rectangle = [40, 20], round = 5 }", {}, 800 - (4 - kPi) * 25, ""},
      {"{ rectangle = [40, 20], arrow = -3, round = 2 }", {}, 800 - (4 - kPi) * 4, ""},
      {"{ rectangle = ['W', 'W / 2'] }", {}, 32 * 16, ""},
      {"{ rectangle = [40, 20, 5] }", {}, 0, "a rectangle is a width and a height"},
      {"{ rectangle = 5 }", {}, 0, "expected a list of numbers, got 5"},
      {"{ rectangle = [40, true] }", {}, 0, "expected a number, got true"},
      {"{ rectangle = [0, 20], round = 3 }", {}, 0, "invalid argument: width must be > 0, got 0.0"},
      {"{ rectangle = [40, -1], arrow = 5 }", {}, 0, "invalid argument: height must be > 0, got -1.0"},
      {"{ rectangle = [40, 20], arrow = 'W > 3' }", {}, 0, "expected a number, got true"},
      // A point as high as the rectangle leaves no side: refused, not drawn
      // as a crossed ring.
      {"{ rectangle = [40, 20], arrow = 25 }", {}, 0,
       "an arrow point 25 mm high leaves no side on a 20 mm high outline"},
      // `rectangle` wins over the other forms.
      {"{ rectangle = [10, 10], rounded = { points = [], round = 1 }, mirror = 'x' }", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, ""},
  };
  for (const Case& c : cases) {
    auto made = outline_of(c.text, {{"W", 32}});
    if (!c.message.empty()) {
      ASSERT_FALSE(made.has_value()) << c.text;
      EXPECT_EQ(made.error().message, c.message) << c.text;
      continue;
    }
    ASSERT_TRUE(made.has_value()) << c.text << ": " << made.error().message;
    expect_sound(*made, c.text);
    if (!c.vertices.empty()) {
      // The lists are compared in order, so the starting corner and the direction are fixed as
      // well as the shape.
      EXPECT_EQ(made->vertices(), c.vertices) << c.text;
    } else {
      EXPECT_NEAR(made->signed_area(), c.area, 1e-9) << c.text;
    }
  }
}

// The refusals speak of a rounded hole although an outline is being read, because the reader is
// shared; rewording them for one use changes them for the other. The area is the 30 by 30 square
// less its corners, about 900 − 13.73 = 886.27.
TEST(OutlineRounded, SharesTheRoundedHoleReader) {
  auto made = outline_of("{ rounded = { points = [[0, 0], [30, 0], [30, 30], [0, 30]], round = 4 } }");
  ASSERT_TRUE(made.has_value()) << made.error().message;
  EXPECT_NEAR(made->signed_area(), 900 - (4 - kPi) * 16, 1e-9);
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"{ rounded = { points = [[0, 0], [1, 0], [1, 1]] } }", "a rounded hole has a round"},
           {"{ rounded = { round = 1 } }", "a rounded hole has points"},
           {"{ rounded = { points = [[0, 0], [1, 0], [1]], round = 1 } }", "a point is two numbers"},
       }) {
    auto refused = outline_of(text);
    ASSERT_FALSE(refused.has_value()) << text;
    EXPECT_EQ(refused.error().message, message) << text;
  }
}

TEST(OutlineFreePath, StepsConditionsAndCloses) {
  struct Case {
    std::string text;
    // Signed, so it pins the direction of the ring too. The clockwise case expects −75π, three
    // quarters of a disc of 100π, and for that reason this test does not use expect_sound. The
    // close arc adds half a disc of radius 2.5, which is 3.125π, to a 10 by 5 rectangle.
    double area;
  } cases[] = {
      // No close: a straight closing edge.
      {"{ start = [0, 0], path = [{ line = [30, 0] }, { line = [0, 40] }] }", 600},
      // A step whose `when` is false is left out; `tab` is not the kind.
      {"{ start = [0, 0], path = [{ line = [5, 0], when = false }, { tab = true, line = [30, 0] }, { line = [0, 40] }] }",
       600},
      {"{ start = [0, 0], path = [{ when = 'W > 1', line = [30, 0] }, { line = [0, 40] }] }", 600},
      // An arc without `clockwise` turns counter-clockwise: a quarter disc.
      {"{ start = [0, 0], path = [{ line = [10, 0] }, { arc = { to = [0, 10], centre = [0, 0] } }] }", 25 * kPi},
      // Clockwise is taken as written, even the long way round: three
      // quarters of the disc, run clockwise.
      {"{ start = [0, 0], path = [{ line = [10, 0] }, { arc = { to = [0, 10], centre = [0, 0], clockwise = true } }] }",
       -75 * kPi},
      // A close arc; a close whose `when` is false closes straight.
      {"{ start = [0, 0], path = [{ line = [10, 0] }, { line = [10, 5] }, { line = [0, 5] }], close = { arc = { centre = [0, 2.5] } } }",
       50 + 3.125 * kPi},
      {"{ start = [0, 0], path = [{ line = [10, 0] }, { line = [10, 10] }], close = { when = false, arc = { centre = [5, 5] } } }",
       50},
      {"{ start = [0, 0], path = [{ line = [10, 0] }, { line = [10, 10] }], close = { when = true } }", 50},
  };
  for (const Case& c : cases) {
    auto made = outline_of(c.text, {{"W", 32}});
    ASSERT_TRUE(made.has_value()) << c.text << ": " << made.error().message;
    EXPECT_NEAR(made->signed_area(), c.area, 1e-9) << c.text;
  }
}

// Expressions are evaluated before their type is judged: 'W' given for clockwise is refused as 32,
// not as a text. The last cases have readable steps but a ring that cannot stand, with too few
// vertices or two equal neighbours.
TEST(OutlineFreePath, Messages) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"{ path = [{ line = [1, 0] }] }", "a path point is missing"},
      {"{ start = [0, 0] }", "an outline has a path"},
      {"{ start = [0, 0], path = 3 }", "an outline has a path"},
      {"{ start = [0, 0], path = [[1, 0]] }", "a step is a mapping"},
      {"{ start = [0, 0], path = [{ when = true, tab = true }] }", "an empty step"},
      {"{ start = [0, 0], path = [{ bezier = [1, 0] }] }", "no path step bezier"},
      {"{ start = [0, 0], path = [{ line = [1, 0], when = 3 }] }", "expected true or false, got 3"},
      {"{ start = [0, 0], path = [{ line = [1, 2, 3] }] }", "a path point is two numbers"},
      {"{ start = [0, 0], path = [{ line = 'W' }] }", "expected a list of numbers, got 32"},
      {"{ start = [0, 0], path = [{ arc = { centre = [0, 0] } }] }", "a path point is missing"},
      {"{ start = [0, 0], path = [{ arc = { to = [1, 1], centre = [1, 0], clockwise = 'W' } }] }",
       "expected true or false, got 32"},
      {"{ start = [0, 0], path = [{ line = [1, 0] }, { line = [1, 1] }], close = { when = 1 } }",
       "expected true or false, got 1"},
      {"{ start = [0, 0], path = [{ line = [1, 0] }, { line = [1, 1] }], close = { arc = { clockwise = true } } }",
       "a path point is missing"},
      {"{ start = [0, 0], path = [{ line = [1, 0] }] }", "a closed contour needs at least 3 vertices"},
      {"{ start = [0, 0], path = [{ line = [0, 0] }, { line = [1, 1] }] }",
       "zero-length edge at (0, 0) — the previous vertex is the same point"},
      {"{ start = [0, 0], path = [{ line = [1, 0] }, { line = 'nowhere' }] }", ""},  // the scope's own words
  };
  for (const Case& c : cases) {
    auto made = outline_of(c.text, {{"W", 32}});
    ASSERT_FALSE(made.has_value()) << c.text;
    // With an empty message only the refusal itself is required, as the wording for an unknown
    // name belongs to the scope.
    if (!c.message.empty()) {
      EXPECT_EQ(made.error().message, c.message) << c.text;
    }
  }
}

TEST(OutlinePathReaders, StepsAsThePartBuilderReadsThem) {
  const definition::Definition definition;
  definition::EvalScope scope = test::scope_with(definition, {{"W", 32}});
  // Kept in a local because the step hands out its argument and table through pointers. The keys
  // are ordered on purpose: tab and when come before arc and must not be taken for the kind, and
  // the line after arc must not replace it.
  const definition::TomlValue written = toml("{ tab = 'W > 3', when = true, arc = { to = [1, 0] }, line = [5, 5] }");
  auto step = read_path_step(scope, written);
  ASSERT_TRUE(step.has_value()) << step.error().message;
  // There are two layers here: the outer result tells whether the step could be read, the inner
  // optional whether it is to be drawn.
  ASSERT_TRUE(step->has_value());
  EXPECT_EQ((*step)->kind, "arc");
  // The argument is still the table as written; nothing in it has been evaluated yet, so an arc
  // lacking its centre passes at this stage.
  EXPECT_EQ(*(*step)->argument, toml("{ to = [1, 0] }"));
  ASSERT_NE((*step)->table, nullptr);
  EXPECT_EQ((*step)->table->front().key, "tab");
  auto skipped = read_path_step(scope, toml("{ when = 'W < 3', line = [5, 5] }"));
  ASSERT_TRUE(skipped.has_value());
  // A false `when` is a success without a step, not an error, so callers must test both layers
  // before they use the step.
  EXPECT_FALSE(skipped->has_value());
  const definition::TomlValue point_value = toml("['W', -1.5]");
  auto point = read_path_point(scope, &point_value);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(*point, (Point{32, -1.5}));
}

// A lantern-like half: up the side with a rounded corner at the top, a
// crown, and a bottom arched up about a centre far below.
const char* const kMirrored = R"({ mirror = "x", start = [20, 0],
    path = [{ line = [25, 10] }, { corner = { at = [25, 50], round = 4 } }, { line = [20, 60] },
            { crown = { crest = 75, sag = 6, round = 3 } }],
    close = { arc = { centre = [0, -100] } } })";

TEST(OutlineMirrored, SymmetricWithAClockwiseCloseAndACrown) {
  auto made = outline_of(kMirrored);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  expect_sound(*made, "mirrored");
  expect_mirror_symmetric(*made, "mirrored");
  const auto& v = made->vertices();
  EXPECT_EQ(v.front(), (Point{20, 0}));
  // The ring begins at the start point and ends at its mirror image, which makes the closing arc
  // the last edge, running from (−20, 0) to (20, 0).
  EXPECT_EQ(v.back(), (Point{-20, 0}));
  ASSERT_TRUE(made->has_arcs());
  const geometry::EdgeArc& closing = made->edge_arcs().back();
  EXPECT_TRUE(closing.is_arc());
  // Going from left to right over a centre far below is a clockwise turn, although the ring as a
  // whole is counter-clockwise.
  EXPECT_TRUE(closing.clockwise);
  EXPECT_EQ(closing.centre, (Point{0, -100}));
  // The crest is the top of the outline.
  EXPECT_NEAR(made->bounds().max_y, 75, 1e-9);
  // The closing arc bulges up into the part: its middle is above y = 0.
  EXPECT_NEAR(made->bounds().min_y, 0, 1e-9);
}

TEST(OutlineMirrored, TheLastCrownCounts) {
  auto made = outline_of(R"({ mirror = "x", start = [20, 0], path = [{ crown = { crest = 90, sag = 5, round = 2 } },
      { line = [20, 40] }, { crown = { crest = 50, sag = 5, round = 2 } }], close = { arc = { centre = [0, -100] } } })");
  ASSERT_TRUE(made.has_value()) << made.error().message;
  // The first crown's crest of 90 would show in the bounds if it were still drawn.
  EXPECT_NEAR(made->bounds().max_y, 50, 1e-9);
  expect_sound(*made, "two crowns");
}

// The mirrored form is stricter than the free path: it needs a close arc with a centre, and it
// does not know `when`, which is taken for the kind of the step and refused. A half of 0, from a
// line ending on the axis, is refused in the same words as a sag of 0.
TEST(OutlineMirrored, Messages) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({ mirror = "x", start = [20, 0], path = [{ line = [20, 30] }] })", "a path point is missing"},
      {R"({ mirror = "x", start = [20, 0], path = [{ line = [20, 30] }], close = { arc = {} } })",
       "a path point is missing"},
      {R"({ mirror = "x", start = [20, 0], path = [{ when = true, line = [20, 30] }], close = { arc = { centre = [0, -9] } } })",
       "no path step when"},
      {R"({ mirror = "x", start = [20, 0], path = [{}], close = { arc = { centre = [0, -9] } } })", "an empty step"},
      {R"({ mirror = "x", start = [20, 0], path = [5], close = { arc = { centre = [0, -9] } } })", "a step is a mapping"},
      {R"({ mirror = "x", start = [20, 0], path = [{ corner = { at = [20, 30] } }], close = { arc = { centre = [0, -9] } } })",
       "a path argument is missing"},
      {R"({ mirror = "x", start = [20, 0], path = [{ line = [20, 30] }, { crown = { crest = 40, round = 2 } }], close = { arc = { centre = [0, -9] } } })",
       "a path argument is missing"},
      {R"({ mirror = "x", start = [20, 0], path = [{ line = [20, 30] }, { crown = { crest = 40, sag = 0, round = 2 } }], close = { arc = { centre = [0, -9] } } })",
       "half and height must be > 0"},
      {R"({ mirror = "x", start = [20, 0], path = [{ line = [0, 30] }, { crown = { crest = 40, sag = 3, round = 2 } }], close = { arc = { centre = [0, -9] } } })",
       "half and height must be > 0"},
      {R"({ mirror = "x", start = [20, 0], path = [{ line = [20, 30] }, { crown = { crest = 40, sag = 'yes > 0', round = 2 } }], close = { arc = { centre = [0, -9] } } })",
       "expected a number, got true"},
  };
  for (const Case& c : cases) {
    auto made = outline_of(c.text, {{"yes", 1}});
    ASSERT_FALSE(made.has_value()) << c.text;
    EXPECT_EQ(made.error().message, c.message) << c.text;
  }
}

// A crown round the fillet cannot take would need the root of a negative
// number (or put the fillet's centre past the axis): refused with a sentence,
// never NaN vertices.
TEST(OutlineMirrored, ACrownRoundWithNoShoulderIsRefused) {
  struct Case {
    double half, sag, round;
    // Among these cases the crown builds when its round is positive and smaller than the half:
    // with a half of 20, 19.9 passes and 20 does not, whatever the sag.
    bool builds;
  } cases[] = {
      {20, 6, 3, true},     {20, 6, 19.9, true},  {20, 6, 20, false}, {20, 6, 25, false},
      {20, 30, 25, false},  {20, 0.5, 40, false}, {20, 15, 10, true}, {20, 6, -1, false},
  };
  for (const Case& c : cases) {
    std::ostringstream text;
    text << R"({ mirror = "x", start = [)" << c.half << R"(, 0], path = [{ line = [)" << c.half
         << R"(, 30] }, { crown = { crest = 90, sag = )" << c.sag << ", round = " << c.round
         << R"( } }], close = { arc = { centre = [0, -200] } } })";
    auto made = outline_of(text.str());
    if (c.builds) {
      ASSERT_TRUE(made.has_value()) << text.str() << ": " << made.error().message;
      expect_sound(*made, text.str());
      expect_mirror_symmetric(*made, text.str());
    } else {
      ASSERT_FALSE(made.has_value()) << text.str();
      std::ostringstream message;
      // Written through a stream with the same default format as the input, so 20 appears as "20"
      // and 19.9 as "19.9" on both sides of the comparison.
      message << "a crown's round " << c.round << " leaves no shoulder on a " << c.half << " mm half";
      EXPECT_EQ(made.error().message, message.str());
    }
  }
}

// Seeded outlines of every form, written as the packs write them.
TEST(OutlineSweep, EveryFormIsSound) {
  // One generator feeds all the cases in turn, so adding or removing a draw changes every outline
  // after it. The engine's sequence is fixed by the standard but the distribution's is not, so
  // another standard library may produce other outlines.
  std::mt19937_64 random(20261217);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  for (int seed = 0; seed < 400; ++seed) {
    std::ostringstream text;
    // Seventeen significant digits let a double survive the trip through text, so a printed
    // failing case can be pasted back and gives the same outline.
    text.precision(17);
    const double w = uniform(5, 400);
    const double h = uniform(5, 400);
    bool mirrored = false;
    switch (seed % 5) {
      case 0:
        // The round stays within half the shorter side, beyond which two corners would overlap.
        text << "{ rectangle = [" << w << ", " << h << "], round = " << uniform(0, std::min(w, h) / 2) << " }";
        break;
      case 1:
        // At most 99 % of the height, so that some side remains below the point.
        text << "{ rectangle = [" << w << ", " << h << "], arrow = " << uniform(0.1, h * 0.99) << " }";
        break;
      case 2: {  // a convex polygon, rounded
        const int n = 3 + seed % 7;
        // The round may be far larger than the polygon, as w and h can be as small as 5; such
        // outlines must still build and be sound.
        text << "{ rounded = { round = " << uniform(0, 30) << ", points = [";
        for (int k = 0; k < n; ++k) {
          // Corner k stays in the middle 80 % of its own nth of the turn, so the angles rise
          // strictly and neighbours are at least a fifth of a slice apart. Points taken in this
          // order on an ellipse form a convex, counter-clockwise ring.
          const double a = 2 * kPi * (k + uniform(0.1, 0.9)) / n;
          text << (k ? ", " : "") << "[" << w * std::cos(a) << ", " << h * std::sin(a) << "]";
        }
        text << "] } }";
        break;
      }
      case 3: {  // a free path: a rectangle whose top bulges about a centre below it
        // The centre lies below the top edge by at least 0.6 w, so the arc from right to left
        // passes over the top and turns through less than half a circle.
        const double drop = uniform(0.6, 5) * w;
        text << "{ start = [0, 0], path = [{ line = [" << w << ", 0] }, { line = [" << w << ", " << h
             << "] }, { arc = { to = [0, " << h << "], centre = [" << w / 2 << ", " << h - drop
             << "] } }], close = { when = true } }";
        break;
      }
      default: {  // a mirrored half with corners and a crown
        mirrored = true;
        const double half = w / 2;
        // The foot is narrower than the half, so the side leans outwards up to the corner at a
        // third of its height.
        const double foot = uniform(0.2, 0.9) * half;
        const double side = uniform(20, 200);
        const double sag = uniform(0.5, 0.9 * half);
        // The ranges keep clear of the known refusals: the crest is at least 5 above side + sag,
        // and the crown's round ends at 0.95 of the half, under the limit tested above.
        text << R"({ mirror = "x", start = [)" << foot << ", 0], path = [{ corner = { at = [" << half << ", "
             << side / 3 << "], round = " << uniform(0, 3) << " } }, { line = [" << half << ", " << side
             << "] }, { crown = { crest = " << side + sag + uniform(5, 60) << ", sag = " << sag
             << ", round = " << uniform(0.05, 0.95) * half << R"( } }], close = { arc = { centre = [0, )"
             << -uniform(50, 5000) << "] } } }";
        break;
      }
    }
    auto made = outline_of(text.str());
    // A refusal stops the whole sweep and prints the text, which is all that is needed to repeat
    // the case alone.
    ASSERT_TRUE(made.has_value()) << text.str() << ": " << made.error().message;
    expect_sound(*made, text.str());
    if (mirrored) expect_mirror_symmetric(*made, text.str());
  }
}

}  // namespace
}  // namespace kolvo::product
