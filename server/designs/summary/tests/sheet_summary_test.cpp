// The sheet summary on real nests (the job pipeline's assembly and nest of
// plate products) and on a hand-made nest with a piece in another's hole;
// the board use is checked against Boost.Geometry's buffers.
#include "server/designs/summary/sheet_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "job/assemble_job.h"
#include "job/nest_job.h"
#include "product/tests/stub_product.h"
#include "tests/support/boost_reference.h"

namespace kolvo::server {
namespace sheet_summary_test {

struct Plate {
  std::string name;
  double width = 0.0;
  double height = 0.0;
  bool back = false;  // engraved on its back face
};

// A product cut as the given plates, one of each.
class PlateProduct final : public product::test::StubProduct {
 public:
  explicit PlateProduct(std::vector<Plate> plates)
      : StubProduct("plates", {"misc", "Misc", std::nullopt, false}), plates_(std::move(plates)) {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings&) const override {
    std::vector<part::CutListEntry> parts;
    for (const Plate& p : plates_) {
      part::PartGeometry part(p.name, geometry::Polygon::rect(0, 0, p.width, p.height).value(), 5.0);
      if (p.back) {
        part.back = std::make_unique<part::PartGeometry>(part);
        part.back->engrave_contours.push_back(geometry::Polygon::rect(10, 10, 20, 10).value());
      }
      parts.push_back({std::move(part), 1});
    }
    return parts;
  }
  Result<std::vector<part::CutListEntry>> cut_pieces(const product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  Result<std::vector<std::string>> warnings(const product::Settings&) const override {
    return std::vector<std::string>{};
  }
  Status check(const product::Settings&) const override { return ok(); }

 private:
  std::vector<Plate> plates_;
};

// One stock's slot after its nest landed: the job's parts and its nested job.
NestSlot nested_slot(std::vector<Plate> plates) {
  design::JobItem item;
  item.product = std::make_shared<PlateProduct>(std::move(plates));
  const mark_base::Settings settings({{"SHEET_W", 300.0}, {"SHEET_L", 150.0}, {"SHEET_SIDES", "two"}});
  auto built = job::assemble_job(settings, {item}, {}, nullptr);
  EXPECT_TRUE(built) << built.error().text();
  auto nested = job::nest_job(*built, nullptr, nullptr);
  EXPECT_TRUE(nested) << nested.error().text();
  NestSlot slot;
  slot.parts = built->geometries;
  slot.last_good = std::make_shared<const job::JobNest>(std::move(nested).value());
  slot.result = slot.last_good;
  return slot;
}

// Boost's area of the piece's outline grown by g, less its holes (each shrunk
// by g when free, at full size when it holds a piece).
double reference_use(const part::PartGeometry& part, double g, const std::vector<bool>& hole_holds) {
  double area = reference::area(reference::buffer(reference::ring_of(part.outline), g, reference::BufferJoin::Round));
  for (std::size_t i = 0; i < part.holes.size(); ++i) {
    const reference::Ring hole = reference::ring_of(part.holes[i]);
    area -= hole_holds[i] ? std::abs(reference::signed_area(hole))
                          : reference::area(reference::buffer(hole, -g, reference::BufferJoin::Round));
  }
  return area;
}

// A 100 x 100 frame with two holes: 40 x 40 at (10, 10) and 20 x 20 at (60, 60).
part::PartGeometry holed_frame() {
  part::PartGeometry frame("frame", geometry::Polygon::rect(0, 0, 100, 100).value(), 5.0);
  frame.holes = {geometry::Polygon::rect(10, 10, 40, 40).value(), geometry::Polygon::rect(60, 60, 20, 20).value()};
  frame.holes_groups = {"", ""};
  frame.block_tokens = {0, 0};
  frame.glyph_tokens = {0, 0};
  return frame;
}

TEST(SheetSummary, NoNestedStockGivesNoSummary) {
  definition::OrderedMap<NestSlot> slots;
  EXPECT_FALSE(design_sheet_summary(slots));
  slots.insert_or_assign("stock-1", NestSlot{});
  slots.insert_or_assign("stock-2", NestSlot{});
  EXPECT_FALSE(design_sheet_summary(slots));
}

TEST(SheetSummary, BoardsAreNumberedThroughAllStocks) {
  // One plate per board: two stocks of 2 and 3 boards, the second's largest
  // plate (nested first) engraved on its back.
  definition::OrderedMap<NestSlot> slots;
  slots.insert_or_assign("stock-1", nested_slot({{"a", 190, 90}, {"b", 190, 90}}));
  slots.insert_or_assign("stock-2", nested_slot({{"big", 200, 100, true}, {"c", 190, 90}, {"d", 190, 90}}));
  ASSERT_EQ(slots.find("stock-1")->last_good->boards.size(), 2u);
  const job::JobNest& second = *slots.find("stock-2")->last_good;
  ASSERT_EQ(second.boards.size(), 3u);
  ASSERT_EQ(second.parts[second.boards[0].placements.at(0).part].geometry->name, "big");

  const std::optional<api_model::SheetSummary> summary = design_sheet_summary(slots);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->parts, 5);
  EXPECT_EQ(summary->pieces, 5);
  EXPECT_TRUE(summary->fits);
  EXPECT_EQ(summary->unplaced, 0);
  EXPECT_EQ(summary->back_boards, std::vector<std::int32_t>{3});
  ASSERT_EQ(summary->board_use.size(), 5u);

  // Each board holds one plate: its use is the plate grown by half the gap.
  std::vector<double> expected;
  for (const char* stock : {"stock-1", "stock-2"}) {
    const job::JobNest& nest = *slots.find(stock)->last_good;
    ASSERT_GT(nest.sheet.keep_stock, 0.0);
    for (const nest::NestBoard& board : nest.boards) {
      double use = 0.0;
      for (const nest::Placement& p : board.placements)
        use += reference_use(*nest.parts[p.part].geometry, nest.sheet.keep_stock / 2, {});
      expected.push_back(use / (nest.sheet.width * nest.sheet.length));
    }
  }
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(summary->board_use[i], expected[i], 1e-6) << i;

  // The first stock alone, as its own sizing answer.
  const NestSlot& first = *slots.find("stock-1");
  const Result<api_model::SheetSummary> alone = stock_sizing_summary(first.parts, *first.last_good);
  ASSERT_TRUE(alone);
  EXPECT_TRUE(alone->back_boards.empty());
  EXPECT_EQ(alone->board_use, std::vector<double>(summary->board_use.begin(), summary->board_use.begin() + 2));
}

TEST(SheetSummary, APieceTooBigForEveryBoardMakesTheDesignNotFit) {
  definition::OrderedMap<NestSlot> slots;
  slots.insert_or_assign("stock-1", nested_slot({{"a", 190, 90}}));
  slots.insert_or_assign("stock-2", nested_slot({{"huge", 400, 400}, {"c", 100, 50}}));
  slots.insert_or_assign("stock-3", NestSlot{});  // still running: left out
  const std::optional<api_model::SheetSummary> summary = design_sheet_summary(slots);
  ASSERT_TRUE(summary);
  EXPECT_FALSE(summary->fits);
  EXPECT_EQ(summary->unplaced, 1);
  EXPECT_EQ(summary->parts, 3);
  EXPECT_EQ(summary->board_use.size(), 2u);
}

// A hand-made board: a 100 x 100 frame with two holes, a 20 x 20 piece in the
// larger hole; one stock whose board fails to place is left out.
TEST(SheetSummary, AHoleHoldingAPieceCountsAtFullSizeAndAFreeHoleShrinks) {
  const part::PartGeometry frame = holed_frame();
  const part::PartGeometry small("small", geometry::Polygon::rect(0, 0, 20, 20).value(), 5.0);

  job::JobNest nest;
  nest.parts = {{"1", "1/frame#0", std::make_shared<const part::PartGeometry>(frame), nullptr},
                {"2", "2/small#0", std::make_shared<const part::PartGeometry>(small), nullptr}};
  nest.boards = {{{{5, 5, 0, 0}, {25, 25, 1, 0}}, {}}};
  nest.sheet.width = 200;
  nest.sheet.length = 150;
  nest.sheet.keep_stock = 4;
  const PartList parts = {{std::make_shared<const part::PartGeometry>(frame), 1},
                          {std::make_shared<const part::PartGeometry>(small), 3}};

  const Result<api_model::SheetSummary> summary = stock_sizing_summary(parts, nest);
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->parts, 2);
  EXPECT_EQ(summary->pieces, 4);
  ASSERT_EQ(summary->board_use.size(), 1u);
  const double g = 2.0;
  const double expected = (reference_use(frame, g, {true, false}) + reference_use(small, g, {})) / (200.0 * 150.0);
  EXPECT_NEAR(summary->board_use[0], expected, 1e-6);
  // By hand: the frame grown by 2 (round corners), less 40 x 40, less 16 x 16; the piece grown by 2.
  const double grown_frame = 100.0 * 100 + 4 * 100 * g + std::numbers::pi * g * g;
  const double grown_small = 20.0 * 20 + 4 * 20 * g + std::numbers::pi * g * g;
  EXPECT_NEAR(summary->board_use[0], (grown_frame - 1600 - 256 + grown_small) / 30000.0, 1e-9);

  // A placement naming no piece fails this stock's summary; the design's is
  // made of the others.
  job::JobNest broken = nest;
  broken.boards[0].placements.push_back({0, 0, 7, 0});
  EXPECT_FALSE(stock_sizing_summary(parts, broken));
  definition::OrderedMap<NestSlot> slots;
  NestSlot good, bad;
  good.parts = parts;
  good.last_good = std::make_shared<const job::JobNest>(nest);
  bad.parts = parts;
  bad.last_good = std::make_shared<const job::JobNest>(broken);
  slots.insert_or_assign("bad", bad);
  slots.insert_or_assign("good", good);
  const std::optional<api_model::SheetSummary> merged = design_sheet_summary(slots);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->board_use, summary->board_use);
}

// A piece's areas are measured once and read back wherever the piece stands
// and however it is turned, while whether a hole holds a piece is judged
// where it stands: each layout in turn, the earlier ones' measures kept,
// gives the use worked out by hand.
TEST(SheetSummary, APieceMovedOrTurnedKeepsItsAreasAndItsHolesAreJudgedWhereItStands) {
  const auto frame = std::make_shared<const part::PartGeometry>(holed_frame());
  const auto small =
      std::make_shared<const part::PartGeometry>("small", geometry::Polygon::rect(0, 0, 20, 20).value(), 5.0);
  const double g = 2.0;
  const double grown_frame = 100.0 * 100 + 4 * 100 * g + std::numbers::pi * g * g;
  const double grown_small = 20.0 * 20 + 4 * 20 * g + std::numbers::pi * g * g;
  struct Layout {
    const char* what;
    nest::Placement frame;
    nest::Placement small;
    bool held;  // the small piece stands in the frame's larger hole
  };
  const std::vector<Layout> layouts = {
      {"in the larger hole", {5, 5, 0, 0}, {25, 25, 1, 0}, true},
      {"moved out of it", {5, 5, 0, 0}, {150, 100, 1, 0}, false},
      {"the frame moved and turned", {57.25, 31.5, 0, 1}, {170, 120, 1, 0}, false},
      {"the frame turned twice", {5, 5, 0, 2}, {150, 100, 1, 3}, false},
      {"back in the hole, the frame moved", {57.25, 31.5, 0, 0}, {77.25, 51.5, 1, 0}, true},
  };
  clear_board_use_memo();
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    job::JobNest nest;
    nest.parts = {{"1", "1/frame#0", frame, nullptr}, {"2", "2/small#0", small, nullptr}};
    nest.boards = {{{layout.frame, layout.small}, {}}};
    nest.sheet.width = 200;
    nest.sheet.length = 150;
    nest.sheet.keep_stock = 2 * g;
    const Result<api_model::SheetSummary> summary = nest_sheet_summary(nest);
    ASSERT_TRUE(summary) << summary.error().message;
    ASSERT_EQ(summary->board_use.size(), 1u);
    // The larger hole at full size where it holds the piece, else shrunk by
    // the half gap; the smaller one always shrunk.
    const double larger = layout.held ? 40.0 * 40 : 36.0 * 36;
    EXPECT_NEAR(summary->board_use[0], (grown_frame - larger - 16 * 16 + grown_small) / 30000.0, 1e-9);
  }
  clear_board_use_memo();
}

// A board measured once is not measured again, and a board that differs in
// anything its use is measured from gets its own measure: each variant's
// board use, with the first board kept, is the one measured afresh.
TEST(SheetSummary, AKeptBoardAnswersOnlyForTheSameCutsAtTheSameCorners) {
  const part::PartGeometry frame = holed_frame();
  const part::PartGeometry small("small", geometry::Polygon::rect(0, 0, 20, 20).value(), 5.0);
  const auto nest_of = [&](const part::PartGeometry& outer, const part::PartGeometry& inner) {
    job::JobNest nest;
    nest.parts = {{"1", "1/frame#0", std::make_shared<const part::PartGeometry>(outer), nullptr},
                  {"2", "2/small#0", std::make_shared<const part::PartGeometry>(inner), nullptr}};
    nest.boards = {{{{5, 5, 0, 0}, {25, 25, 1, 0}}, {}}, {{{0, 0, 1, 1}}, {}}};
    nest.sheet.width = 200;
    nest.sheet.length = 150;
    nest.sheet.keep_stock = 4;
    return nest;
  };
  const job::JobNest first = nest_of(frame, small);
  clear_board_use_memo();
  const Result<api_model::SheetSummary> measured = nest_sheet_summary(first);
  ASSERT_TRUE(measured) << measured.error().message;
  ASSERT_EQ(measured->board_use.size(), 2u);
  EXPECT_EQ(measured->parts, 0);
  EXPECT_EQ(measured->pieces, 0);
  // Copies of the same pieces (a rebuild makes new ones) give the same use.
  EXPECT_EQ(nest_sheet_summary(nest_of(frame, small))->board_use, measured->board_use);

  part::PartGeometry grown_hole = frame;
  grown_hole.holes[1] = geometry::Polygon::rect(60, 60, 22, 20).value();
  part::PartGeometry grown = small;
  grown.outline = geometry::Polygon::rect(0, 0, 20, 24).value();
  struct Variant {
    const char* what;
    job::JobNest nest;
  };
  std::vector<Variant> variants = {{"a hole grown", nest_of(grown_hole, small)},
                                   {"a piece grown", nest_of(frame, grown)},
                                   {"a wider gap", nest_of(frame, small)},
                                   {"a longer sheet", nest_of(frame, small)},
                                   {"a corner an ulp further", nest_of(frame, small)},
                                   {"a turn more", nest_of(frame, small)}};
  variants[2].nest.sheet.keep_stock = 6;
  variants[3].nest.sheet.length = 160;
  variants[4].nest.boards[0].placements[1].x = std::nextafter(25.0, 26.0);
  variants[5].nest.boards[1].placements[0].turns = 2;
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.what);
    ASSERT_TRUE(nest_sheet_summary(first));  // the first's boards kept, most recent
    const Result<api_model::SheetSummary> kept = nest_sheet_summary(variant.nest);
    clear_board_use_memo();
    const Result<api_model::SheetSummary> fresh = nest_sheet_summary(variant.nest);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(kept->board_use, fresh->board_use);
  }
  // The variants that change an area change the use.
  for (std::size_t v : {0u, 1u, 2u, 3u})
    EXPECT_NE(nest_sheet_summary(variants[v].nest)->board_use, measured->board_use) << variants[v].what;
  clear_board_use_memo();
}

// A kept board holds its pieces' built parts rather than copies of their
// outlines and holes (a vented design's boards would otherwise keep a second
// copy of every part), and still answers once the nest that made it is gone.
TEST(SheetSummary, AKeptBoardHoldsItsPiecesPartsAndOutlivesTheirNest) {
  const part::PartGeometry frame = holed_frame();
  auto made = std::make_shared<const part::PartGeometry>(frame);
  std::vector<double> first_use;
  clear_board_use_memo();
  {
    job::JobNest nest;
    nest.parts = {{"1", "1/frame#0", made, nullptr}};
    nest.boards = {{{{5, 5, 0, 0}}, {}}};
    nest.sheet.width = 200;
    nest.sheet.length = 150;
    nest.sheet.keep_stock = 4;
    const long before = made.use_count();
    const Result<api_model::SheetSummary> measured = nest_sheet_summary(nest);
    ASSERT_TRUE(measured) << measured.error().message;
    first_use = measured->board_use;
    EXPECT_GT(made.use_count(), before) << "the kept board copied the part instead of holding it";
  }
  const std::weak_ptr<const part::PartGeometry> held = made;
  made.reset();
  EXPECT_FALSE(held.expired()) << "the kept board let go of the part its key points into";
  // A rebuild's new copy of the same cut finds the kept board (read through the held part).
  job::JobNest again;
  again.parts = {{"1", "1/frame#0", std::make_shared<const part::PartGeometry>(frame), nullptr}};
  again.boards = {{{{5, 5, 0, 0}}, {}}};
  again.sheet.width = 200;
  again.sheet.length = 150;
  again.sheet.keep_stock = 4;
  const Result<api_model::SheetSummary> kept = nest_sheet_summary(again);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->board_use, first_use);
  clear_board_use_memo();
  EXPECT_TRUE(held.expired());
}

TEST(SheetSummary, CountsSaturate) {
  job::JobNest nest;
  nest.sheet.width = 10;
  nest.sheet.length = 10;
  nest.unplaced.assign(3, 0);
  const PartList parts = {{std::make_shared<const part::PartGeometry>("a", geometry::Polygon::rect(0, 0, 1, 1).value(), 1), 0xFFFFFFFFu},
                          {std::make_shared<const part::PartGeometry>("b", geometry::Polygon::rect(0, 0, 1, 1).value(), 1), 0xFFFFFFFFu}};
  const Result<api_model::SheetSummary> summary = stock_sizing_summary(parts, nest);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->pieces, 2147483647);
  EXPECT_EQ(summary->unplaced, 3);
  EXPECT_FALSE(summary->fits);
  EXPECT_TRUE(summary->board_use.empty());

  definition::OrderedMap<NestSlot> slots;
  for (const char* id : {"s1", "s2"}) {
    NestSlot slot;
    slot.parts = parts;
    slot.last_good = std::make_shared<const job::JobNest>(nest);
    slots.insert_or_assign(id, slot);
  }
  EXPECT_EQ(design_sheet_summary(slots)->pieces, 2147483647);
  EXPECT_EQ(design_sheet_summary(slots)->unplaced, 6);
}

// A manual layout nests nothing: its pieces that no placement names (the
// pieces a raised quantity added) are the ones on no board.
TEST(SheetSummary, AManualLayoutCountsThePiecesNoPlacementNames) {
  job::JobNest nest;
  nest.sheet.width = 100;
  nest.sheet.length = 100;
  for (const char* label : {"0/a#0", "0/a#1", "0/b#0"}) nest.parts.push_back({"item-0", label, nullptr, nullptr});
  const PartList parts = {{std::make_shared<const part::PartGeometry>("a", geometry::Polygon::rect(0, 0, 1, 1).value(), 1), 2},
                          {std::make_shared<const part::PartGeometry>("b", geometry::Polygon::rect(0, 0, 1, 1).value(), 1), 1}};
  struct Case {
    std::vector<document::PiecePose> placed;
    std::int32_t unplaced;
  };
  const Case cases[] = {{{{"0/a#0", 0, 1, 1, 0}}, 2},
                        {{{"0/a#0", 0, 1, 1, 0}, {"0/a#1", 0, 5, 1, 0}, {"0/b#0", 0, 9, 1, 0}}, 0},
                        {{{"0/c#0", 0, 1, 1, 0}}, 3},
                        {{}, 3}};
  for (const Case& c : cases) {
    nest.key = job::NoNestRunKey{c.placed};
    const Result<api_model::SheetSummary> summary = stock_sizing_summary(parts, nest);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->unplaced, c.unplaced) << c.placed.size();
    EXPECT_EQ(summary->fits, c.unplaced == 0) << c.placed.size();
  }
  // A nested job is judged by its nest alone.
  nest.key = job::NestKey{};
  EXPECT_EQ(stock_sizing_summary(parts, nest)->unplaced, 0);
}

}  // namespace
}  // namespace kolvo::server
