// The "assemble" stage: one item's builds (once, or once per serial number),
// its decals, mounts and sheet sides; the whole job under its orders'
// settings, with stock shares, progress, cancellation and the piece cap.
#include "job/assemble_job.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/cancellation.h"
#include "job/item_parts.h"
#include "job/tests/fixture_product.h"
#include "tests/support/piece_checks.h"

namespace kolvo::nest {
// Readable failures in test output.
inline void PrintTo(const NestError& error, std::ostream* out) {
  *out << "kind " << static_cast<int>(error.kind) << ": " << error.text();
}
}  // namespace kolvo::nest

namespace kolvo::job {
namespace assemble_job_test {

using design::JobItem;
using nest::NestErrorKind;
using part::CutListEntry;
using part::JobPart;
using testing::FixtureOptions;
using testing::FixtureProduct;

std::shared_ptr<FixtureProduct> fixture(FixtureOptions options = {}) {
  return std::make_shared<FixtureProduct>(std::move(options));
}

// Sets only the product, settings and quantity. Decals, mounts, the order and the enabled flag
// keep their defaults until a test sets them.
JobItem item_of(std::shared_ptr<const product::Product> product, std::uint32_t quantity,
                mark_base::Settings::Map params = {}) {
  JobItem item;
  item.product = std::move(product);
  item.params = mark_base::Settings(std::move(params));
  item.quantity = quantity;
  return item;
}

std::vector<std::string> labels(const std::vector<JobPart>& pieces) {
  std::vector<std::string> out;
  for (const JobPart& piece : pieces) out.push_back(piece.label);
  return out;
}

std::vector<std::uint32_t> quantities(const std::vector<part::SharedCutListEntry>& parts) {
  std::vector<std::uint32_t> out;
  for (const part::SharedCutListEntry& part : parts) out.push_back(part.quantity);
  return out;
}

// Holds the outputs beside the status, because a failed build is also checked for the pieces and
// lists it left behind.
struct Built {
  Result<void, nest::NestError> status;
  std::vector<JobPart> pieces;
  std::vector<std::vector<part::SharedCutListEntry>> lists;
};

// The default place 2 is why the labels below begin with "2/" and the item text reads "item-2".
Built build(const JobItem& item, mark_base::Settings::Map settings, std::size_t place = 2) {
  Built out;
  out.status = build_item_parts(out.pieces, out.lists, item, mark_base::Settings(std::move(settings)), place);
  return out;
}

// With more than one copy and a serial that counts, each copy is its own build and has its own
// part list. Otherwise there is one build, whose quantities are multiplied by the item's.
TEST(BuildItemParts, SerialNumbersBuildEachCopyOnItsOwn) {
  struct Case {
    const char* what;
    std::uint32_t quantity;
    mark_base::Settings::Map settings;
    std::vector<std::string> serials;  // as each build saw SERIAL_NO
    // The fixture has one front, two bottoms and one side, so a build of a single copy lists {1,
    // 2, 1}, and one build for three copies lists {3, 6, 3}.
    std::vector<std::uint32_t> first_list;
  };
  // The edges of the count: growing past the typed width, crossing zero, both ends of 64 bits,
  // digits of other scripts, and serials that do not count. Blanks are trimmed only when copies
  // are numbered: "  0041 " on two copies becomes "0041", while " 12 " on one copy stays as typed.
  // In the same way, twenty nines pass on one copy, as nothing is added to them.
  const Case cases[] = {
      {"0041 times 3 keeps its width", 3, {{"SERIAL_NO", "0041"}}, {"0041", "0042", "0043"}, {1, 2, 1}},
      {"0098 times 3 keeps its width past 99", 3, {{"SERIAL_NO", "0098"}}, {"0098", "0099", "0100"}, {1, 2, 1}},
      {"9 grows a digit", 3, {{"SERIAL_NO", "9"}}, {"9", "10", "11"}, {1, 2, 1}},
      {"trimmed, also in the first copy", 2, {{"SERIAL_NO", "  0041 "}}, {"0041", "0042"}, {1, 2, 1}},
      {"a number setting", 2, {{"SERIAL_NO", 7}}, {"7", "8"}, {1, 2, 1}},
      {"a plus sign is kept", 2, {{"SERIAL_NO", "+5"}}, {"+5", "+6"}, {1, 2, 1}},
      {"through zero", 3, {{"SERIAL_NO", "-1"}}, {"-1", "0", "1"}, {1, 2, 1}},
      {"through zero with its width", 3, {{"SERIAL_NO", "-01"}}, {"-01", "00", "01"}, {1, 2, 1}},
      {"the most negative serial", 2, {{"SERIAL_NO", "-9223372036854775808"}},
       {"-9223372036854775808", "-9223372036854775807"}, {1, 2, 1}},
      {"a prefix is kept and the digits counted with their width", 3, {{"SERIAL_NO", "SN-0098"}},
       {"SN-0098", "SN-0099", "SN-0100"}, {1, 2, 1}},
      {"a dash before the digits is the prefix's, not a sign", 2, {{"SERIAL_NO", "A-7"}}, {"A-7", "A-8"}, {1, 2, 1}},
      {"letters before the digits", 3, {{"SERIAL_NO", "\u0416\u0443\u043a7"}},
       {"\u0416\u0443\u043a7", "\u0416\u0443\u043a8", "\u0416\u0443\u043a9"}, {1, 2, 1}},
      {"Arabic-Indic digits count in their script", 3, {{"SERIAL_NO", "\u0663"}}, {"\u0663", "\u0664", "\u0665"},
       {1, 2, 1}},
      {"full-width digits keep width and script", 2, {{"SERIAL_NO", "\uff10\uff19"}},
       {"\uff10\uff19", "\uff11\uff10"}, {1, 2, 1}},
      {"only the last script's digits count", 2, {{"SERIAL_NO", "7\u0669"}}, {"7\u0669", "7\u0661\u0660"}, {1, 2, 1}},
      {"digits past 64 bits count while they fit", 2, {{"SERIAL_NO", "X00009223372036854775806"}},
       {"X00009223372036854775806", "X00009223372036854775807"}, {1, 2, 1}},
      {"no digit at the end: one build, quantities tripled", 3, {{"SERIAL_NO", "A-"}}, {"A-"}, {3, 6, 3}},
      {"letters only: one build", 2, {{"SERIAL_NO", "\u0416\u0443\u043a"}}, {"\u0416\u0443\u043a"}, {2, 4, 2}},
      {"one copy keeps its serial", 1, {{"SERIAL_NO", " 12 "}}, {" 12 "}, {1, 2, 1}},
      {"one copy needs no count", 1, {{"SERIAL_NO", "99999999999999999999"}}, {"99999999999999999999"}, {1, 2, 1}},
      {"no serial", 2, {}, {""}, {2, 4, 2}},
  };
  for (const Case& c : cases) {
    // Each case takes a new product, as the whole build log is compared with the serials expected.
    auto product = fixture();
    const Built built = build(item_of(product, c.quantity), c.settings);
    ASSERT_TRUE(built.status) << c.what << ": " << built.status.error().text();
    std::vector<std::string> serials;
    // A log line starts with the serial the build saw, up to the first '|'.
    for (const std::string& line : product->log->builds) serials.push_back(line.substr(0, line.find('|')));
    EXPECT_EQ(serials, c.serials) << c.what;
    ASSERT_EQ(built.lists.size(), c.serials.size()) << c.what;
    EXPECT_EQ(quantities(built.lists[0]), c.first_list) << c.what;
    // Four pieces a copy either way: three builds of four, or one build with 3 + 6 + 3 = 12.
    EXPECT_EQ(built.pieces.size(), 4u * c.quantity) << c.what;
  }
}

// An item built as it stands shares the kept build's geometries with its
// pieces, and whichever way it is built its pieces and part list are those
// of its geometries (decals, mounts and sheet sides applied) expanded copy by
// copy. The pieces of a part point at its part list's geometry: a job holds
// one copy of each part, however many lists and pieces name it.
TEST(BuildItemParts, AnItemAsBuiltSharesTheKeptBuildAndGivesTheFullBuildsPieces) {
  struct Case {
    const char* what;
    const char* sides;
    std::uint32_t quantity;
    bool decal;
    // Expected only where the item needs no change to the built geometry. A decal, or taking the
    // backs off for one side, calls for geometry of its own.
    bool shared;  // the pieces point at the kept build's geometries
  };
  const Case cases[] = {
      {"two sides", "two", 1, false, true},
      {"two sides, three copies", "two", 3, false, true},
      {"one side: the backs are taken off", "one", 2, false, false},
      {"a decal", "two", 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobItem item = item_of(fixture(), c.quantity);
    if (c.decal) item.decals = {document::Decal::create("bottom", "rect", "", 40, 20, 30, 10, 0, "plate")};
    const mark_base::Settings::Map settings{{"SHEET_SIDES", c.sides}};
    Built built = build(item, settings);
    ASSERT_TRUE(built.status) << built.status.error().text();

    auto geometries = item_part_geometries(item, mark_base::Settings(settings));
    ASSERT_TRUE(geometries) << geometries.error().text();
    // These geometries are for a single copy. No serial is set, so the item is built once and its
    // quantities are multiplied, which this repeats by hand.
    for (CutListEntry& part : *geometries) part.quantity *= c.quantity;
    std::vector<JobPart> want;
    part::CopyCounters counters;
    // Expanded with place 2, the default of `build`, or the labels would not match.
    part::expand_part_copies(want, *geometries, {"", 2, nullptr}, counters);
    EXPECT_EQ(labels(built.pieces), labels(want));
    ASSERT_EQ(built.pieces.size(), want.size());
    // Compares the geometries by value, as the expected pieces come from a separate call. Whether
    // objects are shared is checked by pointer further down.
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(*built.pieces[k].geometry == *want[k].geometry) << k;
    ASSERT_EQ(built.lists.size(), 1u);
    ASSERT_EQ(built.lists[0].size(), geometries->size());
    // Runs on over all parts without a reset, so the pieces have to follow the order of the list,
    // each part's copies together.
    std::size_t at = 0;
    for (std::size_t k = 0; k < geometries->size(); ++k) {
      const part::SharedCutListEntry& listed = built.lists[0][k];
      EXPECT_EQ(listed.quantity, (*geometries)[k].quantity) << k;
      EXPECT_TRUE(*listed.geometry == (*geometries)[k].geometry) << k;
      for (std::uint32_t copy = 0; copy < listed.quantity; ++copy, ++at) {
        ASSERT_LT(at, built.pieces.size());
        // Equal pointers here, not equal values: the piece has to name the very object its list
        // holds.
        EXPECT_EQ(built.pieces[at].geometry, listed.geometry) << k << "#" << copy;
      }
    }

    // The same item built a second time shows whether the kept build was used. If it was, both
    // results point at one geometry; if not, the second has new objects.
    const Built again = build(item, settings);
    ASSERT_TRUE(again.status);
    ASSERT_EQ(again.pieces.size(), built.pieces.size());
    EXPECT_EQ(again.pieces[0].geometry == built.pieces[0].geometry, c.shared);
    EXPECT_EQ(again.lists[0][0].geometry == built.lists[0][0].geometry, c.shared);
  }
}

// The copy number after '#' goes on from build to build: two serial copies with two bottoms each
// give bottom#0 and #1, then #2 and #3. Had it started again for the second build, two pieces
// would carry one label.
TEST(BuildItemParts, PiecesAreNumberedPerPartOverEveryBuild) {
  auto product = fixture();
  JobItem item = item_of(product, 2);
  document::Decal filled = document::Decal::create("side", "rect", "", 30, 15, 10, 5, 0, "logo");
  filled.fill_finish = document::FillFinish::Outline;
  document::Decal again = filled;
  again.fill_finish = document::FillFinish::Fill;
  // Both decals are in the block "logo" and differ only in their finish. The outlined one comes
  // first, so it has to win over the second decal's fill and the item's own.
  item.decals = {filled, again};
  item.fill_finish = document::FillFinish::Fill;
  const Built built = build(item, {{"SERIAL_NO", "0041"}});
  ASSERT_TRUE(built.status) << built.status.error().text();
  EXPECT_EQ(labels(built.pieces), (std::vector<std::string>{"2/front#0", "2/bottom#0", "2/bottom#1", "2/side#0",
                                                            "2/front#1", "2/bottom#2", "2/bottom#3", "2/side#1"}));
  for (const JobPart& piece : built.pieces) {
    EXPECT_EQ(piece.item, "item-2 product-fixture-box");
    // Both builds share one handle, so the item's fill styles are held once and not once a copy.
    EXPECT_EQ(piece.item_handle, built.pieces[0].item_handle);
  }
  // The first decal of a block fixes its finish; other areas take the item's.
  ASSERT_NE(built.pieces[0].item_handle, nullptr);
  const FillStyles& styles = *built.pieces[0].item_handle;
  EXPECT_EQ(styles.style_of("logo"), FillStyle::Outline);
  EXPECT_EQ(styles.style_of("other"), FillStyle::Fill);
  // Copies of one entry share their geometry; the builds do not.
  EXPECT_EQ(built.pieces[1].geometry, built.pieces[2].geometry);
  // Piece 4 is the front of the second build. Its serial differs from the first copy's, so its
  // geometry must not be shared.
  EXPECT_NE(built.pieces[0].geometry, built.pieces[4].geometry);
}

// Each refusal is checked for its text, its kind and the number of builds that ran before it,
// which shows how early it comes.
TEST(BuildItemParts, CountsThatCannotBeCutAreRefusedBeforeTheyGrow) {
  const std::uint32_t max32 = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    const char* what;
    std::uint32_t quantity;
    mark_base::Settings::Map settings;
    // Cuts the product down to its front, so that the number of pieces equals the number of
    // copies.
    bool one_part;
    std::string message;
    // 0 where the quantity and serial alone decide. 1 where the product has to be built first to
    // learn how many pieces a copy has.
    std::size_t builds;  // how many builds ran before the refusal
  };
  // Without a serial the exact total is known after one build: 25001 copies of 4 pieces are
  // 100004. With a serial the refusal comes before the first build, so it can only say "at least",
  // counting one piece a copy. The 32-bit case fails on the product itself: the two bottoms times
  // 4294967295 do not fit the quantity's type. Of the serials, 9223372036854775800 on 10 copies
  // would need to reach 9223372036854775809.
  const Case cases[] = {
      {"quantity 0", 0, {}, false, "factor must be >= 1, got 0", 0},
      {"quantity 0 with a serial", 0, {{"SERIAL_NO", "5"}}, false, "factor must be >= 1, got 0", 0},
      {"a part's quantity times the item's passes 32 bits",
       max32,
       {},
       false,
       "number too large to fit in target type",
       1},
      {"serials past the 64-bit limit",
       2,
       {{"SERIAL_NO", "9223372036854775807"}},
       false,
       "serial number 9223372036854775807 cannot number 2 copies: the later serials would pass 9223372036854775807",
       0},
      {"the last of many serials past the limit",
       10,
       {{"SERIAL_NO", "9223372036854775800"}},
       false,
       "serial number 9223372036854775800 cannot number 10 copies: the later serials would pass 9223372036854775807",
       0},
      {"a serial past the limit itself",
       3,
       {{"SERIAL_NO", "9223372036854775808"}},
       false,
       "serial number 9223372036854775808 cannot number 3 copies: the later serials would pass 9223372036854775807",
       0},
      {"twenty nines after a prefix",
       3,
       {{"SERIAL_NO", "SN-99999999999999999999"}},
       false,
       "serial number SN-99999999999999999999 cannot number 3 copies: the later serials would pass "
       "9223372036854775807",
       0},
      {"the most negative serial counts up, the one below it cannot",
       2,
       {{"SERIAL_NO", "-9223372036854775809"}},
       false,
       "serial number -9223372036854775809 cannot number 2 copies: it is below -9223372036854775808, the least a "
       "serial counts from",
       0},
      {"more pieces than a job can cut",
       25001,
       {},
       false,
       "the job would cut 100004 pieces, more than the 100000 one job can cut; lower the item quantities",
       1},
      {"more serial copies than a job can cut",
       100001,
       {{"SERIAL_NO", "1"}},
       true,
       "the job would cut at least 100001 pieces, more than the 100000 one job can cut; lower the item quantities",
       0},
      {"the largest quantity with serials",
       max32,
       {{"SERIAL_NO", "1"}},
       true,
       "the job would cut at least 4294967295 pieces, more than the 100000 one job can cut; lower the item "
       "quantities",
       0},
  };
  for (const Case& c : cases) {
    FixtureOptions options;
    options.one_part = c.one_part;
    auto product = fixture(options);
    const Built built = build(item_of(product, c.quantity), c.settings);
    ASSERT_FALSE(built.status) << c.what;
    // Compares the whole error, so a message of the right words but another kind fails too.
    EXPECT_EQ(built.status.error(), nest::NestError::input(c.message)) << c.what;
    EXPECT_EQ(product->log->builds.size(), c.builds) << c.what;
    EXPECT_TRUE(built.pieces.empty()) << c.what;
  }
  // A copy that fails keeps the pieces and lists of the copies built before it.
  FixtureOptions third;
  third.parts_fail = "the third copy cannot be built";
  // The first two builds succeed and the third fails, so the four copies asked for leave two lists
  // and 2 x 4 = 8 pieces.
  third.fail_from = 3;
  const Built partial = build(item_of(fixture(third), 4), {{"SERIAL_NO", "10"}});
  ASSERT_FALSE(partial.status);
  EXPECT_EQ(partial.status.error(), nest::NestError::from_message("the third copy cannot be built"));
  EXPECT_EQ(partial.lists.size(), 2u);
  EXPECT_EQ(partial.pieces.size(), 8u);
  // The largest job that may be cut is cut.
  FixtureOptions one;
  one.one_part = true;
  // Exactly 100000 pieces pass, so the limit itself is allowed. Numbering from 0 makes the last
  // label #99999.
  const Built largest = build(item_of(fixture(one), 100000), {});
  ASSERT_TRUE(largest.status);
  EXPECT_EQ(largest.pieces.size(), 100000u);
  EXPECT_EQ(largest.pieces.back().label, "2/front#99999");
}

// First the parts with all their art applied, for one and for two sheet sides; then the failures,
// where the kind of error matters as much as its text.
TEST(ItemPartGeometries, DecalsMountsAndSheetSides) {
  JobItem item = item_of(fixture(), 1);
  // The decals go to two parts, and the bottom takes two in one block, so the order in which they
  // are applied shows in the result.
  item.decals = {document::Decal::create("front", "qr", "{{Width}} {{orderno}}", 70, 25, 20, 20, 0, "code"),
                 document::Decal::create("bottom", "rect", "", 40, 20, 30, 10, 1, "plate"),
                 document::Decal::create("bottom", "text", "No. {{orderno}}", 40, 33, 30, 5, 0, "plate")};
  item.mounts = {
      document::Mount{"side", 0, 0, 5, 10, 0, {document::PlacementSpot::Center, document::Anchor::Center, 0, 0, 0}}};
  for (const char* sides : {"one", "two"}) {
    auto parts =
        item_part_geometries(item, mark_base::Settings(mark_base::Settings::Map{{"ORDER_NO", "17"}, {"SHEET_SIDES", sides}}));
    ASSERT_TRUE(parts) << parts.error().text();
    // One entry a part and not one a piece: the front, the bottom (of quantity 2) and the side.
    ASSERT_EQ(parts->size(), 3u);
    const part::PartGeometry& front = (*parts)[0].geometry;
    // Passes when the code decal left either filled areas or engraved contours, so the test does
    // not depend on which of them it becomes.
    EXPECT_FALSE(front.fill_areas.empty() && front.engrave_contours.empty());
    // The rectangle's area, then the text's strokes.
    EXPECT_FALSE((*parts)[1].geometry.score_paths.empty());
    // The back is there with two sides and taken off with one, while the other checks of this loop
    // hold for both.
    EXPECT_EQ(front.back != nullptr, std::string(sides) == "two") << sides;
    const part::PartGeometry& side = (*parts)[2].geometry;
    // The mount has to become exactly one hole, in the group "mount" and centred at x = 30: with a
    // half width of 7.5 its left edge stands at 22.5.
    ASSERT_EQ(side.holes.size(), 1u);
    EXPECT_EQ(side.holes_groups[0], "mount");
    EXPECT_NEAR(side.holes[0].bounds().min_x, 30 - 7.5, 1e-9);
    for (const CutListEntry& part : *parts) product::testing::expect_flat_part(part.geometry, part.geometry.name);
  }
  // The item's own faults are input failures; the product's and the art's pass as messages.
  struct Case {
    const char* what;
    JobItem item;
    nest::NestError want;
  };
  JobItem edge = item_of(fixture(), 1);
  // Stands at x = 98, close enough to the front's edge to break the 3.2 mm margin named in the
  // expected message.
  edge.mounts = {document::Mount{"front", 98, 25, 6, 0, 0, {}}};
  JobItem unknown = item_of(fixture(), 1);
  unknown.decals = {document::Decal::create("lid", "rect", "", 0, 0, 5, 5, 0, "")};
  JobItem art = item_of(fixture(), 1);
  art.decals = {document::Decal::create("front", "hologram", "", 50, 25, 5, 5, 0, "")};
  FixtureOptions failing;
  failing.parts_fail = "the walls do not fit the bottom";
  // The first two are faults in what the item asks for and come as input errors. The last two come
  // from the art and the product, and are wrapped as plain messages.
  const Case cases[] = {
      {"a mount over the edge", edge,
       nest::NestError::input(
           "the 6.0 mm mount on front at (98.0, 25.0) comes within 3.2 mm of the edge; move it or make it smaller")},
      {"a decal on an unknown part", unknown, nest::NestError::input("decal targets unknown part: lid")},
      {"an unknown decal kind", art, nest::NestError::from_message("unknown decal kind: hologram")},
      {"the product's failure", item_of(fixture(failing), 1),
       nest::NestError::from_message("the walls do not fit the bottom")},
  };
  for (const Case& c : cases) {
    // Default settings are enough, as each failure comes from the item or its product.
    auto parts = item_part_geometries(c.item, mark_base::Settings());
    ASSERT_FALSE(parts) << c.what;
    EXPECT_EQ(parts.error(), c.want) << c.what;
  }
}

// Keeps each report as text such as "assemble 1/3", so a run's whole progress can be compared as
// one list.
class RecordingSink final : public ProgressSink {
 public:
  void report(std::string_view stage, std::uint64_t done, std::uint64_t total) override {
    reports.push_back(std::string(stage) + " " + std::to_string(done) + "/" + std::to_string(total));
  }
  std::vector<std::string> reports;
};

// Covers the empty job, then three items of which the middle one is disabled, to show that places,
// progress and labels still count it.
TEST(AssembleJob, ItemsInOrderWithTheirPlacesKept) {
  RecordingSink none;
  auto empty = assemble_job(mark_base::Settings(), {}, {}, &none);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->pieces.empty());
  EXPECT_TRUE(empty->geometries.empty());
  // A job without items reports no progress at all, not a "0/0".
  EXPECT_TRUE(none.reports.empty());

  auto product = fixture();
  JobItem first = item_of(product, 1);
  JobItem disabled = item_of(product, 1);
  // Builds nothing and cuts nothing, yet still takes place 1 and one step of the progress.
  disabled.enabled = false;
  // Sets T against the stock's 5, and an ORDER_NO that has to lose to the order given on the next
  // line.
  JobItem third = item_of(product, 3, {{"ORDER_NO", "from the item"}, {"T", 6}});
  third.order = "17";
  RecordingSink sink;
  // The record is handed to the settings and held here too, so the keys noted during the run can
  // be read afterwards.
  auto keys = std::make_shared<mark_base::ReadKeyRecord>();
  const mark_base::Settings stock(mark_base::Settings::Map{{"T", 5}}, keys);
  auto job = assemble_job(stock, {first, disabled, third}, {}, &sink);
  ASSERT_TRUE(job) << job.error().text();
  EXPECT_EQ(sink.reports, (std::vector<std::string>{"assemble 1/3", "assemble 2/3", "assemble 3/3"}));
  ASSERT_EQ(job->items.size(), 3u);
  EXPECT_FALSE(job->items[1].enabled);
  // An empty order number is set as an empty text; the order number wins over an override.
  EXPECT_EQ(product->log->builds, (std::vector<std::string>{"||5", "|17|6"}));
  const std::vector<std::string> got = labels(job->pieces);
  // One copy of the first item gives 4 pieces and three of the third give 12.
  EXPECT_EQ(got.size(), 4u + 12u);
  EXPECT_EQ(got[0], "0/front#0");
  // The third item keeps the "2/" of its place in the job, although the item before it was
  // disabled.
  EXPECT_EQ(got[4], "2/front#0");
  EXPECT_EQ(got[5], "2/front#1");
  EXPECT_EQ(got.back(), "2/side#2");
  EXPECT_EQ(job->pieces[4].item, "item-2 product-fixture-box");
  // Every entry of quantity q gives q consecutive pieces of its part.
  ASSERT_EQ(quantities(job->geometries), (std::vector<std::uint32_t>{1, 2, 1, 3, 6, 3}));
  // Walks pieces and entries side by side. The final check that `at` equals the piece count shows
  // that no piece is left without an entry.
  std::size_t at = 0;
  for (const part::SharedCutListEntry& entry : job->geometries) {
    for (std::uint32_t k = 0; k < entry.quantity; ++k, ++at) {
      ASSERT_LT(at, job->pieces.size());
      EXPECT_EQ(job->pieces[at].geometry->name, entry.geometry->name);
    }
  }
  EXPECT_EQ(at, job->pieces.size());
  // Every key the builds read is noted on the job's settings, which the job shares.
  EXPECT_EQ(job->settings.read_keys(), keys);
  // Not one of these keys was set in the stock's record except T, so a key counts as read even
  // when its default was used.
  for (const char* key : {"SERIAL_NO", "ORDER_NO", "T", "TOOL", "CURVE_TOL", "MACHINING", "SHEET_SIDES"}) {
    EXPECT_TRUE(keys->contains(key)) << key;
  }
}

// Writes each entry as name and quantity, "bottomx2" for two bottoms, so a whole list compares at
// a glance.
std::vector<std::string> part_names(const BuiltJob& job) {
  std::vector<std::string> out;
  for (const part::SharedCutListEntry& part : job.geometries)
    out.push_back(part.geometry->name + "x" + std::to_string(part.quantity));
  return out;
}

// A share does two things: its settings take the place of the job's for the build, and its roles
// pick which parts are kept. T is 3 in the job and 12 in the entry, so the log line tells which
// settings the build ran under.
TEST(AssembleJob, StockSharesTakeTheirRoles) {
  using Names = std::vector<std::string>;
  const mark_base::Settings entry_settings(mark_base::Settings::Map{{"T", 12}});
  struct Case {
    const char* what;
    bool roles;
    // Two levels of absence: no share at all leaves the item on the job's settings, while a share
    // without a role list takes all parts on its own settings.
    std::optional<ItemStockShare> share;
    Names parts;
    std::string build;  // the build's log line
  };
  // An empty role list is not the same as none: it keeps no part of a product with roles. A
  // product without roles has nothing to pick by, so the same list keeps all its parts. "walls"
  // returns both front and side.
  const Case cases[] = {
      {"no entry", true, std::nullopt, {"frontx1", "bottomx2", "sidex1"}, "||3"},
      {"all parts on the entry's settings",
       true,
       ItemStockShare{entry_settings, std::nullopt},
       {"frontx1", "bottomx2", "sidex1"},
       "||12"},
      {"the bottom role", true, ItemStockShare{entry_settings, Names{"bottom"}}, {"bottomx2"}, "||12"},
      {"a part in no role is in the first",
       true,
       ItemStockShare{entry_settings, Names{"walls"}},
       {"frontx1", "sidex1"},
       "||12"},
      {"an empty role list", true, ItemStockShare{entry_settings, Names{}}, {}, "||12"},
      {"an empty role list, a product without roles",
       false,
       ItemStockShare{entry_settings, Names{}},
       {"frontx1", "bottomx2", "sidex1"},
       "||12"},
  };
  for (const Case& c : cases) {
    FixtureOptions options;
    options.roles = c.roles;
    auto product = fixture(options);
    RecordingSink sink;
    auto job = assemble_job(mark_base::Settings(mark_base::Settings::Map{{"T", 3}}), {item_of(product, 1)}, {c.share}, &sink);
    ASSERT_TRUE(job) << c.what << ": " << job.error().text();
    EXPECT_EQ(part_names(*job), c.parts) << c.what;
    std::size_t pieces = 0;
    for (const part::SharedCutListEntry& part : job->geometries) pieces += part.quantity;
    // Choosing by role has to drop the pieces together with their entries, so the quantities still
    // add up to the number of pieces.
    EXPECT_EQ(job->pieces.size(), pieces) << c.what;
    // One build is logged even where no part is kept, so the roles are applied to a finished build
    // and do not prevent it.
    EXPECT_EQ(product->log->builds, Names{c.build}) << c.what;
    EXPECT_EQ(sink.reports, Names{"assemble 1/1"}) << c.what;
  }
  // The bottoms keep the labels they had in the whole item.
  auto job = assemble_job(mark_base::Settings(), {item_of(fixture(), 1)}, {ItemStockShare{{}, Names{"bottom"}}}, nullptr);
  ASSERT_TRUE(job);
  EXPECT_EQ(labels(job->pieces), (Names{"0/bottom#0", "0/bottom#1"}));
}

// Cancellation during and before the builds, the piece limit over several items, and a product
// that fails. In each case the result is an error and no job.
TEST(AssembleJob, FailuresEndTheRun) {
  // A token cancelled while the last item builds still fails the run. (The
  // second item differs from the first: an item alike would take the first
  // one's kept build and build nothing.)
  auto product = fixture();
  CancelToken token;
  product->log->cancel = token;
  // The cancel comes in the second and last build, with no further item whose start could notice
  // it, so the run has to look at the token once more at the end.
  product->log->cancel_at = 2;
  auto cancelled = run_with_token(&token, [&] {
    return assemble_job(mark_base::Settings(), {item_of(product, 1), item_of(product, 1, {{"NOTE", "second"}})}, {},
                        nullptr);
  });
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), nest::NestError::cancelled());
  EXPECT_EQ(cancelled.error().text(), "placement cancelled: its token was cancelled");
  // A token cancelled before the run builds nothing.
  auto early = fixture();
  auto before =
      run_with_token(&token, [&] { return assemble_job(mark_base::Settings(), {item_of(early, 1)}, {}, nullptr); });
  ASSERT_FALSE(before);
  EXPECT_TRUE(before.error().is_cancelled());
  EXPECT_TRUE(early->log->builds.empty());

  // The piece cap counts the whole job, not one item.
  FixtureOptions one;
  one.one_part = true;
  auto single = fixture(one);
  // Each item alone stays under 100000, but 60000 + 40001 is one too many, so only a running total
  // over the items finds it.
  auto capped = assemble_job(mark_base::Settings(), {item_of(single, 60000), item_of(single, 40001)}, {}, nullptr);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error(), nest::NestError::input("the job would cut 100001 pieces, more than the 100000 one job can "
                                                   "cut; lower the item quantities"));
  // A build's failure is the run's.
  FixtureOptions failing;
  failing.parts_fail = "no room for the lid";
  // The sound item comes first, which shows that its finished pieces do not turn the later failure
  // into a partial result.
  auto failed = assemble_job(mark_base::Settings(), {item_of(fixture(), 1), item_of(fixture(failing), 1)}, {}, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), nest::NestError::from_message("no room for the lid"));
}

// Warnings are worked out under the item's order: "0042" has to win over the ORDER_NO among the
// item's settings, as it does when the job is built.
TEST(ItemWarnings, UnderTheOrderSettings) {
  JobItem item = item_of(fixture(), 1, {{"ORDER_NO", "ignored"}});
  item.order = "0042";
  auto warnings = item_warnings(item, mark_base::Settings());
  ASSERT_TRUE(warnings);
  EXPECT_EQ(*warnings, (std::vector<std::string>{"order 0042"}));
  auto stub = item_warnings(item_of(std::make_shared<product::test::StubProduct>(
                                        "stub", product::CatalogEntry{"misc", "Misc", std::nullopt, false}),
                                    1),
                            mark_base::Settings());
  // A product that cannot answer makes the call fail with its own code, rather than return an
  // empty list of warnings.
  ASSERT_FALSE(stub);
  EXPECT_EQ(stub.error().code, "not_built");
}

}  // namespace
}  // namespace kolvo::job
