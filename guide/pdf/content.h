// Page content: pages opened and closed with their numbers, blocks placed at
// the cursor and drawn as PDF content operators, one a line. Numbers go out
// as single-precision fixed-point; one not finite fails the block, since NaN
// or an exponent would break the file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "guide/pdf/page_model.h"

namespace kolvo::guide {

// finish_page, then an empty page at PAGE_TOP.
Status start_new_page(GuidePageBuilder& builder);

// If any: every page after the first carries its number (the count of pages
// before it) centred at the bottom.
Status finish_page(GuidePageBuilder& builder);

Result<std::vector<GuidePdfPage>> finish_guide_pages(GuidePageBuilder&& builder);

// Moves the cursor down by the block's height, breaking the page first when it
// does not fit (unless fresh). Fails with the encoding error of a character
// the font cannot show (what was drawn stays, the cursor does not move), or
// naming the block when a size or position is not finite.
Status place_block(GuidePageBuilder& builder, const GuideBlock& block);

Status draw_text_run(GuidePdfPage& page, const TextStyle& style, double x, double y, std::string_view text);
void fill_box(GuidePdfPage& page, const Rgb& colour, double x, double y, double width, double height);
void draw_rule(GuidePdfPage& page, double width, double x1, double y1, double x2, double y2);
void draw_image(GuidePdfPage& page, std::uint64_t image, double x, double y, double width, double height);

// The shortest fixed-point digits of the float ("12", "0.5", "-3.25"), never
// an exponent; "0" and `finite` false for a value not finite.
std::string pdf_number(float value, bool& finite);

}  // namespace kolvo::guide
