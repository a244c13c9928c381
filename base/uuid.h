// Random version-4 UUIDs (RFC 9562) from the system's cryptographic source,
// getrandom(2): 122 random bits, version nibble 4, variant bits 10. For design
// and decal ids and the server's bearer token.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/result.h"

namespace kolvo {

using UuidBytes = std::array<std::uint8_t, 16>;

// Fails with a sentence naming the system error when the random source cannot
// be read (retried on EINTR; no fallback to a weaker source).
Result<UuidBytes> random_uuid_v4();

// "xxxxxxxx-xxxx-4xxx-Yxxx-xxxxxxxxxxxx", lower case, Y one of 8, 9, a, b.
std::string uuid_text(const UuidBytes& bytes);
// 32 lower-case hexadecimal digits, no hyphens.
std::string uuid_hex(const UuidBytes& bytes);

Result<std::string> new_uuid_text();
Result<std::string> new_uuid_hex();

}  // namespace kolvo
