// Standard Base64 of the data URIs that decals carry (PNG images, fonts), both
// ways: the alphabet A-Z a-z 0-9 + /, padding optional. Strict about
// characters (white space included) so that a damaged URI fails instead of
// decoding to different bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kolvo::mark {

// The two data URIs decals carry, recognised exactly (letter case included) at
// the very start of a payload or font text; anything else is a file path.
inline constexpr std::string_view kPngDataUriPrefix = "data:image/png;base64,";
inline constexpr std::string_view kFontDataUriPrefix = "data:font/ttf;base64,";

// The bytes of `text`, or nothing. Up to two trailing "=" are dropped first
// (more fail); what remains must not leave one lone character over a multiple
// of four, and every character must be in the alphabet. Each character adds
// six bits, every completed eight bits make a byte, leftover bits are dropped.
// The empty text, "=" and "==" decode to no bytes.
std::optional<std::string> base64_decode(std::string_view text);

// The Base64 of the bytes with "=" padding; base64_decode gives them back.
std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace kolvo::mark
