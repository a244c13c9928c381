// The stackable bin's flat pieces: the captured bottom with its tabs over the
// sides' feet and the mortises for the back, the back with its tab rows and
// the clip notches, the retainer, and the maker's mark on the bottom.
//
// Millimetres. The bottom is drawn with x across the bin (0 to W − 2T,
// between the sides) and y from its front edge (0) to its back edge (D); the
// back with x across and y up from the bottom's top face to the level of the
// top's ends.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"
#include "product/builders/elements/captured_bottom.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/kind_maker_mark.h"
#include "product/builders/kinds/stackable_bin_layout.h"
#include "definition/spec_table.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The section's literal "role" text, or "a stackable bin part has a role".
Result<std::string> stackable_bin_part_role(const definition::SpecTable& section);

// The bottom's four edges counter-clockwise from the front, the side edges
// with a tab over each foot.
std::array<TabRow, 4> stackable_bin_bottom_edges(const StackableBinLayout& layout);
// A row of tabs over [from, to]: about one per 40 mm, at least one, each at
// most 15 mm long and half its share.
Result<PositionRow> bin_tab_row(double from, double to);

// "bottom": the tabbed outline (tab corners rounded by 2) with the back's
// mortises.
Result<part::PartGeometry> stackable_bin_bottom(const StackableBinLayout& layout);
// "back": tab rows on both sides and along the bottom; with the clip notches
// a notch out of each top corner, its edges also engraved as lines.
Result<part::PartGeometry> stackable_bin_back(const StackableBinLayout& layout);
// "retainer": rising at 45° to `front` of the inside height, tabbed along
// both long edges into the sides' slanted fronts.
Result<part::PartGeometry> stackable_bin_retainer(const StackableBinLayout& layout);

// The mark's box on the bottom's inside: at most 100 × 20, centred.
MarkBox stackable_bin_mark_box(const StackableBinLayout& layout);
// None unless MAKER_MARK is "yes" (a missing setting counts as on).
Result<std::optional<mark_base::ArtRecord>> stackable_bin_maker_mark(const StackableBinLayout& layout,
                                                                const mark_base::Settings& settings);

}  // namespace kolvo::product
