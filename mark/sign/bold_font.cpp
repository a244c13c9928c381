/*
 * Forwards a single call, so callers need not include the DejaVu header.
 */
#include "mark/sign/bold_font.h"

#include "mark_base/dejavu_fonts.h"

namespace kolvo::mark {

std::string_view bold_font_bytes() { return mark_base::dejavu_sans_bold_bytes(); }

}  // namespace kolvo::mark
