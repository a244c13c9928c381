// The guard on the pieces a product hands out: one small piece per fault a
// laser would cut wrong, each refused with a sentence naming the part, and
// the sound shapes that sit close to a fault (a ring round a hole, a tick
// ending on the edge, holes a hair apart, arcs) let through.
#include "product/cut_piece_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/polygon.h"

namespace kolvo::product {
namespace cut_piece_check_test {

using geometry::Point;
using geometry::Polygon;
using part::CutListEntry;
using part::PartGeometry;
using part::Pocket;

// Takes the corners as given, so the crossed, doubled and two-corner outlines below reach the
// check only because create accepts them; value() would fail first if it refused.
Polygon ring(std::vector<Point> points) { return Polygon::create(std::move(points)).value(); }
Polygon rect(double x, double y, double w, double h) { return Polygon::rect(x, y, w, h).value(); }
Polygon circle(double x, double y, double r) { return Polygon::circle(x, y, r).value(); }

// The sound base for most cases. It spans x 0 to 100 and y 0 to 50, so whether a hole or mark is
// inside, touching or outside is read against those numbers.
PartGeometry plate() { return PartGeometry("side", rect(0, 0, 100, 50), 6); }

// The refusal is a fragment looked for in the message, not the whole sentence. Each refused piece
// must be named "side", because the test also compares the start of the message.
struct Case {
  const char* what;
  PartGeometry piece;
  const char* refusal;  // empty: the piece passes
};

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back({"a plain plate", plate(), ""});
  {
    PartGeometry p = plate();
    p.holes = {circle(20, 25, 5), rect(40, 10, 10, 10), circle(80, 25, 5)};
    // The square hole ends at x 50, so a strip of 0.001 stays between the two and they must not
    // count as overlapping.
    p.holes.push_back(rect(50.001, 10, 5, 10));  // a hair beside the square hole
    all.push_back({"holes close to each other and round holes", p, ""});
  }
  {
    PartGeometry p = plate();
    p.holes = {circle(20, 25, 5)};
    // The ring encloses the hole, radius 8 against 5, but its line stays 3 clear of it. Only a
    // filled area would cover the hole.
    p.engrave_contours = {circle(20, 25, 8)};
    p.score_paths = {geometry::Path{{{60, 0}, {60, 10}}, {}}};
    p.fill_areas = {rect(70, 30, 20, 10), rect(72, 32, 4, 4)};  // an area with its counter
    all.push_back({"a ring round a hole, a tick from the edge, a lettered area", p, ""});
  }
  // The two diagonals cross at (5, 5). The signed area is 0, so the winding alone could not settle
  // this outline.
  all.push_back({"a bow tie", PartGeometry("side", ring({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), 6),
                 "its outline crosses itself"});
  // The corner (10, 0) comes twice but not in a row, so no edge has zero length and the fault is
  // the run out to x 20 and back.
  all.push_back({"a spike", PartGeometry("side", ring({{0, 0}, {10, 0}, {20, 0}, {10, 0.0}, {10, 10}}), 6),
                 "its outline crosses itself"});
  // Here the way back ends in the middle of the first edge, so no corner repeats and only the
  // overlapping edges give the fault away.
  all.push_back({"a spike running back along an edge",
                 PartGeometry("side", ring({{0, 0}, {20, 0}, {10, 0}, {10, 10}}), 6), "its outline crosses itself"});
  all.push_back({"a repeated corner", PartGeometry("side", ring({{0, 0}, {10, 0}, {10, 0}, {10, 10}}), 6),
                 "one of its edges has no length"});
  all.push_back({"two corners", PartGeometry("side", ring({{0, 0}, {10, 0}}), 6), "too few corners"});
  all.push_back({"clockwise", PartGeometry("side", rect(0, 0, 10, 10).reversed(), 6), "the wrong way round"});
  {
    PartGeometry p = plate();
    p.holes = {rect(90, 10, 20, 10)};
    all.push_back({"a slot over the edge", p, "a hole runs over its edge"});
  }
  {
    PartGeometry p = plate();
    // The slot's left side lies on x 0. Touching the edge is refused for a hole, though a score
    // line may end there.
    p.holes = {rect(0, 10, 10, 10)};
    all.push_back({"a slot on the edge", p, "a hole runs over its edge"});
  }
  {
    PartGeometry p = plate();
    p.holes = {rect(120, 10, 10, 10)};
    all.push_back({"a hole off the part", p, "a hole lies outside it"});
  }
  {
    PartGeometry p = plate();
    p.holes = {rect(10, 10, 20, 10), rect(25, 15, 20, 10)};
    all.push_back({"overlapping openings", p, "two of its holes run into each other"});
  }
  {
    PartGeometry p = plate();
    // No edges of the two holes cross, so this is found only by testing whether one contains the
    // other.
    p.holes = {rect(10, 10, 30, 30), rect(15, 15, 5, 5)};
    all.push_back({"a hole in a hole", p, "one of its holes lies inside another"});
  }
  {
    PartGeometry p = plate();
    // The large hole leaves a rim of 0.5 and is sound in itself; the small one beyond the corner
    // must still be reported.
    p.holes = {rect(0.5, 0.5, 99, 49)};
    p.holes.push_back(rect(-10, -10, 1, 1));
    all.push_back({"a hole outside beside one that takes everything", p, "a hole lies outside it"});
  }
  {
    PartGeometry p = plate();
    p.holes = {rect(10, 10, 20, 10)};
    // Both ends are clear of the slot, which the line enters at x 10 and leaves at x 30, so
    // testing the end points alone would miss it.
    p.score_paths = {geometry::Path{{{5, 15}, {40, 15}}, {}}};
    all.push_back({"a score line across a slot", p, "a score line runs into a hole"});
  }
  {
    PartGeometry p = plate();
    p.holes = {rect(10, 10, 20, 10)};
    p.engrave_contours = {rect(15, 12, 2, 2)};
    all.push_back({"a letter inside a slot", p, "an engraving runs into a hole"});
  }
  {
    PartGeometry p = plate();
    p.engrave_contours = {rect(95, 20, 10, 5)};
    all.push_back({"a mark over the edge", p, "an engraving runs off its edge"});
  }
  {
    PartGeometry p = plate();
    p.holes = {circle(10, 40, 3)};
    // The hole spans y 37 to 43, wholly within the band from 35 to 50, so no outlines cross.
    p.fill_areas = {rect(0, 35, 100, 15)};
    all.push_back({"a solid band over the corner holes", p, "an engraving covers a hole"});
  }
  {
    PartGeometry p = plate();
    p.holes = {circle(30, 25, 3)};
    p.pockets = {Pocket{std::nullopt, rect(20, 15, 20, 20), 2, true, false}};
    all.push_back({"a counterbore round a hole", p, ""});
  }
  {
    PartGeometry p = plate();
    p.holes = {circle(30, 25, 3)};
    // The pocket's left side at x 29 cuts through the hole, which spans x 27 to 33; the
    // counterbore above holds the same hole entirely.
    p.pockets = {Pocket{std::nullopt, rect(29, 15, 20, 20), 2, true, false}};
    all.push_back({"a pocket whose edge crosses a hole", p, "a pocket runs into a hole"});
  }
  {
    // A rebate cut from below the bottom edge, so the cutter leaves the wall.
    PartGeometry p = plate();
    p.pockets = {Pocket{std::nullopt, rect(6, -6, 88, 12), 3, true, true}};
    all.push_back({"a rebate run out past the edge", p, ""});
  }
  {
    // A groove across the whole part, run out at both edges: no corner of
    // either lies in the other.
    PartGeometry p = plate();
    p.pockets = {Pocket{std::nullopt, rect(40, -3, 5, 56), 3, true, true}};
    all.push_back({"a groove run out at both edges", p, ""});
  }
  {
    PartGeometry p = plate();
    p.pockets = {Pocket{std::nullopt, rect(20, -20, 20, 10), 3, true, false}};
    all.push_back({"a pocket wholly off the part", p, "a pocket lies off it"});
  }
  {
    PartGeometry p = plate();
    // The front is a sound plate, so the refusal can come only from the back. The piece is copied
    // into the case, and the copy has to carry its back along.
    p.back = std::make_unique<PartGeometry>("side", rect(0, 0, 100, 50), 6);
    p.back->engrave_contours = {rect(-5, 20, 10, 5)};
    all.push_back({"a back mark over the edge", p, "an engraving runs off its edge"});
  }
  return all;
}

TEST(CutPieceCheck, RefusesWhatALaserWouldCutWrongAndPassesTheRest) {
  for (const Case& c : cases()) {
    Status status = check_cut_piece(c.piece);
    if (std::string(c.refusal).empty()) {
      EXPECT_TRUE(status.has_value()) << c.what << ": " << status.error().message;
      continue;
    }
    // Stops the whole test at the first piece wrongly let through, since the lines below read an
    // error that a passing status does not hold.
    ASSERT_FALSE(status.has_value()) << c.what;
    EXPECT_NE(status.error().message.find(c.refusal), std::string::npos) << c.what << ": " << status.error().message;
    EXPECT_TRUE(status.error().message.starts_with("The part \"side\" cannot be cut: ")) << status.error().message;
  }
}

// A cut list answers with its first unsound piece.
TEST(CutPieceCheck, ACutListNamesItsFirstUnsoundPiece) {
  PartGeometry bad("back", rect(0, 0, 10, 10), 6);
  // The hole reaches x 15 on a part that ends at x 10. The sound plate goes first in the list, so
  // the check must get past it to name "back".
  bad.holes = {rect(5, 5, 10, 2)};
  std::vector<CutListEntry> list{{plate(), 2}, {std::move(bad), 1}};
  Status status = check_cut_pieces(list);
  ASSERT_FALSE(status.has_value());
  EXPECT_TRUE(status.error().message.starts_with("The part \"back\" cannot be cut")) << status.error().message;
}

}  // namespace
}  // namespace kolvo::product
