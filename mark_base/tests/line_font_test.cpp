/*
 * Checks the built-in stroke fonts, the parser for their text form, the chaining of strokes and
 * the drawing of text from them. Glyph data is in font units with the baseline at 0; stroke_text
 * scales it by height over cap height and moves a pen along. A slower reference drawing, which
 * chains each letter's strokes anew, is held against the library's results bit by bit. The rest
 * covers the bound on work, cancelling, and flattening the glyph groups into one record with
 * tokens.
 */
#include "mark_base/line_font.h"

#include <gtest/gtest.h>

#include "base/cancellation.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kolvo::mark_base {
namespace line_font_test {

using geometry::Point;
using Strokes = std::vector<std::vector<Point>>;

const LineFont& font_named(const std::string& name) {
  for (const LineFont& f : line_fonts()) {
    if (f.name == name) return f;
  }
  // Records a failure but still returns a font, so the caller has a valid reference and the test
  // runs on to report.
  ADD_FAILURE() << "no font " << name;
  return line_font();
}

// Holds for fonts whose first glyph is the space, code 32; a character outside the list makes at()
// throw.
double glyph_advance(const LineFont& font, char c) { return font.glyphs.at(c - 32).advance(); }

// Starts inverted, so the first point sets both ends. A glyph without strokes keeps this state and
// changes nothing when it is folded into a font's range.
struct YRange {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
};
YRange y_range(const LineGlyph& g) {
  YRange r;
  for (const auto& s : g.strokes()) {
    for (const Point& p : s) {
      r.lo = std::min(r.lo, p.y);
      r.hi = std::max(r.hi, p.y);
    }
  }
  return r;
}
YRange y_range(const LineFont& f) {
  YRange r;
  for (const LineGlyph& g : f.glyphs) {
    YRange gr = y_range(g);
    r.lo = std::min(r.lo, gr.lo);
    r.hi = std::max(r.hi, gr.hi);
  }
  return r;
}

double min_x(const GlyphGroup& group) {
  // A group without points gives infinity.
  double m = std::numeric_limits<double>::infinity();
  for (const auto& path : group) {
    for (const Point& p : path.vertices) m = std::min(m, p.x);
  }
  return m;
}

TEST(LineFonts, NineFontsInFixedOrderEachWith95Glyphs) {
  const std::vector<std::pair<std::string, double>> expected = {
      {"Hershey-Sans", 662},       {"Hershey-Serif", 672},      {"Hershey-Script", 672},
      {"Hershey-Gothic", 672},     {"Hershey-Sans-Bold", 672},  {"Hershey-Italic", 672},
      {"Hershey-Serif-Bold", 672}, {"Hershey-Script-Bold", 672}, {"Hershey-Gothic-German", 800},
  };
  const auto& fonts = line_fonts();
  ASSERT_EQ(fonts.size(), expected.size());
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(fonts[i].name);
    EXPECT_EQ(fonts[i].name, expected[i].first);
    EXPECT_EQ(fonts[i].cap_height, expected[i].second);
    EXPECT_EQ(fonts[i].first_code, 32u);
    EXPECT_EQ(fonts[i].glyphs.size(), 95u);
    // The space draws nothing; every letter and digit draws something.
    EXPECT_TRUE(fonts[i].glyphs[0].strokes().empty());
    for (char c : std::string("AZaz09~")) EXPECT_FALSE(fonts[i].glyphs[c - 32].strokes().empty()) << c;
    // The capital H spans exactly the baseline to the cap height.
    YRange h = y_range(fonts[i].glyphs['H' - 32]);
    // Exact comparison works because the H is drawn on whole font units.
    EXPECT_EQ(h.lo, 0.0);
    EXPECT_EQ(h.hi, fonts[i].cap_height);
  }
  // Comparing addresses shows that a second call returns the same list, and that the default font
  // is its first entry rather than a copy.
  EXPECT_EQ(&line_fonts(), &fonts);  // built once
  EXPECT_EQ(&line_font(), &fonts.front());
}

TEST(LineFonts, PinnedMetrics) {
  const LineFont& sans = line_font();
  EXPECT_EQ(sans.name, "Hershey-Sans");
  EXPECT_EQ(glyph_advance(sans, ' '), 378);
  EXPECT_EQ(glyph_advance(sans, '8'), 630);
  EXPECT_EQ(glyph_advance(sans, 'A'), 630);
  EXPECT_EQ(y_range(font_named("Hershey-Script")).lo, -384);
  EXPECT_EQ(y_range(font_named("Hershey-Script-Bold")).lo, -384);
  // Some glyphs rise above the cap height, which is 800 in this font. The next line shows that the
  // bracket is one that reaches the font's top, 928.
  EXPECT_EQ(y_range(font_named("Hershey-Gothic-German")).hi, 928);
  EXPECT_EQ(y_range(font_named("Hershey-Gothic-German").glyphs['[' - 32]).hi, 928);
}

TEST(ParseLineFont, LenientGlyphLines) {
  // A line is an advance and then strokes, set apart by bars; points are parted by blanks. An
  // empty field between bars adds no stroke, so the three bars in the last line lead straight to
  // the stroke "0,0".
  LineFont f = parse_line_font("t", 10, "378|\n512\n\nx|1,2|\n7|1,2 3 a,4 5,6,7 8,9|||0,0\n");
  ASSERT_EQ(f.glyphs.size(), 5u);  // the final line break adds no glyph
  EXPECT_EQ(f.glyphs[0].advance(), 378);
  EXPECT_TRUE(f.glyphs[0].strokes().empty());
  EXPECT_EQ(f.glyphs[1].advance(), 512);
  EXPECT_TRUE(f.glyphs[1].strokes().empty());
  EXPECT_EQ(f.glyphs[2].advance(), 0);  // an empty line is a glyph of advance 0
  EXPECT_EQ(f.glyphs[3].advance(), 0);  // "x" does not read as a number
  EXPECT_EQ(f.glyphs[3].strokes(), (Strokes{{{1, 2}}}));
  EXPECT_EQ(f.glyphs[4].advance(), 7);
  // "3" (no comma) and "a,4" are skipped; "5,6,7" splits at its first comma and "6,7" does not read.
  EXPECT_EQ(f.glyphs[4].strokes(), (Strokes{{{1, 2}, {8, 9}}, {{0, 0}}}));
  // No text at all gives no glyph, although an empty line inside a text gives one.
  EXPECT_TRUE(parse_line_font("t", 10, "").glyphs.empty());
}

TEST(ChainStrokes, JoinsStrokesThatMeetEndToEnd) {
  struct Case {
    const char* what;
    Strokes in;
    Strokes out;
  };
  // Chaining starts from the last stroke left and adds those that share an end with the chain. The
  // four ways of meeting are covered: at its front or its back, as given or reversed. The shared
  // point appears once in the result. Points must be equal to meet; none of the cases relies on
  // nearness.
  const Case cases[] = {
      {"the last stroke is taken first and the first put in front",
       {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}},
       {{{0, 0}, {10, 0}, {10, 10}}}},
      {"a stroke ending where the chain ends is joined reversed",
       {{{5, 5}, {10, 10}}, {{0, 0}, {10, 10}}},
       {{{0, 0}, {10, 10}, {5, 5}}}},
      {"a stroke starting where the chain starts is put in front reversed",
       {{{0, 0}, {5, 5}}, {{0, 0}, {9, 9}}},
       {{{5, 5}, {0, 0}, {9, 9}}}},
      {"a stroke continuing the chain is appended",
       {{{1, 1}, {2, 2}}, {{0, 0}, {1, 1}}},
       {{{0, 0}, {1, 1}, {2, 2}}}},
      {"disjoint strokes stay apart, in the order chains finish",
       {{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}}},
       {{{5, 5}, {6, 5}}, {{0, 0}, {1, 0}}}},
      {"a single point touching the chain is absorbed",
       {{{10, 10}}, {{0, 0}, {10, 10}}},
       {{{0, 0}, {10, 10}}}},
      {"empty strokes are skipped", {{}, {{0, 0}, {1, 1}}, {}}, {{{0, 0}, {1, 1}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(chain_strokes(c.in), c.out) << c.what;
}

TEST(StrokeText, EmptyAndSpacesGiveNoGroups) {
  EXPECT_TRUE(stroke_text(line_font(), "", 0, 0, 5).empty());
  EXPECT_TRUE(stroke_text(line_font(), "   ", 0, 0, 5).empty());
  LineFont no_glyphs{"empty", {}, 662, 32};
  // Without glyphs there is no space to fall back on either, so the characters are passed over and
  // the pen stays put.
  EXPECT_TRUE(stroke_text(no_glyphs, "AB", 0, 0, 5).empty());
  EXPECT_EQ(line_text_width(no_glyphs, "AB", 5), 0.0);
}

TEST(StrokeText, PenAdvancesByScaledAdvances) {
  const LineFont& sans = line_font();
  auto a_space_a = stroke_text(sans, "A A", 3, 0, 6.62);
  ASSERT_EQ(a_space_a.size(), 2u);
  // The scale is 6.62 / 662 = 0.01, and the second A starts one A and one space later: (630 + 378)
  // * 0.01 = 10.08. Taking the difference of the left edges cancels the blank margin of the A.
  EXPECT_NEAR(min_x(a_space_a[1]) - min_x(a_space_a[0]), 10.08, 1e-12);

  // Characters the font lacks draw as spaces: one space per UTF-16 unit, so
  // two for a character beyond the basic plane.
  const double space = 378 * 6.62 / 662;
  // The left edge of an A drawn with the pen at 0, which is the margin to take off the
  // measurements below.
  const double a_alone = min_x(stroke_text(sans, "A", 0, 0, 6.62)[0]);
  const struct {
    const char* prefix;
    int spaces;
  } cases[] = {{"\u00e9", 1}, {"\u00b0", 1}, {"\u00d7", 1}, {"\n", 1}, {"\x7f", 1}, {"\U0001F600", 2}, {"  ", 2}};
  for (const auto& c : cases) {
    auto groups = stroke_text(sans, std::string(c.prefix) + "A", 0, 0, 6.62);
    // The replaced characters move the pen but leave no group, so only the A is left.
    ASSERT_EQ(groups.size(), 1u) << c.prefix;
    EXPECT_NEAR(min_x(groups[0]) - a_alone, c.spaces * space, 1e-12) << c.prefix;
  }
}

TEST(StrokeText, CapitalSpansFromCapLineToBaseline) {
  for (const LineFont& f : line_fonts()) {
    // The y passed is the cap line, and y grows upward: with y = 20 and height 4 the baseline lies
    // at 16.
    auto groups = stroke_text(f, "H", 2, 20, 4);
    ASSERT_EQ(groups.size(), 1u) << f.name;
    double lo = 1e9, hi = -1e9;
    for (const auto& path : groups[0]) {
      // Each vertex has an arc entry, the last one included, and all are straight.
      EXPECT_EQ(path.arcs.size(), path.vertices.size());
      for (const auto& arc : path.arcs) EXPECT_EQ(arc.kind, geometry::EdgeArcKind::Straight);
      for (const Point& p : path.vertices) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
      }
    }
    EXPECT_NEAR(lo, 16, 1e-12) << f.name;
    EXPECT_NEAR(hi, 20, 1e-12) << f.name;
  }
}

TEST(StrokeText, SansGlyphsChainIntoFewerPaths) {
  // The Sans B is drawn as its stem and two bowls that meet the stem; chaining
  // must leave fewer polylines than strokes without losing any point.
  const LineGlyph& b = line_font().glyphs['B' - 32];
  auto chained = chain_strokes(b.strokes());
  EXPECT_LT(chained.size(), b.strokes().size());
  std::size_t in_points = 0, out_points = 0;
  for (const auto& s : b.strokes()) in_points += s.size();
  for (const auto& s : chained) out_points += s.size();
  // A join removes one copy of the shared end point and lowers the number of polylines by one. The
  // points missing must therefore equal the drop in polylines.
  EXPECT_EQ(out_points, in_points - (b.strokes().size() - chained.size()));
}

// Drawn the way every letter was drawn before a glyph kept its chains: its
// strokes as given chained anew, then placed. The text is given as its UTF-16
// units, the units stroke_text walks.
std::vector<GlyphGroup> drawn_chaining_each_letter(const LineFont& font, std::u16string_view units, double x,
                                                   double y, double height) {
  std::vector<GlyphGroup> groups;
  const double s = height / font.cap_height;
  double pen = x;
  for (const char16_t unit : units) {
    const LineGlyph* glyph = font.glyph_for(unit);
    // A font that has neither the character nor a space gives no glyph; the pen does not move
    // then.
    if (glyph == nullptr) continue;
    GlyphGroup group;
    for (const auto& chain : chain_strokes(glyph->strokes())) {
      geometry::Path path;
      // A point at cap height lands on y and a baseline point on y - height. The result is
      // compared to the bit, so regrouping this arithmetic could change the last digits and fail
      // the test.
      for (const Point& p : chain) path.vertices.push_back({pen + s * p.x, y - s * (font.cap_height - p.y)});
      path.arcs.assign(path.vertices.size(), geometry::EdgeArc::straight());
      group.push_back(std::move(path));
    }
    // A glyph with nothing to draw adds no group, but the pen still moves by its advance.
    if (!group.empty()) groups.push_back(std::move(group));
    pen += s * glyph->advance();
  }
  return groups;
}

// The work a text cost before: its raw stroke points, a point at least per unit.
std::size_t raw_points(const LineFont& font, std::u16string_view units) {
  std::size_t points = 0;
  for (const char16_t unit : units) {
    const LineGlyph* glyph = font.glyph_for(unit);
    if (glyph == nullptr) continue;
    std::size_t here = 0;
    for (const auto& stroke : glyph->strokes()) here += stroke.size();
    // Points are counted before chaining, so shared ends count twice. A space counts 1, which
    // makes long blank texts cost something too.
    points += std::max<std::size_t>(1, here);
  }
  return points;
}

// Every coordinate's bits and every list's length, so equal means equal to the bit.
std::vector<std::uint64_t> bits(const std::vector<GlyphGroup>& groups) {
  // Writing each length before its items keeps different groupings of the same points apart. Bit
  // patterns also tell -0.0 from 0.0, which a plain comparison would call equal. Of an arc only
  // the kind is recorded.
  std::vector<std::uint64_t> out{groups.size()};
  for (const GlyphGroup& group : groups) {
    out.push_back(group.size());
    for (const geometry::Path& path : group) {
      out.push_back(path.vertices.size());
      for (const Point& p : path.vertices) {
        out.push_back(std::bit_cast<std::uint64_t>(p.x));
        out.push_back(std::bit_cast<std::uint64_t>(p.y));
      }
      out.push_back(path.arcs.size());
      for (const geometry::EdgeArc& arc : path.arcs) out.push_back(static_cast<std::uint64_t>(arc.kind));
    }
  }
  return out;
}

TEST(StrokeText, DrawsToTheBitWhatChainingEachLetterAnewDrew) {
  // Beside the nine fonts: one built by hand, glyph by glyph, and one parsed
  // from data whose unreadable points leave an empty stroke. Their glyphs
  // chain ('!'), hold empty strokes ('!', '"'), hold only empty strokes ('"')
  // and absorb a lone point ('#').
  LineFont by_hand{"by hand", {}, 10, 32};
  // The glyphs follow on from code 32, so this one is the space and the next three are '!', '"'
  // and '#'.
  by_hand.glyphs.emplace_back(Strokes{}, 5);
  // The first and third strokes meet at (4,0) and chain across the empty one; the last touches
  // neither and stays apart.
  by_hand.glyphs.emplace_back(Strokes{{{0, 0}, {4, 0}}, {}, {{4, 8}, {4, 0}}, {{9, 9}, {9, 10}}}, 11);
  by_hand.glyphs.emplace_back(Strokes{{}, {}}, 3);
  // The lone point (2,2) is the start of the next stroke and vanishes into it, while the third
  // stroke carries on from (3,5).
  by_hand.glyphs.emplace_back(Strokes{{{2, 2}}, {{2, 2}, {3, 5}}, {{3, 5}, {0, 7}}}, 4.5);
  const LineFont parsed = parse_line_font("parsed", 10, "3\n6|a,b c,d|1,1 2,2|2,2 3,1|7,7\n");
  ASSERT_EQ(parsed.glyphs.size(), 2u);
  ASSERT_EQ(parsed.glyphs[1].strokes().size(), 4u);
  // The field "a,b c,d" holds no readable point, yet it is kept as a stroke without points. That
  // differs from an empty field, which gives no stroke.
  ASSERT_TRUE(parsed.glyphs[1].strokes()[0].empty());
  std::vector<const LineFont*> fonts{&by_hand, &parsed};
  for (const LineFont& f : line_fonts()) fonts.push_back(&f);
  ASSERT_EQ(fonts.size(), 11u);

  // Each text is spelled twice, as bytes for the library and as UTF-16 units for the reference,
  // and the two must stay in step. In the last row the literals are split because an A or B right
  // after a hex escape would be read as part of it.
  const struct {
    const char* text;
    std::u16string_view units;
  } texts[] = {
      {"", u""},
      {"   ", u"   "},
      {"!\"#", u"!\"#"},
      {"B", u"B"},
      {"Kolvo 42", u"Kolvo 42"},
      {"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG", u"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG"},
      {"the quick brown fox jumps over the lazy dog", u"the quick brown fox jumps over the lazy dog"},
      {"0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", u"0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
      {"\xC3\xA9\xF0\x9F\x98\x80" "A\t\x7f" "B", u"\u00e9\U0001F600A\t\x7f" u"B"},
  };
  const struct {
    // Values such as -0.1 and 0.37 have no exact binary form, and 1e4 is large beside the glyphs,
    // so a change in the order of the arithmetic is likely to show in the bits.
    double x, y, height;
  } placements[] = {{0, 1, 1}, {-3.25, 17.5, 6}, {1e4, -0.1, 0.37}};

  for (const LineFont* font : fonts) {
    for (const auto& t : texts) {
      for (const auto& at : placements) {
        SCOPED_TRACE(font->name + " \"" + t.text + "\" at height " + std::to_string(at.height));
        const std::vector<std::uint64_t> expected =
            bits(drawn_chaining_each_letter(*font, t.units, at.x, at.y, at.height));
        EXPECT_EQ(bits(stroke_text(*font, t.text, at.x, at.y, at.height)), expected);
        TextWork work;
        auto within = stroke_text_within(*font, t.text, at.x, at.y, at.height, work);
        ASSERT_TRUE(within) << within.error().message;
        EXPECT_EQ(bits(*within), expected);
        // Taking the work from kept chains must not alter the charge: it is still the raw points,
        // not the fewer points drawn.
        EXPECT_EQ(work.taken(), raw_points(*font, t.units));
      }
    }
  }
  // The table draws: a hand-built glyph with strokes is not silently blank.
  EXPECT_EQ(stroke_text(by_hand, "!\"#", 0, 0, 1).size(), 2u);
  EXPECT_EQ(stroke_text(parsed, "!", 0, 0, 1).size(), 1u);
}

TEST(StrokeTextWithin, DrawsWhatStrokeTextDrawsUntilItsPointsPassTheBound) {
  const LineFont& font = line_font();
  // Built without a bound of its own, it records here what the text costs; the cases below use
  // that cost as their limit.
  TextWork roomy;
  auto within = stroke_text_within(font, "Kolvo 42", 1, 2, 5, roomy);
  ASSERT_TRUE(within) << within.error().message;
  const std::vector<GlyphGroup> plain = stroke_text(font, "Kolvo 42", 1, 2, 5);
  ASSERT_EQ(within->size(), plain.size());
  for (std::size_t g = 0; g < plain.size(); ++g) {
    ASSERT_EQ((*within)[g].size(), plain[g].size());
    for (std::size_t p = 0; p < plain[g].size(); ++p) EXPECT_EQ((*within)[g][p].vertices, plain[g][p].vertices);
  }
  const std::size_t one_text = roomy.taken();
  EXPECT_GT(one_text, 8u);  // every glyph, the space included, costs a point at least

  // Blanks draw nothing but still cost: a bound is reached by any long text.
  const struct Case {
    const char* name;
    std::string text;
    std::size_t bound;
    bool drawn;
  } cases[] = {
      {"the same text at its own cost", "Kolvo 42", one_text, true},
      {"the same text one point short", "Kolvo 42", one_text - 1, false},
      {"a million spaces", std::string(1'000'000, ' '), kTextMaxPoints, false},
      {"a million letters", std::string(1'000'000, 'W'), kTextMaxPoints, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh count, since the work taken adds up in this object.
    TextWork work(c.bound);
    auto drawn = stroke_text_within(font, c.text, 0, 0, 1, work);
    EXPECT_EQ(drawn.has_value(), c.drawn);
    if (!c.drawn) {
      EXPECT_EQ(drawn.error().message, "the text draws more than " + std::to_string(c.bound) +
                                           " points, the most one text may draw; shorten it");
    }
  }

  CancelToken stop;
  stop.cancel();
  TextWork work;
  // The token is no argument of the drawing call; run_with_token makes it current while the
  // function runs. It is cancelled beforehand, so even this short text stops, with the cancel
  // message and not the one about the bound.
  auto stopped = run_with_token(&stop, [&] { return stroke_text_within(font, "Kolvo", 0, 0, 1, work); });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, kTextCancelledText);
}

TEST(FlattenGlyphPaths, TokenPerDrawnGlyph) {
  for (const char* text : {"AB", "A B"}) {
    auto groups = stroke_text(line_font(), text, 0, 0, 5);
    ArtRecord art = flatten_glyph_paths(groups);
    // "A B" gives two groups just like "AB", and its B has token 1: tokens number the drawn
    // glyphs, not the characters.
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(art.path_tokens.size(), art.paths.size());
    EXPECT_TRUE(art.polygons.empty());
    EXPECT_TRUE(art.areas.empty());
    EXPECT_TRUE(art.area_tokens.empty());
    // One entry per path: token 0 for each path of the first glyph, then 1 for each of the second.
    std::vector<std::int32_t> expected(groups[0].size(), 0);
    expected.insert(expected.end(), groups[1].size(), 1);
    EXPECT_EQ(art.path_tokens, expected) << text;
  }
}

// The list the letters are moved out of is the list they are copied from,
// path for path and token for token, whatever the text.
TEST(FlattenGlyphPaths, MovedFromTheGroupsIsCopiedFromThem) {
  for (const char* text : {"", " ", "A", "A B", "0123 THE QUICK BROWN FOX", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"}) {
    const std::vector<GlyphGroup> groups = stroke_text(line_font(), text, 3, 7, 5);
    // The groups are needed again for the copying call and the count, so a duplicate is given up
    // to the moving one.
    std::vector<GlyphGroup> moved = groups;
    const ArtRecord copied = flatten_glyph_paths(groups);
    EXPECT_EQ(flatten_glyph_paths(std::move(moved)), copied) << text;
    std::size_t paths = 0;
    for (const GlyphGroup& group : groups) paths += group.size();
    EXPECT_EQ(copied.paths.size(), paths) << text;
  }
}

TEST(StrokeTextPaths, GlyphsInTextOrderAsOneList) {
  // Three glyphs of two strokes each that do not meet, so none are chained.
  LineFont f;
  f.cap_height = 10;
  f.first_code = 'a';
  // Glyph g has a stroke of full height at x = 0 and one of height 10 - g at x = 5. With
  // first_code 'a' the glyphs stand for a, b and c.
  for (int g = 0; g < 3; ++g)
    f.glyphs.push_back({Strokes{{{0, 0}, {0, 10}}, {{5, 0}, {5, static_cast<double>(10 - g)}}}, 10});
  const std::vector<geometry::Path> paths = stroke_text_paths(f, "cab", 1, 20, 2);
  ASSERT_EQ(paths.size(), 6u);
  // c, a, b: the second stroke's top tells the glyphs apart; pens at 1, 3, 5.
  const double tops[] = {19.6, 20, 19.8};
  for (int glyph = 0; glyph < 3; ++glyph) {
    for (int i = 2 * glyph; i < 2 * glyph + 2; ++i) {
      EXPECT_GE(paths[i].vertices.front().x, 1 + 2 * glyph) << i;
      EXPECT_LE(paths[i].vertices.front().x, 2 + 2 * glyph) << i;
      EXPECT_DOUBLE_EQ(std::min(paths[i].vertices.front().y, paths[i].vertices.back().y), 18) << i;
    }
    // The first stroke always reaches 20, so the lower of the two tops belongs to the second
    // stroke, whichever way round the paths come or run.
    const double top = std::min(std::max(paths[2 * glyph].vertices.front().y, paths[2 * glyph].vertices.back().y),
                                std::max(paths[2 * glyph + 1].vertices.front().y, paths[2 * glyph + 1].vertices.back().y));
    EXPECT_DOUBLE_EQ(top, tops[glyph]) << glyph;
  }
  EXPECT_TRUE(stroke_text_paths(f, "", 0, 0, 6).empty());
  // The flat list is the groups' paths in order.
  EXPECT_EQ(stroke_text_paths(line_font(), "#0007", 0, 6, 6),
            flatten_glyph_paths(stroke_text(line_font(), "#0007", 0, 6, 6)).paths);
}

TEST(NumberLabelRadius, WorkedValues) {
  EXPECT_NEAR(number_label_radius(1), 1.30615, 5e-6);
  // Three times the argument gives three times the radius, within the rounding of the figures
  // quoted.
  EXPECT_NEAR(number_label_radius(3), 3.91846, 5e-6);
  EXPECT_EQ(number_label_radius(0), 0.0);
  // At a height equal to the cap height the scale is 1, and two digits of advance 630 make 1260.
  EXPECT_DOUBLE_EQ(line_text_width(line_font(), "88", 662), 1260);
}

}  // namespace
}  // namespace kolvo::mark_base
