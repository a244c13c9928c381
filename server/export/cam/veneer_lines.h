// The veneer line elements of a panel's back-veneer drawing: every
// self-closing path element whose class value begins with the word "veneer",
//   <path\b[^>]*\bclass="veneer\b[^"]*"[^>]*/>
// compiled once per process on first use (PCRE2 on bytes, no UTF mode) and
// searched by any number of threads at once, each with match data of its own.
// Each search step has a match limit, so a text built to make backtracking
// explode fails with a sentence; a failure is never taken for "no more matches".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kolvo::server {

// The pattern's text, for tests that run it under another engine.
std::string_view veneer_line_pattern_text();

// The matches, whole, in order, without overlaps. Fails with
// "the veneer lines could not be searched: {reason}" when PCRE2 gives up (the
// match limit reached, or out of memory).
Result<std::vector<std::string_view>> veneer_lines(std::string_view svg);

// The match limit of one search step (PCRE2's count of backtracking steps).
inline constexpr std::uint32_t kVeneerMatchLimit = 250'000;

}  // namespace kolvo::server
