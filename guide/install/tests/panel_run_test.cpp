// Pegboard runs built from the real pegboard panel product: members read and
// refused, panels placed, seams and ends laid over the studs, and the warning
// at each spacer's reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "guide/install/panel_run.h"
#include "guide/install/install_pages.h"
#include "guide/pdf/tests/pdf_tools.h"
#include "product/tests/catalog_support.h"

namespace kolvo::guide {
namespace panel_run_test {

// Loaded once and kept until the program ends. The run members hold a bare pointer to this
// product, so it has to outlive every one of them.
const product::Product& panel_product() {
  static const std::unique_ptr<product::Product> product = product::catalog::catalog_product("skadis_panel");
  EXPECT_TRUE(product);
  return *product;
}

// A panel cut for spacers on joined sides; `extra` laid over it.
RunMember member(std::string name, std::vector<std::pair<std::string, mark_base::SettingValue>> extra = {}) {
  // These four settings make a member that build_panel_run accepts. The extra ones are set last
  // and replace them, so a test can spoil one setting and leave the others valid.
  mark_base::Settings params;
  params.set("MOUNT_HOLES", std::string("spacers"));
  params.set("ALIGN", std::string("yes"));
  params.set("JOINS", std::string("sides"));
  params.set("STUD_SPACER", std::string("seam"));
  for (auto& [key, value] : extra) params.set(key, value);
  return RunMember{std::move(name), &panel_product(), std::move(params)};
}

// Returns the error text of a refused run. For a run that was built it records a failure and
// returns an empty text, so the error is never read from a result that has none.
std::string reason(const Result<PanelRun>& run) {
  EXPECT_FALSE(run);
  return run ? std::string() : run.error().message;
}

TEST(PanelRun, MembersReadAndRefused) {
  const std::string prefix = "not a run of pegboard panels on stud spacers: ";
  // An empty list is refused before any member is looked at, so the message names none.
  EXPECT_EQ(reason(build_panel_run({})), prefix + "a run needs at least one panel");
  const std::unique_ptr<product::Product> other = product::catalog::catalog_product("skadis_stud_spacers");
  ASSERT_TRUE(other);
  // The first member is valid, which shows that each member is checked and that the message names
  // the one at fault.
  EXPECT_EQ(reason(build_panel_run({member("A"), RunMember{"Spacers", other.get(), {}}})),
            prefix + "Spacers is not a pegboard panel");
  EXPECT_EQ(reason(build_panel_run({member("A", {{"MOUNT_HOLES", std::string("none")}})})),
            prefix + "A is not cut for stud spacers");
  EXPECT_EQ(reason(build_panel_run({member("A", {{"ALIGN", std::string("no")}})})),
            prefix + "A is not aligned and joined at its sides");
  EXPECT_EQ(reason(build_panel_run({member("A", {{"JOINS", std::string("ends")}})})),
            prefix + "A is not aligned and joined at its sides");
  // Joining on all sides includes the left and right ones, so it is accepted just like "sides".
  EXPECT_TRUE(build_panel_run({member("A", {{"JOINS", std::string("all")}})}));
  // This text comes without the usual prefix, because the spacer reader's error is passed on
  // unchanged.
  EXPECT_EQ(reason(build_panel_run({member("A", {{"STUD_SPACER", std::string("diagonal")}})})),
            "skadis_panel spacer is diagonal");  // the spacer reader's own text
  // Members are compared with the first panel within a small tolerance: 0.001 mm of height is a
  // difference, while the 0.0000005 mm tried further down is not.
  EXPECT_EQ(reason(build_panel_run({member("A"), member("B", {{"HEIGHT", 1160.001}})})),
            prefix + "B differs from the first panel in its stud spacing, seam spacer, rows, joint gap or height");
  EXPECT_EQ(reason(build_panel_run({member("A"), member("B", {{"STUD_ROWS", 4.0}})})),
            prefix + "B differs from the first panel in its stud spacing, seam spacer, rows, joint gap or height");
  auto close = build_panel_run({member("A"), member("B", {{"HEIGHT", 1160.0000005}})});
  ASSERT_TRUE(close) << close.error().message;
  // The run takes its height from the first panel, so the second one's tiny excess doesn't show.
  EXPECT_EQ(close->height, 1160);
}

TEST(PanelRun, StudSpacingIsBounded) {
  const std::string prefix = "not a run of pegboard panels on stud spacers: A has a stud spacing of ";
  const std::string bounds = " mm; stud spacings run from 100 to 2000 mm";
  struct Case {
    double spacing;
    std::string shown;
  };
  // NaN compares false with everything, so it is refused only if the check asks whether the
  // spacing lies inside the bounds, not whether it lies outside. The large value also pins that
  // numbers print in plain digits without an exponent.
  for (const Case& c : {Case{99.9, "99.9"}, Case{2000.1, "2000.1"}, Case{0, "0"}, Case{-406.4, "-406.4"},
                        Case{1e12, "1000000000000"}, Case{NAN, "NaN"}, Case{INFINITY, "inf"}}) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(reason(build_panel_run({member("A", {{"STUD_SPACING", c.spacing}})})), prefix + c.shown + bounds);
  }
  // Both bounds are themselves allowed.
  for (double spacing : {100.0, 2000.0, 600.0}) {
    auto run = build_panel_run({member("A", {{"STUD_SPACING", spacing}}), member("B", {{"STUD_SPACING", spacing}})});
    ASSERT_TRUE(run) << run.error().message;
    EXPECT_EQ(run->stud_spacing, spacing);
    for (const SpacerColumn& column : run->columns) {
      // Ties the three fields together: stud 1 stands at 0, so a column's x is its stud's centre
      // plus its signed offset. With a spacing of 600, a column at 590 on stud 2 has an offset of
      // -10.
      EXPECT_NEAR(column.x, spacing * (column.stud - 1) + column.off_centre, 1e-9);
    }
  }
  auto defaulted = build_panel_run({member("A")});
  ASSERT_TRUE(defaulted);
  // A member that doesn't set the spacing gets the product's default.
  EXPECT_EQ(defaulted->stud_spacing, 406.4);

  // The panel text offers the spacing with the spacers, 406.4 mm by default.
  auto schema = panel_product().product_settings_schema();
  ASSERT_TRUE(schema && *schema);
  const auto& entries = (*schema)->entries;
  // The entry is looked up by key, so the order of the settings in the schema doesn't matter here.
  const auto found = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.def.key == "STUD_SPACING"; });
  ASSERT_NE(found, entries.end());
  ASSERT_TRUE(found->number());
  EXPECT_EQ(found->number()->default_value, 406.4);
  // The setting's own limits have to agree with those build_panel_run enforces; a change to one
  // needs the same change to the other.
  EXPECT_EQ(found->number()->min, 100);
  EXPECT_EQ(found->number()->max, 2000);
  EXPECT_EQ(found->def.group, "Mounting");
  EXPECT_EQ(found->def.when, std::optional<std::string>("MOUNT_HOLES == 'spacers'"));
}

TEST(PanelRun, RealPanelsOverTheStuds) {
  auto run = build_panel_run({member("Left"), member("Middle"), member("Right")});
  ASSERT_TRUE(run) << run.error().message;
  ASSERT_EQ(run->panels.size(), 3u);
  // Three panels have two seams between them, and the two ends make four columns, listed from left
  // to right.
  ASSERT_EQ(run->columns.size(), 4u);
  EXPECT_EQ(run->columns[0].position.kind, ColumnPosition::Kind::LeftEnd);
  EXPECT_EQ(run->columns[1].position, (ColumnPosition{ColumnPosition::Kind::Seam, 1}));
  EXPECT_EQ(run->columns[2].position, (ColumnPosition{ColumnPosition::Kind::Seam, 2}));
  EXPECT_EQ(run->columns[3].position.kind, ColumnPosition::Kind::RightEnd);
  EXPECT_EQ(run->columns[0].stud, 1);
  EXPECT_EQ(run->columns[1].spacer, SpacerKind::Seam);
  EXPECT_EQ(run->columns[0].spacer, SpacerKind::End);
  // Five spacers a seam by default; every screw within its reach here or warned.
  EXPECT_EQ(run->columns[1].heights.size(), 5u);
  for (const SpacerColumn& column : run->columns) {
    // A column belongs to its nearest stud, so it can't stand more than half a spacing away from
    // it.
    EXPECT_LE(std::fabs(column.off_centre), run->stud_spacing / 2);
    // This compares exactly, so working out the offset by another formula could fail here through
    // rounding alone.
    EXPECT_EQ(column.x - run->stud_spacing * (column.stud - 1), column.off_centre);
  }
  // The panels' pitch is their width plus the gap; each seam sits in the middle of its joint.
  EXPECT_EQ(run->panels[1].left - run->panels[0].left, run->panels[0].width + run->joint_gap);
  // Half the gap is added because the seam's screws stand midway between the two panel edges.
  EXPECT_NEAR(run->columns[1].x - run->panels[0].left, run->panels[0].width + run->joint_gap / 2, 1e-9);
  // Positions are measured from stud 1, so a panel whose left edge is at -10 has that stud 10 mm
  // in from the edge.
  EXPECT_NEAR(run->first_stud, -run->panels[0].left, 1e-9);
  EXPECT_EQ(run->columns[1].label.rfind("Left: right edge column, slots ", 0), 0u);
}

// --- the run's steps over hand-made panels ---

SlotColumn col(double x, std::vector<double> slots) { return SlotColumn{x, std::move(slots)}; }

// Slots every 40 mm from `first`, `count` of them.
std::vector<double> slots_from(double first, int count) {
  // For example, a first slot of 60 and a count of 7 give 60, 100, 140 and so on up to 300.
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(first + 40.0 * i);
  return out;
}

// Width and height come last in PanelSlots, after the columns, unlike the order of this helper's
// arguments.
PanelSlots panel(std::string name, double width, std::vector<SlotColumn> columns, double height = 300) {
  return PanelSlots{std::move(name), std::move(columns), width, height};
}

// The run's height is fixed at 300 to match the default height of the panels above.
RunSettings settings(SpacerKind spacer, std::int32_t rows = 2, double spacing = 406.4, double gap = 0) {
  return RunSettings{spacing, gap, 300, rows, spacer};
}

TEST(PanelRun, SeamLabelsAndHeightsBySpacer) {
  // The left panel's edge column sits 20 mm off the right one's, so the pegs at
  // y - 20 and y + 20 find slots; rows 2 of 7 slots pick the 2nd and 6th.
  const PanelSlots left = panel("L", 560, {col(20, slots_from(60, 7)), col(540, slots_from(40, 7))});
  // On this panel's edge column, at 60 to 300, the 2nd and 6th slots are at 100 and 260. The left
  // panel's edge column runs from 40 to 280, so the pegs at 80 and 120 find its slots 2 and 3, and
  // those at 240 and 280 find 6 and 7.
  const PanelSlots right = panel("R", 560, {col(20, slots_from(60, 7)), col(60, slots_from(40, 7))});
  struct Case {
    SpacerKind spacer;
    std::vector<double> heights;
    std::string label;
  };
  const Case cases[] = {
      {SpacerKind::Seam, {100, 260}, "L: right edge column, slots 2+3, 6+7; R: left edge column, slots 2, 6"},
      {SpacerKind::SeamSlotted, {109.8, 269.8}, "L: right edge column, slots 2+3, 6+7; R: left edge column, slots 2, 6"},
      {SpacerKind::Bridge, {120, 280}, "L: right edge column, slots 3, 7; R: 2nd column, slots 3, 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(spacer_display_name(c.spacer));
    const ColumnCandidate seam = seam_column(left, 5, right, settings(c.spacer, 2, 406.4, 2));
    // The screw heights follow from the chosen slots at 100 and 260: the plain seam spacer keeps
    // them, the slotted one adds 9.8 and the bridge adds 20. The bridge's 120 and 280 are then the
    // 3rd and 7th slots of the columns that start at 40.
    EXPECT_EQ(seam.heights, c.heights);
    EXPECT_EQ(seam.label, c.label);
    // The seam stands at the left panel's edge of 5, plus its width of 560, plus half of the 2 mm
    // gap.
    EXPECT_EQ(seam.x, 5 + 560 + 1);
  }
  // No second column on the right: the bridge names no slots there.
  const ColumnCandidate lone = seam_column(left, 0, panel("R", 560, {col(20, slots_from(60, 7))}), settings(SpacerKind::Bridge));
  // The missing column leaves an empty slot list and doesn't stop the seam from being laid out.
  EXPECT_EQ(lone.label, "L: right edge column, slots 3, 7; R: 2nd column, slots ");
  // A right edge column of two slots takes no spacers.
  const ColumnCandidate short_column = seam_column(left, 0, panel("R", 560, {col(20, {60, 100})}), settings(SpacerKind::Seam));
  // The first and last slots are not used for spacers, so a column of two has none left to choose
  // from.
  EXPECT_TRUE(short_column.heights.empty());
  EXPECT_EQ(short_column.label, "L: right edge column, slots ; R: left edge column, slots ");
}

TEST(PanelRun, EndCandidatesAndRows) {
  // The middle column's slots are at 40 to 280 and the outer ones' at 20 to 260, so the heights
  // show which column was read.
  const PanelSlots p = panel("P", 300, {col(10, slots_from(20, 7)), col(30, slots_from(40, 7)), col(50, slots_from(20, 7))});
  const auto left = end_candidates(p, 2, {1, 2, 3}, "left", 1);
  ASSERT_EQ(left.size(), 2u);  // no column at index 3
  EXPECT_EQ(left[0].heights, (std::vector<double>{160}));  // one row: the middle slot, index 3
  EXPECT_EQ(left[0].label, "P: column 2 from the left edge, slots 4");
  // The candidate's x is the panel's left edge at 2 plus the column's own 30.
  EXPECT_EQ(left[0].x, 32);
  EXPECT_EQ(left[1].label, "P: column 3 from the left edge, slots 4");
  // Indices count from the left, while the label counts from the named edge: of three columns,
  // index 1 is the 2nd from the right and index 0 the 3rd. Index -1 is skipped.
  const auto right = end_candidates(p, 0, {1, 0, -1}, "right", 99);
  ASSERT_EQ(right.size(), 2u);
  // More rows than slots less two: one spacer a slot from the second to the second last.
  EXPECT_EQ(right[0].heights, (std::vector<double>{80, 120, 160, 200, 240}));
  EXPECT_EQ(right[0].label, "P: column 2 from the right edge, slots 2, 3, 4, 5, 6");
  EXPECT_EQ(right[1].label.rfind("P: column 3 from the right edge, slots ", 0), 0u);

  // Numbers start at 1 and follow the order of the heights asked for, not of the slots. 60.0000001
  // still matches the slot at 60, while 61 matches nothing and is dropped.
  EXPECT_EQ(slot_numbers({20, 60, 100}, {100, 60.0000001, 61, 20}), "3, 2, 1");
  EXPECT_EQ(slot_numbers({20, 60}, {}), "");
}

TEST(PanelRun, PitchOfPanelsAndSeams) {
  std::vector<PanelSlots> panels;
  for (const char* name : {"A", "B", "C"}) {
    panels.push_back(panel(name, 560, {col(20, slots_from(60, 7)), col(40, slots_from(40, 7)),
                                       col(520, slots_from(40, 7)), col(540, slots_from(60, 7))}));
  }
  // The layout may shift the whole run over the studs, so the checks compare distances within it:
  // a pitch of 560 + 2 = 562, and a seam 560 + 1 = 561 from the left edge of the panel before it.
  const PanelRun run = lay_out_run(panels, settings(SpacerKind::Seam, 2, 406.4, 2));
  ASSERT_EQ(run.columns.size(), 4u);
  EXPECT_NEAR(run.panels[1].left - run.panels[0].left, 562, 1e-9);
  EXPECT_NEAR(run.panels[2].left - run.panels[1].left, 562, 1e-9);
  EXPECT_NEAR(run.columns[2].x - run.columns[1].x, 562, 1e-9);
  EXPECT_NEAR(run.columns[1].x - run.panels[0].left, 561, 1e-9);
  EXPECT_NEAR(run.columns[2].x - run.panels[1].left, 561, 1e-9);
  EXPECT_EQ(run.joint_gap, 2);
}

TEST(PanelRun, SinglePanelsAndTies) {
  {
    SCOPED_TRACE("one panel: both ends from its own columns, stud 1 at its left end");
    const PanelRun run = lay_out_run({panel("P", 560, {col(20, slots_from(60, 7)), col(40, slots_from(40, 7)),
                                                        col(60, slots_from(60, 7)), col(500, slots_from(40, 7)),
                                                        col(540, slots_from(60, 7))})},
                                     settings(SpacerKind::Seam));
    ASSERT_EQ(run.columns.size(), 2u);
    EXPECT_EQ(run.columns[0].position.kind, ColumnPosition::Kind::LeftEnd);
    EXPECT_EQ(run.columns[1].position.kind, ColumnPosition::Kind::RightEnd);
    EXPECT_EQ(run.columns[0].stud, 1);
    // Stud 1 is the origin, so for a column on that stud the position and the offset are the same
    // number.
    EXPECT_NEAR(run.columns[0].x, run.columns[0].off_centre, 1e-12);
  }
  {
    SCOPED_TRACE("a single slot column: no columns at all, no warnings");
    const PanelRun run = lay_out_run({panel("P", 100, {col(50, slots_from(20, 7))})}, settings(SpacerKind::Seam));
    // Both ends look for a second column in from their edge, and a panel with one column has none.
    EXPECT_TRUE(run.columns.empty());
    EXPECT_TRUE(run.warnings.empty());
    EXPECT_EQ(run.first_stud, 0);
  }
  {
    SCOPED_TRACE("equal end candidates keep the one nearer the edge");
    // Columns 2, 3 and 4 stand one stud spacing apart: always equally far from a stud.
    const PanelRun run = lay_out_run({panel("P", 400, {col(10, slots_from(20, 5)), col(50, slots_from(20, 5)),
                                                        col(150, slots_from(20, 5)), col(250, slots_from(20, 5))})},
                                     settings(SpacerKind::Seam, 1, 100));
    // The label below is read by index, so the test stops here when there are no columns.
    ASSERT_FALSE(run.columns.empty());
    // A later candidate has to be closer to replace an earlier one, and candidates are tried from
    // the edge inwards. The one row takes the middle of five slots, which is slot 3.
    EXPECT_EQ(run.columns[0].label, "P: column 2 from the left edge, slots 3");
  }
  {
    SCOPED_TRACE("offsets equal within 1e-9 keep the smallest");
    // Between 0 and 30 every offset puts the two ends 30 mm off in total.
    const PanelRun run = lay_out_run({panel("P", 100, {col(0, slots_from(20, 5)), col(30, slots_from(20, 5))})},
                                     settings(SpacerKind::Seam, 1, 100));
    ASSERT_EQ(run.columns.size(), 2u);
    // The 2nd column from the left is at 30 and the 2nd from the right is at 0. A stud at offset
    // 12 would be 18 and 12 off them, again 30 in total, so only the tie rule decides for offset
    // 0.
    EXPECT_EQ(run.columns[0].x, 30);  // stud 1 stands where offset 0 puts it, at the panel's left edge
    EXPECT_EQ(run.first_stud, 0);
  }
}

TEST(PanelRun, WarningsPastTheReach) {
  const auto seam = [](double off) {
    return SpacerColumn{{ColumnPosition::Kind::Seam, 1}, {100}, "", 406.4 + off, off, 2, SpacerKind::Seam};
  };
  // An offset of exactly the reach passes on either side of the stud; the warning needs more than
  // that.
  EXPECT_TRUE(reach_warnings({seam(12.0), seam(-12.0)}).empty());
  EXPECT_EQ(reach_warnings({seam(12.1)}),
            (std::vector<std::string>{"Seam 1's screws stand 12.1 mm off stud 2's centre, past the 12.0 mm reach of "
                                      "the seam spacer: shift the run or redraw it for the studs."}));
  // This offset is negative, but the message gives the plain distance and leaves the side out.
  const SpacerColumn left{{ColumnPosition::Kind::LeftEnd, 0}, {}, "", -10.5, -10.5, 1, SpacerKind::End};
  // At 14.5 mm this would be past the seam spacer's reach, yet it gives no warning, so the reach
  // has to be looked up for each kind of spacer.
  const SpacerColumn bridge{{ColumnPosition::Kind::Seam, 3}, {}, "", 14.5, 14.5, 1, SpacerKind::Bridge};
  // Here x doesn't fit the stud, which shows that the warning goes by the stored offset. It prints
  // to one decimal, so 15.04 reads 15.0.
  const SpacerColumn right{{ColumnPosition::Kind::RightEnd, 0}, {}, "", 0, 15.04, 7, SpacerKind::End};
  const auto warnings = reach_warnings({left, bridge, right});
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "The left end spacers' screws stand 10.5 mm off stud 1's centre, past the 10.0 mm reach of "
                         "the end spacer: shift the run or redraw it for the studs.");
  EXPECT_EQ(warnings[1].rfind("The right end spacers' screws stand 15.0 mm off stud 7's centre", 0), 0u);
  // 13 mm is past this kind's reach as well, and the message has to carry the spacer's full
  // display name.
  const SpacerColumn slotted{{ColumnPosition::Kind::Seam, 2}, {}, "", 0, 13, 1, SpacerKind::SeamSlotted};
  EXPECT_NE(reach_warnings({slotted})[0].find("reach of the seam spacer with hidden slots:"), std::string::npos);
}

TEST(PanelRun, InstallationGuideOfARealRun) {
  // Panels 559 mm wide with a 1 mm gap over studs 560 mm apart: every seam on
  // a stud. The studs then stand at the run's two edges, so the nearest slot
  // column of each end is 30 mm off its stud, past the end spacer's reach,
  // and the guide says so in a note for each.
  const std::vector<std::pair<std::string, mark_base::SettingValue>> values{{"JOINT_GAP", 1.0}, {"STUD_SPACING", 560.0}};
  auto run = build_panel_run({member("Left panel", values), member("Middle", values), member("Right panel", values)});
  ASSERT_TRUE(run) << run.error().message;
  // The pitch is 559 + 1 = 560, the same as the stud spacing, so once one seam is on a stud the
  // next one is too.
  EXPECT_EQ(run->columns[1].off_centre, 0);
  EXPECT_EQ(run->columns[2].off_centre, 0);
  // One warning for each end and none for the seams, in the order of the columns.
  ASSERT_EQ(run->warnings.size(), 2u);
  EXPECT_EQ(run->warnings[0].rfind("The left end spacers' screws stand 30.0 mm off stud 1's centre", 0), 0u)
      << run->warnings[0];
  EXPECT_EQ(run->warnings[1].rfind("The right end spacers' screws stand 30.0 mm off stud 4's centre", 0), 0u)
      << run->warnings[1];
  auto pdf = installation_guide_pdf(*run);
  ASSERT_TRUE(pdf) << pdf.error().message;
  const auto path = testing::scratch_file("installation.pdf");
  testing::remove_renders(path);
  testing::write_file("installation.pdf", *pdf);
  EXPECT_EQ(testing::check_and_render(path), 4);  // tables, layout with its notes, steps
  const std::string text = testing::pdf_text(path);
  // These words come from each section of the guide, including the warnings' text, so a section
  // that was dropped would be noticed.
  for (const char* wanted : {"Panels", "Left panel", "Seam spacer", "End spacer", "Layout", "stud 1", "Spacer columns",
                             "Seam 2", "Where the pegs go", "Note.", "past the 10.0 mm reach", "Step 5",
                             "cabinet screw"}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
  }
}

}  // namespace
}  // namespace kolvo::guide
