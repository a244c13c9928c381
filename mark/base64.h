// Standard Base64 decoding of the data URIs that decals carry (PNG images,
// fonts): the alphabet A-Z a-z 0-9 + /, padding optional. Strict about
// characters (white space included) so that a damaged URI fails instead of
// decoding to different bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kolvo::mark {

// The bytes of `text`, or nothing. Up to two trailing "=" are dropped first
// (more fail); what remains must not leave one lone character over a multiple
// of four, and every character must be in the alphabet. Each character adds
// six bits, every completed eight bits make a byte, leftover bits are dropped.
// The empty text, "=" and "==" decode to no bytes.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace kolvo::mark
