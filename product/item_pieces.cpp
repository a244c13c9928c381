/*
 * Builds the list of pieces in stages, each working on the result of the one before. The cut list
 * is filtered to the parts the product keeps, number labels are worked out for that filtered list,
 * each piece is engraved on a clone, and edge marks are added last. Mates drive both the numbers
 * beside slots and the edge marks, and parts, labels and mates are joined by part name alone.
 * Geometry and engraving go through the CutPieceSteps passed in, and the first step that fails
 * ends the call with its error.
 */
#include "product/item_pieces.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "geometry/measures.h"
#include "geometry/point_location.h"
#include "mark_base/line_font.h"
#include "product/builders/cut_list.h"
#include "product/builders/joinery/assembly_labels.h"
#include "product/builders/mates/assembly_number.h"
#include "product/builders/mates/joint_tab_marks.h"
#include "product/defined_product.h"
#include "product/effective_settings.h"
#include "definition/expr/line_text.h"
#include "base/not_built.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using Edge = std::array<Point, 2>;
using part::CutListEntry;
using part::EdgeMark;
using part::EdgeSide;
using part::MateKind;
using part::NumberLabel;
using part::PartGeometry;
using part::TabSlotMate;

// Joint numbers are never taller than this, nor than 0.7 of the tab part's
// thickness, and are left out below the smallest readable height.
constexpr double kMaxJointNumberHeight = 5.0;
constexpr double kMinJointNumberHeight = 1.5;
// Depth of the band beside the tab edge. Whatever the tab part's outline covers within it counts
// as taken when room for a joint number is sought.
constexpr double kStripWidth = 1.0;

bool selects_one_copy(const NumberLabel& label) { return label.copy.has_value(); }

// The first label for part `name` whose selector fits: a copy index, or the
// whole part (std::nullopt).
const NumberLabel* own_label(const std::vector<NumberLabel>& labels, const std::string& name,
                             std::optional<std::uint64_t> copy) {
  for (const NumberLabel& label : labels) {
    // Optionals are equal only when both are empty or both hold the same index. Asking for copy 2
    // therefore never falls back to a whole-part label, and asking for the whole part ignores
    // labels of single copies.
    if (label.part == name && label.copy == copy) return &label;
  }
  return nullptr;
}

// The tab part's label for a mate: for ANY a whole-part label; for a copy
// index a whole-part label or one for that copy.
const NumberLabel* tab_label(const std::vector<NumberLabel>& labels, const std::string& name, std::int32_t tab_copy) {
  for (const NumberLabel& label : labels) {
    if (label.part != name) continue;
    if (!label.copy) return &label;
    // The sign test must come before the cast: -1 would turn into a huge unsigned index. A
    // negative copy can therefore match only a whole-part label.
    if (tab_copy >= 0 && *label.copy == static_cast<std::uint64_t>(tab_copy)) return &label;
  }
  return nullptr;
}

// A stretch along an edge, as distances from the edge's first point.
struct Gap {
  double start = 0.0;
  double end = 0.0;
  double length() const { return end - start; }
};

// The longest stretch of [0, length] that no interval covers; of equal ones
// the earliest. None when everything is covered.
std::optional<Gap> longest_free_stretch(std::vector<std::pair<double, double>> intervals, double length) {
  // The sweep below needs ascending starts. With length 100 and intervals 10-30, 20-50 and 80-90
  // it meets the gaps 0-10, 50-80 and 90-100, and returns 50-80.
  std::stable_sort(intervals.begin(), intervals.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::optional<Gap> best;
  // Everything before the cursor is either covered or already weighed as a gap. An interval
  // starting below 0, as one widened by a clearance may, opens no gap.
  double cursor = 0.0;
  for (const auto& [start, end] : intervals) {
    if (start > cursor) {
      Gap gap{cursor, start};
      if (!best || gap.length() > best->length()) best = gap;
    }
    // The maximum matters when an interval lies inside an earlier one: after 10-50, the interval
    // 20-30 must not pull the cursor back to 30, or 30-50 would count as free.
    cursor = std::max(cursor, end);
  }
  // The tail after the last interval; with no intervals at all this is the whole length.
  if (cursor < length) {
    Gap gap{cursor, length};
    if (!best || gap.length() > best->length()) best = gap;
  }
  return best;
}

// The number of each tab part seated in one of `slot_part`'s slots, beside that slot.
Result<std::vector<NumberLabel>> joint_number_labels(const std::string& slot_part,
                                                     const std::vector<CutListEntry>& cut_list,
                                                     const std::vector<TabSlotMate>& mates,
                                                     const std::vector<NumberLabel>& labels,
                                                     const CutPieceSteps& steps) {
  std::vector<NumberLabel> joint_labels;
  for (const TabSlotMate& mate : mates) {
    if (mate.kind != MateKind::TabSlot || mate.slotPart != slot_part) continue;
    auto tab_entry = std::find_if(cut_list.begin(), cut_list.end(),
                                  [&](const CutListEntry& e) { return e.geometry.name == mate.tabPart; });
    // The cut list passed in holds only kept parts, so a mate whose tab part was dropped gets no
    // number.
    if (tab_entry == cut_list.end()) continue;
    const PartGeometry& tab_piece = tab_entry->geometry;
    const NumberLabel* label = tab_label(labels, tab_piece.name, mate.tabCopy);
    if (label == nullptr) continue;

    KOLVO_TRY(EdgeSide side, steps.edge_material_side(tab_piece.outline, mate.tabEdge));
    KOLVO_TRY(geometry::PolygonSet strip, steps.edge_strip(tab_piece.outline, mate.tabEdge, side, kStripWidth));
    std::vector<std::pair<double, double>> occupied;
    for (const auto& [min_x, max_x] : steps.region_x_spans(strip)) {
      // Widening by the clearance at both ends keeps the number off the slack around the tab as
      // well: a span of 20-40 with clearance 0.2 takes up 19.8-40.2.
      occupied.emplace_back(min_x - mate.clearance, max_x + mate.clearance);
    }
    std::optional<Gap> gap =
        longest_free_stretch(std::move(occupied), geometry::distance(mate.tabEdge[0], mate.tabEdge[1]));
    if (!gap) continue;

    std::string text = std::to_string(label->number);
    KOLVO_TRY(double unit_width, steps.line_text_width(text));
    // The unit width is the text's width at height 1, so the first term is the height at which the
    // text fills 0.7 of the gap. A gap of 30, unit width 1.2 and thickness 6 give min(17.5, 4.2,
    // 5) = 4.2; a thickness of 2 gives at most 1.4, and the number is left out.
    double height = std::min({0.7 * gap->length() / unit_width, 0.7 * tab_piece.thickness, kMaxJointNumberHeight});
    // Written as a negation so that a NaN height is skipped too.
    if (!(height >= kMinJointNumberHeight)) continue;

    Point from = mate.slotLine[0];
    double line_length = geometry::distance(mate.slotLine[0], mate.slotLine[1]);
    Point along{(mate.slotLine[1].x - from.x) / line_length, (mate.slotLine[1].y - from.y) / line_length};
    // The gap was measured along the tab edge but is laid off from the slot line's first point, so
    // both must start at the same end of the joint. For a slot line from (10, 20) to (10, 120) and
    // a gap of 50-80, the middle is 65 and the label sits at (10, 85).
    double mid = (gap->start + gap->end) / 2.0;
    joint_labels.push_back(NumberLabel{std::nullopt, slot_part, Point{from.x + along.x * mid, from.y + along.y * mid},
                                       along, height, label->number});
  }
  return joint_labels;
}

// Engraves one piece: first its own number, if a label matches `copy` exactly, then, for a part
// listed in `numbered_holes`, the numbers of the tab parts beside its slots. Each engraving starts
// from the result of the previous one, so all of them add up.
Result<PartGeometry> numbered_piece(const CutListEntry& entry, std::optional<std::uint64_t> copy,
                                    const definition::Definition& definition, const std::vector<CutListEntry>& cut_list,
                                    const std::vector<TabSlotMate>& mates, const std::vector<NumberLabel>& labels,
                                    const CutPieceSteps& steps) {
  const std::string& name = entry.geometry.name;
  // The entry is shared by all copies of the part, so each piece starts from its own clone.
  PartGeometry piece = entry.geometry.clone();
  if (const NumberLabel* label = own_label(labels, name, copy)) {
    KOLVO_TRY(piece, steps.engrave_number_label(piece, *label));
  }
  const auto& holed = definition.numbered_holes;
  if (std::find(holed.begin(), holed.end(), name) != holed.end()) {
    KOLVO_TRY(std::vector<NumberLabel> joint_labels, joint_number_labels(name, cut_list, mates, labels, steps));
    for (const NumberLabel& label : joint_labels) {
      KOLVO_TRY(piece, steps.engrave_number_label(piece, label));
    }
  }
  return piece;
}

Unexpected<Error> quantity_below_one(std::uint32_t quantity) {
  return fail("quantity must be >= 1, got " + std::to_string(quantity));
}

// Edge-mark modes of a mate kind for its tab side and its slot side.
struct MarkModes {
  std::optional<int> tab;
  std::optional<int> slot;
};

// The parts of each plain step in step order, a sub-assembly's steps in
// place of the sub-assembly.
void add_fitting_steps(const std::vector<AssemblyStep>& steps, std::vector<std::vector<std::string>>& out) {
  // A named step is a sub-assembly and is replaced by its own steps, at any depth: {A, B}, a
  // sub-assembly of {C} and {D}, then {E} becomes {A, B}, {C}, {D}, {E}.
  for (const AssemblyStep& step : steps) {
    if (step.name) {
      add_fitting_steps(step.steps, out);
    } else {
      out.push_back(step.parts);
    }
  }
}

std::vector<std::vector<std::string>> fitting_steps(const Subassemblies& plan) {
  std::vector<std::vector<std::string>> out;
  add_fitting_steps(plan, out);
  return out;
}

MarkModes mark_modes(MateKind kind) {
  switch (kind) {
    case MateKind::TabSlot: return {1, std::nullopt};
    // Mode 0 is a real mode, so callers must test whether the optional holds a value, not whether
    // the value is nonzero.
    case MateKind::Finger: return {0, 0};
    case MateKind::HalfLap: return {3, 3};
    case MateKind::EdgeNotch: return {1, 3};
    case MateKind::TwistLock:
    case MateKind::TSlide: return {2, std::nullopt};
    default: return {};
  }
}

}  // namespace

const CutPieceSteps& default_cut_piece_steps() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The entries are matched to the struct's members by position and must keep their order.
  static const CutPieceSteps steps{
      [](const DefinedProduct& product, const mark_base::Settings& settings) -> Result<std::vector<CutListEntry>> {
        KOLVO_TRY(definition::EvalScope scope, product.scope(settings));
        return build_cut_list(scope, settings);
      },
      [](const DefinedProduct& product, const mark_base::Settings& settings) { return product.tab_slot_mates(settings); },
      [](const DefinedProduct& product, const mark_base::Settings& settings) {
        return product.subassembly_plan(settings);
      },
      [](const std::vector<CutListEntry>& cut_list, const std::vector<TabSlotMate>& mates,
         const Subassemblies& plan) -> Result<std::vector<NumberLabel>> {
        return assembly_order_labels(cut_list, mates, fitting_steps(plan));
      },
      engrave_assembly_number,
      [](const geometry::Polygon& outline, const Edge& edge) -> Result<EdgeSide> {
        KOLVO_TRY(Point normal, joint_band_side(outline, edge));
        const Point along = edge[1] - edge[0];
        // The cross product is positive when the normal points left of the edge's direction: for
        // an edge from (0, 0) to (10, 0) and normal (0, 1) it is 10, hence Left.
        return along.x * normal.y - along.y * normal.x > 0 ? EdgeSide::Left : EdgeSide::Right;
      },
      [](const geometry::Polygon& outline, const Edge& edge, EdgeSide side,
         double width) -> Result<geometry::PolygonSet> {
        const double length = geometry::distance(edge[0], edge[1]);
        const Point d{(edge[1].x - edge[0].x) / length, (edge[1].y - edge[0].y) / length};
        // Turns the side back into a unit normal, by the same convention as the step above:
        // direction (1, 0) gives (0, 1) for Left and (0, -1) for Right.
        const Point normal = side == EdgeSide::Left ? Point{-d.y, d.x} : Point{d.y, -d.x};
        return joint_band(outline, edge, normal, width);
      },
      [](const geometry::PolygonSet& set) {
        std::vector<std::pair<double, double>> spans;
        for (const geometry::PolygonSet& region : geometry::regions(set)) {
          spans.emplace_back(region.bounds().min_x, region.bounds().max_x);
        }
        return spans;
      },
      [](const std::string& text) -> Result<double> {
        return definition::LineText(text, 1.0, mark_base::line_font()).advance_width(1.0);
      },
      joint_tab_marks,
  };
  return steps;
}

Result<std::vector<CutListEntry>> cut_pieces(const DefinedProduct& product, const mark_base::Settings& settings,
                                             const CutPieceSteps& steps) {
  const definition::Definition& definition = product.definition();
  // A derived product is its base with some values fixed and only some parts
  // kept: without both, a lid would come out as the whole box.
  mark_base::Settings effective = product.with_fixed_values(settings_with_identity_defaults(definition, settings));
  KOLVO_TRY(std::vector<CutListEntry> base_cut_list, steps.cut_list(product, effective));
  std::vector<CutListEntry> cut_list;
  cut_list.reserve(base_cut_list.size());
  for (CutListEntry& entry : base_cut_list) {
    if (product.keeps_part(entry.geometry.name)) cut_list.push_back(std::move(entry));
  }
  // An unnumbered product stops here, so its mates and assembly plan are not evaluated and cannot
  // fail this call.
  if (!definition.numbered) return cut_list;

  KOLVO_TRY(std::vector<TabSlotMate> mates, steps.tab_slot_mates(product, effective));
  KOLVO_TRY(Subassemblies subassemblies, steps.subassembly_plan(product, effective));
  KOLVO_TRY(std::vector<NumberLabel> labels, steps.assembly_number_labels(cut_list, mates, subassemblies));

  std::vector<CutListEntry> pieces;
  pieces.reserve(cut_list.size());
  for (const CutListEntry& entry : cut_list) {
    const std::string& name = entry.geometry.name;
    // One label for a single copy is enough to split the whole entry, since its copies are then no
    // longer alike.
    bool copy_by_copy = std::any_of(labels.begin(), labels.end(), [&](const NumberLabel& label) {
      return label.part == name && selects_one_copy(label);
    });
    if (copy_by_copy) {
      // A quantity of 3 becomes three entries of quantity 1. A copy without a label of its own
      // still gets its entry, just without an own number.
      for (std::uint32_t copy = 0; copy < entry.quantity; ++copy) {
        KOLVO_TRY(PartGeometry piece, numbered_piece(entry, copy, definition, cut_list, mates, labels, steps));
        pieces.push_back(CutListEntry{std::move(piece), 1});
      }
      continue;
    }
    KOLVO_TRY(PartGeometry piece, numbered_piece(entry, std::nullopt, definition, cut_list, mates, labels, steps));
    if (entry.quantity < 1) return quantity_below_one(entry.quantity);
    pieces.push_back(CutListEntry{std::move(piece), entry.quantity});
  }
  return pieces;
}

Result<std::vector<CutListEntry>> cut_pieces_with_tab_marks(const DefinedProduct& product,
                                                            const mark_base::Settings& settings,
                                                            const CutPieceSteps& steps) {
  KOLVO_TRY(std::vector<CutListEntry> pieces, cut_pieces(product, settings, steps));
  KOLVO_TRY(std::vector<TabSlotMate> mates, steps.tab_slot_mates(product, product.with_fixed_values(settings)));
  // Without mates there is nothing to mark, and the pieces go back as they are.
  if (mates.empty()) return pieces;

  std::vector<CutListEntry> marked;
  marked.reserve(pieces.size());
  for (CutListEntry& entry : pieces) {
    std::vector<EdgeMark> marks;
    // Matching is by part name, so every entry bearing the name gets the marks, including copies
    // split apart for numbering. A mate may match an entry on both its tab and its slot side.
    for (const TabSlotMate& mate : mates) {
      MarkModes modes = mark_modes(mate.kind);
      if (modes.tab && mate.tabPart == entry.geometry.name) {
        // Marks are worked out on the piece as it came in and collected apart, so those of one
        // mate do not affect the next.
        KOLVO_TRY(std::vector<EdgeMark> found, steps.joint_tab_marks(entry.geometry, mate.tabEdge, *modes.tab, mate.depth));
        marks.insert(marks.end(), found.begin(), found.end());
      }
      if (modes.slot && mate.slotPart == entry.geometry.name) {
        KOLVO_TRY(std::vector<EdgeMark> found,
                  steps.joint_tab_marks(entry.geometry, mate.slotLine, *modes.slot, mate.depth));
        marks.insert(marks.end(), found.begin(), found.end());
      }
    }
    if (marks.empty()) {
      marked.push_back(std::move(entry));
      continue;
    }
    if (entry.quantity < 1) return quantity_below_one(entry.quantity);
    PartGeometry piece = entry.geometry.clone();
    // Appended, so edge marks the piece already carries are kept.
    piece.edge_marks.insert(piece.edge_marks.end(), marks.begin(), marks.end());
    marked.push_back(CutListEntry{std::move(piece), entry.quantity});
  }
  return marked;
}

}  // namespace kolvo::product
