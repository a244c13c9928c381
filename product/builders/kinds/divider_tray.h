// The divider tray's parts: a tray finger-jointed along every edge, a comb
// standing on the bottom inside each long wall (tabbed into the bottom and
// both end walls, notched down from its top every pitch) and loose dividers
// whose stepped ends rest on the notches' floors. Millimetres; a wall or the
// bottom is the box face as the face builder draws it, y = 0 at its bottom
// edge (on an end wall x runs across the width); the comb lies along x from 0
// to comb_l on y = 0, the divider along x with its middle's bottom on y = 0.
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

// The sizes every part of the tray shares.
struct DividerTraySizes {
  double gap = 0.0;         // web + max(fit, 0): between a comb and its wall, and at its ends
  double comb_line = 0.0;   // a comb's mid-plane from its wall's outer face
  double end_tab_h = 0.0;   // min(comb_h − 2 gap, 12)
  double tab_depth = 0.0;   // t − tabRecess
  PositionRow bottom_tabs;  // the comb's bottom tabs from its left end, and their width
};

// "the comb's bottom tabs" fail only with linspace's sentence.
Result<DividerTraySizes> divider_tray_sizes(const DividerTrayLayout& layout);
// How high up an end wall, from its bottom edge, the slots of the combs' end
// tabs reach: each sits half way up its comb, which stands on the bottom, and
// is the tab and the fit long. A wall no higher has them run over its rim.
double divider_tray_end_tab_top(const DividerTrayLayout& layout, const DividerTraySizes& sizes);
// The room left across the tray between the two combs: the narrower of the
// bottom's band between the rows of the combs' tab slots and the middle of a
// divider, which drops between the combs below its stepped ends. A narrow tray
// in thick stock has none: the slots run into each other and the divider's
// outline folds over itself.
double divider_tray_between_combs(const DividerTrayLayout& layout);
// The box of every face.
FingerBox divider_tray_box(const DividerTrayLayout& layout);

// The box face of that name as a part so named.
Result<part::PartGeometry> divider_tray_face(double thickness, const FingerBox& box, std::string_view name);
// The bottom with both combs' tab slots and the maker's mark ("maker", "qr").
Result<part::PartGeometry> divider_tray_bottom(const DividerTrayLayout& layout, const mark_base::Settings& settings);
// "left_side" or "right_side" with the slots of both combs' end tabs.
Result<part::PartGeometry> divider_tray_end_wall(const DividerTrayLayout& layout, std::string_view name);
// "comb": tabbed at both ends and along the bottom, notched from the top;
// "the comb has no outline" when the notches leave nothing.
Result<part::PartGeometry> divider_tray_comb(const DividerTrayLayout& layout);
// "divider": its stepped ends over the combs, its top 2 mm below the rim.
Result<part::PartGeometry> divider_tray_divider(const DividerTrayLayout& layout);

// The mark's box on the bottom: centred, at most 120 × 24, and no higher
// than the band between the combs' rows of slots leaves, 1 mm clear of each.
MarkBox divider_tray_mark_box(const DividerTrayLayout& layout);
// None unless MAKER_MARK is "yes"; else the mark laid out in its box.
Result<std::optional<mark_base::ArtRecord>> divider_tray_maker_mark(const DividerTrayLayout& layout,
                                                               const mark_base::Settings& settings);

}  // namespace kolvo::product
