// Built-in single-stroke engraving fonts by name: canonical ("Hershey-Sans")
// or lower-case alias ("sans", "hershey-sans"), matched exactly (no trimming).
// Built once per process and shared read-only; pointers stay valid.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/line_font.h"

namespace kolvo::mark {

// The empty name gives the default font; never null on success. Fails with
// "unknown engraving font: {name} (available: [Hershey-Sans, ...])", listing
// every built-in font in order.
Result<const mark_base::LineFont*> lookup_engraving_font(std::string_view name);

}  // namespace kolvo::mark
