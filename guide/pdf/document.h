// The PDF 1.7 file of a guide, numbered and ordered as below, with a
// cross-reference table and a trailer whose file ID is 32 zero bytes, so the
// same guide always gives the same bytes.
//
// Object numbers: 1 catalog, 2 page tree, 3 + 3k / 4 + 3k / 5 + 3k font k's
// dictionary, descriptor and program; then five for each fallback font a
// page shows (its Type 0 font, CID font, descriptor, TrueType subset and
// ToUnicode map); then each image (its soft mask next); then each page and
// its content stream. File order: 1, each font's program, descriptor,
// dictionary; each fallback's subset, map, descriptor, CID font and Type 0
// font; each image's soft mask before the image; each page's content before
// the page; 2 last.
#pragma once

#include <string>
#include <vector>

#include "guide/pdf/font.h"
#include "guide/pdf/image.h"
#include "guide/pdf/page_model.h"

namespace kolvo::guide {

// Indices in a page's used sets that name no font or image are left out of
// its resources.
std::string write_guide_pdf(std::vector<GuidePdfPage> pages, const std::vector<GuideFont>& fonts,
                            const std::vector<GuidePdfImage>& images);

}  // namespace kolvo::guide
