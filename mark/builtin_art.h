// The maker's-mark art shipped with the program, engraved when a maker has
// given none, and the empty document that "none" stands for.
#pragma once

#include <string_view>

namespace kolvo::mark {

// 256 × 256 mm line art (no fill, stroke width 5, round joins and caps; every
// shape closed): a flat-pack box seen from above one corner, finger-jointed at
// its three upright edges, a hand-hole in each front panel, the bottom's tabs
// in slots of both front panels, a label plate, and the lid inset in the rim.
// 1,612 bytes, compiled in from mark/art/maker_logo.svg.
extern const std::string_view kBuiltinLogoSvg;

// 100 × 100 mm, one closed black-filled outline: a K with chamfered corners
// whose stem ends in a narrower peg. 346 bytes, from mark/art/maker_lettermark.svg.
extern const std::string_view kBuiltinLettermarkSvg;

inline constexpr std::string_view kEmptySvg = R"(<svg xmlns="http://www.w3.org/2000/svg"/>)";

}  // namespace kolvo::mark
