#include "design/store/wal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/unique_fd.h"

namespace kolvo::design::store {

namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;
constexpr std::uint32_t kMagic = 0x377f0682;  // the low bit says the checksums' byte order
constexpr std::uint32_t kVersion = 3007000;

std::uint32_t big_endian(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

std::uint32_t little_endian(const unsigned char* bytes) {
  return (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[1]} << 8) |
         std::uint32_t{bytes[0]};
}

// SQLite's running checksum over `size` bytes (a multiple of 8), words read
// big-endian or little-endian as the log's magic says.
void add_to_checksum(bool big, const unsigned char* bytes, std::size_t size, std::uint32_t sum[2]) {
  std::uint32_t s1 = sum[0];
  std::uint32_t s2 = sum[1];
  for (std::size_t k = 0; k + 8 <= size; k += 8) {
    s1 += (big ? big_endian(bytes + k) : little_endian(bytes + k)) + s2;
    s2 += (big ? big_endian(bytes + k + 4) : little_endian(bytes + k + 4)) + s1;
  }
  sum[0] = s1;
  sum[1] = s2;
}

// Reads up to `size` bytes at `at`; fewer only at the end of the file.
Result<std::size_t> read_at(int fd, unsigned char* into, std::size_t size, std::size_t at) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

Result<WalIdentity> read_wal_identity(int fd) {
  WalIdentity wal;
  struct stat info{};
  if (::fstat(fd, &info) != 0) return fail(std::strerror(errno));
  // SQLite cannot read a folder or a device as a log: nothing is played.
  if (!S_ISREG(info.st_mode) || info.st_size < static_cast<off_t>(kHeaderBytes)) return wal;
  if (info.st_size > MAX_WAL_FILE_BYTES) {
    return fail("it is larger than " + std::to_string(MAX_WAL_FILE_BYTES >> 20) + " MiB");
  }
  unsigned char header[kHeaderBytes];
  KOLVO_TRY(std::size_t got, read_at(fd, header, sizeof header, 0));
  if (got < sizeof header) return wal;
  const std::uint32_t magic = big_endian(header);
  const std::uint32_t page_size = big_endian(header + 8);
  if ((magic & ~1u) != kMagic || page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return wal;
  const bool big = (magic & 1u) != 0;
  std::uint32_t sum[2] = {0, 0};
  add_to_checksum(big, header, 24, sum);
  if (sum[0] != big_endian(header + 24) || sum[1] != big_endian(header + 28)) return wal;
  if (big_endian(header + 4) != kVersion) return wal;
  WalIdentity found;
  found.page_size = page_size;
  found.salts[0] = big_endian(header + 16);
  found.salts[1] = big_endian(header + 20);
  const std::size_t frame_bytes = kFrameHeaderBytes + page_size;
  std::vector<unsigned char> frame(frame_bytes);
  for (std::size_t at = kHeaderBytes, count = 1;; at += frame_bytes, ++count) {
    KOLVO_TRY(std::size_t read, read_at(fd, frame.data(), frame_bytes, at));
    if (read < frame_bytes) break;
    const std::uint32_t page = big_endian(frame.data());
    if (page == 0 || std::memcmp(frame.data() + 8, header + 16, 8) != 0) break;
    add_to_checksum(big, frame.data(), 8, sum);
    add_to_checksum(big, frame.data() + kFrameHeaderBytes, page_size, sum);
    if (sum[0] != big_endian(frame.data() + 16) || sum[1] != big_endian(frame.data() + 20)) break;
    const std::uint32_t pages_after = big_endian(frame.data() + 4);
    if (pages_after == 0) continue;
    found.frames = static_cast<std::uint32_t>(count);
    found.checksum[0] = sum[0];
    found.checksum[1] = sum[1];
    found.database_pages = pages_after;
  }
  return found.frames > 0 ? found : wal;
}

Result<WalIdentity> read_wal_identity(const std::string& wal) {
  // Followed through a link, as SQLite follows it; never blocked on a FIFO.
  const UniqueFd fd(::open(wal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    // No log, or none SQLite could name (a name past the system's limit).
    if (errno == ENOENT || errno == ENAMETOOLONG || errno == ENOTDIR) return WalIdentity{};
    return fail(std::strerror(errno));
  }
  return read_wal_identity(fd.get());
}

}  // namespace kolvo::design::store
