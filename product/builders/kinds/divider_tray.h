// The divider tray's parts: a finger-jointed tray, a comb inside each long
// wall (tabbed into bottom and end walls, notched from the top every pitch),
// loose dividers with stepped ends on the notches' floors. Millimetres; walls
// and bottom as the face builder draws them, y = 0 at the bottom edge (an end
// wall's x across the width); the comb along x from 0 to comb_l on y = 0, the
// divider along x with its middle's bottom on y = 0.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"
#include "product/builders/joinery/finger_box.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/divider_layouts.h"
#include "product/builders/kinds/kind_maker_mark.h"
#include "part/part_geometry.h"

namespace kolvo::product {

struct DividerTraySizes {
  double gap = 0.0;         // web + max(fit, 0): between a comb and its wall, and at its ends
  double comb_line = 0.0;   // comb mid-plane from its wall's outer face
  double end_tab_h = 0.0;   // min(comb_h − 2 gap, 12)
  double tab_depth = 0.0;   // t − tabRecess
  PositionRow bottom_tabs;  // from the comb's left end
};

// "the comb's bottom tabs" fail only with linspace's sentence.
Result<DividerTraySizes> divider_tray_sizes(const DividerTrayLayout& layout);
// Top of the combs' end-tab slots above an end wall's bottom edge (each half
// way up its comb, tab plus fit long). A wall no higher has them run over its rim.
double divider_tray_end_tab_top(const DividerTrayLayout& layout, const DividerTraySizes& sizes);
// The narrower of the bottom's band between the combs' slot rows and a
// divider's middle (which drops between the combs). A narrow tray in thick
// stock has none: slots run together and the divider's outline folds over.
double divider_tray_between_combs(const DividerTrayLayout& layout);
FingerBox divider_tray_box(const DividerTrayLayout& layout);

Result<part::PartGeometry> divider_tray_face(double thickness, const FingerBox& box, std::string_view name);
// The bottom with both combs' tab slots and the maker's mark ("maker", "qr").
Result<part::PartGeometry> divider_tray_bottom(const DividerTrayLayout& layout, const mark_base::Settings& settings);
// "left_side" or "right_side" with the slots of both combs' end tabs.
Result<part::PartGeometry> divider_tray_end_wall(const DividerTrayLayout& layout, std::string_view name);
// "comb": tabbed at both ends and bottom, notched from the top; fails with
// "the comb has no outline" when the notches leave nothing.
Result<part::PartGeometry> divider_tray_comb(const DividerTrayLayout& layout);
// "divider": its stepped ends over the combs, its top 2 mm below the rim.
Result<part::PartGeometry> divider_tray_divider(const DividerTrayLayout& layout);

// Centred on the bottom, at most 120 × 24, within the band between the
// combs' slot rows, 1 mm clear of each.
MarkBox divider_tray_mark_box(const DividerTrayLayout& layout);
// None unless MAKER_MARK is "yes".
Result<std::optional<mark_base::ArtRecord>> divider_tray_maker_mark(const DividerTrayLayout& layout,
                                                               const mark_base::Settings& settings);

}  // namespace kolvo::product
