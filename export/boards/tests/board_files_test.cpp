// The per-board files: the context read from the settings, the pin centres,
// the corner trim's passes (a table of trim widths and cuts, the pass cap),
// which files a board gets and what their furniture holds, panel numbers,
// failures; every file accepted by xmllint and rsvg-convert (skipped when
// absent), the pins file inked at each hole's page point, and read back by
// our SVG reader to the holes' points flipped.
#include "export/boards/board_files.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "export/boards/board_layers.h"
#include "formats/svg_reader.h"
#include "job/tests/job_test_pieces.h"
#include "tests/support/svg_checks.h"
#include "tests/support/temp_folder.h"

namespace kolvo::exporting {
namespace board_files_test {

namespace fs = std::filesystem;
using document::BoardMark;
using geometry::Point;
using job::testing::job_pieces;
using job::testing::piece;
using job::testing::rect;

constexpr double W = 200, L = 100;

BoardExportContext context_of(mark_base::Settings::Map map) {
  auto context = board_export_context(mark_base::Settings(std::move(map)), W, L);
  EXPECT_TRUE(context) << (context ? "" : context.error().text());
  return std::move(*context);
}

BoardMark circle_mark(std::string id, std::string role, std::string classes, Point c, double r) {
  const geometry::Polygon circle = *geometry::Polygon::circle(c.x, c.y, r);
  return BoardMark::create(document::close_path({circle.vertices(), circle.edge_arcs()}), 1, id, role, classes);
}

std::vector<BoardMark> pinned_marks() {
  return {BoardMark::create(part::path_from_points({{0, 0}, {10, 10}}), 0, "datum-align-0", "datum", "datum"),
          circle_mark("pin-1", "pin", "pin", {150, 20}, 3),
          circle_mark("pin-0", "pin", "pin", {50, 20}, 3),
          circle_mark("pincheck-0-ring", "pincheck", "pincheck ring", {50, 20}, 6)};
}

// A plain 40 x 30 part "side" and a 60 x 40 "lid" with a hole and a back face
// engraved with a contour and a text fill.
std::vector<part::JobPart> pieces(bool back_faces) {
  part::PartGeometry lid("lid", rect(0, 0, 60, 40), 6);
  lid.holes.push_back(rect(10, 10, 10, 10).reversed());
  lid.holes_groups.emplace_back();
  lid.block_tokens.push_back(0);
  lid.glyph_tokens.push_back(0);
  if (back_faces) {
    lid.back = std::make_unique<part::PartGeometry>("lid", rect(0, 0, 60, 40), 6);
    lid.back->engrave_contours = {rect(30, 10, 20, 5)};
    lid.back->fill_areas = {rect(30, 20, 20, 10)};
    lid.back->fill_groups = {"text"};
    lid.back->fill_tokens = {0};
  }
  return job_pieces({{{piece("side", rect(0, 0, 40, 30)), 1}, {std::move(lid), 1}}});
}

const std::vector<nest::Placement> kPlacements = {{20, 40, 0, 0}, {100, 40, 1, 1}};

std::vector<std::string> names(const std::vector<BoardFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.first);
  return out;
}

const std::string* file(const std::vector<BoardFile>& files, std::string_view name) {
  for (const auto& f : files)
    if (f.first == name) return &f.second;
  return nullptr;
}

bool has(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

TEST(BoardExportContext, ReadFromTheSettings) {
  const BoardExportContext c = context_of({{"T", 12.0}, {"TOOL", 6.35}, {"MACHINING", "router"},
                                           {"SCORE_EDGES", "front_back"}, {"TRIM_CORNER", "yes"}});
  EXPECT_EQ(c.thickness, 12);
  EXPECT_EQ(c.cutter_radius, 3.175);
  EXPECT_EQ(c.cut_width, 6.35);
  EXPECT_TRUE(c.router_only);
  EXPECT_FALSE(c.laser_only);
  EXPECT_EQ(c.score_edges, 2);
  EXPECT_EQ(c.trim, (CornerTrim{true, 2, 40}));
  EXPECT_EQ(c.sheet_w, W);
  const BoardExportContext laser = context_of({{"T", "thick"}, {"MACHINING", "laser"}, {"SCORE_EDGES", "front"}});
  EXPECT_EQ(laser.thickness, 5);
  EXPECT_EQ(laser.cutter_radius, 0);
  EXPECT_EQ(laser.cut_width, 0.2);
  EXPECT_TRUE(laser.laser_only);
  EXPECT_EQ(laser.score_edges, 0);
  EXPECT_FALSE(laser.trim.on);
}

TEST(PinHoleCentres, PinMarksByAscendingX) {
  std::vector<BoardMark> marks = pinned_marks();
  marks.push_back(BoardMark::create(part::path_from_points({{1, 1}, {2, 2}}), 0, "pin-straight", "pin", "pin"));
  EXPECT_EQ(pin_hole_centres(marks), (std::vector<Point>{{50, 20}, {150, 20}}));
  EXPECT_TRUE(pin_hole_centres({}).empty());
}

TEST(CornerTrim, ThePassesOfThePartsTable) {
  const struct {
    double width, cut;
    std::vector<double> passes;
  } cases[] = {
      {2, 0.2, {-0.02, 0.14, 0.30, 0.46, 0.62, 0.78, 0.94, 1.10, 1.26, 1.42, 1.58, 1.74, 1.90}},
      {2, 3.175, {0.4125}},
      {10, 3.175, {0.7925, 3.3325, 5.8725, 8.4125}},
      {2, 0, {2}},
  };
  for (const auto& c : cases) {
    auto passes = corner_trim_passes(c.width, c.cut);
    ASSERT_TRUE(passes);
    ASSERT_EQ(passes->size(), c.passes.size()) << c.width << " " << c.cut;
    for (std::size_t i = 0; i < c.passes.size(); ++i) EXPECT_NEAR((*passes)[i], c.passes[i], 1e-9);
  }
  // A cut of a micrometre, or a trim without end, would pass without bound.
  for (const auto& [width, cut] : {std::pair{2.0, 1e-6}, std::pair{std::numeric_limits<double>::infinity(), 0.2}}) {
    auto capped = corner_trim_passes(width, cut);
    ASSERT_FALSE(capped) << width << " " << cut;
    EXPECT_EQ(capped.error().kind, nest::NestErrorKind::Input);
    EXPECT_TRUE(capped.error().message.starts_with("the corner trim ")) << capped.error().message;
    EXPECT_TRUE(has(capped.error().message, "more than 1000 passes")) << capped.error().message;
  }
  auto thousand = corner_trim_passes(800.1, 1.0);  // 799.6 down to 0.4 by 0.8: just within the cap
  ASSERT_TRUE(thousand);
  EXPECT_EQ(thousand->size(), 1000u);
}

TEST(CornerTrim, ThePathsOfAPinnedBoard) {
  // A laser's 0.2 mm kerf and TRIM_WIDTH 2: 13 passes, two paths each, from
  // 1.1 mm outside the board, "pin trim depth@" the thickness plus overcut.
  BoardExportContext c = context_of({{"MACHINING", "laser"}, {"TRIM_CORNER", "yes"}, {"T", 6.0}, {"PIN_OVERCUT", 0.5}});
  auto files = export_board_files(c, 0, pieces(false), kPlacements, pinned_marks());
  ASSERT_TRUE(files) << files.error().text();
  const std::string& pins = files->front().second;
  EXPECT_TRUE(has(pins, "id=\"corner-trim-25\""));
  EXPECT_FALSE(has(pins, "id=\"corner-trim-26\""));
  EXPECT_TRUE(has(pins, "class=\"pin trim depth@6.500\""));
  // The first pass's first path: up the left edge at x -0.02 from y -1.1 to
  // the trim's 40 mm length, then out; in page coordinates y is 100 - y.
  EXPECT_TRUE(has(pins, "class=\"pin trim depth@6.500\" id=\"corner-trim-0\" d=\"M -0.02 101.1 L -0.02 60 L -1.1 60\""))
      << pins;
  EXPECT_EQ(c.pinned_boards.at(0).trim, (CornerTrim{true, 2, 40}));
}

TEST(ExportBoardFiles, WhichFilesABoardGets) {
  // Unpinned, not scored on the back, no back faces: nothing, context unchanged.
  BoardExportContext plain = context_of({{"SCORE_EDGES", "front"}});
  auto none = export_board_files(plain, 0, pieces(false), kPlacements, {});
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(plain.pinned_boards.empty());
  EXPECT_TRUE(plain.back_boards.empty());

  // Unpinned, scored front and back: the veneer-back file (its furniture even
  // with no part), and a back file only with a back face, without veneer.
  BoardExportContext both = context_of({{"SCORE_EDGES", "front_back"}});
  auto veneer_only = export_board_files(both, 0, pieces(false), kPlacements, {});
  ASSERT_TRUE(veneer_only);
  EXPECT_EQ(names(*veneer_only), (std::vector<std::string>{"panel-1-veneer-back.svg"}));
  const std::string& vb = veneer_only->front().second;
  EXPECT_TRUE(has(vb, "class=\"furniture\""));
  EXPECT_TRUE(has(vb, "id=\"side.0.back\""));
  EXPECT_TRUE(has(vb, "id=\"lid.1.back-veneer-1\""));  // the lid's outline and its hole
  auto with_back = export_board_files(both, 1, pieces(true), kPlacements, {});
  ASSERT_TRUE(with_back);
  EXPECT_EQ(names(*with_back), (std::vector<std::string>{"panel-2-veneer-back.svg", "panel-2-back.svg"}));
  const std::string& back = *file(*with_back, "panel-2-back.svg");
  EXPECT_FALSE(has(back, "class=\"veneer"));
  EXPECT_TRUE(has(back, "id=\"lid.1.back-engrave-0\""));
  EXPECT_TRUE(has(back, "engrave filled blk-text gly-0 item part-lid"));
  EXPECT_FALSE(has(back, "side.0.back"));
  EXPECT_EQ(both.back_boards, (std::set<std::uint64_t>{1}));

  // Pinned and scored on both faces: the pins file, and a back file carrying
  // the veneer of every part with cut edges, then its back engraving.
  BoardExportContext pinned = context_of({{"SCORE_EDGES", "front_back"}, {"TRIM_CORNER", "yes"}});
  auto pinned_files = export_board_files(pinned, 0, pieces(true), kPlacements, pinned_marks());
  ASSERT_TRUE(pinned_files) << pinned_files.error().text();
  EXPECT_EQ(names(*pinned_files), (std::vector<std::string>{"panel-1-pins.svg", "panel-1-back.svg"}));
  const std::string& pins = pinned_files->front().second;
  EXPECT_TRUE(has(pins, "id=\"pin-hole-0\""));
  EXPECT_TRUE(has(pins, "class=\"pin hole depth@"));
  EXPECT_TRUE(has(pins, "id=\"corner-trim-1\""));
  EXPECT_TRUE(has(pins, "<desc>generated by lib-quessel 0.9.2</desc>"));
  const std::string& pinned_back = (*pinned_files)[1].second;
  const std::size_t side_veneer = pinned_back.find("id=\"side.0.back-veneer-0\"");
  const std::size_t lid_veneer = pinned_back.find("id=\"lid.1.back-veneer-0\"");
  const std::size_t lid_engrave = pinned_back.find("id=\"lid.1.back-engrave-0\"");
  EXPECT_NE(side_veneer, std::string::npos);
  EXPECT_LT(lid_veneer, lid_engrave);
  ASSERT_EQ(pinned.pinned_boards.size(), 1u);
  EXPECT_EQ(pinned.pinned_boards[0].pins, (std::vector<Point>{{50, 20}, {150, 20}}));
}

TEST(ExportBoardFiles, PanelNumbersTheBackBoardsAndThePinChecks) {
  // The panel offset numbers the files from 4 while the record keeps panel 3.
  BoardExportContext c = context_of({{"SCORE_EDGES", "front"}});
  c.panel_offset = 3;
  auto files = export_board_files(c, 0, pieces(true), kPlacements, pinned_marks());
  ASSERT_TRUE(files);
  EXPECT_EQ(names(*files), (std::vector<std::string>{"panel-4-pins.svg", "panel-4-back.svg"}));
  EXPECT_EQ(c.pinned_boards.at(0).panel, 3u);

  // A board past 65,535 keeps its own index.
  auto far = export_board_files(c, 70000, pieces(true), kPlacements, {});
  ASSERT_TRUE(far);
  EXPECT_EQ(c.back_boards, (std::set<std::uint64_t>{0, 70000}));

  // The pin checks go to the back unless a router-only machine's veneer is
  // not scored on both faces.
  for (const auto& [machining, checks] : {std::pair{"router", false}, std::pair{"router_laser", true}}) {
    BoardExportContext m = context_of({{"MACHINING", machining}, {"SCORE_EDGES", "front"}});
    auto out = export_board_files(m, 0, pieces(true), kPlacements, pinned_marks());
    ASSERT_TRUE(out);
    const std::string* back = file(*out, "panel-1-back.svg");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(has(*back, "id=\"datum-align-0\""));
    EXPECT_TRUE(has(*back, "id=\"pin-0\""));
    EXPECT_EQ(has(*back, "pincheck-0-ring"), checks) << machining;
  }
}

TEST(ExportBoardFiles, Failures) {
  // Every placement is looked up, even on a board that gets no file.
  BoardExportContext c = context_of({});
  auto bad = export_board_files(c, 0, pieces(false), std::vector<nest::Placement>{{0, 0, -1, 0}}, {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), nest::NestError::input("no part -1"));
  // A pin hole of no radius: the circle's sentence, and the pinned board's
  // record stays.
  BoardExportContext holes = context_of({{"PIN_D", 0.0}, {"PIN_FIT", 0.0}});
  auto no_radius = export_board_files(holes, 0, pieces(false), kPlacements, pinned_marks());
  ASSERT_FALSE(no_radius);
  EXPECT_EQ(no_radius.error().message, "invalid argument: radius must be > 0, got 0.0");
  EXPECT_EQ(holes.pinned_boards.size(), 1u);
  // A trim of a micrometre cut: the pass cap.
  BoardExportContext tiny = context_of({{"MACHINING", "laser"}, {"KERF", 1e-6}, {"TRIM_CORNER", "yes"}});
  auto capped = export_board_files(tiny, 0, pieces(false), kPlacements, pinned_marks());
  ASSERT_FALSE(capped);
  EXPECT_TRUE(has(capped.error().message, "more than 1000 passes"));
}

// --- The files as other tools read them ---------------------------------

using test_support::have_tool;

struct Grey {
  png_uint_32 width = 0, height = 0;
  std::vector<png_byte> pixels;
  double at(double x_mm, double y_mm, double per_mm) const {
    const auto i = static_cast<png_uint_32>(x_mm * per_mm), j = static_cast<png_uint_32>(y_mm * per_mm);
    return pixels.at(static_cast<std::size_t>(j) * width + i);
  }
};

Grey render(const std::string& svg, const fs::path& dir, const std::string& stem, double per_mm) {
  const fs::path in = dir / (stem + ".svg"), out = dir / (stem + ".png");
  std::ofstream(in) << svg;
  const test_support::CommandRun lint = test_support::xmllint_check(in);
  EXPECT_EQ(lint.status, 0) << stem << ": " << lint.output;
  const int dpi = static_cast<int>(per_mm * 25.4);
  const std::string density = std::to_string(dpi);
  const test_support::CommandRun render =
      test_support::rsvg_to_png(in, out, "-d " + density + " -p " + density + " -b white -f png");
  EXPECT_EQ(render.status, 0) << stem << ": " << render.output;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Grey grey;
  if (!png_image_begin_read_from_file(&image, out.c_str())) {
    ADD_FAILURE() << image.message;
    return grey;
  }
  image.format = PNG_FORMAT_GRAY;
  grey.width = image.width;
  grey.height = image.height;
  grey.pixels.resize(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, grey.pixels.data(), 0, nullptr)) << image.message;
  return grey;
}

TEST(ExportBoardFiles, EveryFileReadsBackAndRenders) {
  BoardExportContext c = context_of({{"SCORE_EDGES", "front_back"}, {"TRIM_CORNER", "yes"}});
  // Pin holes drawn filled so that a render shows them: holes of 8 mm at
  // (50, 20) and (150, 20) on a 200 x 100 board.
  auto pinned = export_board_files(c, 0, pieces(true), kPlacements, pinned_marks());
  ASSERT_TRUE(pinned) << pinned.error().text();
  auto unpinned = export_board_files(c, 1, pieces(true), kPlacements, {});
  ASSERT_TRUE(unpinned) << unpinned.error().text();
  std::vector<BoardFile> all = *pinned;
  all.insert(all.end(), unpinned->begin(), unpinned->end());
  ASSERT_EQ(all.size(), 4u);

  // Our reader: the pin holes come back as the circles' points, flipped.
  auto shapes = formats::read_svg_shapes(all[0].second);
  ASSERT_TRUE(shapes) << shapes.error().text();
  const double r = (c.pin_row.d + c.pin_row.fit) / 2;
  std::size_t holes = 0;
  for (const formats::SvgShape& s : shapes->shapes) {
    if (s.groups.empty() || !s.closed) continue;
    const Point centre = holes == 0 ? Point{50, 20} : Point{150, 20};
    const geometry::Polygon circle = *geometry::Polygon::circle(centre.x, centre.y, r);
    ASSERT_GE(s.path.vertices.size(), circle.vertices().size());
    for (std::size_t i = 0; i < circle.vertices().size(); ++i) {
      EXPECT_NEAR(s.path.vertices[i].x, circle.vertices()[i].x, 1e-6);
      EXPECT_NEAR(s.path.vertices[i].y, L - circle.vertices()[i].y, 1e-6);
      ASSERT_LT(i, s.path.arcs.size());
      EXPECT_TRUE(s.path.arcs[i].is_arc());
      EXPECT_EQ(s.path.arcs[i].clockwise, !circle.edge_arcs()[i].clockwise);  // y flipped
    }
    if (++holes == 2) break;
  }
  EXPECT_EQ(holes, 2u);

  // The back file's veneer of the side: the back veneer polygon, flipped.
  auto back = formats::read_svg_shapes(all[1].second);
  ASSERT_TRUE(back) << back.error().text();
  const auto side = std::find_if(back->shapes.begin(), back->shapes.end(),
                                 [](const formats::SvgShape& s) { return s.label == "side.0.back-veneer-0"; });
  ASSERT_NE(side, back->shapes.end());
  const auto pieces_of_job = pieces(true);
  auto placed = pieces_of_job[0].geometry->placed({20, 40, 0, 0});
  ASSERT_TRUE(placed);
  auto veneer = back_veneer_polygons(*placed, W, c.cutter_radius);
  ASSERT_TRUE(veneer);
  ASSERT_EQ(veneer->size(), 1u);
  const auto& want = (*veneer)[0].vertices();
  ASSERT_GE(side->path.vertices.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(side->path.vertices[i].x, want[i].x, 1e-6);
    EXPECT_NEAR(side->path.vertices[i].y, L - want[i].y, 1e-6);
  }
  EXPECT_NEAR(want[0].x, W - 20 - 0.1, 1e-9);  // mirrored about the board's centre line, 0.1 inside

  if (!have_tool("xmllint") || !have_tool("rsvg-convert")) GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
  const test_support::TempFolder temp;
  const fs::path dir = temp.path();
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::string svg = all[i].second;
    if (i == 0) {
      // Ink the holes: fill every path black, over the style block's own
      // rule that strokes pin holes unfilled.
      const std::string marker = "</desc>";
      svg.insert(svg.find(marker) + marker.size(),
                 "\n  <style>path { fill: black !important; stroke: none !important }</style>");
    }
    const Grey grey = render(svg, dir, "file-" + std::to_string(i), 4);
    if (i == 0) {
      for (const Point p : {Point{50, 20}, Point{150, 20}}) {
        EXPECT_LT(grey.at(p.x, L - p.y, 4), 64) << "no ink at the page point of the hole at x " << p.x;
        EXPECT_GT(grey.at(p.x, p.y, 4), 192) << "ink at the unflipped point of the hole at x " << p.x;
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::exporting
