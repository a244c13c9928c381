/*
 * Pins down the exact text that SvgWriter and write_path_data produce, mostly by comparing it with
 * literals and once with a golden document. The writer tests drive one sequence: open groups, add
 * paths, close the groups, then finish, with body() and depth() read in between to see the state
 * that builds up. The path data tests call write_path_data directly, so number and arc formatting
 * is checked without the XML around it. Refused calls are tested for their message and for what
 * they leave behind, since callers may carry on with the same writer or string.
 */
#include "formats/svg_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/tests/golden.h"

namespace kolvo::formats {
namespace svg_writer_test {

using geometry::EdgeArc;
using geometry::Path;
using geometry::Point;

// Uses EXPECT rather than ASSERT because gtest's fatal assertions cannot be used in a function
// that returns a value. The error text is read only when the status is a failure.
std::string data_of(const Path& path, bool closed) {
  std::string out;
  SvgStatus status = write_path_data(out, path, closed);
  EXPECT_TRUE(status) << (status ? "" : status.error().text());
  return out;
}

// Four vertices and an empty arc list, so the edges between them are straight. The edge from (0,
// 10) back to (0, 0) is not stored: it appears only when the path is written closed, as Z.
const Path kSquare{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}};

TEST(SvgWriter, EmptyDocumentIsFourLines) {
  SvgWriter writer(210, 297);
  auto text = writer.finish();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">\n"
            "  <style>.cut{fill:none;stroke:#000;stroke-width:0.1}.engrave{fill:none;stroke:#f00;stroke-width:0.1}"
            ".engrave.filled{fill:#f00;stroke:none}.cut.pocket,.cut.countersink{stroke:#00f}"
            ".veneer{fill:none;stroke:#0a0;stroke-width:0.1}.datum{fill:none;stroke:#888;stroke-width:0.1}"
            ".pin{fill:none;stroke:#c0c;stroke-width:0.1}.pincheck{fill:none;stroke:#f00;stroke-width:0.1}</style>\n"
            "</svg>\n");
}

TEST(SvgWriter, GroupAttributes) {
  SvgWriter writer(10, 10);
  writer.begin_group();
  writer.begin_group("", "");  // empty texts count as absent
  // Only the two fields set here may show up in the tag; the unset ones must leave no attribute.
  GroupStyle style;
  style.stroke_width = 0.1;
  style.fill = "none";
  // The apostrophe in the id stays as it is because attribute values are written between double
  // quotes.
  writer.begin_group("a<b & \"c\"", "it's", style);
  // Positional initialisation, so the order of the fields in GroupStyle matters: fill, fill
  // opacity, stroke, stroke width, dash array, line cap, line join.
  GroupStyle all{"#fff", 0.5, "red", 0.25, "1 2", "round", "bevel"};
  writer.begin_group("k", "", all);
  EXPECT_EQ(writer.depth(), 4u);
  EXPECT_EQ(writer.body(),
            "  <g>\n"
            "    <g>\n"
            "      <g class=\"a&lt;b &amp; &quot;c&quot;\" id=\"it's\" fill=\"none\" stroke-width=\"0.1\">\n"
            "        <g class=\"k\" fill=\"#fff\" fill-opacity=\"0.5\" stroke=\"red\" stroke-width=\"0.25\" "
            "stroke-dasharray=\"1 2\" stroke-linecap=\"round\" stroke-linejoin=\"bevel\">\n");
}

// Texts that XML cannot carry as they stand must still give a document a
// reader accepts and reads back: white-space controls as references, other
// controls and broken UTF-8 as U+FFFD, valid UTF-8 untouched.
TEST(SvgWriter, AttributeTextsStayWellFormed) {
  struct Case {
    // A std::string, not a char pointer, so that an id can hold a NUL. The row with one passes the
    // length 9, without which the constructor would stop after "nul".
    std::string id;
    const char* written;
  };
  // In the row with broken bytes, 0xff starts no UTF-8 sequence and 0xc3 lacks its continuation
  // byte, so each becomes its own U+FFFD and the space after them survives.
  const Case cases[] = {
      {"tab\there", "tab&#9;here"},
      {"two\nlines\r", "two&#10;lines&#13;"},
      {std::string("nul\0bell\a", 9), "nul\uFFFDbell\uFFFD"},
      {"caf\u00e9 \u00d7 \U0001F600", "caf\u00e9 \u00d7 \U0001F600"},
      {"bad\xff\xc3 byte", "bad\uFFFD\uFFFD byte"},
      {"del\x7f", "del\x7f"},
      // The two non-characters XML 1.0 excludes, in valid and in broken text;
      // their neighbours U+FFFD and U+FFFC stay.
      {"a\uFFFEb\uFFFF", "a\uFFFDb\uFFFD"},
      {"\uFFFF\xff\uFFFE", "\uFFFD\uFFFD\uFFFD"},
      {"\uFFFD\uFFFC\U0010FFFF", "\uFFFD\uFFFC\U0010FFFF"},
  };
  for (const Case& c : cases) {
    SvgWriter writer(1, 1);
    writer.begin_group("", c.id);
    EXPECT_EQ(writer.body(), "  <g id=\"" + std::string(c.written) + "\">\n") << c.written;
    // An empty span is enough here, as only the id and class texts matter. A raw line feed from
    // "two\nlines\r" in either attribute would push the count below past 2.
    ASSERT_TRUE(writer.path(std::span<const Path>(), false, c.id, c.id));
    EXPECT_EQ(std::count(writer.body().begin(), writer.body().end(), '\n'), 2);  // one line per element
  }
}

TEST(SvgWriter, GroupNestingErrors) {
  SvgWriter fresh(1, 1);
  SvgStatus closed = fresh.end_group();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().text(), "invalid state: endGroup with no open group");
  EXPECT_EQ(fresh.body(), "");

  SvgWriter writer(1, 1);
  writer.begin_group("outer");
  writer.begin_group("inner");
  // The refused finish must not close or drop the open groups: the two end_group calls that follow
  // still succeed, and a third fails without adding a tag.
  auto open = writer.finish();
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error().text(), "invalid state: 2 group(s) left open; call endGroup() to close them");
  ASSERT_TRUE(writer.end_group());
  ASSERT_TRUE(writer.end_group());
  EXPECT_FALSE(writer.end_group());
  EXPECT_EQ(writer.body(), "  <g class=\"outer\">\n    <g class=\"inner\">\n    </g>\n  </g>\n");
  EXPECT_TRUE(writer.finish());
}

TEST(SvgPathData, LinesAndArcs) {
  // Centre of the arcs in most rows. The second argument of EdgeArc::arc is true for clockwise,
  // which comes out as sweep flag 0.
  const Point o{0, 0};
  struct Case {
    const char* name;
    Path path;
    bool closed;
    const char* data;
  };
  // From (10, 0) to (0, 10) about the origin, counter-clockwise covers 90 degrees, giving
  // large-arc flag 0 and sweep 1; clockwise covers the other 270, giving 1 and 0. The radius comes
  // from the start vertex: (3, 4) gives 5, although (-5, 0.5) lies slightly further out. A full
  // turn from (2, 3) about (2, 1) passes through the opposite point (2, -1).
  const Case cases[] = {
      {"closed square", kSquare, true, "M 0 0 L 10 0 L 10 10 L 0 10 Z"},
      {"open square", kSquare, false, "M 0 0 L 10 0 L 10 10 L 0 10"},
      {"single vertex", Path{{{1.5, -2}}, {}}, false, "M 1.5 -2"},
      {"single vertex closed", Path{{{1.5, -2}}, {}}, true, "M 1.5 -2 Z"},
      {"ccw quarter", Path{{{10, 0}, {0, 10}}, {EdgeArc::arc(o, false)}}, false, "M 10 0 A 10 10 0 0 1 0 10"},
      {"cw three quarters", Path{{{10, 0}, {0, 10}}, {EdgeArc::arc(o, true)}}, false,
       "M 10 0 A 10 10 0 1 0 0 10"},
      {"short arc list, later edges straight", Path{{{10, 0}, {0, 10}, {0, 20}}, {EdgeArc::arc(o, false)}}, false,
       "M 10 0 A 10 10 0 0 1 0 10 L 0 20"},
      {"straight entry", Path{{{10, 0}, {0, 10}}, {EdgeArc::straight()}}, false, "M 10 0 L 0 10"},
      {"radius from the start vertex", Path{{{3, 4}, {-5, 0.5}}, {EdgeArc::arc(o, false)}}, false,
       "M 3 4 A 5 5 0 0 1 -5 0.5"},
      {"closed outline ending in an arc",
       Path{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {EdgeArc::straight(), EdgeArc::straight(), EdgeArc::arc({0, 10}, false)}},
       true, "M 0 0 L 10 0 L 10 10 A 10 10 0 1 1 0 0 Z"},
      // A full turn is drawn through the opposite point, not as an empty arc.
      {"full turn ccw", Path{{{10, 0}, {10, 0}}, {EdgeArc::arc(o, false)}}, false,
       "M 10 0 A 10 10 0 0 1 -10 0 A 10 10 0 0 1 10 0"},
      {"full turn cw", Path{{{2, 3}, {2, 3}}, {EdgeArc::arc({2, 1}, true)}}, true,
       "M 2 3 A 2 2 0 0 0 2 -1 A 2 2 0 0 0 2 3 Z"},
      // Almost a full turn, its ends equal once rounded: also two halves.
      {"ends meet when written", Path{{{10, 0}, {10, -1e-9}}, {EdgeArc::arc(o, false)}}, false,
       "M 10 0 A 10 10 0 0 1 -10 0 A 10 10 0 0 1 10 -0"},
      // A short arc between points that print alike stays one (negligible) arc.
      {"tiny arc", Path{{{10, 0}, {10, 1e-9}}, {EdgeArc::arc(o, false)}}, false, "M 10 0 A 10 10 0 0 1 10 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(data_of(c.path, c.closed), c.data);
  }
}

TEST(SvgPathData, NoVerticesAppendsNothing) {
  // Starting from a non-empty string shows that a failure neither clears nor extends what the
  // caller already had.
  std::string out = "keep";
  SvgStatus status = write_path_data(out, Path{}, true);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text(), "invalid argument: path geometry has no vertices");
  EXPECT_EQ(out, "keep");
}

TEST(SvgWriter, PathElements) {
  SvgWriter writer(20, 20);
  const std::vector<Path> two{kSquare, Path{{{1, 1}, {2, 2}}, {}}};
  ASSERT_TRUE(writer.path(two, true, "p&1", "cut"));
  // An empty list of paths is accepted and gives an empty d, unlike a Path without vertices inside
  // the list, which is an error.
  ASSERT_TRUE(writer.path({}, false));
  writer.begin_group("engrave");
  ASSERT_TRUE(writer.path(std::span(two).first(1), false, "", "engrave filled"));
  EXPECT_EQ(writer.body(),
            "  <path class=\"cut\" id=\"p&amp;1\" d=\"M 0 0 L 10 0 L 10 10 L 0 10 Z M 1 1 L 2 2 Z\"/>\n"
            "  <path d=\"\"/>\n"
            "  <g class=\"engrave\">\n"
            "    <path class=\"engrave filled\" d=\"M 0 0 L 10 0 L 10 10 L 0 10\"/>\n");
}

TEST(SvgWriter, FailedPathLeavesNoTrace) {
  SvgWriter writer(20, 20);
  writer.begin_group("cut");
  const std::string before = writer.body();
  // The bad path sits between two good ones, so the failure comes after a valid outline and that
  // outline must not remain in the body either.
  const std::vector<Path> paths{kSquare, Path{}, kSquare};
  SvgStatus status = writer.path(paths, true, "x", "cut");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text(), "invalid argument: path geometry has no vertices");
  EXPECT_EQ(writer.body(), before);
  EXPECT_EQ(writer.depth(), 1u);
}

// A large document finished in the writer's own text: the same bytes as the
// copy, with room left for a stamp after the root tag; a refused finish takes
// nothing from the writer.
TEST(SvgWriter, FinishedInItsOwnTextIsTheSameDocument) {
  SvgWriter writer(600, 400);
  writer.begin_group("engrave");
  // std::move is only a cast, so the writer can still be used after this refusal; the open group
  // is still counted and the loop below adds to it.
  ASSERT_FALSE(std::move(writer).finish());
  EXPECT_EQ(writer.depth(), 1u);
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(writer.path(std::vector<Path>{kSquare}, true, "p" + std::to_string(i)));
  ASSERT_TRUE(writer.end_group());
  // The copy has to be taken before the moving finish, which leaves the body empty.
  auto copied = writer.finish();
  ASSERT_TRUE(copied);
  auto moved = std::move(writer).finish();
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, *copied);
  EXPECT_GE(moved->capacity(), moved->size() + 256);
  EXPECT_TRUE(writer.body().empty());
}

TEST(SvgWriter, FinishLeavesWriterUnchanged) {
  SvgWriter writer(1, 2);
  ASSERT_TRUE(writer.path(std::vector<Path>{kSquare}, true));
  auto first = writer.finish();
  ASSERT_TRUE(first);
  EXPECT_EQ(*writer.finish(), *first);
  ASSERT_TRUE(writer.path(std::vector<Path>{kSquare}, false));
  auto second = writer.finish();
  ASSERT_TRUE(second);
  const std::string end = "</svg>\n";
  // The second document is the first with one more element placed before the closing root tag,
  // which shows that finish did not add that tag to the writer's own text.
  EXPECT_EQ(*second, first->substr(0, first->size() - end.size()) +
                         "  <path d=\"M 0 0 L 10 0 L 10 10 L 0 10\"/>\n" + end);
}

TEST(SvgWriter, NonFinitePageSizeIsRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double width, height;
    const char* text;
  } cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), 297, "invalid argument: the page size must be finite, got NaN x 297"},
      {210, inf, "invalid argument: the page size must be finite, got 210 x Infinity"},
      {-inf, 1, "invalid argument: the page size must be finite, got -Infinity x 1"},
  };
  for (const auto& c : cases) {
    SvgWriter writer(c.width, c.height);
    // The constructor takes the size without complaint; the error is reported by finish.
    auto finished = writer.finish();
    ASSERT_FALSE(finished) << c.text;
    EXPECT_EQ(finished.error().text(), c.text);
  }
}

TEST(SvgWriter, NonFiniteNumbersAreWritten) {
  std::string out;
  // Coordinates are treated differently from the page size: write_path_data succeeds and writes
  // the names NaN and Infinity.
  ASSERT_TRUE(write_path_data(out, Path{{{std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}}, {}}, false));
  EXPECT_EQ(out, "M NaN -Infinity");
}

// A panel with its cut outline (a rounded corner and a hole), a filled engraving
// and a styled group, in page coordinates.
TEST(SvgWriter, GoldenPanel) {
  SvgWriter writer(120.5, 80);
  writer.begin_group("cut", "panel-1");
  // The second arc entry rounds the corner from (110.5, 0) to (120.5, 10) with radius 10; the
  // edges after it have no entry and are straight.
  const Path outline{{{0, 0}, {110.5, 0}, {120.5, 10}, {120.5, 80}, {0, 80}},
                     {EdgeArc::straight(), EdgeArc::arc({110.5, 10}, false)}};
  // Two clockwise half turns of radius 10 make this circle, while round_hole uses a single full
  // turn of radius 5, so both ways of describing a hole are covered.
  const Path hole{{{60, 30}, {60, 50}, {60, 30}}, {EdgeArc::arc({60, 40}, true), EdgeArc::arc({60, 40}, true)}};
  const Path round_hole{{{90, 40}, {90, 40}}, {EdgeArc::arc({90, 45}, true)}};
  ASSERT_TRUE(writer.path(std::vector<Path>{outline, hole, round_hole}, true, "outline"));
  ASSERT_TRUE(writer.end_group());
  GroupStyle dashed;
  dashed.stroke = "#00f";
  dashed.stroke_width = 0.05;
  dashed.stroke_dasharray = "2 1";
  writer.begin_group("", "guides", dashed);
  // 110.5 / 3 has no finite decimal form, so the golden text also fixes how coordinates are
  // rounded, as does 2.0 / 3 below.
  ASSERT_TRUE(writer.path(std::vector<Path>{Path{{{10, 70}, {110.5 / 3, 70}}, {}}}, false));
  writer.begin_group("engrave filled");
  ASSERT_TRUE(writer.path(std::vector<Path>{Path{{{10, 10}, {20, 10}, {15, 2.0 / 3}}, {}}}, true, "label"));
  ASSERT_TRUE(writer.end_group());
  ASSERT_TRUE(writer.end_group());
  auto text = writer.finish();
  ASSERT_TRUE(text);
  testing_support::expect_matches_golden("panel.svg", *text);
}

}  // namespace
}  // namespace kolvo::formats
