/*
 * Resolves a tray's section into a TrayLayout and derives from it the panels, slots, mortises and
 * divider runs. tray_layout comes first; the functions that take a layout compute afresh from it
 * and keep no state. Divider centres come from row_y and cross_x, so the bottom's slots, the
 * walls' mortises and the runs agree; a change to a position belongs there. row_divider_runs feeds
 * the bottom's slots, with the run start, end and crossing functions turning its bay numbers into
 * lengths.
 */
#include "product/builders/kinds/tray.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <optional>
#include <utility>

#include "base/float_text.h"
#include "mark/mark_readers.h"
#include "product/builders/joinery/box_parts.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/kind_records/whole_number.h"
#include "part/polygon_moves.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using part::PartGeometry;
using part::translated_path;
using part::translated_polygon;

// A divider's floor tab is 15 mm long; its slot takes the joint fit besides.
constexpr double kFloorTab = 15.0;
// Boards meet a row divider of the next bay when their y differ by less.
constexpr double kSameRow = 1e-6;

// The centre of row divider j in tray y. n must not be zero; the callers come here only with n >
// 1. With t 3, inner_w 90 and n 3, the rows stand at 33 and 63.
double row_y(const TrayLayout& layout, std::uint32_t j, std::uint32_t n) {
  return layout.t + layout.inner_w * j / n;
}

double cross_x(const TrayLayout& layout, std::uint64_t k) { return layout.t + static_cast<double>(k) * layout.bay_l; }

// The two tab positions at 0.15 and 0.85 of a span (0.3 and 0.7 for a run)
// when both have room for a 15 mm tab t clear of the ends; else the middle.
// Written so that a NaN span takes the middle.
std::vector<double> two_or_one(double span, double near, double far, double t) {
  const double a = near * span;
  const double b = far * span;
  // The 17 leaves at least 2 mm between two 15 mm tabs, and t + 7.5 is half a tab plus the
  // clearance at an end. With t 3 at 0.15 and 0.85, a span of 100 gives 15 and 85, while a span of
  // 60 puts the first at 9, under 10.5, and so gets one tab at 30.
  if (b - a >= 17 && a - (t + 7.5) >= 0 && span >= b + (t + 7.5)) return {a, b};
  return {0.5 * span};
}

// Polygons, paths and points take the same shift, so the outline and what is marked on it stay in
// register.
Result<PartGeometry> moved(const PartGeometry& part, double dx, double dy) {
  return part.map_points([dx, dy](const geometry::Polygon& p) { return translated_polygon(p, dx, dy); },
                         [dx, dy](const geometry::Path& p) { return translated_path(p, dx, dy); },
                         [dx, dy](Point p) { return Point{p.x + dx, p.y + dy}; });
}

Result<PartGeometry> cut_mortises(PartGeometry panel, const TrayLayout& layout, const std::vector<double>& xs) {
  const double f = tray_wall_tab_height(layout);
  // A tab lower than the stock is thick gets no mortise, and the panel comes back as it was. The
  // test is negated so that a NaN thickness also cuts nothing.
  if (!(layout.t <= f)) return panel;
  for (double x : xs) {
    // The mortise is centred on the wall's inside height, which starts at y = t: with t 3 and h 50
    // its centre is at y = 28. The fit is added both ways, to the board's thickness and to the
    // tab's height.
    KOLVO_TRY(panel, cut_slot(std::move(panel), Point{x, layout.t + layout.h / 2}, layout.t + layout.fit,
                              layout.fit + f, 0.0));
  }
  return panel;
}

}  // namespace

Result<TrayLayout> tray_layout(definition::EvalScope& scope, const definition::SpecTable& section) {
  TrayLayout layout;
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(layout.l, definition::spec_table_require_number(scope, section, "l"));
  KOLVO_TRY(layout.w, definition::spec_table_require_number(scope, section, "w"));
  KOLVO_TRY(layout.h, definition::spec_table_require_number(scope, section, "h"));
  const definition::TomlValue* listed = section.arg("layout");
  if (listed == nullptr) return fail("a tray has a layout");
  KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, *listed));
  KOLVO_TRY(std::vector<double> numbers, mark::number_list(std::move(value)));
  layout.counts.reserve(numbers.size());
  for (double number : numbers) {
    KOLVO_TRY(std::uint32_t count, definition::whole_number_in_range(number));
    layout.counts.push_back(count);
  }
  layout.cut = scope.cut_params();
  // The thickness comes from the scope's cut parameters, not from the section. The inner sizes,
  // slot width, box height and bay pitch below depend on it and must follow it.
  layout.t = layout.cut.material_thickness;
  layout.fit = definition::effective_joint_fit(layout.cut);
  layout.inner_l = layout.l - 2 * layout.t;
  layout.inner_w = layout.w - 2 * layout.t;
  layout.slot_w = layout.t + layout.fit;
  layout.box_h = layout.h + layout.t;
  layout.inner_h = layout.h;
  layout.web = definition::cut_web(layout.t, tool);
  // The other functions index counts by bay number below bays, so the two must stay equal.
  layout.bays = layout.counts.size();
  // The max keeps an empty list from dividing by zero. With l 300, t 3 and three bays, the pitch
  // is 294 / 3 = 98.
  layout.bay_l = layout.inner_l / static_cast<double>(std::max<std::uint64_t>(layout.bays, 1));
  return layout;
}

Result<std::string> tray_part_role(const definition::Definition& definition, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(definition, part, "tray", std::string(part) + " is not part of a tray"));
  const definition::TomlValue* role = section.arg("role");
  if (role == nullptr || !role->is_string()) return fail("a tray part has a role");
  return role->as_string();
}

FingerBox tray_box(const TrayLayout& layout) {
  FingerBox box;
  box.cut = layout.cut;
  box.thickness = layout.t;
  box.length = layout.l;
  box.width = layout.w;
  // Front and height are both box_h, which makes the walls equally tall; it is h + t because the
  // panels are measured from the underside of the bottom.
  box.front_height = layout.box_h;
  box.height = layout.box_h;
  box.finger_width = 18;
  box.lid = false;
  box.deep_side_notches = false;
  return box;
}

Result<PartGeometry> tray_wall_face(const TrayLayout& layout, std::string_view role) {
  return box_face_part(tray_box(layout), role, layout.t);
}

std::vector<SizeRow> tray_size_table(const TrayLayout& layout) {
  // The outside height is the wall's height above the bottom plus the bottom.
  return size_table(format_dimensions(layout.l, layout.w, layout.box_h),
                    format_dimensions(layout.inner_l, layout.inner_w, layout.h),
                    half_litre_volume_text(layout.h, layout.inner_l, layout.inner_w));
}

Result<PartGeometry> tray_bottom_slots(const TrayLayout& layout) {
  KOLVO_TRY(PartGeometry panel, tray_wall_face(layout, "bottom"));
  const double t = layout.t;
  const double slot_long = layout.fit + kFloorTab;
  const double slot_across = layout.fit + t;
  if (layout.bays >= 2) {
    const std::vector<double> across = tray_cross_tabs(layout);
    for (std::uint64_t k = 1; k < layout.bays; ++k) {
      for (double p : across) {
        // Subtracting from l turns tray x into the bottom's own x: with l 300 and divider 1 at
        // 101, the slot is at 199. The tab positions count from the long wall's inside face, hence
        // t + p. The quarter turn lays the slot's long side across the tray, as the board runs.
        KOLVO_TRY(panel, cut_slot(std::move(panel), Point{layout.l - cross_x(layout, k), t + p}, slot_long,
                                  slot_across, definition::kPi / 2));
      }
    }
  }
  for (const TrayRowRun& run : row_divider_runs(layout)) {
    const double start = tray_run_start(layout, run.start_bay);
    const double length = tray_run_end(layout, run.end_bay) - start;
    const std::vector<double> crossings = run_cross_positions(layout, run.start_bay, run.end_bay);
    for (double y : run.ys) {
      for (double a : row_divider_floor_tabs(t, layout.slot_w, length, crossings)) {
        // Tabs are measured from the run's start, so start + a is tray x before it is mirrored. y
        // is already tray y with t in it and needs no change.
        KOLVO_TRY(panel, cut_slot(std::move(panel), Point{layout.l - (start + a), y}, slot_long, slot_across, 0.0));
      }
    }
  }
  return panel;
}

Result<PartGeometry> tray_bottom(const TrayLayout& layout, const mark_base::Settings& settings,
                                 const BottomBrandingStep& brand) {
  // The slots are cut before the branding, so the panel given to the brand step already has them.
  KOLVO_TRY(PartGeometry panel, tray_bottom_slots(layout));
  BottomBrandingSizes sizes;
  sizes.inside_length = layout.inner_l;
  sizes.inside_width = layout.inner_w;
  sizes.height = layout.box_h;
  sizes.cavity_height = layout.h;
  sizes.thickness = layout.t;
  sizes.volume_text = half_litre_volume_text(layout.h, layout.inner_l, layout.inner_w);
  // The branding is laid out over the inside area, from its corner.
  KOLVO_TRY(PartGeometry inside, moved(panel, -layout.t, -layout.t));
  KOLVO_TRY(PartGeometry branded, brand(std::move(inside), sizes, settings));
  // Undoes the shift above; without it the bottom would sit t off from the frame its slots and
  // fingers were laid out in.
  return moved(branded, layout.t, layout.t);
}

double tray_wall_tab_height(const TrayLayout& layout) {
  // Keeps t + fit free at both ends of the height. With t 3 and fit 0.1, h 20 gives 13.8 and h 50
  // is capped at 15. A very low wall gives a negative height, which cut_mortises turns into no
  // mortises.
  const double room = layout.h - 2 * (layout.t + layout.fit);
  return std::isnan(room) ? 15.0 : std::fmin(room, 15.0);
}

Result<PartGeometry> tray_side_mortises(PartGeometry panel, const TrayLayout& layout, std::uint64_t bay,
                                        bool mirrored) {
  std::vector<double> xs;
  // The range test must come before counts[bay]; a bay past the end, or an open one, leaves the
  // panel uncut.
  if (bay < layout.bays && layout.counts[bay] > 1) {
    const std::uint32_t n = layout.counts[bay];
    for (std::uint32_t j = 1; j < n; ++j) {
      const double x = row_y(layout, j, n);
      // Rows are evenly spaced, so mirroring yields the same positions in the opposite order: with
      // w 96 and t 3, 33 and 63 become 63 and 33.
      xs.push_back(mirrored ? layout.w - x : x);
    }
  }
  return cut_mortises(std::move(panel), layout, xs);
}

Result<PartGeometry> tray_end_mortises(PartGeometry panel, const TrayLayout& layout, bool reversed) {
  std::vector<double> xs;
  // With no bay or one bay the loop does not run, and the panel comes back uncut.
  for (std::uint64_t k = 1; k < layout.bays; ++k) {
    const double x = cross_x(layout, k);
    xs.push_back(reversed ? layout.l - x : x);
  }
  return cut_mortises(std::move(panel), layout, xs);
}

// Sweeps the bays in order. `open` holds the boards that reach the bay before, and a row at the
// same y carries on one of them and keeps its start. With inner_w 90, t 3 and counts 2, 2, 3, the
// row at 48 runs over bays 0 to 1, and the rows at 33 and 63 form a second group in bay 2 alone.
std::vector<TrayRowRun> row_divider_runs(const TrayLayout& layout) {
  struct Entry {
    std::uint64_t start = 0;
    std::uint64_t last = 0;
    double y = 0.0;
  };
  std::vector<Entry> open;
  std::vector<Entry> closed;
  for (std::uint64_t i = 0; i < layout.bays; ++i) {
    std::vector<Entry> next;
    const std::uint32_t n = layout.counts[i];
    for (std::uint32_t j = 1; n > 1 && j < n; ++j) {
      const double y = row_y(layout, j, n);
      std::uint64_t start = i;
      for (auto it = open.begin(); it != open.end(); ++it) {
        if (std::fabs(it->y - y) < kSameRow) {
          start = it->start;
          // Taking the board out keeps a second row from continuing it too. The erase invalidates
          // the iterator, so the loop must stop here.
          open.erase(it);
          break;
        }
      }
      next.push_back(Entry{start, i, y});
    }
    // What is left in `open` found no row to carry on in this bay and ended in the one before. It
    // has to be saved before `open` is replaced.
    closed.insert(closed.end(), open.begin(), open.end());
    open = std::move(next);
  }
  // Boards still open after the last bay run up to the far side.
  closed.insert(closed.end(), open.begin(), open.end());

  std::vector<TrayRowRun> runs;
  for (const Entry& entry : closed) {
    auto group = std::find_if(runs.begin(), runs.end(), [&](const TrayRowRun& run) {
      return run.start_bay == entry.start && run.end_bay == entry.last;
    });
    if (group == runs.end()) {
      runs.push_back(TrayRowRun{{entry.y}, entry.start, entry.last});
    } else {
      group->ys.push_back(entry.y);
    }
  }
  for (TrayRowRun& run : runs) {
    // strong_order is a total order even over NaN, which a plain less-than is not, and std::sort
    // needs a consistent order.
    std::sort(run.ys.begin(), run.ys.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
  }
  return runs;
}

double tray_run_start(const TrayLayout& layout, std::uint64_t start_bay) {
  if (start_bay == 0) return layout.t;
  return cross_x(layout, start_bay) - layout.t;
}

double tray_run_end(const TrayLayout& layout, std::uint64_t end_bay) {
  if (end_bay + 1 == layout.bays) return layout.l - layout.t;
  // The board goes t past the divider's centre: with t 3 and a centre at 101 it ends at 104, which
  // is 1.5 mm beyond the divider's far face.
  return layout.t + cross_x(layout, end_bay + 1);
}

std::vector<std::uint64_t> tray_run_crossed_dividers(std::uint64_t bays, std::uint64_t start_bay,
                                                     std::uint64_t end_bay) {
  std::vector<std::uint64_t> crossed;
  // bays is unsigned, so bays − 1 below would wrap round at zero.
  if (bays == 0) return crossed;
  const std::uint64_t lo = std::max<std::uint64_t>(start_bay, 1);
  const std::uint64_t hi = std::min<std::uint64_t>(end_bay + 1, bays - 1);
  // A run over bays 1 to 2 of four passes dividers 1, 2 and 3. A single bay gives lo 1 and hi 0,
  // so nothing is crossed.
  for (std::uint64_t k = lo; k <= hi; ++k) crossed.push_back(k);
  return crossed;
}

std::vector<double> run_cross_positions(const TrayLayout& layout, std::uint64_t start_bay, std::uint64_t end_bay) {
  std::vector<double> crossings;
  const double start = tray_run_start(layout, start_bay);
  for (std::uint64_t k : tray_run_crossed_dividers(layout.bays, start_bay, end_bay)) {
    crossings.push_back(cross_x(layout, k) - start);
  }
  return crossings;
}

std::vector<double> tray_cross_tabs(const TrayLayout& layout) {
  return two_or_one(layout.inner_w, 0.15, 0.85, layout.t);
}

std::vector<double> row_divider_floor_tabs(double t, double slot_w, double run_length,
                                           const std::vector<double>& crossings) {
  std::vector<double> tabs;
  for (double p : two_or_one(run_length, 0.3, 0.7, t)) {
    const bool meets = std::any_of(crossings.begin(), crossings.end(), [&](double c) {
      // The strict comparisons let a tab touch a slot's edge. With slot_w 3.2, a tab at 30 ends at
      // 37.5: a crossing at 39 starts at 37.4 and drops it, one at 40 starts at 38.4 and keeps it.
      // Both tabs can go, which leaves an empty list.
      return p - kFloorTab / 2 < c + slot_w / 2 && p + kFloorTab / 2 > c - slot_w / 2;
    });
    if (!meets) tabs.push_back(p);
  }
  return tabs;
}

}  // namespace kolvo::product
