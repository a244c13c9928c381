// Standard Base64 (RFC 4648 alphabet A-Z a-z 0-9 + /), both ways. The lenient
// decoder reads decal data URIs; the strict one texts another program wrote
// whole (the server's design copy), where anything but canonical padded groups
// means the text was damaged on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo {

// Up to two trailing "=" are dropped first (more fail); what remains must not
// leave one lone character over a multiple of four, every character in the
// alphabet. Leftover bits are dropped. The empty text, "=" and "==" decode to
// no bytes.
std::optional<std::string> base64_decode(std::string_view text);

// Whole four-character groups, the last padded with "=" as needed; leftover
// bits must be zero (so each byte string has one text); no white space. Fails
// with a sentence naming the first fault and its offset, never quoting the text.
Result<std::string> base64_decode_strict(std::string_view text);

// With "=" padding; both decoders give the bytes back.
std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace kolvo
