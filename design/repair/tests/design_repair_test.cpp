/*
 * Checks the repair of a saved design from its smallest steps up to the whole open: first
 * keep_item_aside, trial_build and new_design_item, then repair_item on single items, then
 * repair_loaded_design on full designs. The products are fakes whose check is a function the test
 * supplies, so a refusal, a throw or a limit set by the stock can be staged at will. Tests of the
 * whole open usually go through opened, which also runs check_session_design on the result.
 * Expected findings are compared as whole records, wording and order included, and lost_values
 * then names the saved values the open dropped.
 */
#include "design/repair/design_repair.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/cancellation.h"
#include "design/repair/kept_aside.h"
#include "design/repair/tests/repair_fixture.h"
#include "design/repair/trial_build.h"
#include "design/repair/value_text.h"

namespace kolvo::design::repair {
namespace design_repair_test {

using namespace testing;

// A box (W, H and the maker's name on its form, two stock roles) that refuses
// a W above 150 and, whatever its values, the value BROKEN a decal reads; a tray (D) that reads no maker field; a badge, formerly
// old-badge; a lamp of the Lights pack, which is turned off. The pack index
// places dice in the Games pack (not loaded) and ghost in Core.
FakeProductDef box_def() {
  FakeProductDef box;
  box.id = "box";
  // W may run from 10 to 200 here while the check below refuses it above 150. A value such as 160
  // therefore passes its own entry and is caught by the trial build alone.
  box.form = {number_entry("W", 50, 10, 200), number_entry("H", 40, 10, 200),
              document::text_setting(document::setting_def("MAKER_NAME", "Branding", "Maker", "The maker."), "", "text")};
  box.roles = {"lid", "walls"};
  // BROKEN is looked at first, so an item with both faults gives the BROKEN message. The limit on
  // W is exclusive: 150 still builds, and an item that sets no W is judged at 50.
  box.check = [](const mark_base::Settings& settings) -> Status {
    if (settings.find("BROKEN") != nullptr) return fail("box: the BROKEN mark cannot be cut");
    if (settings.number("W", 50) > 150) return fail("box: W is too wide for the board");
    return ok();
  };
  return box;
}

// Has one number, no stock roles and no check of its own. Tests use it where an item should simply
// build, or where a cut list needs a product that does not read MAKER_NAME.
FakeProductDef tray_def() {
  FakeProductDef tray;
  tray.id = "tray";
  tray.form = {number_entry("D", 30, 5, 100)};
  return tray;
}

// A test that needs another refusal passes its own box; the other products stay the same. The
// names that can fail differ in how they fail: lamp is loaded but its pack is in the turned-off
// list, dice is known only through the index of a pack that is not loaded, and ghost is indexed to
// the loaded core pack, which does not define it.
Catalog test_catalog(FakeProductDef box = box_def()) {
  FakeProductDef badge;
  badge.id = "badge";
  FakeProductDef lamp;
  lamp.id = "lamp";
  return fake_catalog({{"core", "Core", {std::move(box), tray_def(), badge}}, {"lights", "Lights", {lamp}}},
                      {{"old-badge", "badge"}},
                      {{"product.dice", "games"}, {"pack.games", "Games"}, {"product.ghost", "core"}}, {"lights"});
}

// Puts the given values on the job stock under the id stock-1. Further stocks, retained sets and
// placements are added by the test that needs them.
document::Design design_of(std::vector<document::CutListItem> items, document::ParamSet stock = {}) {
  document::Design design;
  design.stock.id = "stock-1";
  design.stock.params = std::move(stock);
  design.items = std::move(items);
  return design;
}

// Opens a design that is expected to succeed and leaves the findings in the caller's report, after
// whatever it already held. A failed open is recorded as a test failure and yields an empty
// SessionDesign, so the caller goes on with no items; hence the size assertions before items are
// indexed.
SessionDesign opened(document::Design design, const Catalog& catalog, RepairReport& report) {
  Result<SessionDesign> repaired = repair_loaded_design(std::move(design), catalog, report);
  EXPECT_TRUE(repaired) << (repaired ? "" : repaired.error().message);
  if (!repaired) return SessionDesign();
  Status sound = check_session_design(*repaired);
  EXPECT_TRUE(sound) << sound.error().message;
  return std::move(repaired).value();
}

// The first place is an index on the cut list, the second an index among the kept-aside items.
// Expected findings here set one of them or neither: neither means a finding about a stock, or one
// from repair_item before the item pass has given the kept-aside item its index.
RepairIssue issue(std::optional<std::uint32_t> item, std::optional<std::uint32_t> kept, std::string subject,
                  std::string message, IssueKind kind) {
  return {item, kept, std::move(subject), std::move(message), kind};
}

// ---------------------------------------------------------------------------
// The kept-aside copy and the trial build

TEST(KeepItemAside, RetainedOriginalsGoBackOverTheValues) {
  struct Case {
    document::ParamSet params;
    document::ParamSet retained;
    document::ParamSet kept;
  };
  // A retained key the values hold is overwritten, so W goes from 90 back to 120 with H untouched;
  // a key they lack, such as OLD, is added. An empty retained set changes nothing, and empty
  // values end up as the retained set itself.
  const Case cases[] = {
      {{{"W", 90}, {"H", 40}}, {{"W", 120}}, {{"W", 120}, {"H", 40}}},
      {{{"W", 90}}, {{"OLD", 3}}, {{"W", 90}, {"OLD", 3}}},
      {{{"W", 90}, {"H", 40}}, {}, {{"W", 90}, {"H", 40}}},
      {{}, {{"A", 1}, {"B", 2}}, {{"A", 1}, {"B", 2}}},
  };
  for (const Case& each : cases) {
    document::CutListItem saved = saved_item("box", each.params, 3);
    saved.retained = each.retained;
    // These fields get values of their own so that one missed by the copy shows up below.
    saved.order = "A-1";
    saved.stock = "oak";
    saved.decals = {document::Decal::create("lid", "text", "hi", 0, 0, 10, 10, 0, "")};
    saved.enabled = false;
    // Taken before the call, so the last comparison can prove that building the copy leaves the
    // saved item as it was.
    const document::CutListItem before = saved;
    KeptAsideItem kept = keep_item_aside(saved);
    EXPECT_EQ(kept.params, each.kept);
    EXPECT_EQ(kept.product, "box");
    EXPECT_EQ(kept.quantity, 3u);
    EXPECT_EQ(kept.order, "A-1");
    EXPECT_EQ(kept.stock, std::optional<std::string>("oak"));
    EXPECT_EQ(kept.decals, saved.decals);
    EXPECT_FALSE(kept.enabled);
    // Manual placements are not part of the copy; the whole open adds them later, once it knows
    // which kept-aside item each placement belongs to.
    EXPECT_TRUE(kept.layout.empty());
    EXPECT_EQ(saved, before);
  }
}

TEST(TrialBuild, AsksTheProductsCheckOnTheJobStock) {
  FakeProductDef box = box_def();
  auto product = std::make_shared<FakeProduct>(box);
  const mark_base::Settings stock;
  // The middle member lists the names that decals read. LABEL is on no form entry of the box, so
  // without this list it would be refused like OTHER below.
  const TrialContext context{product, {"LABEL"}, stock};
  // No value means the item builds; a string is the reason it does not.
  EXPECT_EQ(trial_build(context, {}), std::nullopt);  // defaults build
  // The product's own words come back unaltered, because the item check puts them at the front of
  // the finding that keeps an item aside.
  EXPECT_EQ(trial_build(context, {{"W", 160}}), std::optional<std::string>("box: W is too wide for the board"));
  // Order does not matter; a name a decal reads is accepted.
  EXPECT_EQ(trial_build(context, {{"H", 20}, {"W", 30}, {"LABEL", "x"}}),
            trial_build(context, {{"LABEL", "x"}, {"W", 30}, {"H", 20}}));
  EXPECT_EQ(trial_build(context, {{"LABEL", "x"}}), std::nullopt);
  // A name that is neither on the form nor read by a decal stops the build, which is why unknown
  // values have to be swept off an item before it can be made.
  EXPECT_EQ(trial_build(context, {{"OTHER", "x"}}),
            std::optional<std::string>("box item sets an unknown parameter \"OTHER\""));

  // The count is taken after the builds above, so the comparison at the end concerns the cancelled
  // call alone.
  const long calls = *box.checks;
  CancelToken token;
  token.cancel();
  // The token is cancelled before the call starts, so trial_build must notice it before asking the
  // product anything. The cancellation comes back as a reason, in the same form as a refusal.
  std::optional<std::string> cancelled = run_with_token(&token, [&] { return trial_build(context, {}); });
  EXPECT_EQ(cancelled, std::optional<std::string>("placement cancelled: its token was cancelled"));
  EXPECT_EQ(*box.checks, calls);  // nothing was built
}

TEST(TrialBuild, AThrowingProductRefusesTheItem) {
  FakeProductDef box = box_def();
  // Replaces the usual check with one that throws whatever the values are, the defaults included.
  box.check = [](const mark_base::Settings&) -> Status { throw std::runtime_error("boom"); };
  const mark_base::Settings stock;
  const TrialContext context{std::make_shared<FakeProduct>(box), {}, stock};
  // The exception is turned into a reason that carries its text. If it escaped instead, one faulty
  // product would end the open of the whole design.
  EXPECT_EQ(trial_build(context, {}), std::optional<std::string>("the product failed while checking the item: boom"));
}

TEST(NewDesignItem, OrdersTheValuesAndRefusesQuantityZero) {
  auto product = std::make_shared<FakeProduct>(box_def());
  // W is given first but H is expected first: the item holds its values in a Settings map, ordered
  // by key, whereas a ParamSet is written in the order the design gives.
  Result<JobItem> item = new_design_item(product, 2, {{"W", 30}, {"H", 20}});
  ASSERT_TRUE(item);
  EXPECT_EQ(item->quantity, 2u);
  EXPECT_EQ(item->params.values().begin()->first, "H");
  // A count of zero is refused here rather than corrected. The item check therefore has to settle
  // the quantity before it builds; otherwise check_decals_and_mounts would get no item and return
  // none.
  Result<JobItem> none = new_design_item(product, 0, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "quantity must be >= 1, got 0");
}

// ---------------------------------------------------------------------------
// The item check

TEST(RepairItem, ProductsTheCatalogDoesNotOfferAreKeptAsideWhole) {
  const Catalog catalog = test_catalog();
  struct Case {
    std::string product;
    IssueKind kind;
    std::string message;
  };
  // Being switched off, not loaded and unknown are separate kinds of finding. The ghost row shows
  // that an index entry pointing to a loaded pack does not make the product exist: it is reported
  // just like a name found nowhere.
  const Case cases[] = {
      {"lamp", IssueKind::LOCKED_PACK, "needs the Lights pack (lights), which is not enabled; the item is kept aside"},
      {"dice", IssueKind::MISSING_PACK, "needs the Games pack (games), which is not loaded; the item is kept aside"},
      {"ghost", IssueKind::UNKNOWN_PRODUCT, "no such product; the item is kept aside"},
      {"nothing", IssueKind::UNKNOWN_PRODUCT, "no such product; the item is kept aside"},
  };
  for (const Case& each : cases) {
    RepairReport report;
    const mark_base::Settings stock;
    // The position is 4, yet the expected finding has no place, because the item never reaches the
    // cut list.
    ItemRepairContext context{catalog, stock, report, 4, {}};
    // The quantity of 0 and the stock key KERF would both call for repair on an item that stays.
    // The single expected finding shows that the product is settled first and the rest is left
    // alone.
    document::CutListItem saved = saved_item(each.product, {{"W", 90}, {"KERF", 0.3}}, 0);
    saved.retained = {{"W", 120}};
    ItemRepairOutcome outcome = repair_item(context, saved);
    ASSERT_TRUE(std::holds_alternative<KeptAside>(outcome)) << each.product;
    const KeptAsideItem& kept = std::get<KeptAside>(outcome).item;
    // The retained 120 is laid back over the working 90, and KERF stays on the item.
    EXPECT_EQ(kept.params, (document::ParamSet{{"W", 120}, {"KERF", 0.3}}));
    EXPECT_EQ(report, (RepairReport{issue(std::nullopt, std::nullopt, each.product, each.message, each.kind)}));
  }
}

TEST(RepairItem, ARenamedProductIsCheckedAsItsCurrentOne) {
  const Catalog catalog = test_catalog();
  RepairReport report;
  const mark_base::Settings stock;
  ItemRepairContext context{catalog, stock, report, 0, {}};
  ItemRepairOutcome outcome = repair_item(context, saved_item("old-badge", {}));
  ASSERT_TRUE(std::holds_alternative<OnCutList>(outcome));
  // The item carries the current id, not the saved one, and following the rename is not reported
  // as a repair.
  EXPECT_EQ(item_product_id(std::get<OnCutList>(outcome).item), "badge");
  EXPECT_TRUE(report.empty());
}

TEST(RepairItem, AQuantityOutOfRangeBecomesOneWithItsOriginalKept) {
  const Catalog catalog = test_catalog();
  // Both ends of the range are covered, with different wording: counts below 1 get the short
  // reason, counts above 100000 the message that names the range. 100001 is the first count too
  // large, and 2147483647 the largest the saved field can hold.
  const struct {
    std::int32_t quantity;
    std::string why;
  } cases[] = {
      {0, "0 is below 1"},
      {-2, "-2 is below 1"},
      {100001, "quantity must be between 1 and 100000, got 100001"},
      {2147483647, "quantity must be between 1 and 100000, got 2147483647"},
  };
  for (const auto& [quantity, why] : cases) {
    for (bool already : {false, true}) {
      RepairReport report;
      const mark_base::Settings stock;
      ItemRepairContext context{catalog, stock, report, 2, {}};
      document::CutListItem saved = saved_item("tray", {{"D", 20}}, quantity);
      // Stands for an item whose quantity was already repaired in an earlier open.
      if (already) saved.retained = {{"quantity", 7}};
      ItemRepairOutcome outcome = repair_item(context, saved);
      ASSERT_TRUE(std::holds_alternative<OnCutList>(outcome));
      const JobItem& item = std::get<OnCutList>(outcome).item;
      EXPECT_EQ(item.quantity, 1u);
      // With 7 already retained, a saved 0 does not replace it: the first original stays. The
      // finding is reported either way and still speaks of the count just refused.
      EXPECT_EQ(item.retained, (document::ParamSet{{"quantity", already ? 7 : quantity}}));
      EXPECT_EQ(report, (RepairReport{issue(2, std::nullopt, "quantity", why + "; the original kept aside",
                                            IssueKind::INVALID_VALUE)}));
    }
  }
}

TEST(RepairItem, AnItemThatFitsComesBackUnchanged) {
  const Catalog catalog = test_catalog();
  RepairReport report;
  const mark_base::Settings stock;
  ItemRepairContext context{catalog, stock, report, 0, {}};
  document::CutListItem saved = saved_item("box", {{"W", 90}, {"H", 30}}, 3);
  // OLD is read by nothing on the box, but it sits in the retained set rather than among the
  // values, so it must pass through without a finding.
  saved.retained = {{"OLD", 1}};
  saved.decals = {document::Decal::create("lid", "text", "hi", 0, 0, 10, 10, 0, "")};
  saved.mounts = {document::Mount{"back", 1, 2, 4, 0, 0, {}}};
  saved.order = "A-1";
  saved.enabled = false;
  // repair_item takes the item by value, so saved is still intact for the comparisons below.
  ItemRepairOutcome outcome = repair_item(context, saved);
  ASSERT_TRUE(std::holds_alternative<OnCutList>(outcome));
  const JobItem& item = std::get<OnCutList>(outcome).item;
  EXPECT_EQ(item.params.values(), (mark_base::Settings::Map{{"H", 30}, {"W", 90}}));
  EXPECT_EQ(item.retained, saved.retained);
  EXPECT_EQ(item.decals, saved.decals);
  EXPECT_EQ(item.mounts, saved.mounts);
  EXPECT_EQ(item.quantity, 3u);
  EXPECT_EQ(item.order, "A-1");
  EXPECT_FALSE(item.enabled);
  EXPECT_TRUE(report.empty());
}

// ---------------------------------------------------------------------------
// The whole open

TEST(RepairLoadedDesign, ADesignThatFitsRecordsNothing) {
  const Catalog catalog = test_catalog();
  RepairReport report;
  document::Design saved = design_of({saved_item("box", {{"W", 90}}), saved_item("tray", {{"D", 20}})}, {{"T", 6}});
  saved.stock.name = "Birch";
  // The members are the id, the name, the values and the retained set. The last one comes back in
  // retained_stocks under the stock's id, apart from the stock itself.
  saved.stocks = {{"oak", "Oak", {{"T", 12}}, {{"KERF", 0.3}}}};
  saved.extras.insert_or_assign("cam", document::ValueTree::text("settings"));
  saved.unreadable = {document::ValueTree::integer(3)};
  SessionDesign design = opened(saved, catalog, report);
  EXPECT_TRUE(report.empty());
  ASSERT_EQ(design.items.size(), 2u);
  EXPECT_TRUE(design.kept_aside.empty());
  // The job stock comes first and the others follow it; later tests rely on index 0 being the job
  // stock.
  ASSERT_EQ(design.stocks.size(), 2u);
  EXPECT_EQ(design.stocks[0].id, "stock-1");
  EXPECT_EQ(design.stocks[0].name, "Birch");
  EXPECT_EQ(design.stocks[0].params.values(), (mark_base::Settings::Map{{"T", 6}}));
  EXPECT_EQ(design.stocks[1].id, "oak");
  EXPECT_EQ(design.retained_stocks.find("oak")->entries(), (document::ParamSet{{"KERF", 0.3}}).entries());
  // Parts of the document that the repair has no rules for must come through unchanged, so that a
  // later save can write them back.
  EXPECT_EQ(design.extras, saved.extras);
  EXPECT_EQ(design.unreadable, saved.unreadable);
  EXPECT_TRUE(lost_values(saved, design).empty());
}

// An item is checked in the settings of the stock it is cut from, as an edit
// checks it: a box as wide as a thick stock allows opens as saved on that
// stock, and only the same box on the thin default stock is repaired.
TEST(RepairLoadedDesign, EachItemIsCheckedOnItsOwnStock) {
  FakeProductDef box = box_def();
  // The limit follows the thickness: with T at 12 a box may be 120 wide, with T at 6 only 60. So
  // 90 fits on oak but not on the default stock, while 55 fits on the default.
  box.check = [](const mark_base::Settings& settings) -> Status {
    if (settings.number("W", 50) > 10 * settings.number("T", 3)) return fail("box: W is too wide for its stock");
    return ok();
  };
  const Catalog catalog = test_catalog(box);
  RepairReport report;
  document::CutListItem on_oak = saved_item("box", {{"W", 90}});
  on_oak.stock = "oak";
  document::Design saved = design_of({on_oak, saved_item("box", {{"W", 55}})}, {{"T", 6}});
  saved.stocks = {{"oak", "Oak", {{"T", 12}}, {}}};
  SessionDesign design = opened(saved, catalog, report);
  EXPECT_TRUE(report.empty()) << (report.empty() ? "" : report[0].message);
  ASSERT_EQ(design.items.size(), 2u);
  EXPECT_EQ(design.items[0].params.number("W", 0), 90);
  EXPECT_EQ(design.items[0].stock, std::optional<std::string>("oak"));
  EXPECT_EQ(design.items[1].params.number("W", 0), 55);

  // The same wide box on the default stock does not fit it.
  RepairReport thin;
  // Only the stock choice changes. The same W of 90 is now measured against 60 and must lead to a
  // finding, although the open itself still has to succeed.
  document::Design moved = saved;
  moved.items[0].stock.reset();
  opened(moved, catalog, thin);
  EXPECT_FALSE(thin.empty());
}

TEST(RepairLoadedDesign, StockValuesAreRepairedWithTheirOriginalsKept) {
  const Catalog catalog = test_catalog();
  // The report starts with a finding from an earlier stage. It must still stand first afterwards,
  // since the repair adds to the report and does not clear it.
  RepairReport report = {issue(std::nullopt, std::nullopt, "asset", "read first", IssueKind::MISSING_REFERENCE)};
  // One value for each outcome: text where a number belongs is reset, a number past its limit is
  // clamped to it, a known option in another spelling is normalised without a finding, and an
  // unknown key stays on the stock without one.
  document::Design saved = design_of({}, {{"KERF", "abc"}, {"T", 45}, {"MACHINING", " LASER "}, {"ODD", 1}});
  saved.stock.retained = {{"T", 8}};
  saved.stocks = {{"oak", "", {{"TOOL", 0.1}}, {}}};
  SessionDesign design = opened(saved, catalog, report);
  EXPECT_EQ(report, (RepairReport{
                        issue(std::nullopt, std::nullopt, "asset", "read first", IssueKind::MISSING_REFERENCE),
                        issue(std::nullopt, std::nullopt, "T", "45 is above 30; clamped; the original kept aside",
                              IssueKind::INVALID_VALUE),
                        issue(std::nullopt, std::nullopt, "KERF",
                              "abc is not a number; reset to the default; the original kept aside",
                              IssueKind::INVALID_VALUE),
                        issue(std::nullopt, std::nullopt, "TOOL", "0.1 is below 0.5; clamped; the original kept aside",
                              IssueKind::INVALID_VALUE),
                    }));
  ASSERT_EQ(design.stocks.size(), 2u);
  // KERF is missing because a reset removes the key and lets the default apply, whereas a clamped
  // value such as T at 30 is written back.
  EXPECT_EQ(design.stocks[0].params.values(),
            (mark_base::Settings::Map{{"MACHINING", "laser"}, {"ODD", 1}, {"T", 30}}));
  EXPECT_EQ(design.retained_stock, (document::ParamSet{{"T", 8}, {"KERF", "abc"}}));  // T's earlier original stays
  // A named stock is repaired by the same rules as the job stock, but its originals are kept under
  // its own id.
  EXPECT_EQ(design.stocks[1].params.values(), (mark_base::Settings::Map{{"TOOL", 0.5}}));
  EXPECT_EQ(*design.retained_stocks.find("oak"), (document::ParamSet{{"TOOL", 0.1}}));
  EXPECT_TRUE(design.items.empty());
  // The stated drops: an original whose key the retained set already held,
  // and a spelling normalised to the option it names.
  EXPECT_EQ(lost_values(saved, design), (std::vector<std::string>{"T=45", "MACHINING= LASER "}));
}

TEST(RepairLoadedDesign, TheOpenFailsOnlyOnStocksAndAPiecePlacedTwice) {
  const Catalog catalog = test_catalog();
  {
    RepairReport report;
    document::Design saved = design_of({}, {{"T", 45}});
    saved.stock.id = "";
    Result<SessionDesign> failed = repair_loaded_design(saved, catalog, report);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "a stock needs an id");
    EXPECT_EQ(report.size(), 1u);  // the repair of T stays reported
  }
  {
    RepairReport report;
    document::Design saved = design_of({});
    saved.stocks = {{"", "", {}, {}}};
    Result<SessionDesign> failed = repair_loaded_design(saved, catalog, report);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "a stock needs an id");
  }
  {
    RepairReport report;
    document::Design saved = design_of({});
    // Both entries are well formed; it is the shared id that fails the open, since an item naming
    // oak could mean either.
    saved.stocks = {{"oak", "", {}, {}}, {"oak", "", {}, {}}};
    Result<SessionDesign> failed = repair_loaded_design(saved, catalog, report);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "two stocks are oak");
  }
  {
    RepairReport report;
    // The ghost in the middle is kept aside, so the box saved at position 2 moves up to 1.
    document::Design saved = design_of({saved_item("box", {}), saved_item("ghost", {}), saved_item("box", {})});
    saved.layout = {{"0/side#0", 0, 1, 2, 0}, {"2/side#0", 1, 3, 4, 90}, {"1/side#0", 0, 5, 6, 0}};
    Result<SessionDesign> fine = repair_loaded_design(saved, catalog, report);
    ASSERT_TRUE(fine) << fine.error().message;
    // Three placements were saved. The one for item 1 leaves with the ghost, and the other two
    // remain.
    EXPECT_EQ(fine->layout.size(), 2u);
    saved.layout = {{"0/side#0", 0, 1, 2, 0}, {"0/side#0", 1, 3, 4, 90}};
    // The open adds to whatever report it is given, so it is emptied before each further attempt.
    report.clear();
    Result<SessionDesign> failed = repair_loaded_design(saved, catalog, report);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "piece placed more than once: 0/side#0");
    // Two names of one piece meet once the kept-aside item closes the gap.
    saved.layout = {{"2/side#0", 0, 1, 2, 0}, {"0/side#0", 1, 3, 4, 90}, {"02/side#0", 0, 5, 6, 0}};
    report.clear();
    // Both 2/side#0 and 02/side#0 are read as item 2 and become 1/side#0, since item 2 moves up
    // one place. As saved, the three names all differ, so the clash can be seen only after the
    // renaming, and the error gives the new name.
    failed = repair_loaded_design(saved, catalog, report);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "piece placed more than once: 1/side#0");
  }
}

TEST(RepairLoadedDesign, StockSettingsOnItemsAreReportedAgainstTheJobStock) {
  const Catalog catalog = test_catalog();
  RepairReport report;
  // KERF equals the stock's value and is dropped from the item; TOOL is unknown to the stock and
  // moves there. The lower-case t is not taken for the stock key T.
  document::Design saved = design_of({saved_item("tray", {{"KERF", 0.2}, {"TOOL", 6}, {"t", 3}}),
                            saved_item("tray", {{"TOOL", 4}, {"T", document::ParamValue::List{3, 4}}})},
                           {{"KERF", 0.2}, {"T", 6}});
  SessionDesign design = opened(saved, catalog, report);
  // The check of the items may add findings after these, so at least four are required and the
  // first four compared.
  ASSERT_GE(report.size(), 4u);
  const RepairReport first(report.begin(), report.begin() + 4);
  EXPECT_EQ(first, (RepairReport{
                       issue(0, std::nullopt, "KERF", "same as the job stock; removed from the item",
                             IssueKind::STOCK_PARAM_ON_ITEM),
                       issue(0, std::nullopt, "TOOL", "6 moved to the job stock", IssueKind::STOCK_PARAM_ON_ITEM),
                       issue(1, std::nullopt, "TOOL", "the job stock sets 6; the item's 4 kept aside",
                             IssueKind::STOCK_PARAM_ON_ITEM),
                       issue(1, std::nullopt, "T", "the job stock sets 6; the item's [3, 4] kept aside",
                             IssueKind::STOCK_PARAM_ON_ITEM),
                   }));
  // TOOL is 6 because the first item supplied it, so the second item's 4 met a stock that already
  // had a value. The order of the items decides which value wins.
  EXPECT_EQ(design.stocks[0].params.values(), (mark_base::Settings::Map{{"KERF", 0.2}, {"T", 6}, {"TOOL", 6}}));
  EXPECT_TRUE(lost_values(saved, design).empty());
}

// One way the maker values on the job stock can be shared out. An item kept aside has no entry in
// item_values, which is why the ghost row expects a single empty set for the tray.
struct MakerCase {
  std::string what;
  document::ParamSet stock;
  document::ParamSet stock_retained;
  std::vector<document::CutListItem> items;
  std::vector<document::ParamSet> item_values;  // of the cut-list items, in order
  document::ParamSet retained;                  // the job stock's, after the open
  std::vector<std::string> dropped = {};  // the values the open reports as dropped
};

TEST(RepairLoadedDesign, MakerFieldsGoToTheItemsThatReadThem) {
  const Catalog catalog = test_catalog();
  // The stock's value goes to a reader that has none of its own; if no item takes it, it moves to
  // the stock's retained set. With Ann on the stock and Bo on the box, the box keeps Bo and Ann is
  // retained. Where the retained set already holds the key, the older logo stays and the newer one
  // is the single dropped value in these cases.
  const MakerCase cases[] = {
      {"a reader that sets none receives the stock's",
       {{"MAKER_NAME", "Ann"}},
       {},
       {saved_item("box", {{"W", 90}})},
       {{{"W", 90}, {"MAKER_NAME", "Ann"}}},
       {}},
      {"a reader that sets its own keeps it, and the stock's is kept aside",
       {{"MAKER_NAME", "Ann"}},
       {},
       {saved_item("box", {{"MAKER_NAME", "Bo"}})},
       {{{"MAKER_NAME", "Bo"}}},
       {{"MAKER_NAME", "Ann"}}},
      {"no reader: kept aside on the stock",
       {{"MAKER_LOGO", "logo.svg"}},
       {},
       {saved_item("tray", {})},
       {{}},
       {{"MAKER_LOGO", "logo.svg"}}},
      {"no reader, the stock's retained set already holds the key",
       {{"MAKER_LOGO", "logo.svg"}},
       {{"MAKER_LOGO", "old.svg"}},
       {saved_item("tray", {})},
       {{}},
       {{"MAKER_LOGO", "old.svg"}},
       {"MAKER_LOGO=logo.svg"}},
      {"a field no product reads stays on the stock beside one that is handed out",
       {{"MAKER_LOGO", "logo.svg"}, {"MAKER_NAME", "Ann"}},
       {},
       {saved_item("box", {}), saved_item("tray", {})},
       {{{"MAKER_NAME", "Ann"}}, {}},
       {{"MAKER_LOGO", "logo.svg"}}},
      {"an unknown product receives none",
       {{"MAKER_NAME", "Ann"}},
       {},
       {saved_item("ghost", {}), saved_item("tray", {})},
       {{}},
       {{"MAKER_NAME", "Ann"}}},
      {"no maker fields", {{"T", 6}}, {}, {saved_item("box", {})}, {{}}, {}},
  };
  for (const MakerCase& each : cases) {
    RepairReport report;
    document::Design saved = design_of(each.items, each.stock);
    saved.stock.retained = each.stock_retained;
    SessionDesign design = opened(saved, catalog, report);
    ASSERT_EQ(design.items.size(), each.item_values.size()) << each.what;
    for (std::size_t i = 0; i < design.items.size(); ++i) {
      mark_base::Settings::Map expected;
      for (const auto& [key, value] : each.item_values[i]) expected.emplace(key, value);
      EXPECT_EQ(design.items[i].params.values(), expected) << each.what;
    }
    // Whether handed out, retained or dropped, a maker field must be gone from the job stock's own
    // values after the open.
    for (std::string_view key : kMakerKeys) EXPECT_EQ(design.stocks[0].params.find(key), nullptr) << each.what;
    EXPECT_EQ(design.retained_stock, each.retained) << each.what;
    // Moving a maker field is not a fault of the design, so neither of these kinds may appear.
    // Other kinds may, such as the unknown product of the ghost row.
    for (const RepairIssue& found : report) {
      EXPECT_NE(found.kind, IssueKind::STOCK_PARAM_ON_ITEM) << each.what;
      EXPECT_NE(found.kind, IssueKind::INVALID_VALUE) << each.what;
    }
    EXPECT_EQ(lost_values(saved, design), each.dropped) << each.what;
  }
}

TEST(RepairLoadedDesign, KeptAsideItemsTakeTheirFindingsAndPlacementsAlong) {
  const Catalog catalog = test_catalog();
  RepairReport report;
  // A, B (an unknown product, with a stock key), C (quantity 0), D (refused
  // whatever is repaired), E (locked pack).
  document::CutListItem broken = saved_item("box", {{"BROKEN", 1}}, -1);
  // The decal's text names BROKEN, so the value counts as read and is not swept off as unknown.
  // The box's check then sees it on each trial build and refuses the item.
  broken.decals = {document::Decal::create("lid", "text", "{BROKEN}", 0, 0, 10, 10, 0, "")};
  document::Design saved = design_of({saved_item("box", {{"W", 90}}), saved_item("ghost", {{"KERF", 0.3}, {"X", 1}}, 0),
                            saved_item("tray", {{"D", 20}}, 0), broken, saved_item("lamp", {})});
  saved.layout = {{"2/side#1", 0, 1, 2, 90}, {"1/lid#0", 0, 3, 4, 0},     {"side#2", 1, 0, 0, 0},
                  {"9/x#0", 0, 0, 0, 0},     {"+1/a#0", 0, 0, 0, 0},     {"3/front/left#1", 2, 5, 5, 180},
                  {"1/a#b#3", 1, 7, 7, 0},   {"99999999999/side#1", 0, 0, 0, 0}};
  ItemPass pass;
  {
    // The pass is run once by itself to look at its position map. It has its own report and stock
    // because it adds to both: the ghost's KERF, for one, moves to the stock.
    RepairReport probe;
    document::ParamSet no_maker;
    std::vector<std::string> handed;
    mark_base::Settings stock;
    pass = run_item_pass(saved.items, catalog, stock, no_maker, handed, probe);
    // Zero or more is the item's new index on the cut list; a negative number n stands for
    // kept-aside item -n - 1. So saved item 2 becomes item 1, and the -2 of saved item 3 means
    // kept-aside item 1.
    EXPECT_EQ(pass.position_map, (std::vector<std::int64_t>{0, -1, 1, -2, -3}));
  }
  SessionDesign design = opened(saved, catalog, report);
  // The tray's quantity finding carries 1, its new index, not the 2 it was saved at. The refused
  // box had its quantity finding before it was set aside, and that finding follows it to
  // kept-aside item 1.
  EXPECT_EQ(report, (RepairReport{
                        issue(1, std::nullopt, "KERF", "0.3 moved to the job stock", IssueKind::STOCK_PARAM_ON_ITEM),
                        issue(std::nullopt, 0, "ghost", "no such product; the item is kept aside",
                              IssueKind::UNKNOWN_PRODUCT),
                        issue(1, std::nullopt, "quantity", "0 is below 1; the original kept aside",
                              IssueKind::INVALID_VALUE),
                        issue(std::nullopt, 1, "quantity", "-1 is below 1; the original kept aside",
                              IssueKind::INVALID_VALUE),
                        issue(std::nullopt, 1, "box",
                              "box: the BROKEN mark cannot be cut; not valid even at its defaults on this stock; the "
                              "item is kept aside",
                              IssueKind::INVALID_ITEM),
                        issue(std::nullopt, 2, "lamp",
                              "needs the Lights pack (lights), which is not enabled; the item is kept aside",
                              IssueKind::LOCKED_PACK),
                    }));
  ASSERT_EQ(design.items.size(), 2u);
  ASSERT_EQ(design.kept_aside.size(), 3u);
  EXPECT_EQ(design.kept_aside[0].product, "ghost");
  // KERF was moved to the job stock, yet the kept-aside item shows it again: its original was
  // retained and laid back, so the item reads as saved.
  EXPECT_EQ(design.kept_aside[0].params, (document::ParamSet{{"KERF", 0.3}, {"X", 1}}));
  EXPECT_EQ(design.kept_aside[1].params, (document::ParamSet{{"BROKEN", 1}}));  // as saved
  EXPECT_EQ(design.kept_aside[1].decals, broken.decals);
  // The tray's placement changes from 2 to 1 with its item. The rest stay as written, because
  // their names do not lead to a saved item: one has no position, 9 lies past the five items, +1
  // is not accepted as a number, and the last is far out of range.
  EXPECT_EQ(design.layout, (std::vector<document::PiecePose>{{"1/side#1", 0, 1, 2, 90},
                                                   {"side#2", 1, 0, 0, 0},
                                                   {"9/x#0", 0, 0, 0, 0},
                                                   {"+1/a#0", 0, 0, 0, 0},
                                                   {"99999999999/side#1", 0, 0, 0, 0}}));
  // A kept-aside item names its own pieces as item 0. Only the part before the first slash is
  // replaced, so further slashes and hash signs in the piece name survive.
  EXPECT_EQ(design.kept_aside[0].layout,
            (std::vector<document::PiecePose>{{"0/lid#0", 0, 3, 4, 0}, {"0/a#b#3", 1, 7, 7, 0}}));
  EXPECT_EQ(design.kept_aside[1].layout, (std::vector<document::PiecePose>{{"0/front/left#1", 2, 5, 5, 180}}));
  EXPECT_TRUE(design.kept_aside[2].layout.empty());
  EXPECT_TRUE(lost_values(saved, design).empty());
}

TEST(RepairLoadedDesign, EveryItemKeptAside) {
  const Catalog catalog = test_catalog();
  std::vector<document::CutListItem> items = {saved_item("ghost", {}), saved_item("dice", {}), saved_item("lamp", {})};
  RepairReport report;
  document::ParamSet maker;
  std::vector<std::string> handed;
  mark_base::Settings stock;
  ItemPass pass = run_item_pass(items, catalog, stock, maker, handed, report);
  // Kept-aside items count from -1 because 0 already means the first place on the cut list.
  EXPECT_EQ(pass.position_map, (std::vector<std::int64_t>{-1, -2, -3}));
  EXPECT_TRUE(pass.items.empty());
  ASSERT_EQ(report.size(), 3u);
  // Each finding must be tied to its own item, even though no item is left on the cut list.
  for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(report[k].kept_aside, std::optional<std::uint32_t>(k));
}

TEST(RepairLoadedDesign, FitsStocksAndRolesFollowTheItems) {
  const Catalog catalog = test_catalog();
  // A tray that sits in item 0 of whichever cut list it is placed on.
  const auto lid = [] {
    document::CutListItem item = saved_item("tray", {});
    item.fits_in = 0;
    item.stacked = true;
    return item;
  };
  struct Case {
    std::string what;
    std::vector<document::CutListItem> items;
    std::vector<std::optional<std::size_t>> fits;
  };
  // A fit survives only if its target stays on the cut list. With the ghost at 0 the lid loses its
  // fit, although another tray then moves into reach; with the ghost last, the lid still points at
  // the box. A fit to the item itself or past the end is cleared.
  const Case cases[] = {
      {"the box kept aside", {saved_item("ghost", {}), lid(), saved_item("tray", {})}, {std::nullopt, std::nullopt}},
      {"the tray kept aside", {saved_item("box", {}), lid(), saved_item("ghost", {})}, {std::nullopt, 0}},
      {"a fit to itself", {[] {
                             document::CutListItem self = saved_item("tray", {});
                             self.fits_in = 0;
                             return self;
                           }()},
       {std::nullopt}},
      {"a fit beyond the items", {[] {
                                    document::CutListItem far = saved_item("tray", {});
                                    far.fits_in = 7;
                                    return far;
                                  }()},
       {std::nullopt}},
  };
  for (const Case& each : cases) {
    RepairReport report;
    SessionDesign design = opened(design_of(each.items), catalog, report);
    ASSERT_EQ(design.items.size(), each.fits.size()) << each.what;
    for (std::size_t i = 0; i < each.fits.size(); ++i) EXPECT_EQ(design.items[i].fits_in, each.fits[i]) << each.what;
    // Clearing a fit is done without a finding of this kind, unlike the missing stocks checked
    // below.
    for (const RepairIssue& found : report) EXPECT_NE(found.kind, IssueKind::MISSING_REFERENCE) << each.what;
  }

  RepairReport report;
  document::CutListItem box = saved_item("box", {});
  box.stock = "walnut";
  // Three outcomes in one map: walls names a known role and a known stock and stays, lid names a
  // stock that does not exist, and base is no role of the box, so it goes although oak exists. The
  // finding for base comes before the one for lid, despite being written last here.
  box.stock_roles = {{"walls", "oak"}, {"lid", "cherry"}, {"base", "oak"}};
  document::CutListItem tray = saved_item("tray", {});
  tray.stock = "oak";
  tray.fill_finish = document::FillFinish::Outline;
  document::Design saved = design_of({box, tray});
  saved.stocks = {{"oak", "", {}, {}}};
  SessionDesign design = opened(saved, catalog, report);
  EXPECT_EQ(report, (RepairReport{
                        issue(0, std::nullopt, "stock", "no stock walnut; the item is cut from the default",
                              IssueKind::MISSING_REFERENCE),
                        issue(0, std::nullopt, "stock role", "no stock role base; dropped",
                              IssueKind::MISSING_REFERENCE),
                        issue(0, std::nullopt, "stock role",
                              "no stock cherry; the lid role is cut from the item's stock",
                              IssueKind::MISSING_REFERENCE),
                    }));
  ASSERT_EQ(design.items.size(), 2u);
  EXPECT_EQ(design.items[0].stock, std::nullopt);
  EXPECT_EQ(design.items[0].stock_roles, (std::map<std::string, std::string>{{"walls", "oak"}}));
  EXPECT_EQ(design.items[1].stock, std::optional<std::string>("oak"));
  // The finish is a plain choice on the item, and it must come through the repair along with the
  // stock.
  EXPECT_EQ(design.items[1].fill_finish, document::FillFinish::Outline);
}

TEST(RepairLoadedDesign, AProductThatThrowsKeepsOnlyItsItemAside) {
  FakeProductDef box = box_def();
  // SERIAL, read by a decal, is never reset: no repair saves the item.
  box.check = [](const mark_base::Settings& settings) -> Status {
    if (settings.find("SERIAL") != nullptr) throw std::logic_error("the box came apart");
    return ok();
  };
  const Catalog catalog = test_catalog(box);
  RepairReport report;
  // Resetting W cannot help, since the throw depends on SERIAL alone, so the trial repairs run out
  // and the item is kept aside.
  document::CutListItem serial = saved_item("box", {{"W", 66}, {"SERIAL", 7}});
  serial.decals = {document::Decal::create("lid", "text", "No. {SERIAL}", 0, 0, 10, 10, 0, "")};
  // The second box has no SERIAL and must open normally, which shows that the throw stays with the
  // item that caused it.
  document::Design saved = design_of({serial, saved_item("box", {{"W", 90}})});
  SessionDesign design = opened(saved, catalog, report);
  ASSERT_EQ(design.items.size(), 1u);
  ASSERT_EQ(design.kept_aside.size(), 1u);
  EXPECT_EQ(report, (RepairReport{issue(std::nullopt, 0, "box",
                                        "the product failed while checking the item: the box came apart; not valid "
                                        "even at its defaults on this stock; the item is kept aside",
                                        IssueKind::INVALID_ITEM)}));
  // Keeping the item aside whole loses nothing: W and SERIAL are both still found on the
  // kept-aside copy.
  EXPECT_TRUE(lost_values(saved, design).empty());
}

}  // namespace
}  // namespace kolvo::design::repair
