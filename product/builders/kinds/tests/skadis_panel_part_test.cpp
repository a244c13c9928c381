// The Skadis panel as cut and its maker's mark: the outline with rounded
// corners and seam notches, slots and screw holes in their groups, the mark's
// pockets and channels with their refusals, the QR module floor in the
// mode's own words, and the invariants every mark keeps: clear of every slot
// and screw (measured with Boost.Geometry) and a QR code that zxing-cpp
// reads back, on the front and on the back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "mark_base/settings.h"
#include "product/builders/elements/tests/maker_test_support.h"
#include "product/builders/kinds/skadis_maker_mark.h"
#include "product/builders/kinds/skadis_panel_geometry.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/boost_reference.h"

namespace kolvo::product {
namespace skadis_panel_part_test {

using geometry::Point;
using testing::KindFixture;
using testing::num;
using testing::text;

constexpr char kWideLogo[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10"><rect width="20" height="10"/></svg>)";
constexpr char kTallLogo[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 20"><rect width="10" height="20"/></svg>)";

constexpr std::string_view kPanel = R"toml(
[parts.panel]
skadis_panel = { width = "WIDTH", height = "HEIGHT", left = "B", right = "B", bottom = "B", top = "B", aligned = "ALIGN == 'yes'", joins = "JOINS", gap = "GAP", corner_r = "R", mount = "MOUNT", screw_d = 4.5, pitch = 200, line_spacing = 387, hole_spacing = 100, spacer = "SPACER", rows = 5 }
)toml";

struct Values {
  double width = 560, height = 1160, border = 20, gap = 0, r = 0;
  std::string align = "no", joins = "all", mount = "none";
};

KindFixture panel(const Values& v) {
  return KindFixture(kPanel, {{"WIDTH", num(v.width)},
                              {"HEIGHT", num(v.height)},
                              {"B", num(v.border)},
                              {"GAP", num(v.gap)},
                              {"R", num(v.r)},
                              {"ALIGN", text(v.align)},
                              {"JOINS", text(v.joins)},
                              {"MOUNT", text(v.mount)},
                              {"SPACER", text("seam")}},
                     definition::CutParams{3.0, 0.0, 0.2, 1.0, 0.2, 1.6375, false});
}

mark_base::Settings off() { return test::settings_of({{"MAKER_MARK", "no"}}); }

SkadisPanelLayout layout_of(const Values& v) {
  auto fixture = panel(v);
  auto layout = skadis_panel_layout(*fixture, "panel");
  EXPECT_TRUE(layout) << layout.error().message;
  return *layout;
}

TEST(SkadisPanelPart, OutlineSlotsAndScrews) {
  {
    auto fixture = panel({});
    auto part = skadis_panel_part(*fixture, "panel", off());
    ASSERT_TRUE(part) << part.error().message;
    EXPECT_EQ(part->name, "panel");
    EXPECT_EQ(part->thickness, 3);
    EXPECT_EQ(part->outline.size(), 4u);
    EXPECT_FALSE(part->outline.has_arcs());
    EXPECT_EQ(part->holes.size(), 728u);
    EXPECT_TRUE(std::all_of(part->holes_groups.begin(), part->holes_groups.end(), [](auto& g) { return g.empty(); }));
  }
  {
    auto fixture = panel({.r = 3});
    auto part = skadis_panel_part(*fixture, "panel", off());
    ASSERT_TRUE(part) << part.error().message;
    std::size_t arcs = 0;
    for (const geometry::EdgeSegment& s : part->outline.segments()) {
      if (!s.is_arc()) continue;
      ++arcs;
      EXPECT_NEAR(s.radius, 3, 1e-9);
    }
    EXPECT_EQ(arcs, 4u);
    EXPECT_NEAR(part->outline.signed_area(), 560 * 1160 - (4 - std::numbers::pi) * 9, 1e-6);
  }
  // Strapping: a screw hole at every mount point, all under "fastener", each
  // in an empty site of the lattice.
  for (const char* mount : {"strapping", "strips"}) {
    auto fixture = panel({.mount = mount});
    auto part = skadis_panel_part(*fixture, "panel", off());
    ASSERT_TRUE(part) << part.error().message;
    const SkadisPanelLayout layout = layout_of({.mount = mount});
    const std::vector<Point> mounts = skadis_mount_points(layout);
    ASSERT_FALSE(mounts.empty());
    std::size_t fasteners = 0;
    for (std::size_t i = 0; i < part->holes.size(); ++i) {
      if (part->holes_groups[i] != "fastener") continue;
      const geometry::Rect& b = part->holes[i].bounds();
      const Point c{(b.min_x + b.max_x) / 2, (b.min_y + b.max_y) / 2};
      EXPECT_NEAR(b.max_x - b.min_x, 4.5, 1e-9);
      EXPECT_NEAR(c.x, mounts[fasteners].x, 1e-9);
      EXPECT_NEAR(c.y, mounts[fasteners].y, 1e-9);
      ++fasteners;
      for (const Point& slot : layout.lattice.slots) {
        EXPECT_FALSE(std::fabs(slot.x - c.x) < 5 && std::fabs(slot.y - c.y) < 10) << mount << " " << c.x << " " << c.y;
      }
    }
    EXPECT_EQ(fasteners, mounts.size()) << mount;
  }
}

TEST(SkadisPanelPart, SeamNotches) {
  // Spacers on an aligned panel: half a 5 mm hole bitten out at each picked
  // edge slot, centred on x = -gap / 2 and width + gap / 2.
  for (double gap : {0.0, 2.0}) {
    Values v{.gap = gap, .align = "yes", .joins = "sides", .mount = "spacers"};
    const SkadisPanelLayout layout = layout_of(v);
    ASSERT_FALSE(layout.seam_holes.empty());
    auto fixture = panel(v);
    auto part = skadis_panel_part(*fixture, "panel", off());
    ASSERT_TRUE(part) << part.error().message;
    const double w = layout.lattice.width;
    std::size_t notches = 0;
    for (const geometry::EdgeSegment& s : part->outline.segments()) {
      if (!s.is_arc()) continue;
      EXPECT_NEAR(s.radius, 2.5, 1e-9);
      EXPECT_TRUE(std::fabs(s.centre.x + gap / 2) < 1e-9 || std::fabs(s.centre.x - (w + gap / 2)) < 1e-9) << s.centre.x;
      ++notches;
    }
    EXPECT_GE(notches, layout.seam_holes.size());
    // Each notch takes the circle's segment inside the panel; with gap 0 exactly half.
    const double d = gap / 2;
    const double segment = 6.25 * std::acos(d / 2.5) - d * std::sqrt(6.25 - d * d);
    EXPECT_NEAR(part->outline.signed_area(), w * layout.lattice.height - segment * layout.seam_holes.size(), 1e-6);
    if (gap == 0) {
      EXPECT_NEAR(segment, std::numbers::pi * 6.25 / 2, 1e-12);
    }
    EXPECT_TRUE(std::none_of(part->holes_groups.begin(), part->holes_groups.end(), [](auto& g) { return !g.empty(); }));
  }
}

TEST(SkadisPanelPart, HalfHolesThatSplitTheOutline) {
  // A negative gap puts the seam screws' circles wholly inside the panel: the
  // outline would come out with holes, which the panel refuses.
  Values v{.gap = -10, .align = "yes", .joins = "sides", .mount = "spacers"};
  ASSERT_FALSE(layout_of(v).seam_holes.empty());
  auto fixture = panel(v);
  auto part = skadis_panel_part(*fixture, "panel", off());
  ASSERT_FALSE(part);
  EXPECT_EQ(part.error().message, "the seam screws' half-holes split the panel's outline");
}

// The pieces of a mark, as Boost.Geometry lines: every stroke and ring.
std::vector<reference::Line> mark_lines(const mark_base::ArtRecord& art) {
  std::vector<reference::Line> lines;
  auto ring = [&](const geometry::Polygon& p) {
    reference::Line line{p.vertices()};
    line.points.push_back(line.points.front());
    lines.push_back(std::move(line));
  };
  for (const geometry::Path& path : art.paths) {
    reference::Line line{path.vertices};
    if (line.points.size() == 1) line.points.push_back(line.points.front());
    lines.push_back(std::move(line));
  }
  for (const geometry::Polygon& p : art.polygons) ring(p);
  for (const geometry::Polygon& p : art.areas) ring(p);
  return lines;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(SkadisMakerMark, EveryPieceClearOfSlotsAndScrews) {
  const char* modes[] = {"no", "yes", "only", "logo", "logo_qr", "qr_logo", "logo_only"};
  const Values panels[] = {{.mount = "strapping"}, {.align = "yes", .mount = "strips"}, {.width = 288, .height = 745}};
  for (const Values& v : panels) {
    const SkadisPanelLayout layout = layout_of(v);
    const std::vector<Point> mounts = skadis_mount_points(layout);
    for (const char* mode : modes) {
      SCOPED_TRACE(std::string(mode) + " " + v.mount + " " + std::to_string(v.width));
      const mark_base::Settings settings = test::settings_of({{"MAKER_QR", mode},
                                                         {"MAKER_LOGO", kWideLogo},
                                                         {"MAKER_NAME", "Pegboard Works"},
                                                         {"MAKER_URL", "example.com/pegs"},
                                                         {"ORDER_NO", "1042"},
                                                         {"SERIAL_NO", "7"}});
      auto art = skadis_maker_mark(layout, settings);
      ASSERT_TRUE(art) << art.error().message;
      ASSERT_FALSE(art->empty());
      for (const reference::Line& line : mark_lines(*art)) {
        const geometry::Rect near = reference::envelope(line);
        for (const Point& s : layout.lattice.slots) {
          if (s.x < near.min_x - 30 || s.x > near.max_x + 30 || s.y < near.min_y - 30 || s.y > near.max_y + 30) {
            continue;  // too far to matter
          }
          const reference::Line axis{{{s.x, s.y - 5}, {s.x, s.y + 5}}};
          ASSERT_GE(reference::distance(line, axis) - 2.5, layout.mark_margin - 1e-6) << s.x << " " << s.y;
        }
        for (const Point& m : mounts) {
          ASSERT_GE(reference::distance(line, m) - layout.screw_d / 2, layout.mark_margin - 1e-6);
        }
      }
      if (std::string(mode) == "yes" || std::string(mode) == "only" || std::string(mode).find("qr") != std::string::npos) {
        auto qr = skadis_maker_qr(settings, layout.lattice.slots.size(), layout.mark_margin);
        ASSERT_TRUE(qr && qr->has_value());
        // The module areas are the ones with the QR's token; the logo's are plain polygons.
        auto decoded = test::decode_qr_areas(art->areas, (*qr)->side / (*qr)->code.size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(lower(*decoded), "https://example.com/pegs");
      }
    }
  }
}

TEST(SkadisMakerMark, BackFaceMirrorsPositionsOnly) {
  Values v{.mount = "strapping"};
  const SkadisPanelLayout layout = layout_of(v);
  const mark_base::Settings settings = test::settings_of({{"MAKER_QR", "yes"}, {"MAKER_URL", "example.com/pegs"},
                                                     {"SHEET_SIDES", "two"}, {"MARK_FACE", "back"}});
  auto front = skadis_maker_mark(layout, settings);
  auto back = skadis_maker_mark_back(layout, settings, 280);
  ASSERT_TRUE(front && back);
  ASSERT_EQ(front->areas.size(), back->areas.size());
  const auto fq = test::polygons_bounds(front->areas);
  const auto bq = test::polygons_bounds(back->areas);
  EXPECT_NEAR(bq->min_x, 560 - fq->max_x, 1e-9);  // the box reflected
  EXPECT_NEAR(bq->min_y, fq->min_y, 1e-9);
  // The drawing itself is not reflected: the same modules, moved.
  const double dx = bq->min_x - fq->min_x;
  EXPECT_NEAR(back->areas[0].bounds().min_x, front->areas[0].bounds().min_x + dx, 1e-9);

  // On the part the back face carries the mark, drawn so that it reads from
  // behind: mirrored about the panel's middle back into its own frame.
  auto fixture = panel(v);
  auto part = skadis_panel_part(*fixture, "panel", settings);
  ASSERT_TRUE(part) << part.error().message;
  EXPECT_TRUE(part->fill_areas.empty());
  EXPECT_TRUE(part->score_paths.empty());
  ASSERT_TRUE(part->back);
  std::vector<geometry::Polygon> seen_from_behind;
  for (std::size_t i = 0; i < part->back->fill_areas.size(); ++i) {
    if (part->back->fill_groups[i] != "qr") continue;
    std::vector<Point> mirrored;
    for (const Point& q : part->back->fill_areas[i].vertices()) mirrored.push_back({560 - q.x, q.y});
    seen_from_behind.push_back(*geometry::Polygon::create(std::move(mirrored)));
  }
  ASSERT_FALSE(seen_from_behind.empty());
  auto decoded = test::decode_qr_areas(seen_from_behind, 21.0 / (*skadis_maker_qr(settings, 1, 2))->code.size());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(lower(*decoded), "https://example.com/pegs");
  // Where it sits seen from behind: the back mark's own positions.
  EXPECT_NEAR(test::polygons_bounds(seen_from_behind)->min_x, bq->min_x, 1e-9);

  auto front_part = skadis_panel_part(*fixture, "panel", test::settings_of({{"MAKER_QR", "yes"}}));
  ASSERT_TRUE(front_part);
  EXPECT_FALSE(front_part->back);
  EXPECT_NE(std::find(front_part->fill_groups.begin(), front_part->fill_groups.end(), "qr"), front_part->fill_groups.end());
  EXPECT_NE(std::find(front_part->score_groups.begin(), front_part->score_groups.end(), "maker"),
            front_part->score_groups.end());
}

TEST(SkadisMakerMark, PlacesAndRefusals) {
  const SkadisPanelLayout plain = layout_of({});
  // Text only: the name in channel 0 from the lowest slot's lower end, the
  // order line in channel 1.
  auto lines = skadis_maker_mark(plain, test::settings_of({{"MAKER_NAME", "Ada"}, {"ORDER_NO", "12"}}));
  ASSERT_TRUE(lines) << lines.error().message;
  std::optional<geometry::Rect> first = test::strokes_bounds(*lines, 0);
  ASSERT_TRUE(first);
  EXPECT_NEAR(first->min_y, plain.lattice.y0 - 7.5, 1e-9);
  EXPECT_NEAR((first->min_x + first->max_x) / 2, plain.lattice.x0 + 10, 1e-9);
  const std::int32_t last_token = lines->path_tokens.back();
  std::optional<geometry::Rect> order = test::strokes_bounds(*lines, last_token);
  ASSERT_TRUE(order);
  EXPECT_NEAR((order->min_x + order->max_x) / 2, plain.lattice.x0 + 30, 0.6);

  // Logos of aspect 2 and 0.5 fill the pocket's width or height.
  struct Logo {
    const char* svg;
    double w, h;
  };
  for (const Logo& l : {Logo{kWideLogo, 31, 15.5}, Logo{kTallLogo, 10.5, 21}}) {
    auto art = skadis_maker_mark(plain, test::settings_of({{"MAKER_QR", "logo_only"}, {"MAKER_LOGO", l.svg}}));
    ASSERT_TRUE(art) << art.error().message;
    auto box = test::art_bounds(*art);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->max_x - box->min_x, l.w, 1e-6);
    EXPECT_NEAR(box->max_y - box->min_y, l.h, 1e-6);
    // The first pocket whose reach lies within the pattern: site (2, 1).
    EXPECT_NEAR((box->min_x + box->max_x) / 2, plain.lattice.x0 + 40, 1e-6);
    EXPECT_NEAR((box->min_y + box->max_y) / 2, plain.lattice.y0 + 20, 1e-6);
  }

  // Strapping: a pocket that holds a screw is passed over.
  const SkadisPanelLayout strapped = layout_of({.mount = "strapping"});
  auto logo = skadis_maker_mark(strapped, test::settings_of({{"MAKER_QR", "logo_only"}, {"MAKER_LOGO", kWideLogo}}));
  ASSERT_TRUE(logo);
  auto logo_box = test::art_bounds(*logo);
  for (const Point& m : skadis_mount_points(strapped)) {
    EXPECT_FALSE(m.x > logo_box->min_x - 4.25 && m.x < logo_box->max_x + 4.25 && m.y > logo_box->min_y - 4.25 &&
                 m.y < logo_box->max_y + 4.25);
  }

  // Off, or no slots: nothing, and no error.
  EXPECT_TRUE(skadis_maker_mark(plain, off())->empty());
  const SkadisPanelLayout empty = layout_of({.width = 30, .height = 30, .border = 20});
  ASSERT_TRUE(empty.lattice.slots.empty());
  EXPECT_TRUE(skadis_maker_mark(empty, test::settings_of({{"MAKER_QR", "yes"}}))->empty());

  // One lattice row: no pocket; one column: no channel.
  const SkadisPanelLayout row = layout_of({.width = 200, .height = 40, .border = 5});
  ASSERT_EQ(row.lattice.rows, 1);
  auto no_pocket = skadis_maker_mark(row, test::settings_of({{"MAKER_QR", "only"}}));
  ASSERT_FALSE(no_pocket);
  EXPECT_EQ(no_pocket.error().message,
            "MAKER_MARK: the maker's QR fits no free pocket between the slots and screw holes — turn it off or make "
            "the panel larger");
  const SkadisPanelLayout column = layout_of({.width = 20, .height = 200, .border = 5});
  ASSERT_EQ(column.lattice.columns, 1);
  auto no_channel = skadis_maker_mark(column, test::settings_of({{"MAKER_NAME", "Ada"}}));
  ASSERT_FALSE(no_channel);
  EXPECT_EQ(no_channel.error().message.rfind("MAKER_MARK: the line \"Ada\" (", 0), 0u) << no_channel.error().message;
  EXPECT_NE(no_channel.error().message.find(" mm long) fits no free channel between the slots and screw holes — "
                                            "shorten it, turn the maker's text off or make the panel taller"),
            std::string::npos);
}

TEST(SkadisMakerMark, QrModuleFloorNamesTheMode) {
  // 29 modules engrave at 0.724 mm in the 21 mm pocket; a 45-module code
  // would be 0.467 mm, under the floor, and the sentence names the mode set.
  auto small = skadis_maker_qr(test::settings_of({{"MAKER_QR", "yes"}, {"MAKER_URL", "example.com/abcdefghijkl"}}),
                               5, 2);
  ASSERT_TRUE(small) << small.error().message;
  ASSERT_TRUE(small->has_value());
  EXPECT_EQ((*small)->side, 21);
  const std::string long_url = "example.com/" + std::string(90, 'a');
  for (const char* mode : {"yes", "only", "logo_qr", "qr_logo"}) {
    auto big = skadis_maker_qr(test::settings_of({{"MAKER_QR", mode}, {"MAKER_URL", long_url}, {"MAKER_QR_EC", "H"}}),
                               5, 2);
    ASSERT_FALSE(big) << mode;
    EXPECT_EQ(big.error().message.rfind(std::string("MAKER_QR=") + mode + ": the maker QR would engrave at 0.", 0), 0u)
        << big.error().message;
    EXPECT_NE(big.error().message.find(" mm modules, under the 0.5 mm floor in a 21.0 mm pocket between the slots — "
                                       "turn the QR off or lower MAKER_QR_EC"),
              std::string::npos)
        << big.error().message;
  }
  for (const char* mode : {"no", "logo", "logo_only"}) {
    auto none = skadis_maker_qr(test::settings_of({{"MAKER_QR", mode}}), 5, 2);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value()) << mode;
  }
  EXPECT_FALSE(skadis_maker_qr(test::settings_of({{"MAKER_QR", "yes"}}), 0, 2)->has_value());
  EXPECT_FALSE(skadis_maker_qr(test::settings_of({{"MAKER_QR", "yes"}, {"MAKER_MARK", "no"}}), 5, 2)->has_value());
}

}  // namespace
}  // namespace kolvo::product
