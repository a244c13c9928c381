// A design's write-ahead log (`{file}-wal`) as SQLite reads it. SQLite plays
// a `-wal` beside any database it opens, in WAL mode or not, so the log is
// part of the design as SQLite sees it: an open plays it in a private copy, a
// save compares it with what the open read, and no save leaves one beside the
// new file. The log is only ever read here.
//
// The log's layout (SQLite's wal.c): a 32-byte header (magic, version, page
// size, checkpoint count, two salts, a checksum of the first 24 bytes), then
// frames of a 24-byte header (page number, the database's size in pages for
// a commit's last frame, the salts, a running checksum) and one page. SQLite
// plays the frames whose salts match and whose running checksum holds, up to
// the last commit among them.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace kolvo::design::store {

// What SQLite would play from a log: a commit by another program changes
// the frames or the checksum, a restarted log the salts. A log SQLite would
// play nothing from (none, an empty one a reader made, one cut short in its
// header) is the same as none, so a program that only reads the design
// changes nothing of it.
struct WalIdentity {
  std::uint32_t page_size = 0;
  std::uint32_t salts[2] = {0, 0};
  std::uint32_t frames = 0;  // through the last commit SQLite would play
  std::uint32_t checksum[2] = {0, 0};  // the running checksum at that commit
  std::uint32_t database_pages = 0;    // the database's size that commit gives
  friend bool operator==(const WalIdentity&, const WalIdentity&) = default;
};

// The largest log an open reads: past it the open is refused, since SQLite
// would play what it holds.
inline constexpr long long MAX_WAL_FILE_BYTES = 256LL << 20;

// The log at `wal` read whole (nothing there is an absent one). Fails with
// the system's text, or when the log is past MAX_WAL_FILE_BYTES.
Result<WalIdentity> read_wal_identity(const std::string& wal);

// The same from an open descriptor of the log, at its size now.
Result<WalIdentity> read_wal_identity(int fd);

}  // namespace kolvo::design::store
