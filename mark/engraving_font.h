// Finding a built-in single-stroke engraving font by the name a product
// definition or a decal gives: the canonical names ("Hershey-Sans") and short
// lower-case aliases ("sans", "hershey-sans"), matched exactly (case-sensitive,
// no trimming). The fonts are built once per process and shared read-only, so
// the lookup hands out a pointer that stays valid for the process.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/line_font.h"

namespace kolvo::mark {

// The font of that name; the empty name gives the default font. Never null on
// success. Fails with "unknown engraving font: {name} (available: [Hershey-Sans,
// ...])", listing every built-in font in order.
Result<const mark_base::LineFont*> lookup_engraving_font(std::string_view name);

}  // namespace kolvo::mark
