// The process's file descriptors as the server spends them: every connection
// and event follower holds one, and so does every file the design's work
// opens (the design file and its journal, exports, fonts). Under the usual
// desktop soft limit of 1,024 a thousand followers would take them all and
// the server could accept nothing more, `/health` included; so the limit is
// raised at start and followers are admitted only while a reserve remains.
#pragma once

#include <cstdint>
#include <optional>

namespace kolvo::server {

// Raises the soft limit of open files to the hard limit, once per call (the
// server's start); the soft limit as it then stands, none when it cannot be
// read. A failure to raise it leaves it as it was.
std::optional<std::uint64_t> raise_open_file_limit();

// How many more descriptors this process may open under its soft limit: the
// limit less those open now (counted in /proc/self/fd). None when either
// cannot be read, an unlimited soft limit counting as none. Costs a read of
// the descriptor table, some microseconds per thousand open.
std::optional<std::uint64_t> free_descriptors();

// The soft limit of open files as it stands; none when unlimited or unread.
std::optional<std::uint64_t> open_file_limit();

}  // namespace kolvo::server
