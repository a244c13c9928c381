// The logo and watermark parameters of older project-box documents: an SVG
// logo on the long walls and an SVG watermark on the end walls, named, sized
// and placed by six item parameters. An intake that meets any of them turns
// them into at most two svg decals (their payloads then resolved as file
// names, appended after the item's own decals) and removes the six keys.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/decal.h"
#include "mark_base/settings.h"
#include "product/product.h"

namespace kolvo::design {

inline constexpr std::array<std::string_view, 6> kLegacyArtParams = {
    "LOGO_PATH", "LOGO_WIDTH_FRAC", "LOGO_HEIGHT_FRAC", "WATERMARK_PATH", "WM_INSET", "WM_SIZE"};

// Whether any of the six keys is present, whatever its value.
bool has_legacy_art_params(const mark_base::Settings& params);

// For a "project_box" product: the logo decal (part "long_wall", block "logo")
// when LOGO_PATH holds a text, then the watermark decal (part "end_wall",
// block "watermark") when WATERMARK_PATH does, sized from L, W, H (their
// schema defaults when absent) and T (`default_thickness`, mm, when absent).
// Any other product gives none. Fails only with the product's failure to give
// its settings schema.
Result<std::vector<document::Decal>> legacy_art_decals(const product::Product& product, const mark_base::Settings& params,
                                             double default_thickness);

// Removes those of the six keys that are present; the read-key record stays.
void remove_legacy_art_params(mark_base::Settings& params);

}  // namespace kolvo::design
