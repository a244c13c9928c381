// The pieces to cut for one item: the product's cut list, with assembly
// numbers engraved when the product is numbered, plus every mate's joint tab
// marks in `cut_pieces_with_tab_marks`. The only side effect is noting the
// keys read in the settings' shared read-key record. The steps come from other
// layers as CutPieceSteps, so a test can replace any one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "product/builders/checks/assembly_steps.h"
#include "geometry/point.h"
#include "geometry/polygon_set.h"
#include "mark_base/settings.h"
#include "part/cut_list_entry.h"
#include "part/number_label.h"
#include "part/part_geometry.h"
#include "part/tab_slot_mate.h"

namespace kolvo::product {

class DefinedProduct;

// The product's assembly steps for an item, sub-assemblies nested.
using Subassemblies = std::vector<AssemblyStep>;

// Each step's failure message passes through unchanged.
struct CutPieceSteps {
  // For the effective settings (the scope is built and dropped inside).
  std::function<Result<std::vector<part::CutListEntry>>(const DefinedProduct&, const mark_base::Settings&)> cut_list;
  std::function<Result<std::vector<part::TabSlotMate>>(const DefinedProduct&, const mark_base::Settings&)> tab_slot_mates;
  std::function<Result<Subassemblies>(const DefinedProduct&, const mark_base::Settings&)> subassembly_plan;
  std::function<Result<std::vector<part::NumberLabel>>(const std::vector<part::CutListEntry>&, const std::vector<part::TabSlotMate>&,
                                                 const Subassemblies&)>
      assembly_number_labels;
  std::function<Result<part::PartGeometry>(const part::PartGeometry&, const part::NumberLabel&)> engrave_number_label;
  std::function<Result<part::EdgeSide>(const geometry::Polygon&, const std::array<geometry::Point, 2>&)> edge_material_side;
  // The outline within a strip of `width` beside the edge on `side`, in the
  // edge's frame (x along the edge from its first point).
  std::function<Result<geometry::PolygonSet>(const geometry::Polygon&, const std::array<geometry::Point, 2>&, part::EdgeSide,
                                             double width)>
      edge_strip;
  // Each region of a set: its smallest and largest x.
  std::function<std::vector<std::pair<double, double>>(const geometry::PolygonSet&)> region_x_spans;
  // The advance width, mm, of a text in the line font at a letter height of 1 mm.
  std::function<Result<double>(const std::string&)> line_text_width;
  std::function<Result<std::vector<part::EdgeMark>>(const part::PartGeometry&, const std::array<geometry::Point, 2>&, int mode,
                                              double depth)>
      joint_tab_marks;
};

const CutPieceSteps& default_cut_piece_steps();

Result<std::vector<part::CutListEntry>> cut_pieces(const DefinedProduct& product, const mark_base::Settings& settings,
                                             const CutPieceSteps& steps);
Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const DefinedProduct& product,
                                                            const mark_base::Settings& settings,
                                                            const CutPieceSteps& steps);

}  // namespace kolvo::product
