// The stackable bin's flat pieces: the captured bottom (tabs over the sides'
// feet, the back's mortises), the back (tab rows, clip notches), the retainer,
// and the bottom's maker's mark. Millimetres. Bottom: x across between the
// sides (0 to W − 2T), y front (0) to back (D); back: x across, y up from the
// bottom's top face to the top's ends.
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

// The literal "role", or fails with "a stackable bin part has a role".
Result<std::string> stackable_bin_part_role(const definition::SpecTable& section);

// Counter-clockwise from the front; a tab over each foot on the sides.
std::array<TabRow, 4> stackable_bin_bottom_edges(const StackableBinLayout& layout);
// About one per 40 mm, at least one, each at most 15 mm and half its share.
Result<PositionRow> bin_tab_row(double from, double to);

// "bottom": the tabbed outline (tab corners rounded by 2) with the back's
// mortises.
Result<part::PartGeometry> stackable_bin_bottom(const StackableBinLayout& layout);
// "back": tab rows on both sides and the bottom; with clip notches, one out of
// each top corner, its edges also engraved as lines.
Result<part::PartGeometry> stackable_bin_back(const StackableBinLayout& layout);
// "retainer": rising at 45° to `front` of the inside height, tabbed along
// both long edges into the sides' slanted fronts.
Result<part::PartGeometry> stackable_bin_retainer(const StackableBinLayout& layout);

// On the bottom's inside: at most 100 × 20, centred.
MarkBox stackable_bin_mark_box(const StackableBinLayout& layout);
// None unless MAKER_MARK is "yes" (a missing setting counts as on).
Result<std::optional<mark_base::ArtRecord>> stackable_bin_maker_mark(const StackableBinLayout& layout,
                                                                const mark_base::Settings& settings);

}  // namespace kolvo::product
