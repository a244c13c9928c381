// Page content: opening and closing the pages of a guide with their numbers,
// and placing blocks at the builder's cursor and drawing them as PDF content
// operators, one operation a line. Numbers go out as single-precision values
// in fixed-point form; a number that is not finite fails the block, since
// NaN or an exponent would break the file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "guide/pdf/page_model.h"

namespace kolvo::guide {

// Closes the current page (finish_page) and opens an empty one at PAGE_TOP.
Status start_new_page(GuidePageBuilder& builder);

// Closes the current page, if any: every page after the first carries its
// number (the count of pages before it) centred at the bottom.
Status finish_page(GuidePageBuilder& builder);

// Closes the current page and hands the finished pages over.
Result<std::vector<GuidePdfPage>> finish_guide_pages(GuidePageBuilder&& builder);

// Places one block at the cursor, breaking the page when it does not fit
// (unless the page is fresh), and moves the cursor down by its height. Fails
// with the encoding error of a character the font cannot show (what was
// drawn stays, the cursor does not move), or naming the block when its size
// or a position works out not finite.
Status place_block(GuidePageBuilder& builder, const GuideBlock& block);

// The four drawing operations and the fixed-point number form of the stream.
Status draw_text_run(GuidePdfPage& page, const TextStyle& style, double x, double y, std::string_view text);
void fill_box(GuidePdfPage& page, const Rgb& colour, double x, double y, double width, double height);
void draw_rule(GuidePdfPage& page, double width, double x1, double y1, double x2, double y2);
void draw_image(GuidePdfPage& page, std::uint64_t image, double x, double y, double width, double height);

// A number as the content stream writes it: the shortest fixed-point digits of
// the single-precision value ("12", "0.5", "-3.25"), never an exponent; "0" for
// a value that is not finite, and false in `finite`.
std::string pdf_number(float value, bool& finite);

}  // namespace kolvo::guide
