/*
 * Reads and raises the soft limit on open files and counts the descriptors left under it, asking
 * the system afresh on each call.
 */
#include "server/serve/descriptors.h"

#include <dirent.h>
#include <sys/resource.h>

namespace kolvo::server {

std::optional<std::uint64_t> raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // Taken over only on success: a soft limit of 1024 under a hard one of 4096 returns 4096, or
    // 1024 when setrlimit fails.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::optional<std::uint64_t> open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::optional<std::uint64_t> free_descriptors() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  DIR* table = ::opendir("/proc/self/fd");
  if (table == nullptr) return std::nullopt;
  std::uint64_t open = 0;
  while (const dirent* entry = ::readdir(table)) {
    if (entry->d_name[0] != '.') ++open;  // "." and ".." are no descriptors; the table's own one counts
  }
  ::closedir(table);
  const auto soft = static_cast<std::uint64_t>(limit.rlim_cur);
  // More files can be open than a limit lowered since allows; the unsigned difference would then
  // wrap to a huge number, so it stops at 0.
  return open < soft ? soft - open : 0;
}

}  // namespace kolvo::server
