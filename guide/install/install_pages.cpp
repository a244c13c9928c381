/*
 * Turns a laid-out PanelRun into the bytes of a PDF installation guide. installation_guide_pdf
 * drives the rest: the table, layout and step functions compute strings and GuideBlocks from the
 * run, and the place functions put those blocks into one GuidePageBuilder. The builder carries the
 * page state from call to call, so the order of the calls is the reading order of the guide. An
 * error from any placing call returns at once, so no PDF is written from a partly filled builder.
 * Positions in the run are already measured from stud 1's centre, so nothing here shifts them.
 */
#include "guide/install/install_pages.h"

#include <algorithm>
#include <cmath>

#include "base/float_text.h"
#include "guide/pdf/content.h"
#include "guide/pdf/document.h"
#include "guide/pdf/wrap.h"

namespace kolvo::guide {

namespace {

constexpr Rgb kStudFill{239.0f / 255.0f, 229.0f / 255.0f, 221.0f / 255.0f};
constexpr Rgb kNoteBorder{150.0f / 255.0f, 80.0f / 255.0f, 30.0f / 255.0f};
constexpr Rgb kNoteFill{247.0f / 255.0f, 241.0f / 255.0f, 237.0f / 255.0f};
constexpr double kFigureMargin = 80.0;
constexpr double kStudHalfWidth = 19.0;
constexpr double kStudOverrun = 40.0;
constexpr double kStudLabelRise = 60.0;
constexpr double kCrossRadius = 2.0;

std::string mm(double value) { return format_one_decimal(value); }

// Scans every column rather than taking the first and last, so the result does not depend on their
// order. A run without columns counts as using stud 1 alone, which keeps front() off an empty
// vector and still gives the drawing and the steps a stud to name.
std::pair<std::int32_t, std::int32_t> stud_range(const PanelRun& run) {
  if (run.columns.empty()) return {1, 1};
  std::int32_t low = run.columns.front().stud;
  std::int32_t high = low;
  for (const SpacerColumn& column : run.columns) {
    low = std::min(low, column.stud);
    high = std::max(high, column.stud);
  }
  return {low, high};
}

std::string_view hardware_name(SpacerKind kind) { return spacer_display_name(kind); }

// A null `kind` counts the spacers of every kind. Each entry in a column's heights stands for one
// spacer, so the sum of the sizes is also the number of screws.
std::size_t spacer_count(const std::vector<SpacerColumn>& columns, const SpacerKind* kind) {
  std::size_t count = 0;
  for (const SpacerColumn& column : columns) {
    if (kind == nullptr || column.spacer == *kind) count += column.heights.size();
  }
  return count;
}

// Works in the run's own millimetres, with stud 1's centre at x = 0 and the panels' bottom edge at
// y = 0, so panel and column positions go in unchanged.
Figure run_figure(const GuideStyles& styles, const PanelRun& run) {
  Figure figure;
  figure.label_style = styles.small;
  const auto [low, high] = stud_range(run);
  // The counter is 64-bit because lay_out_run can saturate a stud number at the 32-bit maximum,
  // and a 32-bit counter would overflow on the step past it.
  for (std::int64_t k = low; k <= high; ++k) {
    // Stud 1 is at zero, so stud 3 at a spacing of 406.4 stands at 2 × 406.4 = 812.8.
    const double x = run.stud_spacing * static_cast<double>(k - 1);
    figure.marks.emplace_back(FilledBox{kStudFill, x - kStudHalfWidth, -kStudOverrun, x + kStudHalfWidth,
                                        run.height + kStudOverrun});
    figure.marks.emplace_back(Label{x, run.height + kStudLabelRise, "stud " + std::to_string(k)});
  }
  for (const RunPanel& panel : run.panels) {
    figure.marks.emplace_back(OutlineBox{panel.left, 0.0, panel.left + panel.width, run.height});
    figure.marks.emplace_back(Label{panel.left + panel.width / 2, run.height / 2, panel.name});
  }
  for (const SpacerColumn& column : run.columns) {
    for (double h : column.heights) figure.marks.emplace_back(Cross{kCrossRadius, column.x, h});
  }
  // The other branch calls front() and back(), which need a panel; a run without panels gets a
  // fixed width around stud 1 instead.
  if (run.panels.empty()) {
    figure.min_x = -kFigureMargin;
    figure.max_x = kFigureMargin;
  } else {
    // Takes the extent from the first and last panel only, so it relies on the panels being listed
    // from left to right.
    figure.min_x = run.panels.front().left - kFigureMargin;
    figure.max_x = run.panels.back().left + run.panels.back().width + kFigureMargin;
  }
  // The margin of 80 has to stay above the stud overrun of 40 and the label rise of 60, or those
  // marks leave the figure's bounds. A run 300 high has studs from -40 to 340, labels at 360 and
  // bounds from -80 to 380.
  figure.min_y = -kFigureMargin;
  figure.max_y = run.height + kFigureMargin;
  return figure;
}

Paragraph body(const GuideStyles& styles, std::string text) { return Paragraph{std::move(text), styles.body, false}; }

void append(std::vector<GuideBlock>& blocks, std::vector<GuideBlock> more) {
  for (GuideBlock& block : more) blocks.push_back(std::move(block));
}

}  // namespace

std::string column_position_label(const ColumnPosition& position) {
  switch (position.kind) {
    case ColumnPosition::Kind::LeftEnd: return "Left end";
    case ColumnPosition::Kind::Seam: return "Seam " + std::to_string(position.seam);
    case ColumnPosition::Kind::RightEnd: return "Right end";
  }
  // Reached only by a value outside the enumerators; a new Kind needs its own case or its label
  // comes out empty.
  return {};
}

std::string_view spacer_short_name(SpacerKind kind) {
  switch (kind) {
    case SpacerKind::Seam: return "Seam";
    case SpacerKind::SeamSlotted: return "Seam, slotted";
    case SpacerKind::Bridge: return "Bridge";
    case SpacerKind::End: return "End";
  }
  return {};
}

GuideTable panel_width_table(const std::vector<RunPanel>& panels) {
  GuideTable table{{"Panel", "Width"}, {}};
  for (const RunPanel& panel : panels) table.rows.push_back({panel.name, mm(panel.width) + " mm"});
  return table;
}

GuideTable hardware_table(const std::vector<SpacerColumn>& columns) {
  GuideTable table{{"Item", "Count"}, {}};
  // This list fixes the row order, whatever order the columns come in. Two end columns and one
  // seam column of four spacers each give 4 seam spacers, 8 end spacers and a screw row of 12.
  for (SpacerKind kind : {SpacerKind::Seam, SpacerKind::SeamSlotted, SpacerKind::Bridge, SpacerKind::End}) {
    const std::size_t count = spacer_count(columns, &kind);
    if (count > 0) table.rows.push_back({std::string(hardware_name(kind)), std::to_string(count)});
  }
  // One screw for each spacer.
  table.rows.push_back({"#8 \u00d7 2\u00be in cabinet screw", std::to_string(spacer_count(columns, nullptr))});
  return table;
}

std::vector<GuideBlock> table_section(const GuideStyles& styles, const std::string& title, const GuideTable& table) {
  std::vector<GuideBlock> blocks{Paragraph{title, styles.heading, false}, Space{6}};
  // The header becomes the first row of the same list, so table_rows receives heading and data
  // together.
  std::vector<std::vector<std::string>> rows{table.header};
  rows.insert(rows.end(), table.rows.begin(), table.rows.end());
  append(blocks, table_rows(rows, styles.bold, styles.small));
  return blocks;
}

std::vector<GuideBlock> run_layout_blocks(const GuideStyles& styles, const PanelRun& run) {
  const auto [low, high] = stud_range(run);
  std::vector<GuideBlock> blocks{Paragraph{"Layout", styles.heading, false}, Space{6}, run_figure(styles, run), Space{6}};
  blocks.push_back(body(styles, "The run's left edge stands " + mm(run.first_stud) + " mm left of stud 1's centre; its "
                                "screws go into studs " + std::to_string(low) + " to " + std::to_string(high) + ", " +
                                mm(run.stud_spacing) +
                                " mm apart. Positions are from stud 1's centre, heights from the run's bottom edge."));
  blocks.push_back(Space{12});
  GuideTable columns{{"Column", "Spacer", "Screws at", "Stud", "Off", "Heights"}, {}};
  for (const SpacerColumn& column : run.columns) {
    std::string heights;
    for (double h : column.heights) heights += (heights.empty() ? "" : ", ") + mm(h);
    // The table shows how far the screws stand off the stud but not to which side, so the sign of
    // off_centre is dropped here.
    columns.rows.push_back({column_position_label(column.position), std::string(spacer_short_name(column.spacer)),
                            mm(column.x), std::to_string(column.stud), mm(std::fabs(column.off_centre)), heights});
  }
  append(blocks, table_section(styles, "Spacer columns", columns));
  blocks.push_back(Space{12});
  blocks.push_back(Paragraph{"Where the pegs go", styles.heading, false});
  blocks.push_back(Space{6});
  for (const SpacerColumn& column : run.columns) {
    blocks.push_back(body(styles, column_position_label(column.position) + ": " + column.label + "."));
    blocks.push_back(Space{2.6});
  }
  for (const std::string& warning : run.warnings) {
    blocks.push_back(Space{6});
    blocks.push_back(NoteBox{"Note.", warning, styles.bold, styles.body, kNoteBorder, kNoteFill});
  }
  return blocks;
}

// One panel gives four steps. Two or more add the joining step, and a sixth follows when the run
// has a right end column. The strings carry no number: installation_guide_pdf numbers them by
// position, so leaving a step out makes no gap in the count.
std::vector<std::string> installation_steps(const PanelRun& run) {
  const auto [low, high] = stud_range(run);
  std::vector<std::string> steps;
  steps.push_back("Find studs " + std::to_string(low) + " to " + std::to_string(high) +
                  " and mark their centres above and below the run. Measure each from stud 1 against the table: a "
                  "seam's screw must stand within 12 mm of its stud's centre. Check for cables and pipes; the screws "
                  "reach 30 mm into the stud.");
  steps.push_back("Press each panel's spacers into its slots as listed: each seam's spacers into the panel to its "
                  "left, their free pegs for the next panel; the end spacers into the end panels.");
  const std::string first = run.panels.empty() ? "the first panel" : run.panels.front().name;
  steps.push_back("Hold " + first + " with its left edge " + mm(run.first_stud) +
                  " mm left of stud 1's centre and its bottom edge at the height wanted, and drive one screw through "
                  "its lowest end spacer, snug. Lay a level along its long edge and swing it until it reads true, "
                  "then drive the rest of its end column and tighten the first.");
  if (run.panels.size() >= 2) {
    steps.push_back("Hang each next panel on the free pegs of the spacers in the panel before and check the " +
                    mm(run.joint_gap) +
                    " mm gap top and bottom. Drive one screw on each seam spacer through the seam hole into the stud, "
                    "until its head sits flat across both panels. On panels not cut with the half-holes, drill each "
                    "5 mm first, on the seam over the spacer's screw hole, through both panels and the spacer.");
    // lay_out_run adds a right end column only when the last panel offers a candidate, so it is
    // looked for by kind and not assumed to be the last entry.
    const bool right_end = std::any_of(run.columns.begin(), run.columns.end(), [](const SpacerColumn& c) {
      return c.position.kind == ColumnPosition::Kind::RightEnd;
    });
    if (right_end) steps.push_back("Drive the right end spacers' screws through their pegs.");
  }
  steps.push_back("Check the tops are level and both ends plumb, every seam's gap even from top to bottom, and the "
                  "face flat.");
  return steps;
}

Status place_blocks(GuidePageBuilder& builder, const std::vector<GuideBlock>& blocks) {
  for (const GuideBlock& block : blocks) KOLVO_TRY_STATUS(place_block(builder, block));
  return ok();
}

Status place_kept_together(GuidePageBuilder& builder, const std::array<GuideBlock, 4>& blocks) {
  double total = 0.0;
  // All four heights are summed before the first block is placed, because the choice of page has
  // to come before any of them lands on it.
  for (const GuideBlock& block : blocks) total += block_height(block);
  // The cursor falls towards the bottom margin, so the difference is the height left: blocks
  // needing 120 with 100 left move to a new page, while an exact fit stays. The fresh test keeps a
  // group taller than a whole page from leaving a blank page before it.
  if (total > builder.cursor_y - MARGIN && !builder.fresh) KOLVO_TRY_STATUS(start_new_page(builder));
  for (const GuideBlock& block : blocks) KOLVO_TRY_STATUS(place_block(builder, block));
  return ok();
}

Result<std::string> installation_guide_pdf(const PanelRun& run, const std::optional<std::string>& heading) {
  KOLVO_TRY(std::vector<GuideFont> fonts, guide_fonts());
  // Needs at least two fonts. The same vector goes to write_guide_pdf at the end, so it must stay
  // unchanged until then.
  const GuideStyles styles = make_guide_styles(fonts[0], fonts[1]);
  GuidePageBuilder builder(styles.body);
  // Tests whether a heading was given, not what it holds, so an empty string still brings the
  // title lines.
  if (heading) {
    // Converts to points, 72 to the inch of 25.4 mm, which gives about 42.5.
    constexpr double kOpeningGap = 15.0 * 72.0 / 25.4;  // 15 mm
    KOLVO_TRY_STATUS(place_blocks(builder, {Space{kOpeningGap}, Paragraph{"Installing the", styles.cover_lead, true},
                                            Space{3}, Paragraph{"Skadis panel run", styles.cover_title, true},
                                            Space{3}, Paragraph{*heading, styles.cover_footer, true},
                                            Space{kOpeningGap}}));
  }
  KOLVO_TRY_STATUS(place_blocks(builder, table_section(styles, "Panels", panel_width_table(run.panels))));
  KOLVO_TRY_STATUS(place_block(builder, Space{12}));
  KOLVO_TRY_STATUS(place_blocks(builder, table_section(styles, "Spacers and hardware", hardware_table(run.columns))));
  KOLVO_TRY_STATUS(start_new_page(builder));
  KOLVO_TRY_STATUS(place_blocks(builder, run_layout_blocks(styles, run)));
  KOLVO_TRY_STATUS(start_new_page(builder));
  KOLVO_TRY_STATUS(place_block(builder, Paragraph{"Steps", styles.heading, false}));
  const std::vector<std::string> steps = installation_steps(run);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // The gap and the step heading count towards the group's height along with the text, so a
    // heading is not left at the foot of a page while its text starts the next.
    KOLVO_TRY_STATUS(place_kept_together(
        builder, {Space{12}, Paragraph{"Step " + std::to_string(i + 1), styles.step_heading, false}, Space{3},
                  Paragraph{steps[i], styles.body, false}}));
  }
  // The builder is moved from here, so every block has to be placed before this line.
  KOLVO_TRY(std::vector<GuidePdfPage> pages, finish_guide_pages(std::move(builder)));
  return write_guide_pdf(std::move(pages), fonts, {});
}

}  // namespace kolvo::guide
