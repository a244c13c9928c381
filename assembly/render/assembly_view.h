// The isometric picture of an assembled item, as the server's item previews
// send it: the item's solid model seen from (1, 1, 1) with z up, fitted into
// a square of the requested size with a margin of 3 % of the longer extent on
// every side. The caller encodes it (encode_view_png).
#pragma once

#include <cstdint>
#include <span>

#include "assembly/render/view_image.h"
#include "base/result.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

// The largest preview side a request may ask for.
inline constexpr std::uint64_t kMaxPreviewSide = 4096;
static_assert(kMaxPreviewSide <= kMaxViewSide);

// The fixed isometric camera: toward the viewer (1, 1, 1)/√3, right
// (−1, 1, 0)/√2, up (−1, −1, 2)/√6.
ViewBasis isometric_basis();

// The parts drawn with the longer side `size` pixels and the other in
// proportion. Nothing that faces the viewer gives a 1 × 1 picture of one
// empty pixel. Refuses a size above 4096 ("a preview is at most 4096 pixels,
// got {}", code "invalid_request"), and fails with the solid model's sentence,
// or with kCancelledText once the current token is cancelled (a band sees
// the stop as it starts).
Result<ViewImage> render_isometric_view(std::span<const part::PlacedPart> parts, std::uint64_t size);

// The item as assembled, mirrored in x about the middle of its bounds.
Result<ViewImage> render_assembly_view(std::span<const part::PlacedPart> parts, std::uint64_t size);

// The item mirrored in x and turned about the vertical axis so that the view
// direction (x, y) of the horizontal plane faces the fixed camera's way.
Result<ViewImage> render_assembly_view_turned(std::span<const part::PlacedPart> parts, double x, double y,
                                              std::uint64_t size);

}  // namespace kolvo::assembly
