/*
 * Turns fitting steps into numbered labels. label_keys lists the parts, and their copies where
 * these are told apart; for each key assembly_order_labels tries that part's TabSlot mates in turn
 * until label_on_mate finds a tab large enough for the number. The geometry is worked in a frame
 * laid along the tab edge: joint_band_side picks the side the tabs stand on, joint_band clips the
 * outline to a strip there, and the centre of the widest piece is carried back to part
 * coordinates.
 */
#include "product/builders/joinery/assembly_labels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "geometry/boolean_ops.h"
#include "geometry/point_location.h"
#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "definition/expr/line_text.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using part::CutListEntry;
using part::MateKind;
using part::NumberLabel;
using part::PartGeometry;
using part::TabSlotMate;

constexpr double kMaxHeight = 5.0;
constexpr double kMinHeight = 1.5;
// Depth in mm of the two trial strips joint_band_side compares.
constexpr double kSideBand = 1.0;

bool is_cut_name(const std::vector<CutListEntry>& cut_list, std::string_view name) {
  return std::any_of(cut_list.begin(), cut_list.end(), [&](const CutListEntry& e) { return e.geometry.name == name; });
}

// The first entry of that name, or null; the pointer is into cut_list and lasts as long as that
// vector is left unchanged.
const CutListEntry* entry_named(const std::vector<CutListEntry>& cut_list, std::string_view name) {
  for (const CutListEntry& e : cut_list) {
    if (e.geometry.name == name) return &e;
  }
  return nullptr;
}

double length_of(const Segment& s) { return std::hypot(s[1].x - s[0].x, s[1].y - s[0].y); }

// The outline in the frame with origin at the segment's start, x along it
// and y along `normal`; a frame that mirrors has its ring turned back to
// counter-clockwise.
Result<geometry::Polygon> in_band_frame(const geometry::Polygon& outline, const Segment& edge, Point normal) {
  const double length = length_of(edge);
  const Point d{(edge[1].x - edge[0].x) / length, (edge[1].y - edge[0].y) / length};
  // Rows of the inverse of [d normal]: x' = d · (p - p0), y' = n · (p - p0).
  mark_base::Affine to_frame{d.x, d.y, normal.x, normal.y, 0, 0};
  // Moves the segment's start to the origin: with the edge from (10, 5) along +x and normal (0, 1)
  // the shift is (-10, -5).
  to_frame.tx = -(d.x * edge[0].x + d.y * edge[0].y);
  to_frame.ty = -(normal.x * edge[0].x + normal.y * edge[0].y);
  KOLVO_TRY(geometry::Polygon mapped, mark_base::transform_polygon(outline, to_frame));
  if (to_frame.mirrors()) return mapped.reversed();
  return mapped;
}

// Signed areas are summed before the absolute value is taken, so a ring wound the other way, such
// as a hole, is subtracted.
double summed_area(const geometry::PolygonSet& set) {
  double area = 0;
  for (const geometry::Polygon& p : set.polygons()) area += p.signed_area();
  return std::fabs(area);
}

// One label to place; copy stays empty when a single label stands for the part as a whole.
struct LabelKey {
  std::string base;
  std::optional<std::uint64_t> copy;
  friend bool operator==(const LabelKey&, const LabelKey&) = default;
};

// The same name may stand on several entries, so their quantities are added.
std::uint64_t quantity_of(const std::vector<CutListEntry>& cut_list, const std::string& base) {
  std::uint64_t total = 0;
  for (const CutListEntry& e : cut_list) {
    if (e.geometry.name == base) total += e.quantity;
  }
  return total;
}

// The key list: bases (and copies, where the copies of a part are told apart)
// in the order the fitting steps first name them.
std::vector<LabelKey> label_keys(const std::vector<CutListEntry>& cut_list,
                                 const std::vector<std::vector<std::string>>& steps) {
  // Holds step indices as a set: a part named twice within one step still counts as used in one
  // step.
  std::map<std::string, std::set<std::size_t>> steps_of;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    for (const std::string& name : steps[i]) steps_of[split_copy_suffix(cut_list, name).base].insert(i);
  }
  std::vector<LabelKey> keys;
  for (const std::vector<std::string>& step : steps) {
    for (const std::string& name : step) {
      CopyName split = split_copy_suffix(cut_list, name);
      if (!is_cut_name(cut_list, split.base)) continue;
      LabelKey key{split.base, std::nullopt};
      // With two shelves cut, steps {shelf_1} and {shelf_2} give two keys, copies 1 and 2; both
      // names in one step give the single key shelf, since nothing needs to tell them apart.
      if (split.copy && quantity_of(cut_list, split.base) > 1 && steps_of[split.base].size() > 1) {
        key.copy = split.copy;
      }
      // A linear search rather than a set, because the order of first mention becomes the
      // numbering.
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
    }
  }
  return keys;
}

// The label a mate's tabs can carry, or none when the number would be too small.
Result<std::optional<NumberLabel>> label_on_mate(const TabSlotMate& mate, const PartGeometry& tab_part,
                                                 double band_width, std::int32_t number) {
  const Segment& edge = mate.tabEdge;
  KOLVO_TRY(Point normal, joint_band_side(tab_part.outline, edge));
  KOLVO_TRY(geometry::PolygonSet band, joint_band(tab_part.outline, edge, normal, band_width));
  std::optional<geometry::Rect> widest;
  // Separate tabs come out as separate regions. The widest takes the number, and the earlier one
  // wins a tie.
  for (const geometry::PolygonSet& region : geometry::regions(band)) {
    const geometry::Rect& r = region.bounds();
    if (!widest || r.max_x - r.min_x > widest->max_x - widest->min_x) widest = r;
  }
  if (!widest) return std::optional<NumberLabel>();
  const std::string text = std::to_string(number);
  // Text width at height 1; width grows in proportion to height, so dividing by it below turns
  // room along the edge into a height.
  const double unit_width = definition::LineText(text, 1.0, mark_base::line_font()).advance_width(1.0);
  // Leaves 30% of the tab free both ways. A number 0.6 wide at height 1 on a 20 mm tab in a 6 mm
  // band gets min(23.3, 4.2, 5) = 4.2 mm; in a 2 mm band it gets 1.4 mm and is dropped below.
  const double height = std::min({0.7 * (widest->max_x - widest->min_x) / unit_width,
                                  0.7 * (widest->max_y - widest->min_y), kMaxHeight});
  if (!(height >= kMinHeight)) return std::optional<NumberLabel>();
  const double length = length_of(edge);
  const Point d{(edge[1].x - edge[0].x) / length, (edge[1].y - edge[0].y) / length};
  const double along = (widest->min_x + widest->max_x) / 2;
  const double across = (widest->min_y + widest->max_y) / 2;
  NumberLabel label;
  // Undoes the band frame: along and across are distances from the edge's start, so this holds on
  // either side of the edge.
  label.position = edge[0] + d * along + normal * across;
  label.direction = d;
  label.height = height;
  label.number = number;
  return std::optional<NumberLabel>(std::move(label));
}

}  // namespace

// An exact cut-list name wins before any suffix is looked for, so a part really called shelf_2 is
// not taken for a copy.
CopyName split_copy_suffix(const std::vector<CutListEntry>& cut_list, std::string_view name) {
  CopyName whole{std::string(name), std::nullopt};
  if (is_cut_name(cut_list, name)) return whole;
  const std::size_t underscore = name.rfind('_');
  if (underscore == std::string_view::npos || underscore + 1 == name.size()) return whole;
  const std::string_view digits = name.substr(underscore + 1);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return whole;
  CopyName split{std::string(name.substr(0, underscore)), std::nullopt};
  std::uint64_t copy = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), copy);
  // Digits that overflow 64 bits leave copy empty, though the base has already lost its suffix.
  if (error == std::errc() && end == digits.data() + digits.size()) split.copy = copy;
  return split;
}

Result<geometry::PolygonSet> joint_band(const geometry::Polygon& outline, const Segment& edge, Point normal,
                                        double width) {
  // Made before the outline is mapped: a zero-length edge fails here, ahead of the division by its
  // length in in_band_frame.
  auto band = geometry::Polygon::rect(0, 0, length_of(edge), width);
  if (!band) return fail(band.error().text());
  KOLVO_TRY(geometry::Polygon framed, in_band_frame(outline, edge, normal));
  auto inside = geometry::polygon_intersection(geometry::PolygonSet({std::move(framed)}),
                                               geometry::PolygonSet({std::move(*band)}));
  if (!inside) return fail(inside.error().text());
  return std::move(*inside);
}

Result<Point> joint_band_side(const geometry::Polygon& outline, const Segment& edge) {
  const double length = length_of(edge);
  const Point d{(edge[1].x - edge[0].x) / length, (edge[1].y - edge[0].y) / length};
  const Point left{-d.y, d.x};
  const Point right{d.y, -d.x};
  KOLVO_TRY(geometry::PolygonSet left_band, joint_band(outline, edge, left, kSideBand));
  KOLVO_TRY(geometry::PolygonSet right_band, joint_band(outline, edge, right, kSideBand));
  // The board fills its side of the edge while tabs leave gaps, so the side with less material is
  // the tabs' side. The strict comparison sends a tie to the left.
  return summed_area(right_band) < summed_area(left_band) ? right : left;
}

Result<std::vector<NumberLabel>> assembly_order_labels(const std::vector<CutListEntry>& cut_list,
                                                       const std::vector<TabSlotMate>& mates,
                                                       const std::vector<std::vector<std::string>>& fitting_steps) {
  std::vector<NumberLabel> labels;
  for (const LabelKey& key : label_keys(cut_list, fitting_steps)) {
    // Not null, since label_keys drops names the cut list lacks.
    const CutListEntry* tab_part = entry_named(cut_list, key.base);
    // Counted from labels already placed, so a key that finds no tab leaves no gap in the numbers.
    const std::int32_t number = static_cast<std::int32_t>(std::min<std::size_t>(labels.size() + 1, INT32_MAX));
    for (const TabSlotMate& mate : mates) {
      if (mate.kind != MateKind::TabSlot || mate.tabPart != key.base) continue;
      const CutListEntry* slot_part = entry_named(cut_list, mate.slotPart);
      if (slot_part == nullptr) continue;
      KOLVO_TRY(std::optional<NumberLabel> label,
                label_on_mate(mate, tab_part->geometry, slot_part->geometry.thickness, number));
      // This mate's tabs are too small; a later mate of the same part may still take the number.
      if (!label) continue;
      label->part = key.base;
      label->copy = key.copy;
      labels.push_back(std::move(*label));
      // One label per key is enough.
      break;
    }
  }
  return labels;
}

}  // namespace kolvo::product
