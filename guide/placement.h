// Where the guide's two still pictures find their parts: the parts as cut,
// laid flat where a nest of the guide's own puts them on boards of the item's
// sheet size, boards side by side and the whole set down beside the exploded
// item; and the finished item turned to the side the product is seen from,
// a single piece stood up to face along x.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "export/boards/board_layout_view.h"
#include "guide/document.h"
#include "product/product.h"

namespace kolvo::guide {

// The unique name of each piece in nest order: the part's name, or "{}_{}"
// with the count of earlier pieces of that name when several share it.
std::vector<std::string> unique_piece_names(std::span<const std::string> names);

// The frame of a piece laid on the boards' drawing of height `height`: its
// outline where the placement puts it, face down, between z = 0 and z = t.
part::Frame3 laid_out_frame(const SvgMatrix& affine, double height, double thickness);

// Every exploded-view part laid where the guide's nest puts it, on boards of
// the item's sheet size, or on boards grown to hold every part when a part
// fits on none of those. Fails with "{id}: no parts as cut", "{id}: a part
// fits on no board" (even the grown boards hold it nowhere), "no part {}",
// "{} is not nested", or the product's or the nest's failure.
Result<std::vector<PlacedPart>> lay_out_parts_as_cut(const product::Product& product,
                                                     const product::Settings& settings);

// True when the item's built pieces add up to exactly one.
Result<bool> is_single_piece(const product::Product& product, const product::Settings& settings);

// The parts turned for a single piece: the largest piece stood so that its
// face looks along x, the lowest corner moved to the origin (an upright piece
// already facing x is left as it is).
std::vector<PlacedPart> stand_single_piece(std::span<const PlacedPart> parts);

// The finished item with its decals, turned to the product's front (or
// mirrored in x without one), a single piece stood up; none when the product
// gives no assembly.
Result<std::optional<std::vector<PlacedPart>>> assembled_view_placement(
    const product::Product& product, const product::Settings& settings,
    const std::vector<std::shared_ptr<const product::Decal>>& decals);

}  // namespace kolvo::guide
