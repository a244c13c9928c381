// The installation guide's pieces from hand-made runs: the tables, the layout
// figure, the step texts, keeping a step on one page, and whole guides read
// back by qpdf and the poppler tools.
#include <gtest/gtest.h>

#include "guide/install/install_pages.h"
#include "guide/pdf/content.h"
#include "guide/pdf/tests/guide_fonts.h"
#include "guide/pdf/tests/pdf_tools.h"
#include "guide/pdf/wrap.h"

namespace kolvo::guide {
namespace install_pages_test {

using ColumnKind = ColumnPosition::Kind;

// Builds one SpacerColumn by hand. The label is the same for every column made here, so tests that
// read peg texts tell the columns apart by their position and not by the label.
SpacerColumn column(ColumnKind kind, std::uint64_t seam, SpacerKind spacer, std::vector<double> heights, double x,
                    double off, std::int32_t stud) {
  return SpacerColumn{{kind, seam}, std::move(heights), "A: column 2 from the left edge, slots 2, 4", x, off, stud,
                      spacer};
}

// The figures hang together: the left panel starts at -10 and is 600 wide, so with the 2 mm gap
// the right one starts at 592 and ends at 1192.25. The three columns hold 3, 2 and 2 heights,
// which makes the 7 screws counted below.
PanelRun two_panel_run() {
  PanelRun run;
  run.panels = {{"Left panel", 600, -10}, {"Right panel", 600.25, 592}};
  run.columns = {column(ColumnKind::LeftEnd, 0, SpacerKind::End, {20, 120.5, 221}, 20, -4.2, 1),
                 column(ColumnKind::Seam, 1, SpacerKind::Seam, {40, 140}, 591, 3.5, 2),
                 column(ColumnKind::RightEnd, 0, SpacerKind::End, {20, 221}, 1170, 5, 4)};
  run.warnings = {"Seam 1's screws stand 12.1 mm off stud 2's centre, past the 12.0 mm reach of the seam spacer: "
                  "shift the run or redraw it for the studs."};
  run.stud_spacing = 406.4;
  // The distance from the run's left edge to stud 1, so it is the first panel's -10 with its sign
  // turned.
  run.first_stud = 10;
  run.height = 1160;
  run.joint_gap = 2;
  return run;
}

TEST(InstallPages, Tables) {
  const PanelRun run = two_panel_run();
  const GuideTable panels = panel_width_table(run.panels);
  EXPECT_EQ(panels.header, (std::vector<std::string>{"Panel", "Width"}));
  // Widths print to one decimal with a trailing zero dropped, so 600.25 becomes 600.3 and 600
  // stays whole.
  EXPECT_EQ(panels.rows, (std::vector<std::vector<std::string>>{{"Left panel", "600 mm"}, {"Right panel", "600.3 mm"}}));

  const GuideTable hardware = hardware_table(run.columns);
  EXPECT_EQ(hardware.header, (std::vector<std::string>{"Item", "Count"}));
  // Counts come from the number of heights in the columns of a kind: 2 for the seam and 3 + 2 = 5
  // for the two ends, with one screw for each of the 7. Spacer kinds the run doesn't use get no
  // row.
  EXPECT_EQ(hardware.rows, (std::vector<std::vector<std::string>>{
                               {"Seam spacer", "2"}, {"End spacer", "5"}, {"#8 \u00d7 2\u00be in cabinet screw", "7"}}));
  const GuideTable none = hardware_table({});
  // The screw row stays even when there is nothing to count.
  EXPECT_EQ(none.rows, (std::vector<std::vector<std::string>>{{"#8 \u00d7 2\u00be in cabinet screw", "0"}}));

  // Only a seam's label carries its number; the ends are told apart by their kind.
  EXPECT_EQ(column_position_label({ColumnKind::Seam, 3}), "Seam 3");
  EXPECT_EQ(column_position_label({ColumnKind::LeftEnd, 0}), "Left end");
  EXPECT_EQ(column_position_label({ColumnKind::RightEnd, 0}), "Right end");
  EXPECT_EQ(spacer_short_name(SpacerKind::SeamSlotted), "Seam, slotted");
}

TEST(InstallPages, LayoutBlocks) {
  const GuideStyles styles = testing::styles();
  const PanelRun run = two_panel_run();
  const std::vector<GuideBlock> blocks = run_layout_blocks(styles, run);
  // The blocks are read by fixed index, so adding or moving a block ahead of the figure or the
  // lead paragraph breaks this test.
  const auto& figure = std::get<Figure>(blocks.at(2));
  // The first panel starts 10 mm left of stud 1; the last ends at 1192.25.
  EXPECT_EQ(figure.min_x, -90);
  // The drawing keeps 80 mm clear on each side of the panels: -10 - 80 on the left, 1192.25 + 80
  // on the right, and 1160 + 80 at the top.
  EXPECT_EQ(figure.max_x, 592 + 600.25 + 80);
  EXPECT_EQ(figure.min_y, -80);
  EXPECT_EQ(figure.max_y, 1240);
  // Studs 1 to 4, each a box and a label; two panels, each a box and a label; 7 crosses.
  ASSERT_EQ(figure.marks.size(), 8u + 4u + 7u);
  // Marks come in drawing order: stud boxes and labels alternate in 0 to 7, panel boxes and labels
  // fill 8 to 11, and the crosses start at 12. Index 2 is therefore the second stud's box.
  const auto& stud2 = std::get<FilledBox>(figure.marks[2]);
  // Stud 2 is centred at 406.4 * (2 - 1), reaches 19 mm to each side, and runs 40 mm past the
  // panels at both ends, from -40 to 1160 + 40.
  EXPECT_EQ(std::make_tuple(stud2.x1, stud2.y1, stud2.x2, stud2.y2), std::make_tuple(406.4 - 19, -40.0, 406.4 + 19, 1200.0));
  EXPECT_EQ(std::get<Label>(figure.marks[3]).text, "stud 2");
  EXPECT_EQ(std::get<Label>(figure.marks[3]).y, 1220);
  EXPECT_EQ(std::get<Label>(figure.marks[9]).text, "Left panel");
  EXPECT_EQ(std::get<Cross>(figure.marks[12]).radius, 2);

  const auto& lead = std::get<Paragraph>(blocks.at(4));
  // The last stud named is the highest stud of the columns, here the right end's 4, and not a
  // number worked out from the run's width.
  EXPECT_EQ(lead.text, "The run's left edge stands 10 mm left of stud 1's centre; its screws go into studs 1 to 4, "
                       "406.4 mm apart. Positions are from stud 1's centre, heights from the run's bottom edge.");
  std::vector<std::vector<std::string>> table;
  std::vector<std::string> texts;
  std::size_t notes = 0;
  // Sorts the blocks by type, so these checks hold wherever the rows, paragraphs and notes stand
  // among the others.
  for (const GuideBlock& block : blocks) {
    if (const auto* row = std::get_if<TableRow>(&block)) table.push_back(row->cells);
    if (const auto* p = std::get_if<Paragraph>(&block)) texts.push_back(p->text);
    if (const auto* note = std::get_if<NoteBox>(&block)) {
      ++notes;
      EXPECT_EQ(note->lead, "Note.");
      EXPECT_EQ(note->text, run.warnings[0]);
    }
  }
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0], (std::vector<std::string>{"Column", "Spacer", "Screws at", "Stud", "Off", "Heights"}));
  // The offset was given as -4.2 but prints without its sign.
  EXPECT_EQ(table[1], (std::vector<std::string>{"Left end", "End", "20", "1", "4.2", "20, 120.5, 221"}));
  EXPECT_EQ(table[2], (std::vector<std::string>{"Seam 1", "Seam", "591", "2", "3.5", "40, 140"}));
  EXPECT_EQ(notes, 1u);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Seam 1: A: column 2 from the left edge, slots 2, 4."), texts.end());
}

TEST(InstallPages, StepTexts) {
  PanelRun run = two_panel_run();
  std::vector<std::string> steps = installation_steps(run);
  ASSERT_EQ(steps.size(), 6u);
  // Finding the text at position 0 with rfind is a prefix test, which leaves the rest of the
  // sentence free to be reworded.
  EXPECT_EQ(steps[0].rfind("Find studs 1 to 4 and mark", 0), 0u);
  EXPECT_EQ(steps[2].rfind("Hold Left panel with its left edge 10 mm left of stud 1's centre", 0), 0u);
  EXPECT_NE(steps[3].find("check the 2 mm gap top and bottom"), std::string::npos);
  EXPECT_EQ(steps[4], "Drive the right end spacers' screws through their pegs.");

  // One panel: steps 1, 2, 3 and 6, even with a right end column.
  run.panels.resize(1);
  // The steps for the joint and for the right end's screws need a second panel, so four of the six
  // remain although the right end column is still in the run.
  steps = installation_steps(run);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[3].rfind("Check the tops are level", 0), 0u);

  // No columns: studs 1 to 1.
  PanelRun empty;
  empty.stud_spacing = 406.4;
  steps = installation_steps(empty);
  EXPECT_EQ(steps[0].rfind("Find studs 1 to 1 and", 0), 0u);
  // With no panel to name, the step falls back to a general wording.
  EXPECT_EQ(steps[2].rfind("Hold the first panel with", 0), 0u);
}

TEST(InstallPages, KeptTogether) {
  const GuideStyles styles = testing::styles();
  const std::array<GuideBlock, 4> step{Space{12}, Paragraph{"Step 1", styles.step_heading, false}, Space{3},
                                       Paragraph{"text", styles.body, false}};
  double total = 0;
  // The total includes the leading 12 of space, which the fit on a used page has to count.
  for (const GuideBlock& b : step) total += block_height(b);
  {
    SCOPED_TRACE("not fitting on a used page starts a new one");
    GuidePageBuilder builder(styles.body);
    ASSERT_TRUE(place_block(builder, Paragraph{"x", styles.body, false}));
    // The cursor moves down towards MARGIN, so this leaves one unit less than the step needs. The
    // paragraph placed before it is what makes the page a used one.
    builder.cursor_y = MARGIN + total - 1;
    ASSERT_TRUE(place_kept_together(builder, step));
    EXPECT_EQ(builder.page_count, 1u);
    // The leading space fell at the top of the fresh page.
    EXPECT_NEAR(builder.cursor_y, PAGE_TOP - (total - 12), 1e-9);
  }
  {
    SCOPED_TRACE("a fresh page takes them even when they are taller than a page");
    GuidePageBuilder builder(styles.body);
    ASSERT_TRUE(start_new_page(builder));
    std::string long_text = "word";
    for (int i = 0; i < 2000; ++i) long_text += " word";
    const std::array<GuideBlock, 4> tall{Space{12}, Paragraph{"Step 1", styles.step_heading, false}, Space{3},
                                         Paragraph{long_text, styles.body, false}};
    ASSERT_TRUE(place_kept_together(builder, tall));
    // Finishing consumes the builder, so anything to be checked on it has to be read before this
    // call.
    auto pages = finish_guide_pages(std::move(builder));
    ASSERT_TRUE(pages);
    // No empty page before the heading: it opens the first page.
    ASSERT_FALSE(pages->empty());
    // Tj is the PDF operator that shows a string, so this finds the heading in the first page's
    // own drawing commands.
    EXPECT_NE((*pages)[0].content.find("(Step 1) Tj"), std::string::npos);
  }
}

TEST(InstallPages, WholeGuideReadsBack) {
  const auto path = testing::scratch_file("installation_pages.pdf");
  // Renders under this name are cleared first, so pages left by an earlier run can't stand in for
  // this one's.
  testing::remove_renders(path);
  auto pdf = installation_guide_pdf(two_panel_run());
  ASSERT_TRUE(pdf) << pdf.error().message;
  testing::write_file("installation_pages.pdf", *pdf);
  EXPECT_EQ(testing::check_and_render(path), 4);  // the notes run onto a page of their own
  const std::string text = testing::pdf_text(path);
  for (const char* wanted : {"Panels", "Spacers and hardware", "Layout", "Spacer columns", "Where the pegs go",
                             "Steps", "Step 6", "2\u00be", "\u00d7", "600.3 mm", "stud 4"}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
  }

  // A panel named beyond plain Latin prints as named.
  PanelRun accented = two_panel_run();
  // Mixes accented Latin with Cyrillic letters, so a font setup limited to Latin would fail here.
  accented.panels[0].name = "Caf\u00e9 \u041b\u0430\u0432\u043a\u0430";
  const auto named = testing::scratch_file("installation_named.pdf");
  testing::remove_renders(named);
  auto printed = installation_guide_pdf(accented);
  ASSERT_TRUE(printed) << printed.error().message;
  testing::write_file("installation_named.pdf", *printed);
  EXPECT_EQ(testing::check_and_render(named), 4);
  // Reading the name back as text also needs the glyphs to map to the right characters, which a
  // correct look on the page would not prove.
  EXPECT_NE(testing::pdf_text(named).find("Caf\u00e9 \u041b\u0430\u0432\u043a\u0430"), std::string::npos);
}

}  // namespace
}  // namespace kolvo::guide
