// 2-D frames read back pixel by pixel: line pieces, even-odd fills, images,
// glyphs, the view's zoom, pan and mirrors, and the reuse of the targets.
#include <gtest/gtest.h>

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/captured_log.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/fill_triangles.h"
#include "ui/canvas/tests/canvas_harness_qt.h"

namespace kolvo::ui::canvas {
namespace frame_test {

using namespace test_harness;

constexpr int kSize = 100;

// Rows of the image's column `x` that carry ink.
int inked_rows(const QImage& image, int x) { return inked(image, QRect(x, 0, 1, image.height())); }

TEST(CanvasFrame, EmptyListShowsTheClearColourOnly) {
  Harness h(kSize, kSize);
  const QImage image = h.frame([](Canvas& c) { c.draw_frame(sheet_list(kSize, kSize), kSheetClear); });
  ASSERT_EQ(image.size(), QSize(kSize, kSize));
  EXPECT_EQ(inked(image), 0);
  EXPECT_TRUE(near(image.pixelColor(50, 50), 253, 253, 253, 1));
}

TEST(CanvasFrame, LinePiecesFollowTheirWidthInPixels) {
  Harness h(kSize, kSize);
  const auto black = rgba(0, 0, 0);
  struct Case {
    const char* what;
    std::vector<LinePiece> pieces;
    bool show_marked;
    double zoom;
    int expected_ink;  // pixels, exact: every edge lies on a pixel boundary
  };
  const std::vector<Case> cases = {
      // a = b: a |width| square centred on the point, sides on the axes.
      {"a point 10 wide", {{50, 50, 50, 50, black, 10}}, true, 1, 100},
      {"width 0", {{10, 50, 90, 50, black, 0}}, true, 1, 0},
      // 20 long plus a 1 px cap at each end, 2 px wide.
      {"marked, shown", {{40, 50, 60, 50, black, -2}}, true, 1, 22 * 2},
      {"marked, hidden", {{40, 50, 60, 50, black, -2}}, false, 1, 0},
      // At zoom 4 the piece is 40 px long but still 2 px wide.
      {"2 px at zoom 4", {{5, 12.5f, 15, 12.5f, black, 2}}, true, 4, 42 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage image = h.frame([&](Canvas& canvas) {
      DrawList list = sheet_list(kSize, kSize);
      list.show_marked = c.show_marked;
      list.zoom = c.zoom;
      list.items.push_back(lines(canvas, c.pieces));
      canvas.draw_frame(list, kSheetClear);
    });
    EXPECT_EQ(inked(image), c.expected_ink);
  }
  // The zoomed piece is 2 rows tall wherever it is drawn.
  const QImage zoomed = h.frame([&](Canvas& canvas) {
    DrawList list = sheet_list(kSize, kSize);
    list.zoom = 4;
    list.items.push_back(lines(canvas, {{5, 12.5f, 15, 12.5f, black, 2}}));
    canvas.draw_frame(list, kSheetClear);
  });
  EXPECT_EQ(inked_rows(zoomed, 40), 2);
  EXPECT_TRUE(near(zoomed.pixelColor(40, 49), 0, 0, 0));  // world y 12.5 × 4 = 50 up from the bottom
}

// What a batch of pieces shares decides how it is drawn: one width (marked
// pieces count by their size) for wide lines, alpha 255 throughout for
// drawing without blending.
TEST(CanvasFrame, UploadedLinesNoteTheirCommonWidthAndOpacity) {
  Harness h(kSize, kSize);
  const auto black = rgba(0, 0, 0), see_through = rgba(0, 0, 0, 254);
  struct Case {
    const char* what;
    std::vector<LinePiece> pieces;
    float common_width;
    bool opaque;
  };
  const std::vector<Case> cases = {
      {"one width", {{0, 0, 1, 1, black, 1.5f}, {2, 2, 3, 3, black, 1.5f}}, 1.5f, true},
      {"a marked piece of the same size", {{0, 0, 1, 1, black, 2}, {2, 2, 3, 3, black, -2}}, 2, true},
      {"two widths", {{0, 0, 1, 1, black, 1.25f}, {2, 2, 3, 3, black, 3}}, 0, true},
      {"a width that is not a number", {{0, 0, 1, 1, black, 2}, {2, 2, 3, 3, black, std::nanf("")}}, 0, true},
      {"one piece not quite opaque", {{0, 0, 1, 1, black, 2}, {2, 2, 3, 3, see_through, 2}}, 2, false},
      {"no pieces", {}, 0, false},
  };
  h.frame([&](Canvas& canvas) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const LinesItem item = canvas.upload_lines(c.pieces);
      EXPECT_EQ(item.pieces.has_value(), !c.pieces.empty());
      EXPECT_EQ(item.common_width, c.common_width);
      EXPECT_EQ(item.opaque, c.opaque);
    }
    canvas.draw_frame(sheet_list(kSize, kSize), kSheetClear);
  });
}

// Summed ink (255 less the darkest channel) of a picture.
long ink_sum(const QImage& image) {
  long sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      sum += 253 - std::min({c.red(), c.green(), c.blue()});
    }
  }
  return sum;
}

// Pieces of one width drawn as wide lines cover what their two triangles
// cover: exactly where every edge lies on a pixel boundary, else the same
// ink within a few per cent and the same extent to the pixel (square caps
// kept, the width kept, nothing moved).
TEST(CanvasFrame, WideLinesCoverWhatTheirTrianglesCover) {
  Harness h(kSize, kSize);
  const auto black = rgba(0, 0, 0);
  struct Case {
    const char* what;
    std::vector<LinePiece> pieces;
    bool on_boundaries;
  };
  const std::vector<Case> cases = {
      {"across, 2 wide", {{20, 50, 80, 50, black, 2}}, true},
      {"down, 4 wide", {{50, 20, 50, 80, black, 4}}, true},
      {"a point, 6 wide", {{50, 50, 50, 50, black, 6}}, true},
      {"a marked piece among plain ones", {{20, 30, 80, 30, black, 2}, {20, 70, 80, 70, black, -2}}, true},
      {"across off the pixel grid, 1.25 wide", {{20.3f, 50.4f, 80.1f, 50.4f, black, 1.25f}}, false},
      {"down off the pixel grid, 1.5 wide", {{40.7f, 20.2f, 40.7f, 79.6f, black, 1.5f}}, false},
      {"slanted, 1.25 wide", {{15, 20, 85, 60, black, 1.25f}}, false},
      {"steep, 3 wide", {{30, 10, 45, 90, black, 3}}, false},
      {"a zig-zag of short pieces, 1.25 wide",
       {{20, 50, 21, 51.5f, black, 1.25f}, {21, 51.5f, 22, 50, black, 1.25f}, {22, 50, 23, 51.5f, black, 1.25f},
        {23, 51.5f, 24, 50, black, 1.25f}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto draw = [&](bool wide) {
      return h.frame([&](Canvas& canvas) {
        DrawList list = sheet_list(kSize, kSize);
        LinesItem item = canvas.upload_lines(c.pieces);
        ASSERT_GT(item.common_width, 0);
        if (!wide) item.common_width = 0;  // as a batch of mixed widths: triangles
        list.items.push_back(std::move(item));
        canvas.draw_frame(list, kSheetClear);
      });
    };
    const QImage triangles = draw(false), wide = draw(true);
    ASSERT_EQ(triangles.size(), wide.size());
    const long expected = ink_sum(triangles), got = ink_sum(wide);
    ASSERT_GT(expected, 0);
    if (c.on_boundaries) {
      EXPECT_EQ(got, expected);
      EXPECT_EQ(inked(wide), inked(triangles));
      continue;
    }
    EXPECT_NEAR(static_cast<double>(got), static_cast<double>(expected), 0.08 * static_cast<double>(expected));
    const auto extent = [](const QImage& image) {
      QRect box;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (inked(image, QRect(x, y, 1, 1)) > 0) box |= QRect(x, y, 1, 1);
        }
      }
      return box;
    };
    const QRect a = extent(triangles), b = extent(wide);
    EXPECT_LE(std::abs(a.left() - b.left()), 1);
    EXPECT_LE(std::abs(a.right() - b.right()), 1);
    EXPECT_LE(std::abs(a.top() - b.top()), 1);
    EXPECT_LE(std::abs(a.bottom() - b.bottom()), 1);
  }
}

// An opaque batch drawn without blending gives the very pixels blending
// gives, and blending is back for what follows it.
TEST(CanvasFrame, OpaqueBatchesDrawTheSamePixelsWithoutBlending) {
  Harness h(kSize, kSize);
  const auto draw = [&](bool noted_opaque) {
    return h.frame([&](Canvas& canvas) {
      DrawList list = sheet_list(kSize, kSize);
      DrawItem area = fills(canvas, {{"", {{{10, 10}, {90, 20}, {50, 90}}}, rgba(30, 120, 200)}});
      std::get<FillsItem>(area).batch.opaque = noted_opaque;
      list.items.push_back(std::move(area));
      LinesItem strokes = canvas.upload_lines({{{12, 15, 88, 70, rgba(200, 40, 40), 1.25f},
                                               {20, 80, 80, 30, rgba(10, 10, 10), 1.25f}}});
      EXPECT_TRUE(strokes.opaque);
      strokes.opaque = noted_opaque;
      list.items.push_back(std::move(strokes));
      // A half transparent overlay after them: blended either way.
      list.overlay = {{0, 0, 1, 0, 0, 0.5f}, {100, 0, 1, 0, 0, 0.5f}, {100, 10, 1, 0, 0, 0.5f},
                      {0, 0, 1, 0, 0, 0.5f}, {100, 10, 1, 0, 0, 0.5f}, {0, 10, 1, 0, 0, 0.5f}};
      canvas.draw_frame(list, kSheetClear);
    });
  };
  const QImage blended = draw(false), unblended = draw(true);
  ASSERT_EQ(blended.size(), unblended.size());
  int differing = 0;
  for (int y = 0; y < blended.height(); ++y) {
    for (int x = 0; x < blended.width(); ++x) differing += blended.pixel(x, y) != unblended.pixel(x, y) ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(near(unblended.pixelColor(50, 5), 254, 127, 127)) << "the half transparent overlay was not blended";
}

TEST(CanvasFrame, MirrorXTurnsTheWorldButNotTheOverlay) {
  Harness h(kSize, kSize);
  const QImage image = h.frame([&](Canvas& canvas) {
    DrawList list = sheet_list(kSize, kSize);
    list.mirror_x = true;
    list.pan_x = 50;
    // World x 10 to 30 lands left of the origin at screen x 40 down to 20.
    list.items.push_back(lines(canvas, {{10, 50, 30, 50, rgba(255, 0, 0), 4}}));
    // Overlay in screen pixels 70 to 90, unmirrored.
    list.overlay = {{70, 10, 0, 0, 1, 1}, {90, 10, 0, 0, 1, 1}, {90, 30, 0, 0, 1, 1},
                    {70, 10, 0, 0, 1, 1}, {90, 30, 0, 0, 1, 1}, {70, 30, 0, 0, 1, 1}};
    canvas.draw_frame(list, kSheetClear);
  });
  EXPECT_TRUE(near(image.pixelColor(30, 50), 255, 0, 0));
  EXPECT_EQ(inked(image, QRect(50, 40, 50, 20)), 0) << "the line stayed right of the origin";
  EXPECT_TRUE(near(image.pixelColor(80, 20), 0, 0, 255));
  EXPECT_EQ(inked(image, QRect(0, 0, 50, 40)), 0) << "the overlay was mirrored";
}

TEST(CanvasFrame, FillsAreEvenOddAndLeaveTheStencilClear) {
  Harness h(kSize, kSize);
  const auto red = rgba(255, 0, 0), blue = rgba(0, 0, 255);
  // A square ring: the outer square and the hole together.
  const QImage ring = h.frame([&](Canvas& canvas) {
    DrawList list = sheet_list(kSize, kSize);
    list.items.push_back(fills(canvas, {{"", {square(20, 20, 80, 80), square(40, 40, 60, 60)}, red}}));
    canvas.draw_frame(list, kSheetClear);
  });
  EXPECT_TRUE(near(ring.pixelColor(30, 30), 255, 0, 0));
  EXPECT_TRUE(near(ring.pixelColor(50, 50), 253, 253, 253)) << "the hole was filled";
  EXPECT_TRUE(near(ring.pixelColor(10, 10), 253, 253, 253));
  EXPECT_EQ(inked(ring), 60 * 60 - 20 * 20);

  // Two overlapping areas, as ranges of one item and as two items: the
  // second shows fully over the first.
  for (bool one_item : {true, false}) {
    SCOPED_TRACE(one_item ? "one item" : "two items");
    const QImage both = h.frame([&](Canvas& canvas) {
      DrawList list = sheet_list(kSize, kSize);
      const Area a{"a", {square(10, 10, 60, 60)}, red}, b{"b", {square(40, 40, 90, 90)}, blue};
      if (one_item) {
        list.items.push_back(fills(canvas, {a, b}));
      } else {
        list.items.push_back(fills(canvas, {a}));
        list.items.push_back(fills(canvas, {b}));
      }
      canvas.draw_frame(list, kSheetClear);
    });
    EXPECT_TRUE(near(both.pixelColor(20, 80), 255, 0, 0));
    EXPECT_TRUE(near(both.pixelColor(50, 50), 0, 0, 255)) << "the overlap of the second area was left out";
    EXPECT_TRUE(near(both.pixelColor(80, 20), 0, 0, 255));
  }

  // A hidden key skips its range only.
  const QImage hidden = h.frame([&](Canvas& canvas) {
    DrawList list = sheet_list(kSize, kSize);
    list.items.push_back(
        fills(canvas, {{"left", {square(0, 0, 40, 100)}, red}, {"right", {square(60, 0, 100, 100)}, blue}}, {"left"}));
    canvas.draw_frame(list, kSheetClear);
  });
  EXPECT_EQ(inked(hidden, QRect(0, 0, 40, 100)), 0);
  EXPECT_TRUE(near(hidden.pixelColor(80, 50), 0, 0, 255));
}

// A convex area drawn directly (its fan, no stencil) shows exactly as the
// same area through the stencil: blended once where half transparent, and
// the stencil left clear for the even-odd area after it.
TEST(CanvasFrame, DirectConvexFillsMatchTheStencilledOnes) {
  Harness h(kSize, kSize);
  const auto half_red = rgba(255, 0, 0, 128), blue = rgba(0, 0, 255);
  const auto draw = [&](bool direct) {
    return h.frame([&](Canvas& canvas) {
      DrawList list = sheet_list(kSize, kSize);
      DrawItem item = fills(canvas, {{"", {{{10, 10}, {70, 10}, {80, 50}, {40, 80}, {10, 60}}}, half_red},
                                     {"", {square(30, 30, 90, 90), square(50, 50, 70, 70)}, blue}});
      if (direct) {
        // The first area's fan as its cover range, its stencil range empty.
        FillRange& range = std::get<FillsItem>(item).batch.ranges[0];
        range.cover_start = range.stencil_start;
        range.cover_end = range.stencil_end;
        range.stencil_end = range.stencil_start;
        range.direct = true;
      }
      list.items.push_back(std::move(item));
      canvas.draw_frame(list, kSheetClear);
    });
  };
  const QImage stencilled = draw(false), direct = draw(true);
  ASSERT_EQ(stencilled.size(), direct.size());
  // Half red over the clear colour, once: (255 + 253) / 2 red, 253 / 2 green.
  // (World y is up: the world's (x, y) is the picture's (x, kSize - y).)
  EXPECT_TRUE(near(direct.pixelColor(20, kSize - 20), 254, 127, 127)) << "the direct area was blended more than once";
  EXPECT_TRUE(near(direct.pixelColor(60, kSize - 60), 254, 127, 127)) << "the hole after the direct area was filled";
  EXPECT_TRUE(near(direct.pixelColor(80, kSize - 80), 0, 0, 255));
  int differing = 0;
  for (int y = 0; y < direct.height(); ++y) {
    for (int x = 0; x < direct.width(); ++x) differing += direct.pixel(x, y) != stencilled.pixel(x, y) ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
}

// A board less its pieces, drawn from the tessellator's triangles, shows
// exactly as through the stencil: half transparent and blended once (no two
// triangles share a sample), a piece on the board's edge and a piece's hole
// in the right places, and a piece of no area leaving no trace.
TEST(CanvasFrame, TessellatedAreasMatchTheStencilledOnes) {
  Harness h(kSize, kSize);
  const auto half_red = rgba(255, 0, 0, 128);
  const std::vector<std::vector<std::pair<float, float>>> rings = {
      square(5, 5, 95, 95),    // the board
      square(5, 20, 30, 40),   // a piece on its left edge
      square(40, 40, 80, 80),  // a piece with a hole
      square(50, 50, 70, 70),
      {{10, 70}, {25, 70}, {10, 70}},  // a piece of no area
  };
  const auto draw = [&](bool tessellated) {
    return h.frame([&](Canvas& canvas) {
      DrawList list = sheet_list(kSize, kSize);
      if (!tessellated) {
        list.items.push_back(fills(canvas, {{"", rings, half_red}}));
      } else {
        std::vector<std::vector<double>> paths;
        for (const auto& ring : rings) {
          paths.emplace_back();
          for (const auto& [x, y] : ring) paths.back().insert(paths.back().end(), {x, y});
        }
        const auto triangles = odd_fill_triangles(paths);
        EXPECT_TRUE(triangles.has_value());
        std::vector<FillVertex> vertices;
        for (const auto& [x, y] : triangles.value_or(std::vector<std::array<float, 2>>{})) {
          vertices.push_back({x, y, half_red});
        }
        FillsItem item;
        FillRange range;
        range.cover_end = static_cast<std::uint32_t>(vertices.size());
        range.direct = true;
        item.batch.ranges.push_back(range);
        item.batch.vertices = canvas.upload_vertices(fill_vertex_bytes(vertices), vertices.size());
        list.items.emplace_back(std::move(item));
      }
      canvas.draw_frame(list, kSheetClear);
    });
  };
  const QImage stencilled = draw(false), tessellated = draw(true);
  ASSERT_EQ(stencilled.size(), tessellated.size());
  // (World y is up: the world's (x, y) is the picture's (x, kSize - y).)
  EXPECT_TRUE(near(tessellated.pixelColor(15, kSize - 10), 254, 127, 127)) << "the board was not blended once";
  EXPECT_TRUE(near(tessellated.pixelColor(15, kSize - 30), 253, 253, 253)) << "the piece on the edge was filled";
  EXPECT_TRUE(near(tessellated.pixelColor(45, kSize - 45), 253, 253, 253)) << "the piece with a hole was filled";
  EXPECT_TRUE(near(tessellated.pixelColor(60, kSize - 60), 254, 127, 127)) << "the piece's hole was left open";
  EXPECT_TRUE(near(tessellated.pixelColor(15, kSize - 70), 254, 127, 127)) << "the piece of no area left a trace";
  int differing = 0;
  for (int y = 0; y < tessellated.height(); ++y) {
    for (int x = 0; x < tessellated.width(); ++x) {
      differing += tessellated.pixel(x, y) != stencilled.pixel(x, y) ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(CanvasFrame, RecordsBeyondTheirBatchAreSkipped) {
  Harness h(kSize, kSize);
  for (const bool lines_too_many : {false, true}) {
    SCOPED_TRACE(lines_too_many ? "more line pieces than bytes" : "a fill range beyond its batch");
    test_support::CapturedLog log(log::LevelFilter::info, "lib_dorrick");
    const QImage image = h.frame([&](Canvas& canvas) {
      DrawList list = sheet_list(kSize, kSize);
      if (lines_too_many) {
        const LinePiece piece{10, 50, 90, 50, rgba(0, 0, 0), 4};
        // One piece's bytes said to hold a thousand: GL would read past them.
        list.items.push_back(LinesItem{canvas.upload_vertices(line_piece_bytes({&piece, 1}), 1000)});
      } else {
        DrawItem item = fills(canvas, {{"", {square(10, 10, 90, 90)}, rgba(255, 0, 0)}});
        std::get<FillsItem>(item).batch.ranges.front().cover_end += 600;
        list.items.push_back(std::move(item));
      }
      canvas.draw_frame(list, kSheetClear);
    });
    EXPECT_EQ(inked(image), 0);
    if (lines_too_many) {
      EXPECT_NE(log.text().find("skipped line pieces of 1000 records in 24 bytes"), std::string::npos);
    }
  }
}

TEST(CanvasFrame, ImagesBlendAtTheirOpacityAndGlyphsByTheAtlasRed) {
  Harness h(kSize, kSize);
  const QImage image = h.frame([&](Canvas& canvas) {
    const std::vector<std::uint8_t> red_texels(2 * 2 * 4, 0);
    std::vector<std::uint8_t> texels = red_texels;
    for (std::size_t i = 0; i < texels.size(); i += 4) texels[i] = texels[i + 3] = 255;
    DrawList list = sheet_list(kSize, kSize);
    list.opacity = 0.5;
    const std::vector<ImageVertex> quad = {{10, 10, 0, 0}, {40, 10, 1, 0}, {40, 40, 1, 1},
                                           {10, 10, 0, 0}, {40, 40, 1, 1}, {10, 40, 0, 1}};
    ImagesItem images;
    images.quads.push_back({canvas.upload_image(2, 2, texels), canvas.upload_vertices(image_vertex_bytes(quad), 6)});
    list.items.push_back(images);
    canvas.draw_frame(list, kSheetClear);
  });
  // Half of red over the sheet's grey.
  EXPECT_TRUE(near(image.pixelColor(25, 75), 254, 126, 126, 3)) << image.pixelColor(25, 75).name().toStdString();

  // Glyph quads at the top right: drawn only with an atlas, and where the
  // atlas's red is 0 they leave the ground untouched.
  const std::vector<GlyphVertex> glyph = {{60, 10, 0, 0, 0, 0, 0, 1}, {90, 10, 1, 0, 0, 0, 0, 1},
                                          {90, 40, 1, 1, 0, 0, 0, 1}, {60, 10, 0, 0, 0, 0, 0, 1},
                                          {90, 40, 1, 1, 0, 0, 0, 1}, {60, 40, 0, 1, 0, 0, 0, 1}};
  auto glyph_frame = [&](std::optional<std::uint8_t> atlas_red) {
    return h.frame([&](Canvas& canvas) {
      if (atlas_red) {
        const std::vector<std::uint8_t> atlas = {*atlas_red, 0, 0, 255};
        canvas.set_glyph_atlas(canvas.upload_image(1, 1, atlas));
      } else {
        canvas.set_glyph_atlas(std::nullopt);
      }
      DrawList list = sheet_list(kSize, kSize);
      list.glyphs = glyph;
      canvas.draw_frame(list, kSheetClear);
    });
  };
  EXPECT_EQ(inked(glyph_frame(std::nullopt)), 0) << "glyphs drawn without an atlas";
  EXPECT_EQ(inked(glyph_frame(0)), 0) << "a glyph sample of red 0 showed";
  EXPECT_TRUE(near(glyph_frame(255).pixelColor(75, 25), 0, 0, 0)) << "a glyph of full coverage did not show";
}

TEST(CanvasFrame, TargetsAreKeptForOneSizeAndRemadeOnResize) {
  Harness h(kSize, kSize);
  const auto frame_of = [&](int w, int hgt) {
    return h.frame([&](Canvas& c) { c.draw_frame(sheet_list(w, hgt), kSheetClear); });
  };
  (void)frame_of(kSize, kSize);
  const int first = h.canvas().counts().targets_2d_made;
  (void)frame_of(kSize, kSize);
  EXPECT_EQ(h.canvas().counts().targets_2d_made, first) << "a frame of the same size made new targets";
  h.widget->resize(120, 90);
  ASSERT_TRUE(gui_test::wait_until([&] { return h.widget->width() == 120; }));
  const QImage resized = frame_of(120, 90);
  EXPECT_EQ(resized.size(), QSize(120, 90));
  EXPECT_EQ(h.canvas().counts().targets_2d_made, first + 1);
  // A list of 0 × 0 draws at 1 × 1 rather than failing.
  (void)frame_of(0, 0);
  EXPECT_EQ(h.canvas().counts().targets_2d_made, first + 2);
  EXPECT_EQ(h.canvas().counts().frames_refused, 0);
}

TEST(CanvasFrame, DrawingOutsideThePaintIsRefused) {
  Harness h(kSize, kSize);
  (void)h.frame([](Canvas&) {});
  const int drawn = h.canvas().counts().frames_2d;
  h.canvas().draw_frame(sheet_list(kSize, kSize), kSheetClear);
  EXPECT_EQ(h.canvas().counts().frames_2d, drawn);
  EXPECT_EQ(h.canvas().counts().frames_refused, 1);
}

TEST(CanvasFrame, UploadsMakeBatchesOnlyForContent) {
  Harness h(kSize, kSize);
  (void)h.frame([](Canvas& canvas) {
    const std::vector<std::uint8_t> bytes(24, 1);
    EXPECT_FALSE(canvas.upload_vertices(bytes, 0)) << "count 0 with bytes";
    EXPECT_FALSE(canvas.upload_vertices({}, 1)) << "no bytes";
    EXPECT_FALSE(canvas.upload_vertices(bytes, std::uint64_t{1} << 32)) << "a count beyond 32 bits";
    const auto batch = canvas.upload_vertices(bytes, 1);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->byte_size(), 24u);
    EXPECT_EQ(batch->count(), 1u);
    EXPECT_TRUE(canvas.owns(*batch));

    std::vector<float> values(17, 0.5f);
    const auto mesh = canvas.upload_mesh(values);
    ASSERT_TRUE(mesh) << "17 values hold one triangle";
    EXPECT_EQ(mesh->count(), 3u);
    EXPECT_EQ(mesh->byte_size(), 72u);
    values.resize(8);
    EXPECT_FALSE(canvas.upload_mesh(values));

    const std::vector<std::uint8_t> texels(2 * 2 * 4, 255);
    EXPECT_TRUE(canvas.upload_image(2, 2, texels));
    EXPECT_FALSE(canvas.upload_image(2, 3, texels)) << "bytes short of the size";
    EXPECT_FALSE(canvas.upload_image(0, 0, {}));
  });
  // Outside the paint the context is not current: nothing is made.
  const std::vector<std::uint8_t> bytes(24, 1);
  h.widget->doneCurrent();
  EXPECT_FALSE(h.canvas().upload_vertices(bytes, 1));
}

TEST(CanvasFrame, LogsTheRendererOnceWhenMade) {
  test_support::CapturedLog log(log::LevelFilter::info, "lib_dorrick");
  Harness h(kSize, kSize);
  int made = 0;
  for (const std::string& line : log.lines()) {
    if (line.find("lib_dorrick::present: the canvas draws with ") != std::string::npos &&
        line.ends_with(" (Gl)")) {
      ++made;
    }
  }
  EXPECT_EQ(made, 1) << log.text();
  EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
}

TEST(CanvasFrame, GlErrorsAreLoggedAndDrawingGoesOn) {
  test_support::CapturedLog log(log::LevelFilter::info, "lib_dorrick");
  Harness h(kSize, kSize);
  const QImage image = h.frame([](Canvas& canvas) {
    // An enum GL does not know: the driver reports it on its own.
    QOpenGLContext::currentContext()->functions()->glEnable(0x7fff);
    DrawList list = sheet_list(kSize, kSize);
    list.overlay = {{0, 0, 1, 0, 0, 1}, {kSize, 0, 1, 0, 0, 1}, {0, kSize, 1, 0, 0, 1}};
    canvas.draw_frame(list, kSheetClear);
  });
  int errors = 0;
  for (const std::string& line : log.lines()) {
    if (line.starts_with("ERROR") && line.find("lib_dorrick::draw: OpenGL: ") != std::string::npos) ++errors;
  }
  EXPECT_GE(errors, 1) << log.text();
  EXPECT_TRUE(near(image.pixelColor(10, 10), 255, 0, 0)) << "the frame after the error was not drawn";
}

}  // namespace frame_test
}  // namespace kolvo::ui::canvas
