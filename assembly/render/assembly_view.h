// The isometric picture of an assembled item for the server's previews: the
// solid model seen from (1, 1, 1), z up, fitted with a margin of 3 % of the
// longer extent on every side. The caller encodes it (encode_view_png).
#pragma once

#include <cstdint>
#include <span>

#include "assembly/render/view_image.h"
#include "base/result.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

inline constexpr std::uint64_t kMaxPreviewSide = 4096;
static_assert(kMaxPreviewSide <= kMaxViewSide);

// The fixed isometric camera: toward the viewer (1, 1, 1)/√3, right
// (−1, 1, 0)/√2, up (−1, −1, 2)/√6.
ViewBasis isometric_basis();

// The longer side `size` pixels. Nothing facing the viewer gives one empty
// pixel. Refuses a size above 4096 ("a preview is at most 4096 pixels, got {}",
// code "invalid_request"); fails with the solid model's sentence, or with
// kCancelledText once the current token is cancelled (seen as a band starts).
Result<ViewImage> render_isometric_view(std::span<const part::PlacedPart> parts, std::uint64_t size);

// The item as assembled, mirrored in x about the middle of its bounds.
Result<ViewImage> render_assembly_view(std::span<const part::PlacedPart> parts, std::uint64_t size);

// Mirrored in x and turned about the vertical so that the horizontal view
// direction (x, y) faces the fixed camera's way.
Result<ViewImage> render_assembly_view_turned(std::span<const part::PlacedPart> parts, double x, double y,
                                              std::uint64_t size);

}  // namespace kolvo::assembly
