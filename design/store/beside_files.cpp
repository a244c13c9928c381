/*
 * Judges the rollback journal and the log lying beside a design file, and gets rid of them before
 * a save renames its new file into place. The judging functions read raw bytes and compare page
 * sizes, page numbers and checksums with the open design file, without asking SQLite. clear_beside
 * ties them together: it unlinks a journal or log that does not belong, and has SQLite play one
 * that does into the old file. Both must be judged before SQLite opens the target, because its
 * first read plays whatever it finds there.
 */
#include "design/store/beside_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "design/store/file_replace.h"
#include "design/store/open_design.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

namespace {

// The eight bytes a rollback journal's header begins with (and, when it
// names a super-journal, ends with).
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// SQLite stores these numbers with the most significant byte first, so 00 00 10 00 reads as 4096.
// Each byte is widened to 32 unsigned bits before its shift; a plain unsigned char would be
// promoted to int, and a high first byte would run into the sign bit.
std::uint32_t big_endian(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

// A single pread may return fewer bytes than asked, so the loop goes on from what it has. End of
// file counts as failure, which keeps callers from judging a half-filled buffer.
bool read_exactly(int fd, void* into, std::size_t size, std::size_t at) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, static_cast<char*>(into) + got, size - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool has_hot_journal(const std::string& journal) {
  struct stat info{};
  // The fixed fields of a journal header take 28 bytes, so anything shorter cannot be played.
  // Failures here and below, a missing file among them, answer false.
  if (::lstat(journal.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 28) return false;
  // The name may have changed since lstat: O_NOFOLLOW refuses a link put there, and O_NONBLOCK
  // keeps the open from waiting on a pipe.
  const UniqueFd fd(::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return false;
  unsigned char head[8] = {};
  return ::pread(fd.get(), head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, kJournalMagic, sizeof kJournalMagic) == 0;
}

Result<JournalFile> open_journal(const std::string& journal) {
  UniqueFd fd(::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return fail(std::string("it cannot be read: ") + std::strerror(errno));
  // The checks are made on the open descriptor, so they hold for the very file whose bytes are
  // read later, whatever happens to the name. The size limit also bounds the record loop in
  // journal_mismatch.
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("it is not a regular file");
  if (info.st_size > 2 * MAX_DESIGN_FILE_BYTES) return fail("it is larger than any design's journal");
  return JournalFile{std::move(fd), static_cast<std::size_t>(info.st_size)};
}

std::optional<std::string> journal_mismatch(int fd, std::size_t size, const JournalFile& journal) {
  unsigned char head[100] = {};
  if (size < sizeof head || !read_exactly(fd, head, sizeof head, 0)) return "the file has no header";
  // The page size is a two-byte field, in which 65536 does not fit and is written as 1. Bytes 10
  // 00 give 4096.
  const std::uint32_t raw_page = (std::uint32_t{head[16]} << 8) | head[17];
  const std::uint32_t page_size = raw_page == 1 ? 65536 : raw_page;
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
  // 992.
  if (page_size < 512 || (page_size & (page_size - 1)) != 0) return "the file has no page size";
  const std::size_t file_pages = size / page_size;
  unsigned char header[28] = {};
  if (journal.size < sizeof header || !read_exactly(journal.fd.get(), header, sizeof header, 0)) {
    return "it is too short to be a journal";
  }
  const std::uint32_t records = big_endian(header + 8);
  const std::uint32_t nonce = big_endian(header + 12);
  const std::uint32_t size_before = big_endian(header + 16);
  const std::uint32_t sector = big_endian(header + 20);
  const std::uint32_t journal_page = big_endian(header + 24);
  if (journal_page != page_size) {
    return "its pages are of " + std::to_string(journal_page) + " bytes, the file's of " + std::to_string(page_size);
  }
  // The first record starts one sector into the journal, so this value must be sound before it is
  // used as an offset.
  if (sector < 32 || sector > 65536 || (sector & (sector - 1)) != 0) return "its header gives no sector size";
  if (size_before == 0) return "it gives the file no size before the change";
  const std::size_t record_size = std::size_t{page_size} + 8;
  // A record is a four-byte page number, the page, and a four-byte checksum. With 4096-byte pages
  // and a 512-byte sector, a journal of 8720 bytes holds (8720 - 512) / 4104 = 2 records; a
  // partial one at the end is not counted.
  std::size_t held = journal.size > sector ? (journal.size - sector) / record_size : 0;
  // A count of all ones means that the header does not know it, and the file's length decides.
  // Otherwise the smaller of the two holds, so a large count cannot lead past the end.
  if (records != 0xFFFFFFFFu) held = std::min<std::size_t>(held, records);
  std::vector<unsigned char> record(record_size);
  for (std::size_t k = 0; k < held; ++k) {
    if (!read_exactly(journal.fd.get(), record.data(), record_size, sector + k * record_size)) break;
    const std::uint32_t page = big_endian(record.data());
    const unsigned char* data = record.data() + 4;
    std::uint32_t sum = nonce;
    // The checksum is the nonce plus every 200th byte, counted down from 200 before the page's
    // end: 3896, 3696 and so on to 96 for a 4096-byte page. Byte 0 is never added, and the sum
    // wraps at 32 bits.
    for (std::size_t i = page_size - 200; i > 0; i = i > 200 ? i - 200 : 0) sum += data[i];
    // SQLite stops its playback at the first record that is not sound.
    if (page == 0 || sum != big_endian(data + page_size)) break;
    if (page > size_before) {
      return "it holds page " + std::to_string(page) + ", past the " + std::to_string(size_before) +
             " pages it gives the file";
    }
    if (page > file_pages) return "it holds page " + std::to_string(page) + ", past the file's end";
    // Offset 24 of the first page holds the change counter. If the journal's copy says 7, the file
    // may say 7 (page not yet rewritten) or 8 (rewritten); 9 means that other changes came
    // between.
    if (page == 1) {
      const std::uint32_t counter = big_endian(head + 24);
      const std::uint32_t was = big_endian(data + 24);
      if (std::memcmp(data, head, 16) != 0 || data[16] != head[16] || data[17] != head[17]) {
        return "its copy of the first page is not a header of this file";
      }
      if (counter != was && counter != was + 1) return "its copy of the first page is of another version of a file";
    }
  }
  // This is also reached when no record could be checked; the journal's header alone has then
  // decided.
  return std::nullopt;
}

Result<JournalFile> open_wal(const std::string& wal) {
  UniqueFd fd(::open(wal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return fail(std::string(std::strerror(errno)));
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("it is not a regular file");
  if (info.st_size > MAX_WAL_FILE_BYTES) {
    return fail("it is larger than " + std::to_string(MAX_WAL_FILE_BYTES >> 20) + " MiB");
  }
  return JournalFile{std::move(fd), static_cast<std::size_t>(info.st_size)};
}

std::optional<std::string> wal_mismatch(int fd, std::size_t size, const WalIdentity& wal) {
  unsigned char head[100] = {};
  if (size < sizeof head || !read_exactly(fd, head, sizeof head, 0)) return "the file has no header";
  // Bytes 18 and 19 are the header's write and read versions, and 2 in both marks WAL mode.
  if (head[18] != 2 || head[19] != 2) {
    return "the file is not in WAL mode, and SQLite writes a log only for a file in WAL mode";
  }
  const std::uint32_t raw_page = (std::uint32_t{head[16]} << 8) | head[17];
  const std::uint32_t page_size = raw_page == 1 ? 65536 : raw_page;
  if (wal.page_size != page_size) {
    return "its pages are of " + std::to_string(wal.page_size) + " bytes, the file's of " + std::to_string(page_size);
  }
  return std::nullopt;
}


namespace {

// Removes what SQLite would play into the file at this name; a failure
// stops the save, since the new file would have it played into it.
Status remove_played(const std::string& beside) {
  // A name that is already gone is as good as removed, so ENOENT is no failure.
  if (file_steps().unlink(beside.c_str()) != 0 && errno != ENOENT) {
    return fail(shown_path(beside) + " cannot be removed: " + std::strerror(errno));
  }
  return ok();
}

// Lets SQLite take in the old file's own journal (rolled back) and log
// (checkpointed whole into the file), as any SQLite program opening the file
// would, so the file alone then holds the design that it with them held.
Status take_in(const std::string& target) {
  KOLVO_TRY(Connection held, Connection::open_held_file(target));
  {
    // The first read rolls a hot journal back and opens the log.
    KOLVO_TRY(Statement read, held.prepare("PRAGMA schema_version"));
    KOLVO_TRY(bool row, read.step());
    (void)row;
  }
  // TRUNCATE copies all frames into the file and then cuts the log to zero bytes. The reading
  // statement above sits in its own block so that it is gone by now, since an open read would
  // stand in the checkpoint's way.
  KOLVO_TRY(Statement checkpoint, held.prepare("PRAGMA wal_checkpoint(TRUNCATE)"));
  KOLVO_TRY(bool done, checkpoint.step());
  if (!done) return ok();
  // SQLite reports a blocked checkpoint in this column of an ordinary row and not as an error, so
  // a successful step proves nothing yet.
  KOLVO_TRY(std::int64_t busy, checkpoint.integer("busy"));
  if (busy != 0) return fail("SQLite could not checkpoint its log");
  return ok();
}

}  // namespace

Status clear_beside(const std::string& target, int fd, const BesideSetAside& set_aside) {
  const std::string journal = target + "-journal";
  const std::string wal = target + "-wal";
  const auto cannot = [&](const std::string& why) {
    return fail("what SQLite would play beside the file cannot be cleared before the new file takes its name: " + why);
  };
  std::size_t size = 0;
  if (fd >= 0) {
    struct stat info{};
    if (::fstat(fd, &info) != 0) return cannot(std::strerror(errno));
    size = static_cast<std::size_t>(info.st_size);
  }
  bool own = false;
  if (has_hot_journal(journal)) {
    Result<JournalFile> opened = open_journal(journal);
    // The order of the cases matters: without a file there is nothing to compare with, and a
    // journal set aside by the open goes whatever its header says. One that open_journal refuses
    // is removed too, with the refusal as the logged reason.
    std::optional<std::string> mismatch = fd < 0              ? std::optional<std::string>("there is no file")
                                          : set_aside.journal ? std::optional<std::string>("the open set it aside")
                                          : opened            ? journal_mismatch(fd, size, *opened)
                                                              : opened.error().message;
    if (mismatch) {
      log::info("kolvo::design_store", shown_path(journal) + " removed before the save: " + *mismatch);
      if (Status removed = remove_played(journal); !removed) return cannot(removed.error().message);
    } else {
      own = true;
    }
  }
  Result<WalIdentity> log = read_wal_identity(wal);
  // A log that cannot be read stops the save, since nobody can tell whether it holds changes that
  // belong to the design.
  if (!log) return cannot(shown_path(wal) + " cannot be read: " + log.error().message);
  if (log->frames > 0) {
    std::optional<std::string> mismatch = fd < 0          ? std::optional<std::string>("there is no file")
                                          : set_aside.wal ? std::optional<std::string>("the open set it aside")
                                                          : wal_mismatch(fd, size, *log);
    if (mismatch) {
      log::info("kolvo::design_store", shown_path(wal) + " removed before the save: " + *mismatch);
      if (Status removed = remove_played(wal); !removed) return cannot(removed.error().message);
    } else {
      own = true;
    }
  }
  // One pass serves both, and only after both are judged: SQLite would play a foreign journal
  // along with the file's own log.
  if (own) {
    if (Status taken = take_in(target); !taken) return cannot(taken.error().message);
    log::info("kolvo::design_store", shown_path(target) + ": what its journal and log held taken into it before the save");
    Result<WalIdentity> after = read_wal_identity(wal);
    if (!after) return cannot(shown_path(wal) + " cannot be read: " + after.error().message);
    // The state on disk is looked at again, because the rename may follow only when nothing
    // playable remains.
    if (after->frames > 0 || has_hot_journal(journal)) return cannot("SQLite left changes beside the file");
  }
  // Nothing in them is played now: a kill from here on leaves none of them
  // beside the new file.
  remove_quietly(journal);
  remove_quietly(wal);
  return ok();
}

bool sqlite_would_play_beside(const std::string& target) {
  if (has_hot_journal(target + "-journal")) return true;
  Result<WalIdentity> log = read_wal_identity(target + "-wal");
  // An unreadable log counts as playable, so doubt leads to a refusal and not to lost changes.
  return !log || log->frames > 0;
}

}  // namespace kolvo::design::store
