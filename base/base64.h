// Standard Base64 (RFC 4648 alphabet A-Z a-z 0-9 + /), both ways. One
// decoder with two readings: the lenient one that decal data URIs have always
// been read with, and a strict one for texts another program wrote whole
// (the server's design copy), where anything but canonical padded groups
// means the text was damaged on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo {

// The bytes of `text`, or nothing. Up to two trailing "=" are dropped first
// (more fail); what remains must not leave one lone character over a multiple
// of four, and every character must be in the alphabet. Each character adds
// six bits, every completed eight bits make a byte, leftover bits are dropped.
// The empty text, "=" and "==" decode to no bytes.
std::optional<std::string> base64_decode(std::string_view text);

// The bytes of `text` read as whole four-character groups, the last padded
// with "=" as needed; leftover bits must be zero (so each byte string has one
// text). Fails with a sentence naming the first fault and its offset; the
// text's content is never quoted. No white space is allowed.
Result<std::string> base64_decode_strict(std::string_view text);

// The Base64 of the bytes with "=" padding; both decoders give them back.
std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace kolvo
