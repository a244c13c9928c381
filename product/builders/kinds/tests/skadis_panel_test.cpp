// The Skadis panel layout and mount points over a small TOML fixture: the
// worked lattices and mount tables, the spacer spread, the seam half-holes,
// the refusals and the bounded counts of degenerate spacings.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "product/builders/kinds/skadis_panel_layout.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace skadis_panel_test {

using geometry::Point;
using testing::KindFixture;
using testing::num;
using testing::text;

// Checks how a panel's size, borders and seams become a lattice of slot sites, and which screw
// points are then taken from it. A test fills in Values, panel() binds them to the names used in
// the TOML below, and skadis_panel_layout() resolves the part into a layout or an error. member()
// and skadis_mount_points() then query that layout. Mount points are worked out from the layout's
// fields at the time of the call, so the last test edits copies of a layout instead of building
// new fixtures. No state is shared between tests.
constexpr std::string_view kPanel = R"toml(
[parts.panel]
skadis_panel = { width = "WIDTH", height = "HEIGHT", left = "B", right = "B", bottom = "B", top = "B", aligned = "ALIGN == 'yes'", joins = "JOINS", gap = "GAP", corner_r = 0, mount = "MOUNT", screw_d = 4.5, pitch = "PITCH", line_spacing = "LINE", hole_spacing = "HOLE", spacer = "SPACER", rows = "ROWS" }
[parts.plain]
outline = "rect(1, 1)"
)toml";

// The defaults describe a loose panel without mounts, and a test names just the fields it changes.
// Designated initializers must follow the declaration order, so reordering these members breaks
// the calls below.
struct Values {
  // One border value feeds left, right, bottom and top alike, so no case here has unequal borders.
  double width = 560, height = 1160, border = 20, gap = 0;
  std::string align = "no", joins = "all", mount = "none", spacer = "seam";
  // rows is a real number that the layout rounds: 2.5 gives 3 spacers.
  double pitch = 200, line = 387, hole = 100, rows = 5;
};

// Binds the names in kPanel to the values of v. Alignment travels as text and is compared with
// 'yes' inside the TOML, so any other word means a loose panel.
KindFixture panel(const Values& v) {
  return KindFixture(kPanel, {{"WIDTH", num(v.width)},
                              {"HEIGHT", num(v.height)},
                              {"B", num(v.border)},
                              {"GAP", num(v.gap)},
                              {"ALIGN", text(v.align)},
                              {"JOINS", text(v.joins)},
                              {"MOUNT", text(v.mount)},
                              {"SPACER", text(v.spacer)},
                              {"PITCH", num(v.pitch)},
                              {"LINE", num(v.line)},
                              {"HOLE", num(v.hole)},
                              {"ROWS", num(v.rows)}});
}

// Reads one named value of the layout. An unknown name is recorded as a failure and gives NaN,
// which compares unequal to everything, so the test goes on without dereferencing an error.
double member(const SkadisPanelLayout& layout, std::string_view name) {
  auto value = skadis_panel_value(layout, name);
  EXPECT_TRUE(value) << name;
  return value ? value->as_num() : std::nan("");
}

// A loose side fits (length − 2 · border − slot) / 20 + 1 sites, rounded down, with a slot 5 wide
// and 15 high. For 560 that is (560 − 40 − 5) / 20 + 1 = 26.75, so 26 columns; for 1160 it is
// 56.25, so 56 rows.
TEST(SkadisPanel, WorkedLattices) {
  // Half the sites carry a slot, rounded up because site (0, 0) is occupied: 13 × 35 = 455 sites
  // hold 228 slots.
  const struct {
    Values v;
    std::int32_t columns, rows;
    std::size_t slots;
    // x0 and y0 are the centre of site (0, 0), while side and end run from the panel's edge to the
    // slot's edge: 30 − 2.5 = 27.5 and 30 − 7.5 = 22.5. The occupied slots are what gets centred.
    // In the 40 × 40 case the single slot stands at 20, although two columns centred as sites
    // would start at 10.
    double x0, y0, width, height, side, end;
  } cases[] = {
      {{}, 26, 56, 728, 30, 30, 560, 1160, 27.5, 22.5},
      {{.align = "yes"}, 28, 58, 812, 10, 10, 560, 1160, 7.5, 2.5},
      {{.gap = 2, .align = "yes", .joins = "sides"}, 28, 56, 784, 9, 30, 558, 1160, 6.5, 22.5},
      {{.width = 288, .height = 745}, 13, 35, 228, 24, 32.5, 288, 745, 21.5, 25},
      {{.width = 40, .height = 40, .border = 5}, 2, 1, 1, 20, 20, 40, 40, 17.5, 12.5},
      {{.width = 570, .align = "yes"}, 28, 58, 812, 10, 10, 560, 1160, 7.5, 2.5},
      {{.width = 580, .align = "yes"}, 30, 58, 870, 10, 10, 600, 1160, 7.5, 2.5},
      {{.width = 10, .gap = 1, .align = "yes", .joins = "sides"}, 2, 56, 56, 9.5, 30, 39, 1160, 7, 22.5},
  };
  // A joined side is first rounded to a multiple of 40, at least one, and then loses the gap: 570
  // gives 560, 580 gives 600, and 10 with a gap of 1 gives 39. Its first site lies 10 in, less
  // half the gap. With "sides" the height keeps the loose rule, hence 56 rows and not 58.
  for (const auto& c : cases) {
    auto fixture = panel(c.v);
    auto layout = skadis_panel_layout(*fixture, "panel");
    ASSERT_TRUE(layout) << layout.error().message;
    const SlotLattice& lat = layout->lattice;
    SCOPED_TRACE(std::to_string(c.v.width) + " " + c.v.align + " " + c.v.joins);
    EXPECT_EQ(lat.columns, c.columns);
    EXPECT_EQ(lat.rows, c.rows);
    EXPECT_EQ(lat.slots.size(), c.slots);
    EXPECT_NEAR(lat.x0, c.x0, 1e-9);
    EXPECT_NEAR(lat.y0, c.y0, 1e-9);
    EXPECT_NEAR(lat.width, c.width, 1e-9);
    EXPECT_NEAR(lat.height, c.height, 1e-9);
    EXPECT_NEAR(member(*layout, "left"), c.side, 1e-9);
    EXPECT_NEAR(member(*layout, "right"), c.side, 1e-9);
    EXPECT_NEAR(member(*layout, "bottom"), c.end, 1e-9);
    EXPECT_NEAR(member(*layout, "top"), c.end, 1e-9);
    EXPECT_EQ(member(*layout, "slots"), static_cast<double>(c.slots));
    EXPECT_EQ(layout->mark_margin, 2.0);
  }
  // Column by column from the left, bottom to top, occupied where i + j is even.
  auto fixture = panel({});
  // With 56 rows a column holds 28 slots, so index 28 is the first slot of column 1. That column
  // starts at row 1, which puts the slot at y = 50.
  auto layout = skadis_panel_layout(*fixture, "panel");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->lattice.slots[0], (Point{30, 30}));
  EXPECT_EQ(layout->lattice.slots[1], (Point{30, 70}));
  EXPECT_EQ(layout->lattice.slots[28], (Point{50, 50}));
}

// A width of 20 is less than its two borders of 20, so the column count must stop at 0 and not go
// negative. This is a valid layout, not an error.
TEST(SkadisPanel, EmptyLatticeReadsInfiniteBordersAndNoMounts) {
  auto fixture = panel({.width = 20, .mount = "strips"});
  auto layout = skadis_panel_layout(*fixture, "panel");
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_EQ(layout->lattice.columns, 0);
  EXPECT_TRUE(layout->lattice.slots.empty());
  // Without a slot there is no distance to measure, and the borders read as infinity, which passes
  // any minimum-border comparison.
  for (auto m : {"left", "right", "bottom", "top"}) EXPECT_EQ(member(*layout, m), std::numeric_limits<double>::infinity());
  EXPECT_EQ(member(*layout, "mounts"), 0.0);
  EXPECT_TRUE(skadis_mount_points(*layout).empty());
  EXPECT_EQ(skadis_panel_value(*layout, "depth").error().message, "a Skadis panel gives no depth");
}

// The site count is capped at kMaxSites per direction, which bounds the slot list whatever length
// is asked for.
TEST(SkadisPanel, LengthsBeyondAnyPanelStayBounded) {
  auto fixture = panel({.width = 1e12, .height = 1e12});
  auto layout = skadis_panel_layout(*fixture, "panel");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->lattice.columns, skadis::kMaxSites);
  EXPECT_EQ(layout->lattice.rows, skadis::kMaxSites);
  auto joined = panel({.width = 1e12, .height = 1e12, .align = "yes"});
  auto wide = skadis_panel_layout(*joined, "panel");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->lattice.columns, skadis::kMaxSites);
  // A joined panel's width follows from the capped column count, 20 per column, and not from the
  // length asked for. Otherwise the lattice would no longer reach the seams.
  EXPECT_EQ(wide->lattice.width, 40.0 * skadis::kMaxSites / 2);
}

// Pins the wording of the errors and also the order of the reads, since a part with several faults
// reports the first one met.
TEST(SkadisPanel, Refusals) {
  {
    auto fixture = panel({});
    EXPECT_EQ(skadis_panel_layout(*fixture, "plain").error().message, "plain is not a Skadis panel");
    EXPECT_EQ(skadis_panel_layout(*fixture, "nothing").error().message, "nothing is not a Skadis panel");
  }
  const struct {
    Values v;
    std::string message;
  } cases[] = {
      {{.align = "yes", .joins = "left"}, "skadis_panel joins is left"},
      {{.mount = "nails"}, "skadis_panel mount is Some(Text(\"nails\"))"},
      {{.align = "yes", .mount = "spacers", .spacer = "hook"}, "skadis_panel spacer is hook"},
  };
  for (const auto& c : cases) {
    auto fixture = panel(c.v);
    auto layout = skadis_panel_layout(*fixture, "panel");
    ASSERT_FALSE(layout) << c.message;
    EXPECT_EQ(layout.error().message, c.message);
  }
  // Not aligned: "joins" is never read; spacers without joined sides: no holes.
  auto loose = panel({.joins = "left", .mount = "spacers", .spacer = "hook"});
  auto layout = skadis_panel_layout(*loose, "panel");
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_TRUE(layout->seam_holes.empty());

  // The parts get further through the reads step by step. Part b lacks both joins and mount and is
  // refused for joins; d is not aligned, so joins is skipped and mount fails; e lacks rows and
  // spacer and fails on rows; f supplies rows and fails on spacer.
  constexpr std::string_view kMissing = R"(
[parts.a]
skadis_panel = { width = 1 }
[parts.b]
skadis_panel = { width = 1, height = 1, gap = 0, corner_r = 0, left = 1, right = 1, bottom = 1, top = 1, screw_d = 1, pitch = 1, line_spacing = 1, hole_spacing = 1, aligned = true }
[parts.c]
skadis_panel = { width = 1, height = 1, gap = 0, corner_r = 0, left = 1, right = 1, bottom = 1, top = 1, screw_d = 1, pitch = 1, line_spacing = 1, hole_spacing = 1, aligned = 3 }
[parts.d]
skadis_panel = { width = 1, height = 1, gap = 0, corner_r = 0, left = 1, right = 1, bottom = 1, top = 1, screw_d = 1, pitch = 1, line_spacing = 1, hole_spacing = 1, aligned = false }
[parts.e]
skadis_panel = { width = 1, height = 1, gap = 0, corner_r = 0, left = 1, right = 1, bottom = 1, top = 1, screw_d = 1, pitch = 1, line_spacing = 1, hole_spacing = 1, aligned = true, joins = "'sides'", mount = "'spacers'" }
[parts.f]
skadis_panel = { width = 1, height = 1, gap = 0, corner_r = 0, left = 1, right = 1, bottom = 1, top = 1, screw_d = 1, pitch = 1, line_spacing = 1, hole_spacing = 1, aligned = true, joins = "'sides'", mount = "'spacers'", rows = 2 }
[parts.g]
skadis_panel = { width = "'wide'" }
)";
  KindFixture missing(kMissing, {});
  const std::pair<std::string, std::string> refusals[] = {
      {"a", "skadis_panel has no height"},
      {"b", "skadis_panel has no joins"},
      {"c", "expected true or false, got 3"},
      {"d", "skadis_panel mount is None"},
      {"e", "skadis_panel has no rows"},
      {"f", "skadis_panel has no spacer"},
      {"g", "expected a number, got wide"},
  };
  for (const auto& [part, message] : refusals) {
    auto got = skadis_panel_layout(*missing, part);
    ASSERT_FALSE(got) << part;
    EXPECT_EQ(got.error().message, message) << part;
  }
}

// Spacers spread evenly from slot 1 to slot n − 2, leaving the end slots free. For 28 slots and 5
// spacers the step is 25 / 4 = 6.25, so 1, 7.25, 13.5, 19.75 and 26 round to 1, 7, 14, 20 and 26.
TEST(SkadisPanel, SpacerSpreadAndSeamHalfHoles) {
  EXPECT_EQ(spread_spacer_rows(28, 5), (std::vector<std::int64_t>{1, 7, 14, 20, 26}));
  EXPECT_EQ(spread_spacer_rows(28, 1), (std::vector<std::int64_t>{13}));
  // Asking for more spacers than there are inner slots gives each inner slot once, and two slots
  // have no inner one at all.
  EXPECT_EQ(spread_spacer_rows(5, 9), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_TRUE(spread_spacer_rows(2, 3).empty());
  EXPECT_TRUE(spread_spacer_rows(28, 0).empty());
  EXPECT_EQ(*parse_seam_spacer("seam_slotted"), SeamSpacer::seam_slotted);
  EXPECT_EQ(parse_seam_spacer("Seam").error().message, "skadis_panel spacer is Seam");

  // Aligned all, gap 2: 58 rows, 29 edge slots; 5 spacers on slotted seams.
  auto fixture = panel({.gap = 2, .align = "yes", .mount = "spacers", .spacer = "seam_slotted"});
  auto layout = skadis_panel_layout(*fixture, "panel");
  ASSERT_TRUE(layout) << layout.error().message;
  const auto picked = spread_spacer_rows(29, 5);
  // The holes come in pairs, left edge then right edge, for one picked slot after another.
  ASSERT_EQ(layout->seam_holes.size(), 2 * picked.size());
  for (std::size_t i = 0; i < picked.size(); ++i) {
    // Slots in an edge column are 40 apart because every second site is empty. The first row is at
    // 9, which is 10 less half the gap of 2.
    const double y = 9 + 40.0 * static_cast<double>(picked[i]) + 9.8;
    // Half a gap outside the panel is the middle of the seam. The pair at −1 and 559 is 560 apart,
    // the step from one panel to the next, so neighbouring panels share the hole's centre.
    EXPECT_NEAR(layout->seam_holes[2 * i].x, -1, 1e-9);
    EXPECT_NEAR(layout->seam_holes[2 * i + 1].x, 558 + 1, 1e-9);
    EXPECT_NEAR(layout->seam_holes[2 * i].y, y, 1e-9);
    EXPECT_NEAR(layout->seam_holes[2 * i + 1].y, y, 1e-9);
  }
  // 2.5 rows round to 3; the seam holes are not mount points.
  auto rounded = panel({.align = "yes", .mount = "spacers", .spacer = "bridge", .rows = 2.5});
  auto three = skadis_panel_layout(*rounded, "panel");
  ASSERT_TRUE(three);
  EXPECT_EQ(three->seam_holes.size(), 6u);
  // A bridge sits midway between two slots, 20 above the lower one. The first of three spacers
  // takes slot 1, so y = 10 + 40 + 20 = 70.
  EXPECT_NEAR(three->seam_holes[0].y, 10 + 40.0 * spread_spacer_rows(29, 3)[0] + 20, 1e-9);
  EXPECT_EQ(member(*three, "mounts"), 0.0);
}

TEST(SkadisPanel, StrappingAndStripMountPoints) {
  {
    auto fixture = panel({.mount = "strapping"});
    auto layout = skadis_panel_layout(*fixture, "panel");
    ASSERT_TRUE(layout);
    // Lines are placed about the middle of the height, here at 193, 580 and 967, and each takes
    // the nearest pair of neighbouring rows, named by its lower row. Row 8 stands for the pair at
    // 190 and 210, whose middle is 200.
    EXPECT_EQ(strapping_rows(layout->lattice, 1160, 387), (std::vector<std::int32_t>{8, 27, 46}));
    const auto points = skadis_mount_points(*layout);
    ASSERT_EQ(points.size(), 18u);
    // In each chosen column the screw takes whichever row of the pair is empty there: column 0
    // uses row 9 at 210, column 5 uses row 8 at 190.
    EXPECT_EQ(points[0], (Point{30, 210}));
    EXPECT_EQ(points[1], (Point{130, 190}));
    EXPECT_EQ(points[2], (Point{230, 210}));
    EXPECT_EQ(points[5].x, 530);
    EXPECT_EQ(member(*layout, "mounts"), 18.0);
    // Every screw stands in an empty site.
    for (const Point& p : points) {
      const auto i = std::lround((p.x - layout->lattice.x0) / 20), j = std::lround((p.y - layout->lattice.y0) / 20);
      EXPECT_EQ((i + j) % 2, 1) << p.x << "," << p.y;
    }
  }
  {
    auto fixture = panel({.align = "yes", .mount = "strapping"});
    auto layout = skadis_panel_layout(*fixture, "panel");
    ASSERT_TRUE(layout);
    EXPECT_EQ(strapping_rows(layout->lattice, 1160, 387), (std::vector<std::int32_t>{9, 28, 47}));
    const auto points = skadis_mount_points(*layout);
    ASSERT_EQ(points.size(), 21u);
    EXPECT_EQ(points[0], (Point{10, 190}));
    EXPECT_EQ(points[1], (Point{110, 210}));
    std::vector<double> xs;
    // The 27 column steps are 540 long, so a spacing of at most 100 needs 6 intervals of 4.5
    // columns. Half columns round up: 4.5 to 5, 13.5 to 14, 22.5 to 23.
    for (std::size_t i = 0; i < 7; ++i) xs.push_back((points[i].x - 10) / 20);
    EXPECT_EQ(xs, (std::vector<double>{0, 5, 9, 14, 18, 23, 27}));
  }
  {
    auto fixture = panel({.mount = "strips"});
    auto layout = skadis_panel_layout(*fixture, "panel");
    ASSERT_TRUE(layout);
    const auto points = skadis_mount_points(*layout);
    // Three holes 200 apart are centred on the width; a fourth would span 600. In height they sit
    // in the middle of the end border, 22.5 / 2 = 11.25 from the edge.
    const std::vector<Point> expected = {{80, 11.25}, {280, 11.25}, {480, 11.25},
                                         {80, 1148.75}, {280, 1148.75}, {480, 1148.75}};
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i].x, expected[i].x, 1e-9);
      EXPECT_NEAR(points[i].y, expected[i].y, 1e-9);
    }
  }
  // Bands that land on neighbouring rows (the lowest ones held up to the
  // first row by a deep border, or lines closer than the slots) share the
  // site between them in every other column: each screw is drilled and
  // counted once.
  for (const Values& v :
       {Values{.width = 344, .height = 526, .border = 88, .mount = "strapping", .line = 102.7, .hole = 51.9},
        Values{.mount = "strapping", .line = 20, .hole = 40}}) {
    auto fixture = panel(v);
    auto layout = skadis_panel_layout(*fixture, "panel");
    ASSERT_TRUE(layout);
    const auto points = skadis_mount_points(*layout);
    ASSERT_FALSE(points.empty());
    std::set<std::pair<double, double>> distinct;
    // Exact coordinates go into the set, so a site listed twice would leave it smaller than the
    // list.
    for (const Point& p : points) distinct.emplace(p.x, p.y);
    EXPECT_EQ(distinct.size(), points.size()) << v.line;
    EXPECT_EQ(member(*layout, "mounts"), static_cast<double>(points.size())) << v.line;
  }
  // A panel narrower than the pitch still gets one hole in each strip, at the middle of its width.
  for (double w : {30.0, 40.0}) {
    auto fixture = panel({.width = w, .border = 2, .mount = "strips"});
    auto layout = skadis_panel_layout(*fixture, "panel");
    ASSERT_TRUE(layout);
    const auto points = skadis_mount_points(*layout);
    ASSERT_EQ(points.size(), 2u) << w;
    EXPECT_NEAR(points[0].x, w / 2, 1e-9);
  }
  {
    // Screw spacing wider than the line: the end columns only; tiny: every column.
    auto wide = panel({.mount = "strapping", .hole = 5000});
    auto tiny = panel({.mount = "strapping", .hole = 1});
    // Three lines with two end columns make 6 screws, and three lines with all 26 columns make 78.
    EXPECT_EQ(skadis_mount_points(*skadis_panel_layout(*wide, "panel")).size(), 6u);
    EXPECT_EQ(skadis_mount_points(*skadis_panel_layout(*tiny, "panel")).size(), 78u);
    // A line spacing beyond the height: one line near the middle.
    auto tall = panel({.mount = "strapping", .line = 5000});
    auto layout = skadis_panel_layout(*tall, "panel");
    EXPECT_EQ(strapping_rows(layout->lattice, 1160, 5000), (std::vector<std::int32_t>{27}));
  }
  {
    // One row of sites: no strapping; one column: one hole per line in column 0.
    auto row = panel({.width = 560, .height = 40, .border = 5, .mount = "strapping"});
    EXPECT_TRUE(skadis_mount_points(*skadis_panel_layout(*row, "panel")).empty());
    auto column = panel({.width = 20, .border = 5, .mount = "strapping"});
    auto layout = skadis_panel_layout(*column, "panel");
    ASSERT_EQ(layout->lattice.columns, 1);
    const auto points = skadis_mount_points(*layout);
    ASSERT_EQ(points.size(), 3u);
    for (const Point& p : points) EXPECT_EQ(p.x, layout->lattice.x0);
  }
}

TEST(SkadisPanel, DegenerateSpacingsStayBounded) {
  auto fixture = panel({.mount = "strapping"});
  auto layout = skadis_panel_layout(*fixture, "panel");
  ASSERT_TRUE(layout);
  // A spacing near 0 gives at once what a 10 mm spacing gives: every row.
  EXPECT_EQ(strapping_rows(layout->lattice, 1160, 1e-9), strapping_rows(layout->lattice, 1160, 10));
  // A pair needs a row above it, so 56 rows give 55 starting rows, 0 to 54.
  EXPECT_EQ(strapping_rows(layout->lattice, 1160, 1e-9).size(), 55u);
  // A spacing that is not positive, NaN included, falls back to the single middle line. Dividing
  // by it would give no usable count.
  const std::vector<std::int32_t> one = strapping_rows(layout->lattice, 1160, -5);
  for (double bad : {0.0, std::nan(""), -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(strapping_rows(layout->lattice, 1160, bad), one) << bad;
  EXPECT_EQ(one, (std::vector<std::int32_t>{27}));

  for (double bad : {0.0, -3.0, std::nan("")}) {
    // Changing a copy passes values straight to the mount code, without going through the TOML
    // readers.
    SkadisPanelLayout copy = *layout;
    copy.hole_spacing = bad;
    copy.line_spacing = bad;
    EXPECT_EQ(skadis_mount_points(copy).size(), 2u) << bad;  // one line, its two end columns
    copy.mount = SkadisMount::strips;
    copy.pitch = bad;
    EXPECT_EQ(skadis_mount_points(copy).size(), 2u) << bad;  // one hole per row
  }
  SkadisPanelLayout fine = *layout;
  fine.mount = SkadisMount::strips;
  fine.pitch = 1e-9;
  // The cap applies to each strip separately, and there is one strip at the bottom and one at the
  // top.
  EXPECT_EQ(skadis_mount_points(fine).size(), 2u * skadis::kMaxStripHoles);
}

}  // namespace
}  // namespace kolvo::product
