/*
 * Projects placed parts through a fixed camera into triangles, takes the picture's scale and pixel
 * size from their bounds, and rasterizes them. The mirrored and turned entry points only transform
 * the parts and pass them on to the plain one, so the size limit, framing and error handling sit
 * in one place. Exceptions thrown while drawing come back as errors carrying their text.
 */
#include "assembly/render/assembly_view.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/cancellation.h"

namespace kolvo::assembly {
namespace {

// The pixel count of a side: rounded half up, clamped to 32 bits, at least 1.
std::uint64_t pixel_side(double extent) {
  const double rounded = std::floor(extent + 0.5);
  // NaN passes through std::clamp unchanged and has no defined conversion to an integer, so it
  // becomes 0 here and one pixel below.
  double clamped = std::isnan(rounded) ? 0.0 : std::clamp(rounded, -2147483648.0, 2147483647.0);
  clamped = std::max(clamped, 1.0);
  return static_cast<std::uint64_t>(clamped);
}

}  // namespace

ViewBasis isometric_basis() {
  return ViewBasis{{0.5773502691896258, 0.5773502691896258, 0.5773502691896258},
                   {-0.7071067811865476, 0.7071067811865476, 0.0},
                   {-0.4082482904638631, -0.4082482904638631, 0.8164965809277261}};
}

Result<ViewImage> render_isometric_view(std::span<const part::PlacedPart> parts, std::uint64_t size) {
  if (size > kMaxPreviewSide) {
    return fail("a preview is at most " + std::to_string(kMaxPreviewSide) + " pixels, got " + std::to_string(size),
                "invalid_request");
  }
  auto triangles = project_view_triangles(parts, isometric_basis());
  if (!triangles) return fail(triangles.error().to_error());
  // Must come before the bounds: with no triangle they would stay at their infinite starting
  // values.
  if (triangles->empty()) return ViewImage{{0}, 1, 1, 1.0};
  double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
  for (const ViewTriangle& t : *triangles) {
    for (int k = 0; k < 3; ++k) {
      if (!std::isnan(t.x[k])) {
        min_x = std::min(min_x, t.x[k]);
        max_x = std::max(max_x, t.x[k]);
      }
      if (!std::isnan(t.y[k])) {
        min_y = std::min(min_y, t.y[k]);
        max_y = std::max(max_y, t.y[k]);
      }
    }
  }
  const double w = max_x - min_x;
  const double h = max_y - min_y;
  // Extents of 200 × 100 give a margin of 6 and a framed length of 212; at size 530 the scale is
  // 2.5 pixels per unit and the picture 530 × 280. Both directions share one scale, so shapes keep
  // their proportions.
  const double m = 0.03 * std::fmax(w, h);
  const double framed = std::fmax(w + 2 * m, h + 2 * m);
  const double s = static_cast<double>(size) / framed;
  const std::uint64_t width = pixel_side(s * (w + 2 * m));
  const std::uint64_t height = pixel_side(s * (h + 2 * m));
  try {
    ViewImage image = rasterize_view(*triangles, min_x - m, min_y - m, s, width, height);
    // Bands that saw the stop drew nothing: such a picture is not one.
    if (current_token_cancelled()) return fail(std::string(kCancelledText));
    return image;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Result<ViewImage> render_assembly_view(std::span<const part::PlacedPart> parts, std::uint64_t size) {
  const std::vector<part::PlacedPart> mirrored = part::mirror_placed_parts_x(parts);
  return render_isometric_view(mirrored, size);
}

Result<ViewImage> render_assembly_view_turned(std::span<const part::PlacedPart> parts, double x, double y,
                                              std::uint64_t size) {
  const std::vector<part::PlacedPart> turned = part::turn_parts_to_view(parts, x, y);
  return render_isometric_view(turned, size);
}

}  // namespace kolvo::assembly
