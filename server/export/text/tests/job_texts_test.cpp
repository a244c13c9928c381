// The operator's texts against golden files (byte for byte, line feeds only):
// one stock, two stocks with their headings, a pinned two-sided panel with
// its run order, a router job scoring veneer, and the README with no G-code
// and with every panel's programs; then the small services as tables.
//
// KOLVO_UPDATE_GOLDEN=1 rewrites the golden files from the code instead; read
// every changed line before committing one.
#include "server/export/text/job_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "server/export/text/panel_texts.h"
#include "server/export/text/setup_notes.h"
#include "tests/support/golden_file.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace job_texts_test {

// The path is joined as plain text from KOLVO_SOURCE_DIR, not from the working directory, so name
// must be a bare file name: "no_gcode.README.txt" ends as "golden/no_gcode.README.txt".
std::string golden_path(const std::string& name) {
  return std::string(KOLVO_SOURCE_DIR) + "/server/export/text/tests/golden/" + name;
}

// The carriage return check stands apart from the comparison, so a stray one is reported even when
// the golden file holds it too. Being an EXPECT, it lets the comparison run after it has failed.
void expect_golden(const std::string& name, const std::string& text) {
  EXPECT_EQ(text.find('\r'), std::string::npos) << name;
  test_support::expect_matches_golden(golden_path(name), text);
}

// The name is built from n, and items and JobProjects refer to panels by that same text, so n must
// agree with the "panel-1" or "panel-2" strings written there.
PanelSummary panel(int n, std::string stock, std::string setup, std::vector<std::string> comes_off = {},
                   std::optional<std::string> stock_name = std::nullopt) {
  PanelSummary p;
  p.name = "panel-" + std::to_string(n);
  p.stock_key = std::move(stock);
  p.setup = std::move(setup);
  p.comes_off = std::move(comes_off);
  p.stock_name = std::move(stock_name);
  return p;
}

// Shared by four tests, so a change here shows in the one_stock, no_gcode and job_projects golden
// files, and can also break the checks that count on exactly two panels.
JobSummary one_stock_job() {
  JobSummary job;
  job.numbers = "Order No. 1042\nSerial No. 7";
  // Panel 1's setup text ends in blank lines, one of them holding a space, and panel 2's in a
  // single line feed, so the golden files fix what becomes of trailing blanks. Panel 2 also has
  // nothing in comes_off.
  job.panels = {panel(1, "stock-1",
                      "Panel panel-1\nStock: 6 mm birch ply\nSheets: panel-1-cut.svg, panel-1-engrave.svg\n\n\n \n",
                      {"Item 1 (Tray): long wall \u00d72 (1-1, 1-2); base (1)", "Item 2 (Tag): tag (2)"}),
                panel(2, "stock-1", "Panel panel-2\nStock: 6 mm birch ply\n")};
  // Item 12 lies on both panels, item 1 on one. In the names handed to list_item_files below,
  // "item-1-trayx.pdf" starts with the tray's stem but runs on with a letter, and the first name
  // lies inside a panel's folder; the README golden records which names end up under which item.
  job.items = {{"item-1-tray", "Item 1: Tray \u00d71, order 1042", {"panel-1"}, {}},
               {"item-12-ur-box-2", "Item 12: Ur Box \u00d73", {"panel-1", "panel-2"}, {}}};
  // A guide for the tray, printed dice for the box; the tray item's stem is
  // a prefix of no other item's names.
  list_item_files(job.items, {"panel-1/panel-1-cut.svg", "item-1-tray.pdf", "item-12-ur-box-2-dice-x12.step",
                              "item-1-trayx.pdf", "item-12-ur-box-2.step", "item-12-ur-box-2-exploded.step"});
  job.warnings = {"panel 1, item 1, base: held by one tab"};
  job.models = true;
  return job;
}

TEST(JobTexts, OneStockGolden) {
  const JobSummary job = one_stock_job();
  expect_golden("one_stock.README.txt", compose_readme(job, std::nullopt, GcodeNotAsked{}));
  expect_golden("one_stock.panel-1.instructions.txt", compose_instructions(job.panels[0], GcodeNotAsked{}));
  expect_golden("one_stock.panel-2.instructions.txt", compose_instructions(job.panels[1], GcodeNotAsked{}));
}

// Four panels on three stock keys: panels 2 and 3 share "s2" and the name "MDF", so the golden
// file shows how panels of one stock stand under a heading.
TEST(JobTexts, TwoStocksGetHeadingsAndTheirStockLines) {
  JobSummary job;
  // The Stock lines vary on purpose for the golden files: panel 2 has a carriage return after its
  // first one and a second one later, panel 3 has nothing after the colon, and panel 4 opens with
  // the line and repeats it.
  job.panels = {panel(1, "s1", "Panel panel-1\nStock: 6 mm birch ply\n", {}, "Shelf ply"),
                panel(2, "s2", "Panel panel-2\nStock: 6 mm MDF\r\nSheets: panel-2-cut.svg\nStock: x\n", {}, "MDF"),
                panel(3, "s2", "Panel panel-3\nStock:\n", {}, "MDF"),
                panel(4, "s3", "Stock: 3 mm hardboard\nStock: again\n", {"Item 3 (Sign): face (3)"}, "Offcut")};
  expect_golden("two_stocks.README.txt", compose_readme(job, std::nullopt, GcodeNotAsked{}));
  // Panel 2's setup holds a carriage return, so here the check in expect_golden has something to
  // catch.
  expect_golden("two_stocks.panel-2.instructions.txt", compose_instructions(job.panels[1], GcodeNotAsked{}));
  // Only the chosen panel, under its own stock's heading.
  const std::string third = compose_readme(job, 3, GcodeNotAsked{});
  // Panel 3's stock text is empty, so its line is the folder name and two blanks with nothing
  // after them. The line feeds round "MDF" make sure it stands as a heading on a line of its own.
  EXPECT_NE(third.find("\nMDF\n\npanel-3/  \n"), std::string::npos) << third;
  // Panel 2 has the same stock as panel 3, so its absence shows that the choice goes by panel and
  // not by stock.
  EXPECT_EQ(third.find("panel-2/"), std::string::npos) << third;
}

// The notes of a pinned panel's steps as the step planner hands them over.
std::vector<BuiltProject> pinned_projects(bool router_job) {
  using K = StepKind;
  // With "3" the notes speak of the trimmed corner and have X and Y set to 3 after touching off;
  // the router job covers the wording without a trim.
  const std::optional<std::string> trim = router_job ? std::nullopt : std::optional<std::string>("3");
  // The flags read veneer, engraves, kind. The order is the run order: the router job does the
  // back first, the other job the front engraving first, and the names further down must follow
  // the same order.
  const std::vector<StepFlags> steps =
      router_job ? std::vector<StepFlags>{{false, true, K::Back}, {true, true, K::Engrave}, {false, false, K::Cut}}
                 : std::vector<StepFlags>{{false, true, K::Engrave}, {false, true, K::Back}, {false, false, K::Cut}};
  // One note comes back per step, so the loop below may index notes with 0 to 2 as long as both
  // step lists hold three entries.
  const std::vector<std::string> notes = pinned_step_notes(steps, false, router_job, trim);
  const char* machine = router_job ? "router" : "laser";
  std::vector<BuiltProject> projects;
  // The pin step goes in first, with its note from pins_step_note, so the step at index i ends up
  // in projects[i + 1]. The tests that edit projects[1] to projects[3] rely on this.
  projects.push_back({"panel-1-1-pins", "/jobs/out/panel-1/1-pins",
                      pins_step_note("X 100 and X 1100", false, trim), {}, {{"", "router", "G0"}}, std::nullopt});
  // Numbering starts at 2 because the pin step is number 1 of the run.
  const char* names[] = {router_job ? "2-back" : "2-engrave", router_job ? "3-engrave" : "3-back", "4-cut"};
  // The last step, the cut, gets "router" in both jobs; the two before it get the job's engraving
  // machine.
  for (std::size_t i = 0; i < 3; ++i)
    projects.push_back({std::string("panel-1-") + names[i], std::string("/jobs/out/panel-1/") + names[i], notes[i], {},
                        {{"", i == 2 ? "router" : machine, "G0"}}, std::nullopt});
  return projects;
}

TEST(JobTexts, PinnedTwoSidedPanelRunOrderGolden) {
  PanelSummary p = panel(1, "stock-1",
                         "Panel panel-1\nStock: 6 mm birch ply\npanel-1: pinned on X 100 and 1100\n"
                         "panel-1-pins.svg: trim the reference corner square, 3 mm off each edge\n",
                         {"Item 1 (Tray): base (1)"});
  std::vector<BuiltProject> projects = pinned_projects(false);
  // The front engraving's sheet has blank lines before, between and after its text, and lines
  // indented by different amounts, so the golden file fixes which of that white space survives.
  projects[1].setup_sheet = "\n  Tool: 60\u00b0 V-bit\n\n   \n    depth 0.2 mm\n\n";
  // The back engraving has two issues and no program, so the golden file covers a step that cannot
  // be run standing between two that can.
  projects[2].programs.clear();
  projects[2].issues = {"no engrave tool", "the tool is too wide"};
  // The cut is split into two programs, told apart by the suffixes "-a" and "-b" and by their
  // labels.
  projects[3].programs = {{"-a", "router, pass 1", "G0"}, {"-b", "router, pass 2", "G0"}};
  expect_golden("pinned.panel-1.instructions.txt", compose_instructions(p, PanelProjects{projects}));
}

// The setup text here has no panel heading line and no trim line, and the panel lists nothing in
// comes_off. The last step loses its programs without giving a reason, unlike the back step in the
// test above.
TEST(JobTexts, RouterJobScoringVeneerGolden) {
  PanelSummary p = panel(1, "stock-1", "Stock: 6 mm birch ply\npanel-1: pinned on X 100 and 1100\n");
  std::vector<BuiltProject> projects = pinned_projects(true);
  projects[3].programs.clear();  // no issues either
  expect_golden("router_veneer.panel-1.instructions.txt", compose_instructions(p, PanelProjects{projects}));
}

TEST(JobTexts, ReadmeWithoutGcodeAndWithEveryPanelsPrograms) {
  const JobSummary job = one_stock_job();
  const NoGcode none{"no router tool suits the machine"};
  expect_golden("no_gcode.README.txt", compose_readme(job, std::nullopt, none));
  expect_golden("no_gcode.panel-2.instructions.txt", compose_instructions(job.panels[1], none));
  // A reason that is a sentence already keeps its one full stop.
  const NoGcode stated{"choose a laser tool for it."};
  EXPECT_NE(compose_readme(job, std::nullopt, stated).find("No G-code: choose a laser tool for it.\n"),
            std::string::npos);
  EXPECT_NE(compose_instructions(job.panels[1], stated).find("No G-code: choose a laser tool for it.\n"),
            std::string::npos);

  JobProjects programs;
  // Panel 2 is put in before panel 1, so the golden file also fixes the order in which the README
  // lists them when it differs from the job's.
  programs.panels.push_back({"panel-2", {{"panel-2-1-cut", "/jobs/out/panel-2/1-cut", "", {}, {{"", "router", ""}}, {}}}});
  programs.panels.push_back({"panel-1",
                             {{"panel-1-1-engrave", "/jobs/out/panel-1/1-engrave", "", {}, {{"", "laser", ""}}, {}},
                              {"panel-1-2-cut", "/jobs/out/panel-1/2-cut", "", {"no tool"}, {}, {}}}});
  // The job has no panel 9; the golden file records how the README treats programs for a panel it
  // does not know.
  programs.panels.push_back({"panel-9", {{"panel-9-1-cut", "/jobs/out/panel-9/1-cut", "", {}, {{"", "router", ""}}, {}}}});
  expect_golden("job_projects.README.txt", compose_readme(job, std::nullopt, programs));
  // The job's programs say nothing in a panel's instructions.
  EXPECT_EQ(compose_instructions(job.panels[0], programs), compose_instructions(job.panels[0], GcodeNotAsked{}));
}

TEST(JobTexts, PanelChoiceNarrowsTheReadmeAndTheTextFiles) {
  const JobSummary job = one_stock_job();
  // Gives the exported names in their order, since the order is part of what is checked.
  const auto names = [&](std::optional<std::int64_t> only) {
    std::vector<std::string> out;
    for (const BundleFile& f : export_panel_texts(job, only, GcodeNotAsked{})) out.push_back(f.name);
    return out;
  };
  // The panels' texts come in job order and the README last; files[1] and files[2] further down
  // depend on that.
  EXPECT_EQ(names(std::nullopt),
            (std::vector<std::string>{"panel-1/instructions.txt", "panel-2/instructions.txt", "README.txt"}));
  EXPECT_EQ(names(2), (std::vector<std::string>{"panel-2/instructions.txt", "README.txt"}));
  // The choice counts from 1 and the job has two panels, so 0, -1 and 3 match none. The README is
  // still exported, without a panel list but with its general text.
  for (const std::int64_t k : {0, -1, 3}) {
    EXPECT_EQ(names(k), (std::vector<std::string>{"README.txt"})) << k;
    const std::string readme = compose_readme(job, k, GcodeNotAsked{});
    // The line feed in the search ties it to the start of a line, so a panel named inside a line,
    // as in "cut on panel-2", would not count.
    EXPECT_EQ(readme.find("\npanel-"), std::string::npos) << k;
    EXPECT_NE(readme.find("Each panel's folder holds its sheets and instructions.txt"), std::string::npos) << k;
  }
  const auto files = export_panel_texts(job, std::nullopt, GcodeNotAsked{});
  EXPECT_EQ(files[1].content, compose_instructions(job.panels[1], GcodeNotAsked{}));
  EXPECT_EQ(files[2].content, compose_readme(job, std::nullopt, GcodeNotAsked{}));
}

// What the README says depends on what the folder holds: the pin holes only
// where pinned boards send the operator to the spoilboard's file, what a
// scale edge is once under its warnings, and an item no board holds listed
// all the same, saying it is not cut.
TEST(JobTexts, TheReadmeSaysWhatTheFolderHolds) {
  JobSummary job = one_stock_job();
  // Taken before the job is changed: no spoilboard file and no warning about a scale edge, so the
  // three sentences must be absent.
  const std::string plain = compose_readme(job, std::nullopt, GcodeNotAsked{});
  EXPECT_EQ(plain.find("pin holes"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("-pins.svg"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("A scale edge is"), std::string::npos) << plain;
  EXPECT_NE(plain.find("(1-3 is item 1's third such part)"), std::string::npos) << plain;

  job.spoilboard_pins = BundleFile{std::string(kSpoilboardPinsFile), "<svg/>"};
  // Two warnings use the term, so an explanation given once per warning would turn up twice and be
  // caught below.
  job.warnings = {"panel 1, item 7, bottom (7-1): tabbed on a scale edge, having no other; sand the nib flush after cutting",
                  "panel 1, item 7, bottom (7-2): tabbed on a scale edge, having no other; sand the nib flush after cutting"};
  // Item 13 is on no panel, and its last field comes back in quotation marks as the words to look
  // for among the warnings. Item 14 is on panel 2 with one piece left over, which gives the
  // singular "1 piece fits".
  job.items.push_back({"item-13-tray", "Item 13: Tray \u00d71", {}, {}, 2, "item 13, Tray"});
  job.items.push_back({"item-14-tray", "Item 14: Tray \u00d71", {"panel-2"}, {}, 1, {}});
  const std::string pinned = compose_readme(job, std::nullopt, GcodeNotAsked{});
  EXPECT_NE(pinned.find("pin holes, cut through it from the panel's -pins.svg file, for the dowels that seat it on the "
                        "spoilboard's pin row (drilled once from spoilboard-pins.svg)"),
            std::string::npos)
      << pinned;
  EXPECT_EQ(pinned.find("on into the spoilboard"), std::string::npos) << pinned;
  const std::size_t key = pinned.find("A scale edge is an edge a joint seats against or a scale is read from");
  // This has to stop the test: with npos, key + 1 would wrap to 0 and the order check after it
  // would pass for any position found.
  ASSERT_NE(key, std::string::npos) << pinned;
  EXPECT_EQ(pinned.find("A scale edge is", key + 1), std::string::npos) << pinned;
  // The explanation must follow the last warning. A missing warning fails as well, since npos is
  // not less than key.
  EXPECT_LT(pinned.find("(7-2): tabbed on a scale edge"), key);
  EXPECT_NE(pinned.find("item-13-tray  Item 13: Tray \u00d71\n   not cut: none of its parts fits a board; see the "
                        "warnings above for \u201citem 13, Tray\u201d\n"),
            std::string::npos)
      << pinned;
  EXPECT_NE(pinned.find("   cut on panel-2\n   1 piece fits no board and is not cut; the warnings above say why\n"),
            std::string::npos)
      << pinned;
}

TEST(JobTexts, ItemStemsEntriesAndLines) {
  struct Stem {
    std::uint64_t n;
    const char* id;
    const char* stem;
  };
  // Letters are lowered, a run of other characters becomes one hyphen, hyphens at the ends are
  // dropped, and "part" stands in when nothing is left. So "_a__b_" gives "a-b", and a non-ASCII
  // letter counts as a separator: it vanishes at the start and leaves one hyphen before the 9. The
  // escape takes exactly four hex digits, so that 9 is a character of its own.
  for (const Stem& c : std::vector<Stem>{{3, "Ur_Box 2", "item-3-ur-box-2"},
                                         {1, "skadis_panel", "item-1-skadis-panel"},
                                         {7, "--__..", "item-7-part"},
                                         {2, "", "item-2-part"},
                                         {4, "\u00c4pfel-Kiste", "item-4-pfel-kiste"},
                                         {5, "TRAY\u00df9", "item-5-tray-9"},
                                         {12, "_a__b_", "item-12-a-b"}})
    EXPECT_EQ(item_file_stem(c.n, c.id), c.stem) << c.id;

  // The count is the number of part labels, and it is written for two but left out for one.
  EXPECT_EQ(comes_off_line("long_wall", {"2-1", "2-2"}), "long wall \u00d72 (2-1, 2-2)");
  EXPECT_EQ(comes_off_line("base", {"2"}), "base (2)");
  // Each underscore turns into a blank and nothing is trimmed, so the name keeps a blank at both
  // ends; the second blank before the bracket is the usual separator.
  EXPECT_EQ(comes_off_line("_end_", {"4-3"}), " end  (4-3)");
  EXPECT_EQ(item_line_text(2, "Dice tower", 3, "1042"), "Item 2: Dice tower \u00d73, order 1042");
  // An empty order number drops the whole order clause, while a quantity of 1 is still written,
  // unlike in comes_off_line.
  EXPECT_EQ(item_line_text(1, "Tray", 1, ""), "Item 1: Tray \u00d71");
}

}  // namespace
}  // namespace kolvo::server
