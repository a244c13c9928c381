#include "mark/sign/bold_font.h"

namespace kolvo::mark {
namespace {

// One string literal of the whole file; its terminating NUL is not the font's.
constexpr char kBoldFont[] =
#include "mark/sign/bold_font_bytes.inc"
    ;

}  // namespace

std::string_view bold_font_bytes() { return {kBoldFont, sizeof kBoldFont - 1}; }

}  // namespace kolvo::mark
