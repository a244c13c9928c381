// The panel export over real sessions and nests: panel folders and the
// sorting of sheets into them, the order and serial numbers, the item panel
// parts with their labels, the "comes off" lines, numbering across stocks,
// the panel choice, and the failures a stock's nest or layout hands on.
#include "server/export/panels/panel_export.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "job/board_layout_marks.h"
#include "part/piece_name.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/lookups/lookups.h"
#include "server/export/panels/stock_panels.h"
#include "server/export/panels/tests/export_session.h"
#include "server/export/text/panel_texts.h"

namespace kolvo::server {
namespace panel_export_test {

using testing::ExportSession;
using testing::item_of;
using testing::tag;
using testing::tray;

// A folder is the literal prefix "panel-" plus a run of ASCII digits, and it counts only when
// another character follows the digits. So "panel-7x" gives "panel-7", while a bare "panel-12"
// gives nothing. The digits are kept as text, so "panel-007" keeps its zeros, and the prefix is
// matched with its case.
TEST(PanelExport, PanelFolderOfASheetName) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"panel-12-cut.svg", "panel-12"},
      {"panel-1-cut.svg", "panel-1"},
      {"panel-3-setup.txt", "panel-3"},
      {"panel-7x", "panel-7"},
      {"panel-007-a", "panel-007"},
      {"panel-12", std::nullopt},
      {"panel-", std::nullopt},
      {"panel", std::nullopt},
      {"panel-x.svg", std::nullopt},
      {"panel--cut.svg", std::nullopt},
      {"panelx-1", std::nullopt},
      {"Panel-1-cut.svg", std::nullopt},
      {"pins.svg", std::nullopt},
      {"panel-3\u0663-cut.svg", "panel-3"},  // an Arabic-Indic digit ends the number
      {"panel-\u0663-cut.svg", std::nullopt},
  };
  for (const auto& [name, folder] : cases) EXPECT_EQ(panel_folder_of(name), folder) << name;
}

TEST(PanelExport, SheetsGoToThePanelOfTheirFolderInOrder) {
  // The panels get their names by hand because no nest runs here: the sorting is tried on bare
  // summaries, with file contents of one letter that show which sheet landed where.
  std::vector<PanelSummary> panels(3);
  for (int i = 0; i < 3; ++i) panels[i].name = "panel-" + std::to_string(i + 1);
  // A sheet of panel-12 when the panels are 1 to 3 stops the sorting.
  const auto stopped = place_panel_sheets(panels, {{"panel-2-cut.svg", "a"}, {"panel-12-cut.svg", "d"}});
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, "panel-12-cut.svg is no panel's sheet");
  // A fresh set is used because the stopped call met a good sheet before the bad one and may have
  // left it in the first set. The exact file lists below have to start from empty panels.
  std::vector<PanelSummary> fresh(3);
  for (int i = 0; i < 3; ++i) fresh[i].name = "panel-" + std::to_string(i + 1);
  ASSERT_TRUE(place_panel_sheets(fresh, {{"panel-2-cut.svg", "a"}, {"panel-1-cut.svg", "b"}, {"panel-2-x.svg", "c"}}));
  // Sheets keep the order they came in within their panel: "a" and "c" both go to panel-2 in that
  // order, although panel-1's sheet stood between them. A panel without sheets is no failure.
  EXPECT_EQ(fresh[0].files, (std::vector<BundleFile>{{"panel-1-cut.svg", "b"}}));
  EXPECT_EQ(fresh[1].files, (std::vector<BundleFile>{{"panel-2-cut.svg", "a"}, {"panel-2-x.svg", "c"}}));
  EXPECT_TRUE(fresh[2].files.empty());
  // Two kinds of misfit give the same message. "pins.svg", "panel-7" and "panel--cut.svg" have no
  // panel folder in their name, while "panel-7-cut.svg" has one that none of the three panels
  // bears.
  for (const char* name : {"pins.svg", "panel-7", "panel-7-cut.svg", "panel--cut.svg"}) {
    const auto placed = place_panel_sheets(fresh, {{name, ""}});
    ASSERT_FALSE(placed) << name;
    EXPECT_EQ(placed.error(), EditFailure::invalid(std::string(name) + " is no panel's sheet"));
  }
}

TEST(PanelExport, NumbersBlockRepeatsBlanksAndOrder) {
  ExportSession s;
  // The item is taken by value, so the change is made on the lambda's own copy, which is then
  // returned and can be put straight into a list.
  const auto with_serial = [](StoredItem item, mark_base::SettingValue serial) {
    item.body.params.set("SERIAL_NO", std::move(serial));
    return item;
  };
  {
    // The lock lives in its own block so that it is released before numbers_block is called with
    // the same session.
    std::lock_guard lock(s.session->mutex);
    s.session->state.items = {with_serial(item_of("a", tray()), "  7 "), item_of("b", tray(), "1042"),
                              with_serial(item_of("c", tray(), "1042"), 12.0), with_serial(item_of("d", tag()), "   "),
                              with_serial(item_of("e", tag()), 2.5), item_of("f", tag(), "77"),
                              with_serial(item_of("g", tag()), "7")};
  }
  // Order numbers come first and are listed once: 1042 stands on items b and c but prints once.
  // Serials follow in item order and do repeat, so the 7 of a and the 7 of g both appear. Spaces
  // round a serial are trimmed, a blank one is dropped, and the number 12.0 prints as 12 while 2.5
  // keeps its fraction.
  EXPECT_EQ(numbers_block(*s.session), "Order No. 1042\nOrder No. 77\nSerial No. 7\nSerial No. 12\nSerial No. 2.5\n"
                                       "Serial No. 7");
  {
    std::lock_guard lock(s.session->mutex);
    s.session->state.items = {item_of("a", tray()), with_serial(item_of("b", tag()), "")};
  }
  // An item without a serial and one with an empty serial are treated alike, and with no order
  // numbers either the block is an empty string.
  EXPECT_EQ(numbers_block(*s.session), "");
  {
    std::lock_guard lock(s.session->mutex);
    // A quantity turns one serial into a range of that many numbers, both ends included: 0098 with
    // quantity 3 covers 0098, 0099 and 0100. The width of four digits is kept across the carry.
    StoredItem run = with_serial(item_of("a", tray()), "0098");
    run.body.quantity = 3;
    StoredItem lettered = with_serial(item_of("b", tray()), "\u0416\u0443\u043a7");
    lettered.body.quantity = 2;
    s.session->state.items = {run, lettered};
  }
  // A serial counts in its trailing digits, its letters kept.
  EXPECT_EQ(numbers_block(*s.session), "Serial No. 0098 to 0100\nSerial No. \u0416\u0443\u043a7 to \u0416\u0443\u043a8");
  // The design's parameters are copied out; the copy does not follow later edits.
  document::ParamSet params = design_params_copy(*s.session);
  EXPECT_EQ(params, testing::board_params(400, 300));
  {
    std::lock_guard lock(s.session->mutex);
    s.session->state.stocks.default_params.insert_or_assign("T", 9.0);
  }
  // The copy taken before the edit still holds the thickness of 6.0, and a copy taken after it
  // holds 9.0, so a caller can go on using its copy without the session's lock.
  EXPECT_EQ(*params.find("T"), mark_base::SettingValue(6.0));
  EXPECT_EQ(*design_params_copy(*s.session).find("T"), mark_base::SettingValue(9.0));
}

// Where every piece of every stock's job lies: panel (from 0) and name.
std::map<std::int32_t, std::vector<part::PieceName>> pieces_by_panel(DesignSession& session) {
  std::map<std::int32_t, std::vector<part::PieceName>> out;
  auto stocks = session_stock_list(session);
  EXPECT_TRUE(stocks);
  // Counts the boards of the stocks already walked, which makes the keys run on from stock to
  // stock. If the first stock has two boards, the first board of the second stock gets key 2, the
  // panel named panel-3.
  std::int32_t offset = 0;
  for (const document::Stock& stock : *stocks) {
    auto job = await_stock_job(session, stock.id);
    // gtest's ASSERT macros need a function returning void, so the failure is recorded with EXPECT
    // and the next line leaves early with the pieces gathered so far.
    EXPECT_TRUE(job) << (job ? "" : job.error().text());
    if (!job) return out;
    // A key is created by the first piece pushed under it, so a board without placements would
    // have no entry. Tests that compare the size of this map with the number of panels rely on
    // each board holding a piece.
    for (std::size_t b = 0; b < (*job)->boards.size(); ++b)
      for (const nest::Placement& p : (*job)->boards[b].placements)
        out[offset + static_cast<std::int32_t>(b)].push_back(*part::parse_piece_id((*job)->parts[p.part].label));
    offset += static_cast<std::int32_t>((*job)->boards.size());
  }
  return out;
}

TEST(PanelExport, TheTrayLineNamesEachPartOnceWithItsPieces) {
  ExportSession s;  // one 400 x 300 laser board takes everything
  s.edit([](DesignState& state) { state.items = {item_of("tag", tag()), item_of("tray", tray(), "1042")}; });
  const auto job = build_panel_export(*s.session, std::nullopt);
  ASSERT_TRUE(job) << job.error().text();
  ASSERT_EQ(job->panels.size(), 1u);
  const PanelSummary& panel = job->panels[0];
  EXPECT_EQ(panel.name, "panel-1");
  EXPECT_EQ(panel.stock_key, "stock-1");
  // With one unnamed stock there is nothing to tell apart and the panel carries no stock name. The
  // two-stock test below expects one on every panel.
  EXPECT_FALSE(panel.stock_name);
  // The nest places the long walls (the larger plates) first.
  EXPECT_EQ(panel.comes_off, (std::vector<std::string>{"Item 1 (Tag): tag (1)",
                                                       "Item 2 (Tray): long wall \u00d72 (2-1, 2-2); base (2)"}));
  EXPECT_EQ(job->numbers, "Order No. 1042");
  // The stem joins the item's number with its name in lower case and dashes, and the order number
  // is added to the line only for the item that has one.
  EXPECT_EQ(job->items, (std::vector<ItemLine>{{"item-1-tag-01", "Item 1: Tag \u00d71", {"panel-1"}, {}},
                                               {"item-2-tray", "Item 2: Tray \u00d71, order 1042", {"panel-1"}, {}}}));
  std::vector<std::string> names;
  for (const BundleFile& f : panel.files) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"panel-1-cut.svg", "panel-1-engrave.svg", "panel-1-combined.svg",
                                             "panel-1-skeleton.svg"}));
  EXPECT_NE(panel.setup.find("Stock: "), std::string::npos) << panel.setup;
}

TEST(PanelExport, TwoStocksNumberOnAndLabelTheirPanels) {
  ExportSession s(testing::board_params(200, 150));
  s.edit([](DesignState& state) {
    state.stocks.others.push_back({"stock-2", "", testing::board_settings(180, 140)});
    // The lambda is called on the spot: it copies the settings into a map, changes the material
    // and wraps the map again. The stock itself has an empty name, so its label has to be built
    // from material and thickness, "MDF 6 mm".
    state.stocks.others.back().params = [] {
      mark_base::Settings::Map map = testing::board_settings(180, 140).values();
      map.insert_or_assign("MATERIAL", "MDF");
      return mark_base::Settings(std::move(map));
    }();
    state.stocks.default_name = "Shelf ply";
    StoredItem second = item_of("b", tray(), "", 3);
    second.body.stock = "stock-2";
    // The item of stock-2 stands between two items of stock-1. Panels are therefore grouped by
    // stock while item numbers follow this list, so b is Item 2 although its panels come last.
    state.items = {item_of("a", tray(), "", 2), second, item_of("c", tag())};
  });
  const auto job = build_panel_export(*s.session, std::nullopt);
  ASSERT_TRUE(job) << job.error().text();
  const auto placed = pieces_by_panel(*s.session);
  ASSERT_EQ(job->panels.size(), placed.size());
  ASSERT_GE(job->panels.size(), 3u);

  std::size_t first_stock = 0;
  // Adding the comparison counts the panels of stock-1. The count is then used as a boundary:
  // indexes below it must belong to stock-1 and the rest to stock-2.
  for (const PanelSummary& p : job->panels) first_stock += p.stock_key == "stock-1";
  ASSERT_GE(first_stock, 1u);
  for (std::size_t i = 0; i < job->panels.size(); ++i) {
    const PanelSummary& p = job->panels[i];
    const std::string name = "panel-" + std::to_string(i + 1);
    EXPECT_EQ(p.name, name);
    EXPECT_EQ(p.stock_key, i < first_stock ? "stock-1" : "stock-2");
    EXPECT_EQ(p.stock_name, i < first_stock ? "Shelf ply" : "MDF 6 mm");
    ASSERT_FALSE(p.files.empty());
    // Finding the text at position 0 is a prefix test. The dash belongs to the prefix so that
    // panel-1 does not accept a file of panel-10.
    for (const BundleFile& f : p.files) EXPECT_EQ(f.name.rfind(name + "-", 0), 0u) << f.name;
    EXPECT_EQ(p.files[0].name, name + "-cut.svg");
  }

  // Every placed piece is in exactly one line of its panel, under its item,
  // its label bare when the item has one copy of its part.
  std::map<std::size_t, std::map<std::string, std::uint32_t>> copies;
  // Copies are counted over the whole job before any line is checked, because a label depends on
  // the total and not on what shares its panel. The two bases of item 1 are 1-1 and 1-2 even when
  // they lie on different boards.
  for (const auto& [panel, names] : placed)
    for (const part::PieceName& n : names) copies[n.item][n.part]++;
  for (const auto& [panel, names] : placed) {
    const std::vector<std::string>& lines = job->panels[static_cast<std::size_t>(panel)].comes_off;
    for (const part::PieceName& n : names) {
      const std::string item = std::to_string(n.item + 1);
      const std::string label = copies[n.item][n.part] > 1 ? item + "-" + std::to_string(n.copy + 1) : item;
      std::size_t found = 0;
      for (const std::string& line : lines) {
        // The opening bracket after the number keeps Item 1 from matching the line of Item 10.
        if (line.rfind("Item " + item + " (", 0) != 0) continue;
        const std::string part = n.part == "long_wall" ? "long wall" : n.part;
        // A part has two written forms: alone, as in "base (2)", or with a count and a list, as in
        // "long wall ×2 (2-1, 2-2)". In the list the label is searched with its neighbouring
        // bracket, space or comma, so that 2-1 is not found inside a longer label.
        const bool one = line.find(part + " (" + label + ")") != std::string::npos;
        const bool among = line.find(part + " \u00d7") != std::string::npos &&
                           (line.find("(" + label + ",") != std::string::npos ||
                            line.find(" " + label + ",") != std::string::npos ||
                            line.find(" " + label + ")") != std::string::npos ||
                            line.find("(" + label + ")") != std::string::npos);
        found += one || among;
      }
      EXPECT_EQ(found, 1u) << "panel " << panel + 1 << ": " << n.item << "/" << n.part << "#" << n.copy;
    }
  }
  // The second stock's tray ×3 has six long walls: labelled 2-1 … 2-6.
  std::set<std::string> labels;
  const auto parts = item_panel_parts(*s.session, std::nullopt);
  ASSERT_TRUE(parts);
  // Item and panel indexes count from 0 here, so entry 1 is item b and its labels begin with 2.
  // The labels are collected over its panels because the six walls need not share a board.
  for (const ItemPanels& entry : *parts)
    if (entry.item == 1)
      for (const ItemPanel& panel : entry.panels) {
        EXPECT_GE(panel.panel, static_cast<std::int32_t>(first_stock));
        for (const PanelPart& part : panel.parts)
          if (part.name == "long_wall") labels.insert(part.labels.begin(), part.labels.end());
      }
  EXPECT_EQ(labels, (std::set<std::string>{"2-1", "2-2", "2-3", "2-4", "2-5", "2-6"}));

  // The texts: a README with a heading per stock and each panel's stock line.
  const std::vector<BundleFile> texts = export_panel_texts(*job, std::nullopt, GcodeNotAsked{});
  // One setup text per panel plus the README, which comes last.
  ASSERT_EQ(texts.size(), job->panels.size() + 1);
  EXPECT_NE(texts.back().content.find("\nShelf ply\n\npanel-1/  "), std::string::npos) << texts.back().content;
  EXPECT_NE(texts.back().content.find("\nMDF 6 mm\n\npanel-" + std::to_string(first_stock + 1) + "/  "),
            std::string::npos);
}

// A second stock of one piece: before, both stocks' boards counted from 1 and
// the one-piece board carried no number; now every board reads its folder's.
TEST(PanelExport, EveryBoardReadsTheNumberOfItsPanelFolder) {
  ExportSession s(testing::board_params(200, 150));
  s.edit([](DesignState& state) {
    state.stocks.others.push_back({"stock-2", "", testing::board_settings(180, 140)});
    StoredItem second = item_of("b", tag());
    second.body.stock = "stock-2";
    state.items = {item_of("a", tray(), "", 2), second};
  });
  const auto job = build_panel_export(*s.session, std::nullopt);
  ASSERT_TRUE(job) << job.error().text();
  const std::size_t panels = job->panels.size();
  ASSERT_GE(panels, 3u);
  std::set<std::string> seen;
  for (std::size_t i = 0; i < panels; ++i) {
    const std::string n = std::to_string(i + 1);
    for (const BundleFile& f : job->panels[i].files) {
      if (!f.name.ends_with("-combined.svg")) continue;
      // The loop runs one past the last panel. Each combined sheet must hold the label id of its
      // own panel and of no other number tried, so a leftover number from the stock's own count
      // would show.
      for (std::size_t k = 1; k <= panels + 1; ++k) {
        const bool own = std::to_string(k) == n;
        EXPECT_EQ(f.content.find("id=\"panel-" + std::to_string(k) + "-label-0\"") != std::string::npos, own)
            << f.name << " label of panel " << k;
      }
      seen.insert(f.name);
    }
  }
  // Guards against an empty check: the loop above skips other sheets, so it would pass without
  // having seen a combined one.
  EXPECT_EQ(seen.size(), panels);

  // The one-piece stock's board left room for the whole job's counter: its
  // renumbered line stays inside the strip kept clear beside the datum.
  const auto second = await_stock_job(*s.session, "stock-2");
  ASSERT_TRUE(second);
  const job::JobNest& nested = **second;
  ASSERT_EQ(nested.boards.size(), 1u);
  // The count is checked before the strip is taken by its index, the second of the two keep-outs.
  ASSERT_EQ(nested.sheet.keep_outs.size(), 2u);
  const nest::KeepOut strip = nested.sheet.keep_outs[1];
  // The nest numbered its single board 1 of 1. Renumbering turns this into the last panel of the
  // whole job, for example 3 of 3, and that is the line that has to fit.
  const auto marks = job::renumber_board_label(nested.board_marks[0], 1, 1, panels, panels);
  bool labelled = false;
  for (const document::BoardMark& mark : marks) {
    if (!mark.id.starts_with("panel-" + std::to_string(panels) + "-label-")) continue;
    labelled = true;
    for (const geometry::Point& p : mark.path.vertices) EXPECT_LE(p.x, strip.x + strip.width) << mark.id;
  }
  EXPECT_TRUE(labelled);
}

TEST(PanelExport, APanelChoiceNarrowsOnlyTheItemsToBuild) {
  ExportSession s(testing::board_params(150, 120));
  s.edit([](DesignState& state) { state.items = {item_of("a", tray()), item_of("b", tag()), item_of("c", tray())}; });
  const auto all = build_panel_export(*s.session, std::nullopt);
  ASSERT_TRUE(all) << all.error().text();
  ASSERT_GE(all->panels.size(), 2u);
  const auto placed = pieces_by_panel(*s.session);
  // Besides two real panels the choices take in 0, one past the last panel and a negative number.
  // Those three match no panel and must leave an empty item list, not a failure.
  for (const std::int64_t choice : {std::int64_t{0}, std::int64_t{1}, std::int64_t{2},
                                    static_cast<std::int64_t>(all->panels.size()) + 1, std::int64_t{-3}}) {
    const auto narrowed = build_panel_export(*s.session, choice);
    ASSERT_TRUE(narrowed) << choice;
    ASSERT_EQ(narrowed->panels.size(), all->panels.size());
    for (std::size_t i = 0; i < all->panels.size(); ++i) {
      EXPECT_EQ(narrowed->panels[i].comes_off, all->panels[i].comes_off);
      EXPECT_EQ(narrowed->panels[i].files, all->panels[i].files);
    }
    std::set<std::size_t> want;
    // The choice counts from 1 and the map from 0, so choice 2 looks under key 1. The set drops
    // repeated pieces of an item and yields the items in ascending order, the order expected of
    // the stems.
    if (auto on = placed.find(static_cast<std::int32_t>(choice - 1)); choice >= 1 && on != placed.end())
      for (const part::PieceName& n : on->second) want.insert(n.item);
    std::vector<std::string> stems;
    for (std::size_t i : want) stems.push_back(item_file_stem(i + 1, i == 1 ? "Tag_01" : "tray"));
    std::vector<std::string> got;
    for (const ItemLine& line : narrowed->items) got.push_back(line.stem);
    EXPECT_EQ(got, stems) << "panel choice " << choice;
  }
  EXPECT_EQ(all->items.size(), 3u);
}

TEST(PanelExport, AStocksStoredNestFailureEndsTheExport) {
  ExportSession s;
  s.edit([](DesignState& state) {
    state.stocks.others.push_back({"stock-2", "", testing::board_settings(300, 200)});
    state.items = {item_of("a", tray())};
  });
  // Waiting for the nest first makes sure the slot exists and is settled before it is overwritten
  // below.
  ASSERT_TRUE(await_stock_job(*s.session, "stock-2"));
  {
    // The second stock's nest failed: its slot keeps the failure for every reader.
    std::lock_guard lock(s.session->mutex);
    NestSlot* slot = s.session->state.nest_slots.find("stock-2");
    ASSERT_NE(slot, nullptr);
    slot->result = nullptr;
    slot->failure = EditFailure::invalid("the nest failed unexpectedly");
  }
  // Choice 1 is a panel of the first stock, whose nest is good, and stock-2 holds no items. The
  // export still fails, since a choice narrows the item list and not the stocks that are read.
  for (const std::optional<std::int64_t> choice : {std::optional<std::int64_t>(), std::optional<std::int64_t>(1)}) {
    const auto job = build_panel_export(*s.session, choice);
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error(), EditFailure::invalid("the nest failed unexpectedly"));
  }
  const auto gone = export_stock_panels(*s.session, "stock-9", 0);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), EditFailure::not_found("no stock stock-9"));
}

TEST(PanelExport, AClosedDesignAnswersDesignClosed) {
  ExportSession s;
  // The item is stored before the design is closed, so the failure below comes from the closing
  // and not from an empty design.
  s.edit([](DesignState& state) { state.items = {item_of("a", tag())}; });
  shut_down_design(*s.session);
  const auto job = build_panel_export(*s.session, std::nullopt);
  ASSERT_FALSE(job);
  EXPECT_EQ(job.error(), EditFailure::design_closed());
}

}  // namespace
}  // namespace kolvo::server
