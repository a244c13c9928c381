// The assembly guide of one item as PDF bytes: the cover, the "Parts" and
// "Hardware" tables, the overview pictures, the notes and the numbered steps,
// each step kept together, on US Letter pages.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "guide/document.h"
#include "guide/page_views.h"

namespace kolvo::guide {

// The header ("Part", "Count", then "No." when parts are numbered and
// "Cut from" when any part names a panel), then a row per distinct part:
// parts alike in shown name, number and panel share one, counts summed.
std::vector<std::vector<std::string>> parts_table(const GuideDocument& document);

// Fails with "no picture {}" for a view whose picture is missing, or with the
// font, picture or text encoding failure; nothing partial. A cancelled
// current token ends it between steps with kCancelledText.
Result<std::string> compose_guide_pdf(const GuideDocument& document, const GuideViewImages& images);

}  // namespace kolvo::guide
