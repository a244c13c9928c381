// The gzip framing a YAML design text may come in: bytes that begin with the
// gzip signature are one gzip member whose deflate stream is inflated; any
// other bytes are the text itself. The trailer (CRC-32 and size) is neither
// needed nor checked, so a member cut after its final block still reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo::design::yaml {

// The code of the failure of a member that inflates past its cap: the
// caller that shares the cap among several files words it as its own.
inline constexpr std::string_view kInflatesPastCapCode = "inflates_past_cap";

// A design text is small; a member that inflates past this is refused as it
// inflates, so a small file cannot make the reader fill the memory.
inline constexpr std::size_t kMaxInflatedBytes = 64 * 1024 * 1024;

// Whether the bytes begin with the gzip signature (two bytes or more).
bool has_gzip_signature(std::string_view bytes);

// The inflated text of a gzip member. Fails with "invalid gzip framing: {name}"
// for a broken header or deflate stream (corrupt, cut off before its final
// block), and "invalid gzip framing: {name}: inflates to more than 64 MiB"
// past kMaxInflatedBytes (`max_bytes` for tests), with kInflatesPastCapCode.
Result<std::string> inflate_gzip_member(std::string_view bytes, std::string_view name,
                                        std::size_t max_bytes = kMaxInflatedBytes);

}  // namespace kolvo::design::yaml
