// The sheet of a hand-made job of three boards (a plate with a hole and an
// engraved back face, a round-ended piece with an arc edge, turned and not,
// datum, pin and engraved board marks) against golden files, front and back;
// both checked by xmllint and rsvg-convert. KOLVO_UPDATE_GOLDEN=1 rewrites the
// files after a deliberate change; look at the rendered sheets before keeping
// them.
#include "server/designs/renders/sheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/settings/board_mark.h"
#include "export/panel_svg/panel_svg.h"
#include "geometry/polygon.h"
#include "part/contour_builder.h"
#include "tests/support/golden_file.h"
#include "tests/support/run_command.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace sheet_test {

using geometry::EdgeArc;
using geometry::Polygon;

// Found from the source tree, not the working directory, so the test can be started from anywhere.
const std::string kGolden = std::string(KOLVO_SOURCE_DIR) + "/server/designs/renders/tests/golden/";

// The geometry is moved into a shared const object, so a caller that still needs its own passes a
// clone. The item text is the same for every part; the label tells them apart.
part::JobPart job_part(std::string label, part::PartGeometry geometry) {
  part::JobPart part;
  part.item = "item-0 product-golden";
  part.label = std::move(label);
  part.geometry = std::make_shared<const part::PartGeometry>(std::move(geometry));
  return part;
}

document::BoardMark mark(Polygon ring, std::string id, std::string layer) {
  return document::BoardMark::create(geometry::Path{ring.vertices(), ring.edge_arcs()}, 1, id, layer, layer);
}

job::JobNest golden_job() {
  job::JobNest job;
  part::PartGeometry plate = part::add_polygons(
      part::PartGeometry("plate", Polygon::rect(0, 0, 80, 50).value(), 5), {Polygon::circle(20, 25, 6).value()},
      "", 0, 0);
  // The back is a geometry of its own, with the same 80 by 50 outline but no hole. Its engraving
  // spans x 50 to 70 and y 10 to 18, off both midlines, so a mirrored drawing differs from an
  // unmirrored one.
  plate.back = std::make_unique<part::PartGeometry>(part::PartGeometry("plate", Polygon::rect(0, 0, 80, 50).value(), 5));
  plate.back->engrave_contours.push_back(Polygon::rect(50, 10, 20, 8).value());
  // One entry per edge, in vertex order: the second edge runs from (30, 0) to (30, 40) about the
  // centre (30, 20), a half circle of radius 20. If a corner moves, both ends must still lie
  // equally far from the centre.
  const Polygon round = Polygon::with_arcs({{0, 0}, {30, 0}, {30, 40}, {0, 40}},
                                           {EdgeArc::straight(), EdgeArc::arc({30, 20}, false), EdgeArc::straight(),
                                            EdgeArc::straight()})
                            .value();
  job.parts.push_back(job_part("0/plate#0", plate.clone()));
  job.parts.push_back(job_part("0/plate#1", plate.clone()));
  job.parts.push_back(job_part("0/tongue#0", part::PartGeometry("tongue", round, 5)));
  job.parts.push_back(job_part("0/tongue#1", part::PartGeometry("tongue", round, 5)));
  const std::vector<std::vector<nest::Placement>> boards = {
      {{15, 15, 0, 0}, {120, 20, 2, 1}}, {{20, 20, 3, 0}}, {{30, 25, 1, 2}}};
  // Boards and board_marks are filled in step, since a board's marks are found by the board's
  // index. Ids count from 1, so k = 2 gives "datum-3".
  for (std::size_t k = 0; k < boards.size(); ++k) {
    nest::NestBoard board;
    board.placements = boards[k];
    job.boards.push_back(std::move(board));
    const std::string n = std::to_string(k + 1);
    job.board_marks.push_back({mark(Polygon::rect(0, 0, 5, 5).value(), "datum-" + n, "datum"),
                               mark(Polygon::circle(100, 95, 2).value(), "pin-" + n, "pin"),
                               mark(Polygon::rect(150, 2, 30, 3).value(), "label-" + n, "engrave")});
  }
  job.sheet.width = 200;
  job.sheet.length = 100;
  job.sheet.keep_stock = 10;
  return job;
}

using test_support::file_text;

// The two tools run whatever the golden comparison found, so one run reports a changed drawing and
// a broken one together.
void expect_golden(const std::string& svg, const std::string& name) {
  test_support::expect_matches_golden(kGolden + name, svg);
  const test_support::TempFolder folder;
  const std::string scratch = folder.file(name);
  test_support::write_whole_file(scratch, svg);
  using test_support::CommandRun;
  using test_support::run_command;
  using test_support::shell_quoted;
  // With --noout xmllint only reports whether the XML is well formed; stderr is folded in so that
  // a failure shows the tool's own message.
  const CommandRun lint = run_command("xmllint --noout " + shell_quoted(scratch) + " 2>&1");
  EXPECT_EQ(lint.status, 0) << name << ": " << lint.output;
  const CommandRun render =
      run_command("rsvg-convert -o " + shell_quoted(scratch + ".png") + " " + shell_quoted(scratch) + " 2>&1");
  EXPECT_EQ(render.status, 0) << name << ": " << render.output;
}

TEST(SheetDrawing, FrontAndBackOfAThreeBoardJobMatchTheirGoldenFiles) {
  const job::JobNest job = golden_job();
  const auto front = exporting::write_panel_svg(job, job.sheet.keep_stock, 0, nullptr);
  // ASSERT rather than EXPECT, because the next line dereferences the result, which holds no text
  // after a failure.
  ASSERT_TRUE(front) << front.error().text();
  expect_golden(*front, "front.svg");
  const auto back = write_back_sheet(job, job.sheet.keep_stock, nullptr);
  ASSERT_TRUE(back) << back.error().text();
  expect_golden(*back, "back.svg");
  // The back keeps the datum and pin marks where they are and leaves the
  // engraved board label off.
  EXPECT_NE(back->find("id=\"datum-3\""), std::string::npos);
  EXPECT_NE(back->find("id=\"pin-2\""), std::string::npos);
  // Means something only together with the front check below: a job without any label mark would
  // pass this line too.
  EXPECT_EQ(back->find("id=\"label-1\""), std::string::npos);
  EXPECT_NE(front->find("id=\"label-1\""), std::string::npos);
}

}  // namespace
}  // namespace kolvo::server
