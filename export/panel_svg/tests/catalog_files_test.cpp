// Catalog products' jobs written as the sheet view's document and as every
// board's step and skeleton files: each file accepted by xmllint and rendered
// by rsvg-convert (skipped when either is absent); the cut paths' class tokens
// read back: one "part-" token each, every tab point on its contour's edge,
// and a piece's paths its outline, holes and pockets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "export/boards/board_layers.h"
#include "formats/svg_reader.h"
#include "export/panel_svg/panel_svg.h"
#include "export/panel_svg/step_files.h"
#include "export/panels/tabbed_panels.h"
#include "job/nest_parts.h"
#include "mark_base/settings.h"
#include "product/defined_pack.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"
#include "tests/support/svg_checks.h"
#include "tests/support/temp_folder.h"

namespace kolvo::exporting {
namespace catalog_files_test {

namespace fs = std::filesystem;

using product::catalog::catalog_product;

using test_support::have_tool;

// Takes catalog products through nesting, tabbed panels and file writing, then reads the results
// back. For each product the test writes a sheet and, for every board, four step files and a
// skeleton, and the cut file goes on to the token checks. Those read the same SVG twice, as raw
// path elements for the class words and as parsed shapes for the geometry, and join the two by id.
// Tab points, edges and shapes are all compared in page coordinates.
struct PathElement {
  std::string cls, id;
};

// The leading space keeps a short name from matching the end of a longer one. The value starts
// name.size() + 3 characters on, past the space, the equals sign and the quote: 5 for id. An
// absent attribute gives an empty string.
std::string attribute(const std::string& element, const std::string& name) {
  const std::size_t at = element.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 3;
  return element.substr(start, element.find('"', start) - start);
}

// This is a text scan, not a parser: an element ends at the first '>', so attribute values must
// not hold a raw one.
std::vector<PathElement> path_elements(const std::string& svg) {
  std::vector<PathElement> out;
  for (std::size_t at = svg.find("<path "); at != std::string::npos; at = svg.find("<path ", at + 1)) {
    const std::string element = svg.substr(at, svg.find('>', at) - at);
    out.push_back({attribute(element, "class"), attribute(element, "id")});
  }
  return out;
}

std::vector<std::string> tokens(const std::string& cls) {
  std::istringstream in(cls);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// The distance from p to edge e of a page path (y down), arcs by their circles.
double edge_distance(const geometry::Path& path, std::size_t e, geometry::Point p) {
  // The last edge runs back to vertex 0, hence the remainder.
  const geometry::Point a = path.vertices[e], b = path.vertices[(e + 1) % path.vertices.size()];
  // The arc list may be shorter than the vertex list; an edge past its end counts as straight.
  if (e < path.arcs.size() && path.arcs[e].is_arc()) {
    const geometry::Point c = path.arcs[e].centre;
    // The distance is the gap between two radii about the arc's centre, so it is measured to the
    // whole circle and not just to the part the edge sweeps.
    return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - std::hypot(a.x - c.x, a.y - c.y));
  }
  const double ex = b.x - a.x, ey = b.y - a.y, ee = ex * ex + ey * ey;
  // An edge of no length would divide by zero, so u stays 0 and the distance is taken to its
  // start.
  double u = ee == 0 ? 0 : ((p.x - a.x) * ex + (p.y - a.y) * ey) / ee;
  // Clamping keeps the nearest point on the edge itself: for an edge from (0, 0) to (10, 0) and
  // the point (12, 3), u falls from 1.2 to 1 and the distance is about 3.6, not 3.
  u = u < 0 ? 0 : (u > 1 ? 1 : u);
  return std::hypot(a.x + u * ex - p.x, a.y + u * ey - p.y);
}

// A failed ASSERT returns from this function only, so the calling test still goes on to its next
// board.
void check_cut_tokens(const std::string& svg, const job::JobNest& job, const nest::NestBoard& board,
                      const std::string& what) {
  auto shapes = formats::read_svg_shapes(svg);
  ASSERT_TRUE(shapes) << what;
  std::size_t tabs = 0;
  for (const PathElement& e : path_elements(svg)) {
    if (e.cls.rfind("cut ", 0) != 0) continue;
    const std::vector<std::string> words = tokens(e.cls);
    EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const std::string& w) { return w.rfind("part-", 0) == 0; }),
              1)
        << what << ": " << e.cls;
    const formats::SvgShape* shape = nullptr;
    for (const formats::SvgShape& s : shapes->shapes)
      if (s.label == e.id) shape = &s;
    ASSERT_NE(shape, nullptr) << e.id;
    for (const std::string& w : words) {
      // The '@' matters: it lets tab@ through and leaves out tabcam@, whose y is not a page
      // coordinate.
      if (w.rfind("tab@", 0) != 0) continue;
      std::size_t edge = 0;
      double t = 0, x = 0, y = 0;
      ASSERT_EQ(std::sscanf(w.c_str(), "tab@%zu:%lf=%lf,%lf", &edge, &t, &x, &y), 4) << w;
      // This must come before edge_distance, which indexes the vertices without a check of its
      // own.
      ASSERT_LT(edge, shape->path.vertices.size());
      // Tab points are written to three decimals, which alone can move one by about 0.0007 mm, so
      // an exact match cannot be asked for.
      EXPECT_LT(edge_distance(shape->path, edge, {x, y}), 2e-3) << what << ": " << e.id << " " << w;
      ++tabs;
    }
  }
  // Each piece's paths: its outline when cut, its holes and its pockets.
  for (const nest::Placement& p : board.placements) {
    const part::PartGeometry& g = *job.parts[p.part].geometry;
    // The closing hyphen keeps part 1 apart from part 12: "side.1-" is no prefix of "side.12-0".
    const std::string stem = g.name + "." + std::to_string(p.part) + "-";
    std::size_t paths = 0;
    for (const PathElement& e : path_elements(svg))
      if (e.cls.rfind("cut ", 0) == 0 && e.id.rfind(stem, 0) == 0) ++paths;
    // A cut piece with three holes and two pockets must give 1 + 3 + 2 = 6 paths; an uncut one
    // lacks the outline.
    EXPECT_EQ(paths, (g.cut ? 1u : 0u) + g.holes.size() + g.pockets.size()) << what << ": " << stem;
  }
  // Without this, a document with no tabs at all would pass the tab checks above.
  EXPECT_GT(tabs, 0u) << what;
}

TEST(CatalogFiles, EveryFileOfCatalogJobsIsWellFormedAndReadsBack) {
  product::install_product_services();
  const bool tools = have_tool("xmllint") && have_tool("rsvg-convert");
  const test_support::TempFolder temp;
  const fs::path dir = temp.path();
  const auto check = [&](const std::string& name, const std::string& svg) {
    // Missing tools skip only the outside checks; nesting, writing and the token checks still run.
    if (!tools) return;
    const fs::path in = dir / name, out = dir / (name + ".png");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // xmllint opens it.
    std::ofstream(in) << svg;
    const test_support::CommandRun lint = test_support::xmllint_check(in);
    EXPECT_EQ(lint.status, 0) << name << ": " << lint.output;
    const test_support::CommandRun render = test_support::rsvg_to_png(in, out);
    EXPECT_EQ(render.status, 0) << name << ": " << render.output;
  };
  int made = 0;
  for (const char* id : {"plate", "tag", "tray", "stackable_bin", "cutting_board", "ruler"}) {
    auto item = catalog_product(id);
    ASSERT_NE(item, nullptr) << id;
    auto pieces = item->cut_pieces(mark_base::Settings({}, std::make_shared<mark_base::ReadKeyRecord>()));
    if (!pieces || pieces->empty()) continue;  // not every kind builds its pieces yet
    std::vector<part::CutListEntry> entries = *pieces;
    for (auto& e : entries) e.quantity *= 2;
    auto nested = job::nest_parts(entries, 1220, 610, 9.35);
    ASSERT_TRUE(nested) << id << ": " << nested.error().text();
    const auto panels = build_tabbed_panels(*nested, 6.35);
    ASSERT_TRUE(panels) << id << ": " << panels.error().text();
    const auto sheet = write_panel_svg(*nested, 20, 6.35, nullptr);
    ASSERT_TRUE(sheet) << id << ": " << sheet.error().text();
    check(std::string(id) + "-sheet.svg", *sheet);
    const auto ids = fill_block_ids(*nested);
    ASSERT_TRUE(ids);
    for (std::size_t b = 0; b < nested->boards.size(); ++b) {
      PanelStepContext context;
      context.parts = nested->parts;
      context.placements = nested->boards[b].placements;
      context.holding = (*panels)[b].holders;
      // The context keeps only a pointer, so ids must live as long as the step files are being
      // written.
      context.style_ids = &*ids;
      context.sheet_width = nested->sheet.width;
      context.sheet_length = nested->sheet.length;
      // The panels were built with the cutter's diameter, 6.35; the context takes radii, 3.175
      // each.
      context.tool_radius = 6.35 / 2;
      context.cutter_radius = 6.35 / 2;
      context.board_index = b;
      const std::string n = "panel-" + std::to_string(b + 1);
      std::vector<BoardFile> files;
      // The cut step must stay first, because the token check below takes files[0] as the cut
      // file.
      for (const auto& [word, steps] : std::vector<std::pair<std::string, ExportStepSet>>{
               {"cut", {ExportStep::Cut}}, {"engrave", {ExportStep::Engrave}}, {"veneer", {ExportStep::Veneer}},
               {"combined", {ExportStep::Cut, ExportStep::Engrave, ExportStep::Veneer}}}) {
        const auto written = write_step_file(files, context, n + "-" + word + ".svg", steps, nested->board_marks[b]);
        ASSERT_TRUE(written) << id << ": " << written.error().text();
      }
      const auto skeleton = write_skeleton_file(nested->parts, nested->boards[b].placements, nested->sheet.width,
                                                nested->sheet.length, 6.35);
      ASSERT_TRUE(skeleton) << id << ": " << skeleton.error().text();
      files.emplace_back(n + "-skeleton.svg", *skeleton);
      for (const BoardFile& f : files) check(std::string(id) + "-" + f.first, f.second);
      check_cut_tokens(files[0].second, *nested, nested->boards[b], std::string(id) + " " + files[0].first);
    }
    ++made;
  }
  // Products without pieces are passed over above, so this floor stops the test from passing with
  // next to nothing checked.
  EXPECT_GE(made, 2);
  if (!tools) GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
}

}  // namespace
}  // namespace kolvo::exporting
