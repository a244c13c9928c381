// Random version-4 UUIDs (RFC 9562) from the system's cryptographic source,
// getrandom(2): 122 random bits with the version nibble 4 and the variant bits
// 10. Used for design and decal ids and for the server's bearer token.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/result.h"

namespace kolvo {

using UuidBytes = std::array<std::uint8_t, 16>;

// Sixteen fresh bytes with the version and variant bits set. Fails with a
// sentence naming the system error when the random source cannot be read
// (a blocking read is retried on EINTR; no fallback to a weaker source).
Result<UuidBytes> random_uuid_v4();

// "xxxxxxxx-xxxx-4xxx-Yxxx-xxxxxxxxxxxx", lower case, Y one of 8, 9, a, b.
std::string uuid_text(const UuidBytes& bytes);
// The 32 lower-case hexadecimal digits of the bytes in order, no hyphens.
std::string uuid_hex(const UuidBytes& bytes);

// A fresh UUID in each of the two forms.
Result<std::string> new_uuid_text();
Result<std::string> new_uuid_hex();

}  // namespace kolvo
