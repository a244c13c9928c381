// Every picture of a guide document drawn square for its PDF. Distinct file
// names are drawn once each, on parallel_map's workers, and a memo shared by
// an export's guides draws each distinct scene once across them all.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assembly/render/view_image.h"
#include "base/result.h"
#include "guide/document.h"
#include "guide/pdf/image.h"
#include "guide/picture_memo.h"

namespace kolvo::guide {

inline constexpr std::uint64_t kGuidePictureSide = 800;

// File name -> planes as the PDF embeds them, in the order views are first
// met. Pictures of one scene share one record.
struct GuideViewImages {
  std::vector<std::pair<std::string, std::shared_ptr<const GuidePdfImage>>> entries;
  const GuidePdfImage* find(std::string_view file_name) const;
};

// Centred on the parts' bounds, the radius the largest reach of a corner
// across or down, at least 1 mm.
assembly::ViewFrame one_direction_frame(std::span<const PlacedPart> parts, const assembly::Point3& direction,
                                        std::uint64_t side);

// The parts whose name up to "~free" is in `shown`.
std::vector<PlacedPart> shown_parts(std::span<const PlacedPart> parts, const NameSet& shown);

// Fails with "{file}: nothing to draw", "{file}: no pose {k}", or the posing
// failure.
Result<PictureScene> view_scene(const GuideDocument& document, const GuideView& view, std::uint64_t side);

// view_scene's failures, or the drawing or encoding failure.
Result<std::pair<std::string, std::vector<std::uint8_t>>> render_view_png(const GuideDocument& document,
                                                                         const GuideView& view, std::uint64_t side);

// At 800 × 800, through `memo` when given; the first failing view's failure in
// document order.
Result<GuideViewImages> render_guide_views(const GuideDocument& document, GuidePictureMemo* memo = nullptr);

}  // namespace kolvo::guide
