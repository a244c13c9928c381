// The assembly guide of one item as the bytes of a PDF file: the cover with
// its title, footer and finished item, the Parts and Hardware tables, the
// overview pictures, the notes and the numbered steps, kept together per
// step, on US Letter pages with the two guide fonts and the drawn pictures.
#pragma once

#include <string>

#include "base/result.h"
#include "guide/document.h"
#include "guide/page_views.h"

namespace kolvo::guide {

// Fails with "no picture {}" for a view whose picture is missing, or with the
// font, picture or text encoding failure; nothing partial.
Result<std::string> compose_guide_pdf(const GuideDocument& document, const GuideViewImages& images);

}  // namespace kolvo::guide
