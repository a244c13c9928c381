/*
 * Checks how a product's cut list becomes the pieces that are cut: copies split off and engraved
 * with their numbers, joint numbers written beside slots, and marks drawn where parts mate. Most
 * tests fill a Fakes struct with a cut list, mates and labels, turn it into a table of steps and
 * hand that to cut_pieces or cut_pieces_with_tab_marks. The fake engraving and marking steps write
 * what they were given into the returned pieces, and the tests read it back from there. Products
 * are written as short TOML texts, because the definition decides whether and where numbers go.
 * The failure test also runs the default steps.
 */
#include "product/item_pieces.h"

#include <gtest/gtest.h>

#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"

namespace kolvo::product {
namespace item_pieces_test {

using geometry::Point;
using geometry::Polygon;
using part::CutListEntry;
using part::EdgeMark;
using part::EdgeSide;
using part::MateKind;
using part::NumberLabel;
using part::PartGeometry;
using part::TabSlotMate;
using part::kAnyCopy;

// Goes from TOML text to definition to product. The definition is moved into the product on the
// last line, so nothing may read it after that.
DefinedProduct product_of(std::string_view text) {
  auto root = definition::parse_toml(text);
  EXPECT_TRUE(root.has_value());
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  return DefinedProduct::from_definition(std::move(definition).value()).value();
}

// The outline is 40 × 20 mm whatever the name, so tests tell pieces apart by name, quantity and
// what was engraved. The thickness matters for joint numbers: the default 3 mm holds their height
// to 0.7 × 3 = 2.1 mm.
CutListEntry entry(const std::string& name, std::uint32_t quantity, double thickness = 3.0) {
  return CutListEntry{PartGeometry(name, Polygon::rect(0, 0, 40, 20).value(), thickness), quantity};
}

// Without a copy the label belongs to the part as a whole; with one, counted from 0, it makes the
// part be cut copy by copy. Position, direction and height are fixed, as the tests check nothing
// but the number of these labels.
NumberLabel label(const std::string& part, std::int32_t number, std::optional<std::uint64_t> copy = std::nullopt) {
  return NumberLabel{copy, part, {5, 5}, {1, 0}, 4.0, number};
}

// Both lines are 40 mm long but lie differently: the tab edge runs along x from 0, the slot line
// runs up x = 10 from y = 10. A place t along the tab edge thus lands at (10, 10 + t) on the slot
// part, which is how the expected positions below are worked out.
TabSlotMate mate(const std::string& tab, const std::string& slot, MateKind kind = MateKind::TabSlot) {
  TabSlotMate m;
  m.tabPart = tab;
  m.slotPart = slot;
  m.tabEdge = {Point{0, 0}, Point{40, 0}};
  m.slotLine = {Point{10, 10}, Point{10, 50}};
  m.depth = 3.0;
  m.kind = kind;
  return m;
}

// Fake steps: what the cut list, mates and labels are; engraving writes
// (number, height) into the piece's tab points, so tests read what was engraved.
struct Fakes {
  std::vector<CutListEntry> cut_list;
  std::vector<TabSlotMate> mates;
  std::vector<NumberLabel> labels;
  std::vector<std::pair<double, double>> occupied;  // the tab strip's region spans
  // Filled in call order with a part's own labels and its joint numbers alike, so a test picks out
  // one part's entries by name.
  std::vector<NumberLabel> engraved;
  // Set when the mates step runs; cut_pieces must leave it false for an unnumbered product.
  bool mates_asked = false;

  // The lambdas that read or record test data hold a pointer to this Fakes, so it must outlive the
  // steps and stay where it is. Fields changed after this call are still seen when the steps run.
  // The table starts from the defaults, so a step that is not replaced here is the program's own.
  CutPieceSteps steps() {
    CutPieceSteps s = default_cut_piece_steps();
    s.cut_list = [this](const DefinedProduct&, const mark_base::Settings&) -> Result<std::vector<CutListEntry>> {
      return cut_list;
    };
    s.tab_slot_mates = [this](const DefinedProduct&, const mark_base::Settings&) -> Result<std::vector<TabSlotMate>> {
      mates_asked = true;
      return mates;
    };
    s.subassembly_plan = [](const DefinedProduct&, const mark_base::Settings&) -> Result<Subassemblies> {
      return Subassemblies{};
    };
    s.assembly_number_labels = [this](const std::vector<CutListEntry>&, const std::vector<TabSlotMate>&,
                                      const Subassemblies&) -> Result<std::vector<NumberLabel>> { return labels; };
    // Works on a clone and adds one point per call, so a piece that is engraved twice ends up with
    // both numbers, in the order they were written.
    s.engrave_number_label = [this](const PartGeometry& piece, const NumberLabel& l) -> Result<PartGeometry> {
      engraved.push_back(l);
      PartGeometry out = piece.clone();
      out.tab_points.push_back({static_cast<double>(l.number), l.height});
      return out;
    };
    // The side and the strip can be dummies because region_x_spans below ignores the region it
    // gets and reports `occupied`. A test thus sets the blocked stretches of the tab edge
    // directly.
    s.edge_material_side = [](const Polygon&, const std::array<Point, 2>&) -> Result<EdgeSide> {
      return EdgeSide::Left;
    };
    s.edge_strip = [](const Polygon&, const std::array<Point, 2>&, EdgeSide, double) -> Result<geometry::PolygonSet> {
      return geometry::PolygonSet();
    };
    s.region_x_spans = [this](const geometry::PolygonSet&) { return occupied; };
    // Each character is 0.8 wide at height 1. On a free length f, a one-digit number may therefore
    // be 0.7 × f / 0.8 high and a two-digit one 0.7 × f / 1.6.
    s.line_text_width = [](const std::string& text) -> Result<double> { return 0.8 * text.size(); };
    // The mark's start carries the mode in x and the depth in y instead of a real place, so a test
    // can read back which mode each end of a mate was given.
    s.joint_tab_marks = [](const PartGeometry&, const std::array<Point, 2>& edge, int mode,
                           double depth) -> Result<std::vector<EdgeMark>> {
      return std::vector<EdgeMark>{EdgeMark{{static_cast<double>(mode), depth}, edge[1], true, false}};
    };
    return s;
  }
};

// Keeps the order of engraving, which the tests rely on: a part's own number comes before its
// joint numbers.
std::vector<double> engraved_numbers(const PartGeometry& piece) {
  std::vector<double> numbers;
  for (const Point& p : piece.tab_points) numbers.push_back(p.x);
  return numbers;
}

// Numbering is on, and joint numbers are wanted on the part named side. The tests that expect
// joint numbers therefore use that name for the part with the slots.
const char* kNumbered = "id = \"n\"\ncategory = \"misc\"\nnumbered = \"on_tabs\"\nnumbered_holes = [\"side\"]\n";

// The entry with quantity 0 comes through as well: without numbering, the quantity is not checked.
TEST(CutPieces, UnnumberedProductsGetTheCutListAsItIs) {
  Fakes fakes;
  fakes.cut_list = {entry("a", 2), entry("b", 0)};
  DefinedProduct product = product_of("id = \"p\"\ncategory = \"misc\"\n");
  auto pieces = cut_pieces(product, {}, fakes.steps());
  ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
  EXPECT_EQ(*pieces, fakes.cut_list);
  EXPECT_FALSE(fakes.mates_asked);
}

// One copy label splits the whole part, also for copies that no label names: peg has labels for
// copies 0 and 2, yet copy 1 comes out as a piece of its own without a number. The count is 1
// front + 3 pegs + 0 spares = 4.
TEST(CutPieces, PartsWithCopyLabelsAreCutCopyByCopy) {
  Fakes fakes;
  fakes.cut_list = {entry("front", 1), entry("peg", 3), entry("spare", 0)};
  fakes.labels = {label("front", 1), label("peg", 7, 0), label("peg", 9, 2), label("peg", 8, 2),
                  label("spare", 4, 0)};
  auto pieces = cut_pieces(product_of(kNumbered), {}, fakes.steps());
  ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
  // front whole, then the pegs in copy order; the spare (quantity 0) yields nothing.
  ASSERT_EQ(pieces->size(), 4u);
  EXPECT_EQ((*pieces)[0].quantity, 1u);
  EXPECT_EQ(engraved_numbers((*pieces)[0].geometry), (std::vector<double>{1}));
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ((*pieces)[i].quantity, 1u);
  EXPECT_EQ(engraved_numbers((*pieces)[1].geometry), (std::vector<double>{7}));
  EXPECT_TRUE(engraved_numbers((*pieces)[2].geometry).empty());
  // Of two labels for copy 2 only the first is engraved.
  EXPECT_EQ(engraved_numbers((*pieces)[3].geometry), (std::vector<double>{9}));
}

// Part b has no copy label, so it is handled as a whole entry, where a quantity of 0 is an error.
// The spare in the test above differs: it has a copy label, and splitting it into 0 copies gives
// no pieces and no error.
TEST(CutPieces, WholeNumberedPartNeedsAQuantity) {
  Fakes fakes;
  fakes.cut_list = {entry("a", 1), entry("b", 0)};
  auto pieces = cut_pieces(product_of(kNumbered), {}, fakes.steps());
  ASSERT_FALSE(pieces.has_value());
  EXPECT_EQ(pieces.error().message, "quantity must be >= 1, got 0");
}

TEST(CutPieces, JointNumbersStandBesideTheirSlots) {
  Fakes fakes;
  fakes.cut_list = {entry("side", 2), entry("shelf", 1), entry("back", 1), entry("plain", 1)};
  fakes.labels = {label("shelf", 3), label("back", 12)};
  // Three mates that must write nothing: one of another kind, one whose tab part has no label, and
  // one whose tab part is not in the cut list at all. None of them is an error, and the mate
  // listed after them still gets its number.
  TabSlotMate other_kind = mate("shelf", "side", MateKind::Finger);
  TabSlotMate unlabelled = mate("plain", "side");
  TabSlotMate missing = mate("ghost", "side");
  fakes.mates = {mate("shelf", "side"), other_kind, unlabelled, missing, mate("back", "side")};
  auto pieces = cut_pieces(product_of(kNumbered), {}, fakes.steps());
  ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
  // The side carries the numbers of the two labelled tab parts, in mate order,
  // each centred on the slot line at half the free tab edge (nothing occupies it):
  // (10, 10) + 20 × (0, 1). Height: the smallest of 0.7 × 40 / w, 0.7 × 3 mm, 5 mm.
  ASSERT_EQ(fakes.engraved.size(), 4u);  // shelf's own, back's own, then the side's two
  // By width the 3 could be 0.7 × 40 / 0.8 = 35 mm high and the 12 could be 0.7 × 40 / 1.6 = 17.5
  // mm, so the thickness decides for both: 0.7 × 3 = 2.1 mm.
  for (const NumberLabel& l : fakes.engraved) {
    if (l.part != "side") continue;
    EXPECT_EQ(l.position, (Point{10, 30}));
    EXPECT_EQ(l.direction, (Point{0, 1}));
    EXPECT_DOUBLE_EQ(l.height, 2.1);
    EXPECT_FALSE(l.copy.has_value());
  }
  EXPECT_EQ(engraved_numbers((*pieces)[0].geometry), (std::vector<double>{3, 12}));
  // The side has joint numbers but no copy labels of its own, so it stays a single entry and keeps
  // its quantity.
  EXPECT_EQ((*pieces)[0].quantity, 2u);
}

// A number stands in the middle of a free gap on the 40 mm tab edge. With {-1, 37} occupied, the
// gap from 37 to 40 has its centre at 38.5, so y = 10 + 38.5 = 48.5, and the height is 0.7 × 3 /
// 0.8 = 2.625 mm.
TEST(CutPieces, JointNumberHeightIsCappedAndSmallOnesAreLeftOut) {
  struct Case {
    double thickness;
    std::vector<std::pair<double, double>> occupied;
    std::optional<double> height;  // none: no number written
    // The middle of a wholly free edge: 10 + 40 / 2. Not read when no height is expected.
    double position_y = 30;
  };
  const Case cases[] = {
      {10.0, {}, 5.0},                          // thick stock: the 5 mm cap
      {3.0, {}, 2.1},                           // 0.7 of the thickness
      {10.0, {{-1, 38.5}}, std::nullopt},       // 1.5 mm free: 0.7 × 1.5 / 0.8 < 1.5
      {10.0, {{-1, 37}}, 3.0 * 0.7 / 0.8, 48.5},  // 3 mm free at the far end
      // Two equal gaps (10 mm each): the earliest wins.
      {10.0, {{10, 20}, {30, 45}}, 5.0, 15},
  };
  for (const Case& c : cases) {
    Fakes fakes;
    // The shelf's thickness varies while the side stays at 3 mm. A 10 mm shelf gets a 5 mm number,
    // so it is the tab part's thickness that counts; the side's would hold it to 2.1 mm.
    fakes.cut_list = {entry("side", 1), entry("shelf", 1, c.thickness)};
    fakes.labels = {label("shelf", 4)};
    fakes.mates = {mate("shelf", "side")};
    fakes.occupied = c.occupied;
    auto pieces = cut_pieces(product_of(kNumbered), {}, fakes.steps());
    ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
    std::vector<NumberLabel> side;
    for (const NumberLabel& l : fakes.engraved)
      if (l.part == "side") side.push_back(l);
    // A number that would be too small is dropped quietly: the call has succeeded and the side is
    // merely without it.
    if (!c.height) {
      EXPECT_TRUE(side.empty());
      continue;
    }
    ASSERT_EQ(side.size(), 1u);
    EXPECT_DOUBLE_EQ(side[0].height, *c.height);
    EXPECT_DOUBLE_EQ(side[0].position.y, c.position_y);
  }
}

// The mate names slot copy 1, yet copy 0 is given the 5 too: joint numbers go by part, not by slot
// copy. The side's own labels split it into two pieces, each with its own number first.
TEST(CutPieces, EveryCopyOfAHoledPartGetsTheSameJointNumbers) {
  Fakes fakes;
  fakes.cut_list = {entry("side", 2), entry("shelf", 1)};
  fakes.labels = {label("side", 1, 0), label("side", 2, 1), label("shelf", 5)};
  TabSlotMate into_copy_one = mate("shelf", "side");
  into_copy_one.slotCopy = 1;
  fakes.mates = {into_copy_one};
  auto pieces = cut_pieces(product_of(kNumbered), {}, fakes.steps());
  ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
  ASSERT_EQ(pieces->size(), 3u);
  EXPECT_EQ(engraved_numbers((*pieces)[0].geometry), (std::vector<double>{1, 5}));
  EXPECT_EQ(engraved_numbers((*pieces)[1].geometry), (std::vector<double>{2, 5}));
}

TEST(CutPieces, TabCopySelectsTheTabPartsLabel) {
  // A mate for tab copy 1 takes a label for copy 1 (or for all copies); one
  // for ANY takes only a label for all copies.
  for (std::int32_t tab_copy : {1, kAnyCopy}) {
    Fakes fakes;
    fakes.cut_list = {entry("side", 1), entry("peg", 2)};
    fakes.labels = {label("peg", 6, 1)};
    TabSlotMate m = mate("peg", "side");
    m.tabCopy = tab_copy;
    fakes.mates = {m};
    auto pieces = cut_pieces(product_of(kNumbered), {}, fakes.steps());
    ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
    // The side is first in the cut list, so it is piece 0 even though the peg behind it is split
    // into copies.
    std::vector<double> expected = tab_copy == 1 ? std::vector<double>{6} : std::vector<double>{};
    EXPECT_EQ(engraved_numbers((*pieces)[0].geometry), expected);
  }
}

TEST(CutPieces, FailuresPassThroughAndNothingIsReturned) {
  Fakes fakes;
  fakes.cut_list = {entry("side", 1), entry("shelf", 1)};
  fakes.labels = {label("shelf", 4)};
  fakes.mates = {mate("shelf", "side")};
  // A copy of the table, still tied to fakes, with one step swapped for a failing one. The
  // labelled shelf mate makes cut_pieces ask for the strip, and the step's message must come back
  // unaltered.
  CutPieceSteps steps = fakes.steps();
  steps.edge_strip = [](const Polygon&, const std::array<Point, 2>&, EdgeSide, double) -> Result<geometry::PolygonSet> {
    return fail("the strip failed");
  };
  auto pieces = cut_pieces(product_of(kNumbered), {}, steps);
  ASSERT_FALSE(pieces.has_value());
  EXPECT_EQ(pieces.error().message, "the strip failed");

  // The program's own cut list starts from the product's scope: a text
  // without parts cuts nothing, and a wall part is built and then stops at
  // the assembly grid it asks for, which needs a captured bottom.
  auto bare = cut_pieces(product_of("id = \"p\"\ncategory = \"misc\"\n"), {}, default_cut_piece_steps());
  ASSERT_TRUE(bare.has_value()) << bare.error().message;
  EXPECT_TRUE(bare->empty());
  auto walled = cut_pieces(product_of("id = \"p\"\ncategory = \"misc\"\n"
                                      "[walls]\nplan = { rect = { length = 100, width = 60 } }\nheight = 40\n"
                                      "corner = { finger = { count = 3 } }\nsides = [{ part = \"wall\", at = [0] }]\n"
                                      "[joints.jig]\nassembly_grid = { long = \"jig_long\", cross = \"jig_cross\" }\n"),
                           {}, default_cut_piece_steps());
  ASSERT_FALSE(walled.has_value());
  EXPECT_EQ(walled.error().message, "the grid needs a captured bottom");
}

// Eight mates have sixteen ends but leave nine marks, five on a and four on b: TSlide marks its
// tab end alone, while Pivot and Layer mark neither. Marks are added in mate order, so changing
// the order of fakes.mates changes both lists below.
TEST(CutPiecesWithTabMarks, MarksFollowTheMateKinds) {
  Fakes fakes;
  fakes.cut_list = {entry("a", 1), entry("b", 2), entry("idle", 0)};
  fakes.mates = {mate("a", "b", MateKind::TabSlot),   mate("a", "b", MateKind::Finger),
                 mate("b", "a", MateKind::HalfLap),   mate("a", "b", MateKind::EdgeNotch),
                 mate("a", "b", MateKind::TwistLock), mate("b", "a", MateKind::TSlide),
                 mate("a", "b", MateKind::Pivot),     mate("a", "b", MateKind::Layer)};
  // Tab marks do not depend on numbering: this product has none, and its mates are used all the
  // same.
  DefinedProduct product = product_of("id = \"p\"\ncategory = \"misc\"\n");
  auto pieces = cut_pieces_with_tab_marks(product, {}, fakes.steps());
  ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
  ASSERT_EQ(pieces->size(), 3u);
  auto modes = [](const PartGeometry& g) {
    std::vector<double> m;
    for (const EdgeMark& mark : g.edge_marks) m.push_back(mark.from.x);
    return m;
  };
  // a: tab 1; tab 0; slot 3 (as the notch's slot); tab 1; tab 2; slot side of kind 5 has none.
  EXPECT_EQ(modes((*pieces)[0].geometry), (std::vector<double>{1, 0, 3, 1, 2}));
  // b: slot 0; tab 3; slot 3; tab 2.
  EXPECT_EQ(modes((*pieces)[1].geometry), (std::vector<double>{0, 3, 3, 2}));
  EXPECT_EQ((*pieces)[1].quantity, 2u);
  // A piece without marks passes unchanged, quantity 0 included.
  EXPECT_EQ((*pieces)[2], fakes.cut_list[2]);
}

// A quantity of 0 passes as long as the piece gets no marks; a single mate that touches it is
// enough for a refusal.
TEST(CutPiecesWithTabMarks, NoMatesLeavesThePiecesAndMarkedPiecesNeedAQuantity) {
  Fakes fakes;
  fakes.cut_list = {entry("a", 0)};
  DefinedProduct product = product_of("id = \"p\"\ncategory = \"misc\"\n");
  auto unchanged = cut_pieces_with_tab_marks(product, {}, fakes.steps());
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_EQ(*unchanged, fakes.cut_list);

  fakes.mates = {mate("a", "b")};
  auto refused = cut_pieces_with_tab_marks(product, {}, fakes.steps());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "quantity must be >= 1, got 0");
}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace item_pieces_test {

// A product derived from another cuts only the parts it keeps, built with the
// values it fixes whatever the caller's settings say.
TEST(CutPieces, DerivedProductsKeepTheirPartsAndFixedValues) {
  // The lid takes the box as its base, keeps one of its two parts and fixes LID at full. The box
  // is product 0 in the loaded pack because derived products follow the others.
  std::vector<PackFile> files{
      {"p", "pack.toml", ""},
      {"p", "box.toml",
       "id = \"box\"\ncategory = \"boxes\"\n"
       "[params.LID]\nchoice = { none = \"None\", full = \"Full\" }\ndefault = \"none\"\n"
       "[params.L]\nnumber = { default = 100, min = 10, max = 500 }\n"
       "[parts.cover]\n[parts.wall]\n"},
      {"p", "lid.toml",
       "id = \"lid\"\ntitle = \"Lid\"\n"
       "[from]\nproduct = \"box\"\nparts = [\"cover\"]\nset = { LID = \"full\" }\n[from.params]\nL = {}\n"}};
  auto pack = load_pack("p", files);
  ASSERT_TRUE(pack.has_value()) << pack.error().message;
  ASSERT_EQ(pack->defined_products().size(), 2u);
  const DefinedProduct& box = pack->defined_products()[0];
  const DefinedProduct& lid = pack->defined_products()[1];
  ASSERT_EQ(lid.id(), "lid");

  Fakes fakes;
  fakes.cut_list = {entry("wall", 4), entry("cover", 1)};
  std::vector<std::string> lids_seen;
  CutPieceSteps steps = fakes.steps();
  // Returns wall and cover whichever product asks. That the lid ends up with the cover alone is
  // therefore the work of the function under test, which drops the other part from the step's
  // result.
  steps.cut_list = [&](const DefinedProduct&, const mark_base::Settings& s) -> Result<std::vector<CutListEntry>> {
    lids_seen.push_back(s.text("LID", "?"));
    return fakes.cut_list;
  };
  steps.tab_slot_mates = [&](const DefinedProduct&, const mark_base::Settings& s) -> Result<std::vector<TabSlotMate>> {
    lids_seen.push_back(s.text("LID", "?"));
    return std::vector<TabSlotMate>{};
  };
  mark_base::Settings asked;
  // LID is asked for with a value that the lid must override and the box must obey.
  asked.set("LID", "none").set("L", 120.0);

  auto pieces = cut_pieces_with_tab_marks(lid, asked, steps);
  ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
  ASSERT_EQ(pieces->size(), 1u);
  EXPECT_EQ((*pieces)[0].geometry.name, "cover");
  // One entry comes from the cut list step and one from the mates step. Both need the fixed value,
  // or marks could be worked out for another shape than the pieces have.
  EXPECT_EQ(lids_seen, (std::vector<std::string>{"full", "full"}));

  // The base product is untouched by any of this.
  lids_seen.clear();
  auto whole = cut_pieces(box, asked, steps);
  ASSERT_TRUE(whole.has_value()) << whole.error().message;
  EXPECT_EQ(*whole, fakes.cut_list);
  // A single entry, since an unnumbered product's cut_pieces does not ask for mates.
  EXPECT_EQ(lids_seen, (std::vector<std::string>{"none"}));
}

}  // namespace
}  // namespace kolvo::product
