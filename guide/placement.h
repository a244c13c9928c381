// Where the guide's two still pictures find their parts: the parts as cut,
// laid flat where the guide's own nest puts them, set beside the exploded
// item; and the finished item turned to its seen side, a single piece stood
// up to face along x.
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

// In nest order: the part's name, or "{}_{}" with the count of earlier pieces
// of that name when several share it.
std::vector<std::string> unique_piece_names(std::span<const std::string> names);

// On the boards' drawing of height `height`: the outline where the placement
// puts it, face down, between z = 0 and z = thickness.
part::Frame3 laid_out_frame(const SvgMatrix& affine, double height, double thickness);

// Every exploded-view part where the guide's nest lays it, on boards of the
// item's sheet size, or grown to hold every part when one fits on none. Fails
// with "{id}: no parts as cut",
// "{id}: a part fits on no board" (even grown boards hold it nowhere),
// "no part {}", "{} is not nested", or the product's or the nest's failure.
Result<std::vector<PlacedPart>> lay_out_parts_as_cut(const product::Product& product,
                                                     const product::Settings& settings);
// The same for the item's assembly::guide_view_parts, given; the laid-out
// copies share their pieces.
Result<std::vector<PlacedPart>> lay_out_parts_as_cut(const product::Product& product,
                                                     const product::Settings& settings,
                                                     std::span<const PlacedPart> exploded);

Result<bool> is_single_piece(const product::Product& product, const product::Settings& settings);

// The largest piece stood so its face looks along x, the lowest corner at the
// origin (an upright piece already facing x is left as it is).
std::vector<PlacedPart> stand_single_piece(std::span<const PlacedPart> parts);

// The finished item with its decals, turned to the product's front (or
// mirrored in x without one), a single piece stood up; none when the product
// gives no assembly.
Result<std::optional<std::vector<PlacedPart>>> assembled_view_placement(
    const product::Product& product, const product::Settings& settings,
    const std::vector<std::shared_ptr<const product::Decal>>& decals);

}  // namespace kolvo::guide
