// The journal and the write-ahead log beside a design file, which SQLite
// plays into any file of that name: judged here (whether one belongs to the
// file), only read by an open, and cleared by a save before its new file
// takes the name, so that at no step does SQLite find beside the new file
// anything it would play into it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"
#include "design/store/wal_file.h"

namespace kolvo::design::store {

// A rollback journal that SQLite would play back: a regular file beside the
// design that begins with the journal's magic number (a journal emptied or
// zeroed by a finished save does not).
bool has_hot_journal(const std::string& journal);

// A journal or a log beside the design, open for reading.
struct JournalFile {
  UniqueFd fd;
  std::size_t size = 0;
};

// Never through a link; fails with a reason ("it cannot be read: ...").
Result<JournalFile> open_journal(const std::string& journal);
// Through a link, as SQLite follows one; fails past MAX_WAL_FILE_BYTES.
Result<JournalFile> open_wal(const std::string& wal);

// Why the journal is not the file's (the file open as `fd`, `size` bytes),
// or none when it is. A journal belongs to the file when its header is one
// SQLite writes for it (the file's page size, a sector size SQLite uses, the
// file's size before the change) and every page it holds, as far as SQLite
// would play it back (the count its header gives, each record's checksum
// sound), is a page of this file; its copy of the first page, when it holds
// one, is this file's header as it was (the change counter the file has, or
// one less). Anything else is another file's journal, or no journal: SQLite
// would play it into the file all the same, which is why it is judged here.
std::optional<std::string> journal_mismatch(int fd, std::size_t size, const JournalFile& journal);

// Why a log SQLite would play is not the file's, or none when it may be.
// SQLite writes a log only for a file in WAL mode (it sets the file's header
// to say so before its first frame), in the file's page size.
std::optional<std::string> wal_mismatch(int fd, std::size_t size, const WalIdentity& wal);

// What an open found beside the design's file and set aside unplayed (not
// the file's, or played it damages the file): a save over that same file
// removes it rather than let SQLite play it into the old file.
struct BesideSetAside {
  bool journal = false;
  bool wal = false;
  friend bool operator==(const BesideSetAside&, const BesideSetAside&) = default;
};

// A save's last step before its rename, while this process holds the old
// file at `target` (open as `fd`, for writing) under SQLite's exclusive lock:
// afterwards nothing beside `target` is what SQLite would play, and at every
// step on the way the old file with what lies beside it reads, to SQLite and
// to an open, as the design it was. The old file's own hot journal is rolled
// back and its own log checkpointed into it, by SQLite itself and as
// crash-safe as SQLite makes them; a journal or a log that is not the file's,
// or that the open set aside (`set_aside`), is removed; then the emptied
// journal and log are removed. `fd` -1: no file, and whatever would be
// played is removed. Fails with a reason, the old file read as before.
Status clear_beside(const std::string& target, int fd, const BesideSetAside& set_aside);

// Whether SQLite would play anything beside `target` (a hot journal, a log
// with commits, or one that cannot be read): a save that cannot write the old
// file, and so cannot take them in, refuses then.
bool sqlite_would_play_beside(const std::string& target);

}  // namespace kolvo::design::store
